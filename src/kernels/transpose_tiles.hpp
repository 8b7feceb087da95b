// The blocks of a transposition (see transpose_kernel.hpp), written once
// over an ISA's traits I and instantiated by that ISA's file. A micro-tile
// is I::kLanes rows by kTileCols columns of `in`: each group of I::kLanes
// columns is loaded down its rows, transposed in registers and stored as
// I::kLanes row pieces of `out`, so every store run fills a cache line of
// `out`. Elements are only moved (and, for the conjugate, sign-flipped).
#pragma once

#include <cstddef>

#include "kernels/cpu_features.hpp"

namespace vrt {
namespace {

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

template <class I, bool kNegate>
void transposeBlock(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i0,
                    std::size_t i1, std::size_t j0, std::size_t j1) {
    constexpr int kL = I::kLanes;
    const typename I::V sign = I::set1(kNegate ? -0.0 : 0.0);
    std::size_t j = j0;
    for (; j + kTileCols <= j1; j += kTileCols) {
        std::size_t i = i0;
        for (; i + kL <= i1; i += kL) {
            const double* p = in + i + j * r;
            double* q = out + j + i * c;
            VRT_UNROLL
            for (std::size_t k = 0; k < kTileCols; k += kL) {
                typename I::V v[kL], w[kL];
                VRT_UNROLL
                for (int t = 0; t < kL; ++t) v[t] = I::loadu(p + (k + t) * r);
                I::transpose(v, w);
                VRT_UNROLL
                for (int t = 0; t < kL; ++t) I::storeu(q + t * c + k, I::bitXor(w[t], sign));
            }
        }
        moveScalar<kNegate>(out, in, r, c, i, i1, j, j + kTileCols);
    }
    moveScalar<kNegate>(out, in, r, c, i0, i1, j, j1);
}

}  // namespace
}  // namespace vrt
