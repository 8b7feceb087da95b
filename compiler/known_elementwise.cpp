// Known functions, family element-wise: C's own function for a real
// scalar whose result stays real (scalarC), the support library's
// vrtcFunction or vrtcBinary operation otherwise (runtime).
#include "known.hpp"

namespace vrtc {

namespace {

Val onRecord(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcFunction(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.fn.runtime + ");");
    return recordVal(d, c.e.type->real);
}

bool onRealScalar(const Call& c) { return c.argScalar(0) && isCScalar(c.e.type); }

Val unary(const Call& c, const Dest* hint) {
    if (onRealScalar(c) && c.fn.scalarC != nullptr) return cDouble(std::string(c.fn.scalarC) + "(" + c.a[0].c + ")");
    return onRecord(c, hint);
}

// real and conj of a real scalar are the value, imag is zero.
Val identityOnReal(const Call& c, const Dest* hint) { return onRealScalar(c) ? c.a[0] : onRecord(c, hint); }
Val zeroOnReal(const Call& c, const Dest* hint) { return onRealScalar(c) ? cDouble("0.0") : onRecord(c, hint); }

Val binary(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (c.argScalar(0) && c.argScalar(1)) return cDouble(std::string(c.fn.scalarC) + "(" + a[0].c + ", " + a[1].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcBinary(" + d.ptr + ", " + c.g.operand(a[0]) + ", " + c.g.operand(a[1]) + ", " + c.fn.runtime + ");");
    return recordVal(d, true);
}

Val isReal(const Call& c, const Dest*) {
    return cDouble(c.a[0].scalar ? "1.0" : "((double)!vrtcIsComplex(" + c.g.operand(c.a[0]) + "))");
}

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
    {"round", 1, 1, 1, rule::likeA, unary, "VRTC_ROUND", "vshRound"},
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
};

}  // namespace

extern const Family kElementwiseFamily{"elementwise", kFunctions};

}  // namespace vrtc
