// Vector loops of the element rules (see element_rules.hpp). Each vector
// rule repeats its scalar rule's steps on every lane: a selection x < 0 ?
// a : b becomes an ordered comparison (false for NaN, as in C) and a blend
// of values computed on both paths, and a negation flips the sign bit, as
// unary minus does. SSE2 has no rounding to integers, so floor and ceil
// stay scalar at that level.
#include "kernels/element_rules.hpp"

#include <emmintrin.h>

#include "kernels/cpu_features.hpp"

#if VRT_HAVE_AVX2_KERNELS
#include <immintrin.h>
#endif

namespace vrt {
namespace {

using R = ElementRule;

// Kept out of line, so that it is baseline code even when called from an
// AVX2 loop: inlined there, the compiler may turn the conversion through
// int of fix into a truncating rounding instruction, which keeps the sign
// of -0.5 (giving -0.0 instead of +0.0).
template <R kRule>
__attribute__((noinline)) void scalarLoop(double* out, const double* in, std::size_t from,
                                          std::size_t count) {
    const Rule<kRule> rule;
    for (std::size_t i = from; i < count; ++i) out[i] = rule(in[i]);
}

// mask ? a : b, lane by lane.
inline __m128d select(__m128d mask, __m128d a, __m128d b) {
    return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b));
}

template <R kRule>
inline __m128d ruleSse2(__m128d x) {
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1.0), sign = _mm_set1_pd(-0.0);
    if constexpr (kRule == R::kAbs) {
        return _mm_xor_pd(x, _mm_and_pd(_mm_cmplt_pd(x, zero), sign));
    } else if constexpr (kRule == R::kFix) {
        // The conversion's "integer indefinite" for NaN and values out of
        // range is INT_MIN, which is what toInt gives them.
        return _mm_cvtepi32_pd(_mm_cvttpd_epi32(x));
    } else if constexpr (kRule == R::kRound) {
        const __m128d whole = _mm_set1_pd(kWholeFrom);
        const __m128d s = _mm_xor_pd(one, _mm_and_pd(_mm_cmplt_pd(x, zero), sign));
        const __m128d y = _mm_add_pd(_mm_mul_pd(x, s), _mm_set1_pd(0.5));
        const __m128d nearest = _mm_sub_pd(_mm_add_pd(y, whole), whole);
        const __m128d below = _mm_sub_pd(nearest, _mm_and_pd(_mm_cmpgt_pd(nearest, y), one));
        return _mm_mul_pd(select(_mm_cmplt_pd(y, whole), below, y), s);
    } else if constexpr (kRule == R::kSign) {
        const __m128d positive = _mm_andnot_pd(_mm_cmple_pd(x, zero), one);
        return _mm_or_pd(positive, _mm_and_pd(_mm_cmplt_pd(x, zero), _mm_set1_pd(-1.0)));
    } else {
        static_assert(kRule == R::kSqrt, "floor and ceil have no SSE2 form");
        const __m128d nan = _mm_set1_pd(std::numeric_limits<double>::quiet_NaN());
        return select(_mm_cmplt_pd(x, zero), nan, _mm_sqrt_pd(x));
    }
}

template <R kRule>
void loopSse2(double* out, const double* in, std::size_t count) {
    std::size_t i = 0;
    if constexpr (kRule != R::kFloor && kRule != R::kCeil)
        for (; i + 2 <= count; i += 2) _mm_storeu_pd(out + i, ruleSse2<kRule>(_mm_loadu_pd(in + i)));
    scalarLoop<kRule>(out, in, i, count);
}

#if VRT_HAVE_AVX2_KERNELS
VRT_AVX2 inline __m256d select(__m256d mask, __m256d a, __m256d b) { return _mm256_blendv_pd(b, a, mask); }

VRT_AVX2 inline __m256d floor4(__m256d x) { return _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }

template <R kRule>
VRT_AVX2 inline __m256d ruleAvx2(__m256d x) {
    const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0), sign = _mm256_set1_pd(-0.0);
    const __m256d below0 = _mm256_cmp_pd(x, zero, _CMP_LT_OQ);
    if constexpr (kRule == R::kAbs) {
        return _mm256_xor_pd(x, _mm256_and_pd(below0, sign));
    } else if constexpr (kRule == R::kFix) {
        return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x));
    } else if constexpr (kRule == R::kRound) {
        const __m256d whole = _mm256_set1_pd(kWholeFrom);
        const __m256d s = _mm256_xor_pd(one, _mm256_and_pd(below0, sign));
        const __m256d y = _mm256_add_pd(_mm256_mul_pd(x, s), _mm256_set1_pd(0.5));
        const __m256d nearest = _mm256_sub_pd(_mm256_add_pd(y, whole), whole);
        const __m256d up = _mm256_and_pd(_mm256_cmp_pd(nearest, y, _CMP_GT_OQ), one);
        const __m256d below = _mm256_sub_pd(nearest, up);
        return _mm256_mul_pd(select(_mm256_cmp_pd(y, whole, _CMP_LT_OQ), below, y), s);
    } else if constexpr (kRule == R::kFloor) {
        return floor4(x);
    } else if constexpr (kRule == R::kCeil) {
        return _mm256_xor_pd(floor4(_mm256_xor_pd(x, sign)), sign);
    } else if constexpr (kRule == R::kSign) {
        const __m256d positive = _mm256_andnot_pd(_mm256_cmp_pd(x, zero, _CMP_LE_OQ), one);
        return _mm256_or_pd(positive, _mm256_and_pd(below0, _mm256_set1_pd(-1.0)));
    } else {
        const __m256d nan = _mm256_set1_pd(std::numeric_limits<double>::quiet_NaN());
        return select(below0, nan, _mm256_sqrt_pd(x));
    }
}

template <R kRule>
VRT_AVX2 void loopAvx2(double* out, const double* in, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, ruleAvx2<kRule>(_mm256_loadu_pd(in + i)));
    scalarLoop<kRule>(out, in, i, count);
}
#endif

template <R kRule>
void loop(double* out, const double* in, std::size_t count) {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx2()) return loopAvx2<kRule>(out, in, count);
#endif
    loopSse2<kRule>(out, in, count);
}

}  // namespace

void applyRule(ElementRule rule, double* out, const double* in, std::size_t count) {
    switch (rule) {
        case R::kAbs: return loop<R::kAbs>(out, in, count);
        case R::kFix: return loop<R::kFix>(out, in, count);
        case R::kRound: return loop<R::kRound>(out, in, count);
        case R::kFloor: return loop<R::kFloor>(out, in, count);
        case R::kCeil: return loop<R::kCeil>(out, in, count);
        case R::kSign: return loop<R::kSign>(out, in, count);
        case R::kSqrt: return loop<R::kSqrt>(out, in, count);
    }
}

}  // namespace vrt
