// The per-element rules of abs (real), fix, round, floor, ceil, sign and
// sqrt as function objects, and their vector loops.
//
// Rule<k>{}(x) is the rule for one element. Passed to vrt::mapElements,
// a Rule selects the overload below, which runs the same rule over whole
// vectors at the best instruction-set level the machine has (SSE2, or
// AVX2 chosen at run time). The vector forms are the scalar steps lane by
// lane (the same comparisons, the same roundings, no fused operations), so
// every level gives the bits of the scalar rule.
#pragma once

#include <cmath>
#include <cstddef>
#include <limits>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "kernels/scalar_rules.hpp"

namespace vrt {

enum class ElementRule { kAbs, kFix, kRound, kFloor, kCeil, kSign, kSqrt };

template <ElementRule kRule>
struct Rule {
    double operator()(double x) const {
        if constexpr (kRule == ElementRule::kAbs) {
            return x < 0 ? -x : x;  // -0.0 and NaN are not below zero and stay
        } else if constexpr (kRule == ElementRule::kFix) {
            return static_cast<double>(toInt(x));
        } else if constexpr (kRule == ElementRule::kRound) {
            return roundHalfAway(x);
        } else if constexpr (kRule == ElementRule::kFloor) {
            return std::floor(x);
        } else if constexpr (kRule == ElementRule::kCeil) {
            return -std::floor(-x);
        } else if constexpr (kRule == ElementRule::kSign) {
            return realSign(x);
        } else {
            return x < 0 ? std::numeric_limits<double>::quiet_NaN() : std::sqrt(x);
        }
    }
};

// out[i] = rule(in[i]) for i < count; out may be in.
void applyRule(ElementRule rule, double* out, const double* in, std::size_t count);

template <ElementRule kRule>
inline void mapElements(double* out, const double* in, std::size_t count, Rule<kRule>) {
    applyRule(kRule, out, in, count);
}

}  // namespace vrt
