// The element rules' scalar loop and their choice of level; the vector
// forms are element_rule_lanes.hpp, instantiated per level by isa_*.cpp.
#include "kernels/element_rules.hpp"

#include "kernels/isa_kernels.hpp"
#include "kernels/parallel.hpp"

namespace vrt {
namespace {

// Baseline code, also where an AVX2 loop hands over its last elements:
// compiled for AVX2, the conversion through int of fix may become a
// truncating rounding instruction, which keeps the sign of -0.5 (giving
// -0.0 instead of +0.0).
template <ElementRule kRule>
void scalarLoop(double* out, const double* in, std::size_t from, std::size_t count) {
    const Rule<kRule> rule;
    for (std::size_t i = from; i < count; ++i) out[i] = rule(in[i]);
}

}  // namespace

void applyRuleScalar(ElementRule rule, double* out, const double* in, std::size_t from, std::size_t count) {
    using R = ElementRule;
    switch (rule) {
        case R::kAbs: return scalarLoop<R::kAbs>(out, in, from, count);
        case R::kFix: return scalarLoop<R::kFix>(out, in, from, count);
        case R::kRound: return scalarLoop<R::kRound>(out, in, from, count);
        case R::kFloor: return scalarLoop<R::kFloor>(out, in, from, count);
        case R::kCeil: return scalarLoop<R::kCeil>(out, in, from, count);
        case R::kSign: return scalarLoop<R::kSign>(out, in, from, count);
        case R::kSqrt: return scalarLoop<R::kSqrt>(out, in, from, count);
    }
}

void applyRule(ElementRule rule, double* out, const double* in, std::size_t count) {
    const auto kernel = isaKernels().applyRule;
    splitElements(count, kElementsPerThread, [&](std::size_t from, std::size_t to) {
        kernel(rule, out + from, in + from, to - from);
    });
}

}  // namespace vrt
