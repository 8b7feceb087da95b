// Known functions, family linear algebra. (The matrix operators * / \ ^
// are operators, written by the emitter.)
#include "known.hpp"

namespace vrtc {

namespace {

Val norm(const Call& c, const Dest*) {
    const auto& a = c.a;
    if (a[0].scalar && a.size() == 1) return cDouble("fabs(" + a[0].c + ")");
    return cDouble("vrtcNorm(" + c.g.operand(a[0]) + ", " + (a.size() > 1 ? c.g.scalarOf(a[1]) : std::string("2.0")) + ")");
}

const KnownFunction kFunctions[] = {
    {"norm", 1, 2, 1, rule::realScalar, norm},
};

}  // namespace

extern const Family kLinearAlgebraFamily{"linear-algebra", kFunctions};

}  // namespace vrtc
