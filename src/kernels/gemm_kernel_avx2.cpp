// AVX2 register tiles of the blocked product (x86-64 only: they need the
// sixteen ymm registers). Chosen at run time; compiled for AVX2 function
// by function, so the rest of the library stays baseline code.
//
// Each accumulator lane is one element of C. For each l the tile forms
// the rounded products with _mm256_mul_pd and adds them with
// _mm256_add_pd: separate instructions, never a fused multiply-add (the
// target does not include FMA), so every element sees exactly the
// additions of the literal loop in the same order.
#include "kernels/cpu_features.hpp"

#if VRT_HAVE_AVX2_KERNELS

#include <immintrin.h>

#include "kernels/gemm.hpp"

namespace vrt {
namespace {

// Real tile: kV vectors of 4 rows by kNR columns. a holds 4*kV values per
// l, b holds kNR.
template <int kV, int kNR>
VRT_AVX2 void realTile(std::size_t kc, const double* a, const double* b, double* c, double*,
                       std::size_t ldc, bool accumulate) {
    __m256d acc[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v)
            acc[j][v] = accumulate ? _mm256_loadu_pd(c + j * ldc + 4 * v) : _mm256_setzero_pd();
#pragma GCC unroll 4
    for (std::size_t l = 0; l < kc; ++l) {
        __m256d x[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) x[v] = _mm256_load_pd(a + 4 * v);
        _mm_prefetch(reinterpret_cast<const char*>(a + 32 * kV), _MM_HINT_T0);
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const __m256d y = _mm256_broadcast_sd(b + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) acc[j][v] = _mm256_add_pd(acc[j][v], _mm256_mul_pd(x[v], y));
        }
        a += 4 * kV;
        b += kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) _mm256_storeu_pd(c + j * ldc + 4 * v, acc[j][v]);
}

// Complex tile: kV vectors of 4 rows by kNR columns. Per l, a holds 4*kV
// real parts then 4*kV imaginary parts; b holds kNR real parts then kNR
// imaginary parts. kIm = false computes the real parts only.
template <int kV, int kNR, bool kIm>
VRT_AVX2 void complexTile(std::size_t kc, const double* a, const double* b, double* c, double* ci,
                          std::size_t ldc, bool accumulate) {
    constexpr int kMR = 4 * kV;
    __m256d re[kNR][kV], im[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            re[j][v] = accumulate ? _mm256_loadu_pd(c + j * ldc + 4 * v) : _mm256_setzero_pd();
            if (kIm) im[j][v] = accumulate ? _mm256_loadu_pd(ci + j * ldc + 4 * v) : _mm256_setzero_pd();
        }
    for (std::size_t l = 0; l < kc; ++l) {
        __m256d ar[kV], ai[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            ar[v] = _mm256_load_pd(a + 4 * v);
            ai[v] = _mm256_load_pd(a + kMR + 4 * v);
        }
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const __m256d br = _mm256_broadcast_sd(b + j);
            const __m256d bi = _mm256_broadcast_sd(b + kNR + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) {
                re[j][v] = _mm256_add_pd(re[j][v], _mm256_sub_pd(_mm256_mul_pd(ar[v], br), _mm256_mul_pd(ai[v], bi)));
                if (kIm)
                    im[j][v] = _mm256_add_pd(im[j][v], _mm256_add_pd(_mm256_mul_pd(ai[v], br), _mm256_mul_pd(ar[v], bi)));
            }
        }
        a += 2 * kMR;
        b += 2 * kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            _mm256_storeu_pd(c + j * ldc + 4 * v, re[j][v]);
            if (kIm) _mm256_storeu_pd(ci + j * ldc + 4 * v, im[j][v]);
        }
}

// Blocks: the B panel of a tile (kc x NR) stays in the first-level cache,
// A's block (mc x kc) in the second-level cache.
constexpr GemmKernel kReal{8, 6, 256, 96, 4080, realTile<2, 6>};
constexpr GemmKernel kComplex{8, 2, 256, 64, 2048, complexTile<2, 2, true>};
constexpr GemmKernel kComplexRealPart{8, 4, 256, 64, 2048, complexTile<2, 4, false>};

}  // namespace

const GemmKernel& gemmKernelAvx2(GemmKind kind) {
    switch (kind) {
        case GemmKind::kReal: return kReal;
        case GemmKind::kComplex: return kComplex;
        case GemmKind::kComplexRealPart: break;
    }
    return kComplexRealPart;
}

}  // namespace vrt

#endif
