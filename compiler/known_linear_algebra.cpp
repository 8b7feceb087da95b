// Known functions, family linear algebra: norm, the factorizations and
// the functions built on them (support library: linalg.cpp), and the
// matrix divisions as functions. (The matrix operators * / \ ^ are
// operators, written by the emitter.)
#include "known.hpp"

namespace vrtc {

namespace {

Val norm(const Call& c, const Dest*) {
    const auto& a = c.a;
    if (a[0].scalar && a.size() == 1) return cDouble("fabs(" + a[0].c + ")");
    const std::string x = c.g.ownedRecord(a[0]);
    return cDouble("vrtcNormOf(" + x + ", " + (a.size() > 1 ? c.g.ownedRecord(a[1]) : std::string("0")) + ")");
}

// One call of vrtcLinalg with the entry's operation code.
Val factor(const Call& c, const Dest* hint) { return operationCall(c, hint, "vrtcLinalg"); }
void factorOutputs(const Call& c, const std::vector<Dest>& outs) { operationOutputs(c, outs, "vrtcLinalg"); }

// eig's values and vectors of a general matrix may be complex.
Type complexMatrix(const std::vector<Type>&, int, int) { return Type{false, false, false}; }

// mldivide, linsolve (runtime "L") and mrdivide ("R"): the host's
// division, as the operators \ and / of matrices.
Val divide(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    const std::string x = c.g.operand(c.a[0]), y = c.g.operand(c.a[1]);
    const std::string f = c.fn.runtime[0] == 'L' ? "vrtLeftDivide(" : "vrtRightDivide(";
    c.g.writeComplex(d, "1", f + d.ptr + ", " + x + ", " + y + ");");
    return recordVal(d, false);
}

const KnownFunction kFunctions[] = {
    {"norm", 1, 2, 1, rule::realScalar, norm},
    {"lu", 1, 2, 3, rule::realMatrix, factor, "VRTC_LA_LU", nullptr, factorOutputs},
    {"chol", 1, 2, 2, rule::realMatrix, factor, "VRTC_LA_CHOL", nullptr, factorOutputs},
    {"qr", 1, 2, 2, rule::realMatrix, factor, "VRTC_LA_QR", nullptr, factorOutputs},
    {"eig", 1, 3, 2, complexMatrix, factor, "VRTC_LA_EIG", nullptr, factorOutputs},
    {"svd", 1, 2, 3, rule::realMatrix, factor, "VRTC_LA_SVD", nullptr, factorOutputs},
    {"pinv", 1, 2, 1, rule::realMatrix, factor, "VRTC_LA_PINV"},
    {"cond", 1, 2, 1, rule::realMatrix, factor, "VRTC_LA_COND"},
    {"null", 1, 1, 1, rule::realMatrix, factor, "VRTC_LA_NULL"},
    {"orth", 1, 1, 1, rule::realMatrix, factor, "VRTC_LA_ORTH"},
    {"expm", 1, 1, 1, rule::realMatrix, factor, "VRTC_LA_EXPM"},
    {"mldivide", 2, 2, 1, complexMatrix, divide, "L"},
    {"mrdivide", 2, 2, 1, complexMatrix, divide, "R"},
    {"linsolve", 2, 2, 1, complexMatrix, divide, "L"},
};

}  // namespace

extern const Family kLinearAlgebraFamily{"linear-algebra", kFunctions};

}  // namespace vrtc
