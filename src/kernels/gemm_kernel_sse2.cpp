// SSE2 register tiles of the blocked product: the baseline of every x86
// build, 32-bit included. The tiles are smaller on 32-bit x86, which has
// eight xmm registers instead of sixteen.
//
// As in every tile, each lane is one element of C and each l adds one
// rounded product (_mm_mul_pd, then _mm_add_pd; SSE2 has no fused form).
#include <emmintrin.h>

#include "kernels/cpu_features.hpp"
#include "kernels/gemm.hpp"

namespace vrt {
namespace {

// Real tile: kV vectors of 2 rows by kNR columns.
template <int kV, int kNR>
void realTile(std::size_t kc, const double* a, const double* b, double* c, double*, std::size_t ldc,
              bool accumulate) {
    __m128d acc[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v)
            acc[j][v] = accumulate ? _mm_loadu_pd(c + j * ldc + 2 * v) : _mm_setzero_pd();
    for (std::size_t l = 0; l < kc; ++l) {
        __m128d x[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) x[v] = _mm_load_pd(a + 2 * v);
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const __m128d y = _mm_load1_pd(b + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) acc[j][v] = _mm_add_pd(acc[j][v], _mm_mul_pd(x[v], y));
        }
        a += 2 * kV;
        b += kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) _mm_storeu_pd(c + j * ldc + 2 * v, acc[j][v]);
}

// Complex tile: kV vectors of 2 rows by kNR columns; panels as in the
// AVX2 tile (per l: real parts, then imaginary parts).
template <int kV, int kNR, bool kIm>
void complexTile(std::size_t kc, const double* a, const double* b, double* c, double* ci,
                 std::size_t ldc, bool accumulate) {
    constexpr int kMR = 2 * kV;
    __m128d re[kNR][kV], im[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            re[j][v] = accumulate ? _mm_loadu_pd(c + j * ldc + 2 * v) : _mm_setzero_pd();
            if (kIm) im[j][v] = accumulate ? _mm_loadu_pd(ci + j * ldc + 2 * v) : _mm_setzero_pd();
        }
    for (std::size_t l = 0; l < kc; ++l) {
        __m128d ar[kV], ai[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            ar[v] = _mm_load_pd(a + 2 * v);
            ai[v] = _mm_load_pd(a + kMR + 2 * v);
        }
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const __m128d br = _mm_load1_pd(b + j);
            const __m128d bi = _mm_load1_pd(b + kNR + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) {
                re[j][v] = _mm_add_pd(re[j][v], _mm_sub_pd(_mm_mul_pd(ar[v], br), _mm_mul_pd(ai[v], bi)));
                if (kIm) im[j][v] = _mm_add_pd(im[j][v], _mm_add_pd(_mm_mul_pd(ai[v], br), _mm_mul_pd(ar[v], bi)));
            }
        }
        a += 2 * kMR;
        b += 2 * kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            _mm_storeu_pd(c + j * ldc + 2 * v, re[j][v]);
            if (kIm) _mm_storeu_pd(ci + j * ldc + 2 * v, im[j][v]);
        }
}

#if defined(__x86_64__)
constexpr int kRealRows = 2, kRealCols = 4, kComplexCols = 4;
#else
constexpr int kRealRows = 2, kRealCols = 2, kComplexCols = 2;
#endif

constexpr GemmKernel kReal{2 * kRealRows, kRealCols, 256, 128, 4096, realTile<kRealRows, kRealCols>};
constexpr GemmKernel kComplex{2, kComplexCols, 192, 64, 2048, complexTile<1, kComplexCols, true>};
constexpr GemmKernel kComplexRealPart{2, kComplexCols, 192, 64, 2048, complexTile<1, kComplexCols, false>};

}  // namespace

const GemmKernel& gemmKernelSse2(GemmKind kind) {
    switch (kind) {
        case GemmKind::kReal: return kReal;
        case GemmKind::kComplex: return kComplex;
        case GemmKind::kComplexRealPart: break;
    }
    return kComplexRealPart;
}

}  // namespace vrt
