// The register tiles of the blocked product, written once over an ISA's
// traits I (simd_sse2.hpp, simd_avx2.hpp) and instantiated by that ISA's
// file. A tile of kV vectors by kNR columns covers kV * I::kLanes rows.
//
// Each accumulator lane is one element of C. For each l the tile forms the
// rounded products with I::mul and adds them with I::add: separate
// operations, never fused, so every element sees exactly the additions of
// the literal loop in the same order, at every level.
//
// A tile starts from C's sums, read from memory on every block of l, so it
// fetches the lines of the tile below it (the next one the driver runs)
// before its own loop; past the last row that is a harmless stray fetch.
#pragma once

#include <cstddef>

#include "kernels/cpu_features.hpp"

namespace vrt {
namespace {

template <class I, int kMR, int kNR>
inline void prefetchNextTile(const double* c, const double* ci, std::size_t ldc) {
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j) {
        I::prefetch(c + j * ldc + kMR);
        I::prefetch(c + j * ldc + 2 * kMR - 1);
        if (ci != nullptr) {
            I::prefetch(ci + j * ldc + kMR);
            I::prefetch(ci + j * ldc + 2 * kMR - 1);
        }
    }
}

// Real tile. Per l, a holds kV * I::kLanes values of A's column, b holds
// kNR values of B's row.
template <class I, int kV, int kNR>
void realTile(std::size_t kc, const double* a, const double* b, double* c, double*, std::size_t ldc,
              bool accumulate) {
    constexpr int kL = I::kLanes;
    typename I::V acc[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) acc[j][v] = accumulate ? I::loadu(c + j * ldc + kL * v) : I::zero();
    prefetchNextTile<I, kL * kV, kNR>(c, nullptr, ldc);
#pragma GCC unroll 4
    for (std::size_t l = 0; l < kc; ++l) {
        typename I::V x[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) x[v] = I::load(a + kL * v);
        I::prefetch(a + 8 * kL * kV);
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const typename I::V y = I::broadcast(b + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) acc[j][v] = I::add(acc[j][v], I::mul(x[v], y));
        }
        a += kL * kV;
        b += kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) I::storeu(c + j * ldc + kL * v, acc[j][v]);
}

// Complex tile. Per l, a holds the tile's real parts then its imaginary
// parts; b holds kNR real parts then kNR imaginary parts. kIm = false
// computes the real parts only.
template <class I, int kV, int kNR, bool kIm>
void complexTile(std::size_t kc, const double* a, const double* b, double* c, double* ci,
                 std::size_t ldc, bool accumulate) {
    constexpr int kL = I::kLanes;
    constexpr int kMR = kL * kV;
    typename I::V re[kNR][kV], im[kNR][kV];
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            re[j][v] = accumulate ? I::loadu(c + j * ldc + kL * v) : I::zero();
            if (kIm) im[j][v] = accumulate ? I::loadu(ci + j * ldc + kL * v) : I::zero();
        }
    prefetchNextTile<I, kMR, kNR>(c, kIm ? ci : nullptr, ldc);
    for (std::size_t l = 0; l < kc; ++l) {
        typename I::V ar[kV], ai[kV];
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            ar[v] = I::load(a + kL * v);
            ai[v] = I::load(a + kMR + kL * v);
        }
        VRT_UNROLL
        for (int j = 0; j < kNR; ++j) {
            const typename I::V br = I::broadcast(b + j);
            const typename I::V bi = I::broadcast(b + kNR + j);
            VRT_UNROLL
            for (int v = 0; v < kV; ++v) {
                re[j][v] = I::add(re[j][v], I::sub(I::mul(ar[v], br), I::mul(ai[v], bi)));
                if (kIm) im[j][v] = I::add(im[j][v], I::add(I::mul(ai[v], br), I::mul(ar[v], bi)));
            }
        }
        a += 2 * kMR;
        b += 2 * kNR;
    }
    VRT_UNROLL
    for (int j = 0; j < kNR; ++j)
        VRT_UNROLL
        for (int v = 0; v < kV; ++v) {
            I::storeu(c + j * ldc + kL * v, re[j][v]);
            if (kIm) I::storeu(ci + j * ldc + kL * v, im[j][v]);
        }
}

}  // namespace
}  // namespace vrt
