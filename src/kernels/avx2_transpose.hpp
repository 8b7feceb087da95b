// The in-register 4 x 4 transpose shared by the AVX2 kernels of this
// folder: four vectors holding four consecutive elements of four columns
// become four vectors holding one row of the four columns each.
#pragma once

#include "kernels/cpu_features.hpp"

#if VRT_HAVE_AVX2_KERNELS
#include <immintrin.h>

namespace vrt {

VRT_AVX2 inline void transpose4(const __m256d* v, __m256d* w) {
    const __m256d t0 = _mm256_unpacklo_pd(v[0], v[1]);
    const __m256d t1 = _mm256_unpackhi_pd(v[0], v[1]);
    const __m256d t2 = _mm256_unpacklo_pd(v[2], v[3]);
    const __m256d t3 = _mm256_unpackhi_pd(v[2], v[3]);
    w[0] = _mm256_permute2f128_pd(t0, t2, 0x20);
    w[1] = _mm256_permute2f128_pd(t1, t3, 0x20);
    w[2] = _mm256_permute2f128_pd(t0, t2, 0x31);
    w[3] = _mm256_permute2f128_pd(t1, t3, 0x31);
}

}  // namespace vrt
#endif
