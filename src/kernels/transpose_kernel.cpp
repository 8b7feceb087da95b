// Blocked transposition with in-register micro-tiles (see
// transpose_kernel.hpp): an SSE2 kernel for every x86 build and an AVX2
// kernel chosen at run time on x86-64. Elements are only moved (and, for
// the conjugate, sign-flipped), so every level gives the same bits.
#include "kernels/transpose_kernel.hpp"

#include <emmintrin.h>

#include <algorithm>

#include "kernels/cpu_features.hpp"
#include "kernels/avx2_transpose.hpp"


namespace vrt {
namespace {

constexpr std::size_t kBlock = 64;
// Micro-tiles span this many columns of `in`: one cache line of `out`.
constexpr std::size_t kTileCols = 8;

// Rows i0..i1-1 by columns j0..j1-1 of `in`, element by element.
template <bool kNegate>
void moveScalar(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i0,
                std::size_t i1, std::size_t j0, std::size_t j1) {
    for (std::size_t i = i0; i < i1; ++i)
        for (std::size_t j = j0; j < j1; ++j) {
            const double x = in[i + j * r];
            out[j + i * c] = kNegate ? -x : x;
        }
}

template <bool kNegate>
void blockSse2(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i0,
               std::size_t i1, std::size_t j0, std::size_t j1) {
    const __m128d sign = _mm_set1_pd(kNegate ? -0.0 : 0.0);
    std::size_t j = j0;
    for (; j + kTileCols <= j1; j += kTileCols) {
        std::size_t i = i0;
        for (; i + 2 <= i1; i += 2) {
            const double* p = in + i + j * r;
            double* q = out + j + i * c;
            for (std::size_t k = 0; k < kTileCols; k += 2) {
                const __m128d a = _mm_loadu_pd(p + k * r);
                const __m128d b = _mm_loadu_pd(p + (k + 1) * r);
                _mm_storeu_pd(q + k, _mm_xor_pd(_mm_unpacklo_pd(a, b), sign));
                _mm_storeu_pd(q + c + k, _mm_xor_pd(_mm_unpackhi_pd(a, b), sign));
            }
        }
        moveScalar<kNegate>(out, in, r, c, i, i1, j, j + kTileCols);
    }
    moveScalar<kNegate>(out, in, r, c, i0, i1, j, j1);
}

#if VRT_HAVE_AVX2_KERNELS
template <bool kNegate>
VRT_AVX2 void blockAvx2(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i0,
                        std::size_t i1, std::size_t j0, std::size_t j1) {
    const __m256d sign = _mm256_set1_pd(kNegate ? -0.0 : 0.0);
    std::size_t j = j0;
    for (; j + kTileCols <= j1; j += kTileCols) {
        std::size_t i = i0;
        for (; i + 4 <= i1; i += 4) {
            const double* p = in + i + j * r;
            __m256d v[8], lo[4], hi[4];
            VRT_UNROLL
            for (int k = 0; k < 8; ++k) v[k] = _mm256_loadu_pd(p + k * r);
            transpose4(v, lo);
            transpose4(v + 4, hi);
            double* q = out + j + i * c;
            VRT_UNROLL
            for (int k = 0; k < 4; ++k) {
                _mm256_storeu_pd(q + k * c, _mm256_xor_pd(lo[k], sign));
                _mm256_storeu_pd(q + k * c + 4, _mm256_xor_pd(hi[k], sign));
            }
        }
        moveScalar<kNegate>(out, in, r, c, i, i1, j, j + kTileCols);
    }
    moveScalar<kNegate>(out, in, r, c, i0, i1, j, j1);
}
#endif

using Block = void (*)(double*, const double*, std::size_t, std::size_t, std::size_t, std::size_t,
                       std::size_t, std::size_t);

Block blockFor(bool negate) {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx2()) return negate ? blockAvx2<true> : blockAvx2<false>;
#endif
    return negate ? blockSse2<true> : blockSse2<false>;
}

}  // namespace

void transposeArray(double* out, const double* in, std::size_t r, std::size_t c, bool negate) {
    const Block block = blockFor(negate);
    for (std::size_t i0 = 0; i0 < r; i0 += kBlock)
        for (std::size_t j0 = 0; j0 < c; j0 += kBlock)
            block(out, in, r, c, i0, std::min(i0 + kBlock, r), j0, std::min(j0 + kBlock, c));
}

}  // namespace vrt
