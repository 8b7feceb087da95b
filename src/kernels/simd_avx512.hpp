// The AVX-512 traits of the product's register tiles: eight doubles per
// vector. Included only by isa_avx512.cpp, the one file compiled with
// -mavx512f (x86-64 only: the tiles need the 32 zmm registers), whose tiles
// run only when the CPU and the operating system support AVX-512. The
// traits offer what gemm_tiles.hpp uses and nothing else; multiplies and
// adds stay separate operations (the build never contracts them).
#pragma once

#include <immintrin.h>

namespace vrt {
namespace {

struct Avx512 {
    using V = __m512d;
    static constexpr int kLanes = 8;

    static V zero() { return _mm512_setzero_pd(); }
    static V load(const double* p) { return _mm512_load_pd(p); }
    static V loadu(const double* p) { return _mm512_loadu_pd(p); }
    static V broadcast(const double* p) { return _mm512_set1_pd(*p); }
    static void storeu(double* p, V x) { _mm512_storeu_pd(p, x); }
    static V add(V a, V b) { return _mm512_add_pd(a, b); }
    static V sub(V a, V b) { return _mm512_sub_pd(a, b); }
    static V mul(V a, V b) { return _mm512_mul_pd(a, b); }
    static void prefetch(const double* p) { _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0); }
};

}  // namespace
}  // namespace vrt
