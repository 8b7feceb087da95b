// The blocks of a transposition (see transpose_kernel.hpp), written once
// over an ISA's traits I and instantiated by that ISA's file. A micro-tile
// is I::kLanes rows by kTileCols columns of `in`: each group of I::kLanes
// columns is loaded down its rows and transposed in registers, and every
// row of the tile is stored as one run that fills a cache line of `out`.
// Elements are only moved (and, for the conjugate, sign-flipped).
//
// The streaming form writes those runs with non-temporal stores, so that
// no line of `out` is read before it is written (the lines go straight to
// memory, as a large memcpy writes them). It needs every run it streams to
// be a whole line: c a multiple of kTileCols and out + j0 on a 64-byte
// boundary; the columns past the last whole tile are stored as usual.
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

template <class I, bool kStream, bool kNegate>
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
            // All of the tile's columns are read and transposed first, then
            // each row of `out` is written as one run of kTileCols.
            constexpr int kGroups = static_cast<int>(kTileCols) / kL;
            typename I::V v[kGroups][kL], w[kGroups][kL];
            VRT_UNROLL
            for (int g = 0; g < kGroups; ++g) {
                VRT_UNROLL
                for (int t = 0; t < kL; ++t) v[g][t] = I::loadu(p + (g * kL + t) * r);
                I::transpose(v[g], w[g]);
            }
            VRT_UNROLL
            for (int t = 0; t < kL; ++t)
                VRT_UNROLL
                for (int g = 0; g < kGroups; ++g) {
                    const typename I::V x = I::bitXor(w[g][t], sign);
                    if (kStream)
                        I::stream(q + t * c + g * kL, x);
                    else
                        I::storeu(q + t * c + g * kL, x);
                }
        }
        moveScalar<kNegate>(out, in, r, c, i, i1, j, j + kTileCols);
    }
    moveScalar<kNegate>(out, in, r, c, i0, i1, j, j1);
}

}  // namespace
}  // namespace vrt
