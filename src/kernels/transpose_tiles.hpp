// The blocks of a transposition (see transpose_kernel.hpp), written once
// over an ISA's traits I and instantiated by that ISA's file. A micro-tile
// is I::kLanes rows by kTileCols columns of `in`: each group of I::kLanes
// columns is loaded down its rows and transposed in registers, and every
// row of the tile is stored as one run that fills a cache line of `out`.
// Elements are only moved (and, for the conjugate, sign-flipped).
//
// A block is walked down kTileCols columns of `in` at a time, or along the
// rows of `out` a line of `in` (kTileCols rows) at a time; both read and
// write every line whole. The streamed way walks down the columns and
// writes the runs with non-temporal stores, so that no line of `out` is
// read before it is written (the lines go straight to memory). It needs
// every run it streams to be a whole line: c a multiple of kTileCols and
// out + j0 on a 64-byte boundary; the columns past the last whole tile
// and the rows past the last whole tile are stored as usual.
#pragma once

#include <cstddef>

#include "kernels/cpu_features.hpp"
#include "kernels/isa_kernels.hpp"

namespace vrt {
namespace {

// Micro-tiles span this many columns of `in`: one cache line of `out`.
constexpr std::size_t kTileCols = kLineDoubles;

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

// The micro-tile of I::kLanes rows from row i by kTileCols columns from
// column j of `in`.
template <class I, bool kStream, bool kNegate>
inline void moveTile(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i,
                     std::size_t j) {
    constexpr int kL = I::kLanes;
    const typename I::V sign = I::set1(kNegate ? -0.0 : 0.0);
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

template <class I, TransposeWay kWay, bool kNegate>
void transposeBlock(double* out, const double* in, std::size_t r, std::size_t c, std::size_t i0,
                    std::size_t i1, std::size_t j0, std::size_t j1) {
    constexpr std::size_t kL = I::kLanes;
    constexpr bool kStream = kWay == TransposeWay::kStreamed;
    std::size_t i = i0;
    if (kWay == TransposeWay::kAlongRows) {
        // Whole lines of `in` (kTileCols rows) at a time, tile after tile
        // along the rows of `out`.
        for (; i + kTileCols <= i1; i += kTileCols) {
            std::size_t j = j0;
            for (; j + kTileCols <= j1; j += kTileCols)
                VRT_UNROLL
                for (std::size_t h = 0; h < kTileCols; h += kL)
                    moveTile<I, kStream, kNegate>(out, in, r, c, i + h, j);
            moveScalar<kNegate>(out, in, r, c, i, i + kTileCols, j, j1);
        }
    }
    // Down kTileCols columns of `in` at a time (the rows left, if along
    // the rows).
    std::size_t j = j0;
    for (; j + kTileCols <= j1; j += kTileCols) {
        std::size_t k = i;
        for (; k + kL <= i1; k += kL) moveTile<I, kStream, kNegate>(out, in, r, c, k, j);
        moveScalar<kNegate>(out, in, r, c, k, i1, j, j + kTileCols);
    }
    moveScalar<kNegate>(out, in, r, c, i, i1, j, j1);
}

// A level's table of blocks: every way, plain and conjugate.
template <class I>
constexpr TransposeBlocks transposeBlocksWith{{
    {transposeBlock<I, TransposeWay::kDownColumns, false>,
     transposeBlock<I, TransposeWay::kDownColumns, true>},
    {transposeBlock<I, TransposeWay::kAlongRows, false>, transposeBlock<I, TransposeWay::kAlongRows, true>},
    {transposeBlock<I, TransposeWay::kStreamed, false>, transposeBlock<I, TransposeWay::kStreamed, true>},
}};

}  // namespace
}  // namespace vrt
