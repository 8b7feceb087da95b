// Known functions, family element-wise: C's own function for a real
// scalar whose result stays real (scalarC), the support library's
// vrtcFunction or vrtcBinary operation otherwise (runtime). The functions
// of math.cpp take the same two paths: vrtcMathOf / vrtcMathPair for a
// real scalar, vrtcMath / vrtcBinary for a record.
#include "known.hpp"

namespace vrtc {

namespace {

// Emits the call as a statement of its own and returns the destination record, so abs of a matrix
// x becomes vrtcFunction(dst, x, VRTC_ABS); the value is marked real or complex from the type
// already given to the expression, so the entry's type rule decides it and not the operation.
// unary, identityOnReal and zeroOnReal all end here when their scalar shortcut does not apply.
Val onRecord(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcFunction(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.fn.runtime + ");");
    return recordVal(d, c.e.type->real);
}

// Both halves are needed: a scalar argument alone is not enough, because a rule such as
// mayBeComplexLikeA can give a scalar argument a result that does not fit in a C double.
bool onRealScalar(const Call& c) { return c.argScalar(0) && isCScalar(c.e.type); }

Val unary(const Call& c, const Dest* hint) {
    // The scalar path emits no statement and leaves hint unused: floor of a scalar held as x is
    // just the expression floor(x). Entries without a scalarC, such as sqrt and log, must be
    // caught by the null test, since building a std::string from a null pointer is undefined.
    if (onRealScalar(c) && c.fn.scalarC != nullptr) return cDouble(std::string(c.fn.scalarC) + "(" + c.a[0].c + ")");
    return onRecord(c, hint);
}

// real and conj of a real scalar are the value, imag is zero.
Val identityOnReal(const Call& c, const Dest* hint) { return onRealScalar(c) ? c.a[0] : onRecord(c, hint); }
// The argument's C text is dropped here, as the answer does not depend on it.
Val zeroOnReal(const Call& c, const Dest* hint) { return onRealScalar(c) ? cDouble("0.0") : onRecord(c, hint); }

// Only the arguments are tested, not the result type, because the entries that use this have the
// rule realLikeAB. Each of them must also name a scalarC, which is read here without a null test.
Val binary(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (c.argScalar(0) && c.argScalar(1)) return cDouble(std::string(c.fn.scalarC) + "(" + a[0].c + ", " + a[1].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    // One non-scalar argument is enough to come here, so the other may still be a scalar; operand
    // is applied to both alike.
    c.g.line("vrtcBinary(" + d.ptr + ", " + c.g.operand(a[0]) + ", " + c.g.operand(a[1]) + ", " + c.fn.runtime + ");");
    return recordVal(d, true);
}

// One operand, math.cpp's element rule.
Val mathUnary(const Call& c, const Dest* hint) {
    // The operation code itself is the first argument in the generated C, so sinh of a scalar x
    // becomes vrtcMathOf(VRTC_M_SINH, x). One runtime name thus serves both paths, and these
    // entries need no scalarC.
    if (onRealScalar(c)) return cDouble("vrtcMathOf(" + std::string(c.fn.runtime) + ", " + c.a[0].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcMath(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.fn.runtime + ");");
    return recordVal(d, c.e.type->real);
}

// Two operands through vrtcBinary's element loop, and so its expansion.
Val pairOn(const Call& c, const Dest* hint, const std::string& op) {
    const auto& a = c.a;
    // op is C text pasted in as it stands, so it can be a code name or a whole call that yields
    // the code at run time. For hypot the text is vrtcMathPair(VRTC_HYPOT, x, y).
    if (c.argScalar(0) && c.argScalar(1)) return cDouble("vrtcMathPair(" + op + ", " + a[0].c + ", " + a[1].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcBinary(" + d.ptr + ", " + c.g.operand(a[0]) + ", " + c.g.operand(a[1]) + ", " + op + ");");
    return recordVal(d, true);
}
Val mathPair(const Call& c, const Dest* hint) { return pairOn(c, hint, c.fn.runtime); }

// round(x), round(x, n), round(x, n, 'significant' | 'decimals'): the
// third argument picks the operation at run time (vrtcRoundHow).
Val roundOf(const Call& c, const Dest* hint) {
    // Only this one-argument form uses the entry's runtime and scalarC; the longer forms bring
    // their own operation text.
    if (c.a.size() == 1) return unary(c, hint);
    if (c.a.size() == 2) return pairOn(c, hint, "VRTC_ROUNDN");
    // pairOn reads just the first two arguments, so the third reaches the generated call only
    // inside this operation text.
    return pairOn(c, hint, "vrtcRoundHow(" + c.g.ownedRecord(c.a[2]) + ")");
}
// Has to split on the argument count just as roundOf does: one argument may keep a complex type,
// while two or three go through pairOn, which marks its record as real.
Type roundType(const std::vector<Type>& args, int k, int nout) {
    return args.size() == 1 ? rule::likeA(args, k, nout) : rule::realLikeAB(args, k, nout);
}

// factor(n): a row of its prime factors.
Val factor(const Call& c, const Dest* hint) {
    // There is no scalar shortcut, since even a scalar n gives a row: 12 gives 2, 2, 3.
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, "vrtcFactor(" + d.ptr + ", " + c.g.operand(c.a[0]) + ");");
    return recordVal(d, true);
}

Val isReal(const Call& c, const Dest*) {
    // A scalar value is already a C double and so is real, which settles the answer while
    // compiling. Anything else is tested at run time, and the cast turns C's int truth into a
    // double.
    return cDouble(c.a[0].scalar ? "1.0" : "((double)!vrtcIsComplex(" + c.g.operand(c.a[0]) + "))");
}

// Type rule and emitter must agree in each row: binary and pairOn mark their records real, so
// their rows use a real rule. The runtime and scalarC strings are pasted into the generated C, so
// a misspelt one passes this compiler's own build and shows up only when the generated code is
// compiled or linked.
const KnownFunction kFunctions[] = {
    {"abs", 1, 1, 1, rule::realLikeA, unary, "VRTC_ABS", "fabs"},
    {"sqrt", 1, 1, 1, rule::mayBeComplexLikeA, unary, "VRTC_SQRT"},
    {"exp", 1, 1, 1, rule::likeA, unary, "VRTC_EXP", "exp"},
    {"log", 1, 1, 1, rule::mayBeComplexLikeA, unary, "VRTC_LOG"},
    {"log10", 1, 1, 1, rule::mayBeComplexLikeA, unary, "VRTC_LOG10"},
    {"sin", 1, 1, 1, rule::likeA, unary, "VRTC_SIN", "sin"},
    {"cos", 1, 1, 1, rule::likeA, unary, "VRTC_COS", "cos"},
    {"tan", 1, 1, 1, rule::likeA, unary, "VRTC_TAN", "tan"},
    {"asin", 1, 1, 1, rule::mayBeComplexLikeA, unary, "VRTC_ASIN"},
    {"acos", 1, 1, 1, rule::mayBeComplexLikeA, unary, "VRTC_ACOS"},
    {"atan", 1, 1, 1, rule::likeA, unary, "VRTC_ATAN", "atan"},
    {"atan2", 2, 2, 1, rule::realLikeAB, binary, "VRTC_ATAN2", "atan2"},
    {"round", 1, 3, 1, roundType, roundOf, "VRTC_ROUND", "vshRound"},
    {"fix", 1, 1, 1, rule::likeA, unary, "VRTC_FIX", "vrtcFix"},
    {"floor", 1, 1, 1, rule::likeA, unary, "VRTC_FLOOR", "floor"},
    {"ceil", 1, 1, 1, rule::likeA, unary, "VRTC_CEIL", "ceil"},
    {"sign", 1, 1, 1, rule::likeA, unary, "VRTC_SIGN", "vrtcSign"},
    {"rem", 2, 2, 1, rule::realLikeAB, binary, "VRTC_REM", "vrtcRem"},
    {"mod", 2, 2, 1, rule::realLikeAB, binary, "VRTC_MOD", "vrtcMod"},
    {"real", 1, 1, 1, rule::realLikeA, identityOnReal, "VRTC_REAL"},
    {"imag", 1, 1, 1, rule::realLikeA, zeroOnReal, "VRTC_IMAG"},
    {"conj", 1, 1, 1, rule::likeA, identityOnReal, "VRTC_CONJ"},
    {"isreal", 1, 1, 1, rule::realScalar, isReal},
    {"expm1", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_EXPM1"},
    {"log1p", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_LOG1P"},
    {"sinh", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_SINH"},
    {"cosh", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_COSH"},
    {"tanh", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_TANH"},
    {"asinh", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_ASINH"},
    {"acosh", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ACOSH"},
    {"atanh", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ATANH"},
    {"sec", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_SEC"},
    {"csc", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_CSC"},
    {"cot", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_COT"},
    {"asec", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ASEC"},
    {"acsc", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ACSC"},
    {"acot", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ACOT"},
    {"sind", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_SIND"},
    {"cosd", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_COSD"},
    {"tand", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_TAND"},
    {"asind", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ASIND"},
    {"acosd", 1, 1, 1, rule::mayBeComplexLikeA, mathUnary, "VRTC_M_ACOSD"},
    {"atand", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ATAND"},
    {"deg2rad", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_DEG2RAD"},
    {"rad2deg", 1, 1, 1, rule::likeA, mathUnary, "VRTC_M_RAD2DEG"},
    {"gamma", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_GAMMA"},
    {"gammaln", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_GAMMALN"},
    {"erf", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ERF"},
    {"erfc", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ERFC"},
    {"erfinv", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ERFINV"},
    {"erfcinv", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ERFCINV"},
    {"realsqrt", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_REALSQRT"},
    {"reallog", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_REALLOG"},
    {"isnan", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ISNAN"},
    {"isinf", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ISINF"},
    {"isfinite", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_ISFINITE"},
    {"nextpow2", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_NEXTPOW2"},
    {"cbrt", 1, 1, 1, rule::realLikeA, mathUnary, "VRTC_M_CBRT"},
    {"hypot", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_HYPOT"},
    {"nthroot", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_NTHROOT"},
    {"gcd", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_GCD"},
    {"lcm", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_LCM"},
    {"bitand", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_BITAND"},
    {"bitor", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_BITOR"},
    {"bitxor", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_BITXOR"},
    {"bitshift", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_BITSHIFT"},
    {"xor", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_XOR"},
    {"beta", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_BETA"},
    {"realpow", 2, 2, 1, rule::realLikeAB, mathPair, "VRTC_REALPOW"},
    {"factor", 1, 1, 1, rule::realMatrix, factor},
};

}  // namespace

// A const at namespace scope has internal linkage by default; extern makes the family visible to
// other source files while its table stays private to this one.
extern const Family kElementwiseFamily{"elementwise", kFunctions};

}  // namespace vrtc
