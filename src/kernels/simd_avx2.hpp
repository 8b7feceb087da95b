// The AVX2 traits of the kernel templates: four doubles per vector.
// Included only by isa_avx2.cpp, the one file compiled with -mavx2 (x86-64
// only: the tiles need the sixteen ymm registers), whose kernels run only
// when the CPU has AVX2. The target has no FMA, so no multiply and add can
// be fused; the lane rules are those of simd_sse2.hpp.
#pragma once

#include <immintrin.h>

namespace vrt {
namespace {

struct Avx2 {
    using V = __m256d;
    static constexpr int kLanes = 4;

    static V zero() { return _mm256_setzero_pd(); }
    static V set1(double x) { return _mm256_set1_pd(x); }
    static V load(const double* p) { return _mm256_load_pd(p); }
    static V loadu(const double* p) { return _mm256_loadu_pd(p); }
    static V broadcast(const double* p) { return _mm256_broadcast_sd(p); }
    static void storeu(double* p, V x) { _mm256_storeu_pd(p, x); }
    // Non-temporal store to a 32-byte aligned p (see simd_sse2.hpp).
    static void stream(double* p, V x) { _mm256_stream_pd(p, x); }
    static V add(V a, V b) { return _mm256_add_pd(a, b); }
    static V sub(V a, V b) { return _mm256_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm256_mul_pd(a, b); }
    static V max(V a, V b) { return _mm256_max_pd(a, b); }
    static V min(V a, V b) { return _mm256_min_pd(a, b); }
    static V bitXor(V a, V b) { return _mm256_xor_pd(a, b); }
    static V bitAnd(V a, V b) { return _mm256_and_pd(a, b); }
    static V bitOr(V a, V b) { return _mm256_or_pd(a, b); }
    static V andNot(V a, V b) { return _mm256_andnot_pd(a, b); }  // ~a & b
    static V less(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LT_OQ); }
    static V lessEqual(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_LE_OQ); }
    static V greater(V a, V b) { return _mm256_cmp_pd(a, b, _CMP_GT_OQ); }
    static V select(V mask, V a, V b) { return _mm256_blendv_pd(b, a, mask); }
    static V truncateThroughInt(V x) { return _mm256_cvtepi32_pd(_mm256_cvttpd_epi32(x)); }
    static V sqrt(V x) { return _mm256_sqrt_pd(x); }
    static constexpr bool kHasFloor = true;
    static V floor(V x) { return _mm256_round_pd(x, _MM_FROUND_TO_NEG_INF | _MM_FROUND_NO_EXC); }
    static void prefetch(const double* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }

    // v[q] holds four consecutive elements of column q; w[k] receives
    // element k of the four columns.
    static void transpose(const V* v, V* w) {
        const V t0 = _mm256_unpacklo_pd(v[0], v[1]);
        const V t1 = _mm256_unpackhi_pd(v[0], v[1]);
        const V t2 = _mm256_unpacklo_pd(v[2], v[3]);
        const V t3 = _mm256_unpackhi_pd(v[2], v[3]);
        w[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
        w[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
        w[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
        w[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
    }
};

}  // namespace
}  // namespace vrt
