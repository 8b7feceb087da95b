// Known functions, family polynomials: polynomials (polyval, polyfit,
// polyder, polyint, roots, conv, deconv) and signals (filter, interp1,
// spline); each is one call of the support library's vrtcPolynomial
// (polynomials.cpp) with the entry's operation code.
#include "known.hpp"

namespace vrtc {

namespace {

Val one(const Call& c, const Dest* hint) { return operationCall(c, hint, "vrtcPolynomial"); }
void several(const Call& c, const std::vector<Dest>& outs) { operationOutputs(c, outs, "vrtcPolynomial"); }

// polyval is complex when the polynomial or the points are.
Type realWhenBothAre(const std::vector<Type>& args, int, int) { return Type{false, args[0].real && args[1].real, false}; }

// roots of a real polynomial may be complex.
Type complexMatrix(const std::vector<Type>&, int, int) { return Type{false, false, false}; }

const KnownFunction kFunctions[] = {
    {"polyval", 2, 2, 1, realWhenBothAre, one, "VRTC_PL_POLYVAL"},
    {"polyfit", 3, 3, 1, rule::realMatrix, one, "VRTC_PL_POLYFIT"},
    {"polyder", 1, 2, 1, rule::realMatrix, one, "VRTC_PL_POLYDER"},
    {"polyint", 1, 2, 1, rule::realMatrix, one, "VRTC_PL_POLYINT"},
    {"roots", 1, 1, 1, complexMatrix, one, "VRTC_PL_ROOTS"},
    {"conv", 2, 3, 1, rule::realMatrix, one, "VRTC_PL_CONV"},
    {"deconv", 2, 2, 2, rule::realMatrix, one, "VRTC_PL_DECONV", nullptr, several},
    {"filter", 3, 4, 2, rule::realMatrix, one, "VRTC_PL_FILTER", nullptr, several},
    {"interp1", 2, 5, 1, rule::realMatrix, one, "VRTC_PL_INTERP1"},
    {"spline", 3, 3, 1, rule::realMatrix, one, "VRTC_PL_SPLINE"},
};

}  // namespace

extern const Family kPolynomialsFamily{"polynomials", kFunctions};

}  // namespace vrtc
