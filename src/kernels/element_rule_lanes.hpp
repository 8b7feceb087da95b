// The vector forms of the element rules (element_rules.hpp), written once
// over an ISA's traits I and instantiated by that ISA's file. Each repeats
// its scalar rule's steps on every lane: a selection x < 0 ? a : b becomes
// an ordered comparison (false for NaN, as in C) and a blend of values
// computed on both paths, and a negation flips the sign bit, as unary
// minus does. Floor and ceil need I::kHasFloor; without it they stay
// scalar. The elements left over go through applyRuleScalar, which is
// baseline code.
#pragma once

#include <cstddef>
#include <limits>

#include "kernels/element_rules.hpp"
#include "kernels/isa_kernels.hpp"

namespace vrt {
namespace {

template <class I, ElementRule kRule>
inline typename I::V ruleLanes(typename I::V x) {
    using R = ElementRule;
    using V = typename I::V;
    const V zero = I::zero(), one = I::set1(1.0), sign = I::set1(-0.0);
    const V below0 = I::less(x, zero);
    if constexpr (kRule == R::kAbs) {
        return I::bitXor(x, I::bitAnd(below0, sign));
    } else if constexpr (kRule == R::kFix) {
        return I::truncateThroughInt(x);
    } else if constexpr (kRule == R::kRound) {
        const V whole = I::set1(kWholeFrom);
        const V s = I::bitXor(one, I::bitAnd(below0, sign));
        const V y = I::add(I::mul(x, s), I::set1(0.5));
        const V nearest = I::sub(I::add(y, whole), whole);
        const V below = I::sub(nearest, I::bitAnd(I::greater(nearest, y), one));
        return I::mul(I::select(I::less(y, whole), below, y), s);
    } else if constexpr (kRule == R::kFloor) {
        return I::floor(x);
    } else if constexpr (kRule == R::kCeil) {
        return I::bitXor(I::floor(I::bitXor(x, sign)), sign);
    } else if constexpr (kRule == R::kSign) {
        const V positive = I::andNot(I::lessEqual(x, zero), one);
        return I::bitOr(positive, I::bitAnd(below0, I::set1(-1.0)));
    } else {
        const V nan = I::set1(std::numeric_limits<double>::quiet_NaN());
        return I::select(below0, nan, I::sqrt(x));
    }
}

template <class I, ElementRule kRule>
void ruleLoop(double* out, const double* in, std::size_t count) {
    constexpr std::size_t kL = I::kLanes;
    constexpr bool kVector = I::kHasFloor || (kRule != ElementRule::kFloor && kRule != ElementRule::kCeil);
    std::size_t i = 0;
    if constexpr (kVector)
        for (; i + kL <= count; i += kL) I::storeu(out + i, ruleLanes<I, kRule>(I::loadu(in + i)));
    applyRuleScalar(kRule, out, in, i, count);
}

template <class I>
void applyRuleWith(ElementRule rule, double* out, const double* in, std::size_t count) {
    using R = ElementRule;
    switch (rule) {
        case R::kAbs: return ruleLoop<I, R::kAbs>(out, in, count);
        case R::kFix: return ruleLoop<I, R::kFix>(out, in, count);
        case R::kRound: return ruleLoop<I, R::kRound>(out, in, count);
        case R::kFloor: return ruleLoop<I, R::kFloor>(out, in, count);
        case R::kCeil: return ruleLoop<I, R::kCeil>(out, in, count);
        case R::kSign: return ruleLoop<I, R::kSign>(out, in, count);
        case R::kSqrt: return ruleLoop<I, R::kSqrt>(out, in, count);
    }
}

}  // namespace
}  // namespace vrt
