// The SSE2 traits of the kernel templates (gemm_tiles.hpp,
// column_fold_lanes.hpp, transpose_tiles.hpp): two doubles per vector.
// Included only by isa_sse2.cpp, the baseline of every x86 build.
//
// Every operation is the IEEE operation of one lane: mul then add, never
// fused (SSE2 has no fused form); max(x, r) is x > r ? x : r and min(x, r)
// is x < r ? x : r, NaN and signed zeros included.
#pragma once

#include <emmintrin.h>

namespace vrt {
namespace {

struct Sse2 {
    using V = __m128d;
    static constexpr int kLanes = 2;

    static V zero() { return _mm_setzero_pd(); }
    static V set1(double x) { return _mm_set1_pd(x); }
    static V load(const double* p) { return _mm_load_pd(p); }
    static V loadu(const double* p) { return _mm_loadu_pd(p); }
    static V broadcast(const double* p) { return _mm_load1_pd(p); }
    static void storeu(double* p, V x) { _mm_storeu_pd(p, x); }
    // Non-temporal store to a 16-byte aligned p: the line is not read
    // first and bypasses the caches. Weakly ordered: the thread that
    // streams runs an sfence before its results are handed on.
    static void stream(double* p, V x) { _mm_stream_pd(p, x); }
    static V add(V a, V b) { return _mm_add_pd(a, b); }
    static V sub(V a, V b) { return _mm_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm_mul_pd(a, b); }
    static V max(V a, V b) { return _mm_max_pd(a, b); }
    static V min(V a, V b) { return _mm_min_pd(a, b); }
    static V bitXor(V a, V b) { return _mm_xor_pd(a, b); }
    static V bitAnd(V a, V b) { return _mm_and_pd(a, b); }
    static V bitOr(V a, V b) { return _mm_or_pd(a, b); }
    static V andNot(V a, V b) { return _mm_andnot_pd(a, b); }  // ~a & b
    // Ordered comparisons (false for NaN), as all-ones lanes.
    static V less(V a, V b) { return _mm_cmplt_pd(a, b); }
    static V lessEqual(V a, V b) { return _mm_cmple_pd(a, b); }
    static V greater(V a, V b) { return _mm_cmpgt_pd(a, b); }
    static V select(V mask, V a, V b) { return _mm_or_pd(_mm_and_pd(mask, a), _mm_andnot_pd(mask, b)); }
    // Through a 32-bit int: NaN and values out of range give the
    // conversion's "integer indefinite", INT_MIN, as toInt does.
    static V truncateThroughInt(V x) { return _mm_cvtepi32_pd(_mm_cvttpd_epi32(x)); }
    static V sqrt(V x) { return _mm_sqrt_pd(x); }
    // SSE2 has no rounding to integers: floor and ceil stay scalar.
    static constexpr bool kHasFloor = false;
    static V floor(V x) { return x; }
    static void prefetch(const double*) {}

    // v[q] holds two consecutive elements of column q; w[k] receives
    // element k of both columns.
    static void transpose(const V* v, V* w) {
        w[0] = _mm_unpacklo_pd(v[0], v[1]);
        w[1] = _mm_unpackhi_pd(v[0], v[1]);
    }
};

}  // namespace
}  // namespace vrt
