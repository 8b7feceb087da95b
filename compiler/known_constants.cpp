// Known functions, family constants: the named values. Each is a C double
// but i and j, the imaginary unit, which is a record. Inf, NaN, true and
// false, which also make matrices (NaN(2, 3)), are in the shape family.
#include "known.hpp"

namespace vrtc {

namespace {

// The constant's C text is the entry's scalarC.
Val constant(const Call& c, const Dest*) { return cDouble(c.fn.scalarC); }

Val imaginaryUnit(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeComplex(d, "1", "vrtCreateScalar(" + d.ptr + ", 0.0, 1.0);");
    return recordVal(d, false);
}

Type complexScalar(const std::vector<Type>&, int, int) { return Type{true, false, false}; }

const KnownFunction kFunctions[] = {
    {"pi", 0, 0, 1, rule::realScalar, constant, nullptr, "3.1415926535897931"},
    {"eps", 0, 0, 1, rule::realScalar, constant, nullptr, "2.2204460492503131e-16"},
    {"i", 0, 0, 1, complexScalar, imaginaryUnit},
    {"j", 0, 0, 1, complexScalar, imaginaryUnit},
    // The call's counts, which the body _fn_NAME receives as nin and nout.
    {"nargin", 0, 0, 1, rule::realScalar, constant, nullptr, "((double)nin)"},
    {"nargout", 0, 0, 1, rule::realScalar, constant, nullptr, "((double)nout)"},
};

}  // namespace

extern const Family kConstantsFamily{"constants", kFunctions};

}  // namespace vrtc
