// The column folds with one column per vector lane (see column_fold.hpp),
// written once over an ISA's traits I and instantiated by that ISA's file.
// Each lane's running value takes its column's elements one at a time from
// the top, exactly as the scalar fold does; several vectors of columns run
// side by side so that the latency of one column's chain of additions is
// hidden behind the others.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/column_fold.hpp"
#include "kernels/cpu_features.hpp"

namespace vrt {
namespace {

// Columns j .. j+count-1 by the scalar fold.
template <ColumnFold kFold>
void foldScalar(double* out, const double* x, std::size_t m, std::size_t j, std::size_t count) {
    const FoldStep<kFold> step;
    for (std::size_t c = j; c < j + count; ++c) {
        const double* column = x + c * m;
        double running = column[0];
        for (std::size_t l = 1; l < m; ++l) running = step(running, column[l]);
        out[c] = running;
    }
}

// Lanes hold the running values of columns j .. j+width-1; each takes its
// column's rows from..to-1 in order.
template <ColumnFold kFold>
void foldLanes(double* lanes, std::size_t width, const double* x, std::size_t m, std::size_t j,
               std::size_t from, std::size_t to) {
    const FoldStep<kFold> step;
    // Row by row, so that the lanes' chains of steps overlap.
    for (std::size_t i = from; i < to; ++i)
        for (std::size_t c = 0; c < width; ++c) lanes[c] = step(lanes[c], x[(j + c) * m + i]);
}

// The lanes start from the first row; rows before the returned one are
// folded in already. When all columns share their alignment (m a multiple
// of 8) the vector part starts on a 64-byte line, so that its blocks of 8
// rows use whole cache lines: with a power-of-two m the columns compete
// for the same cache sets, and a line left half used would be fetched
// twice.
template <ColumnFold kFold>
std::size_t startLanes(double* lanes, std::size_t width, const double* x, std::size_t m, std::size_t j) {
    for (std::size_t c = 0; c < width; ++c) lanes[c] = x[(j + c) * m];
    std::size_t first = 1;
    if (m % 8 == 0) {
        const std::size_t line = (reinterpret_cast<std::uintptr_t>(x + j * m + 1) / sizeof(double)) % 8;
        const std::size_t aligned = 1 + (8 - line) % 8;
        first = aligned < m ? aligned : m;
    }
    foldLanes<kFold>(lanes, width, x, m, j, 1, first);
    return first;
}

// I::max(x, r) and I::min(x, r) are the scalar steps lane by lane.
template <class I, ColumnFold kFold>
inline typename I::V stepLanes(typename I::V running, typename I::V x) {
    if (kFold == ColumnFold::kSum) return I::add(running, x);
    if (kFold == ColumnFold::kMax) return I::max(x, running);
    return I::min(x, running);
}

// kG vectors of I::kLanes columns each, starting at column j. Each step
// reads kBlocks blocks of I::kLanes rows and transposes every block, so
// that each vector holds one row of its columns.
template <class I, ColumnFold kFold, int kG, int kBlocks>
void foldGroup(double* out, const double* x, std::size_t m, std::size_t j) {
    constexpr int kL = I::kLanes;
    constexpr int kW = kL * kG;
    double lanes[kW];
    std::size_t l = startLanes<kFold>(lanes, kW, x, m, j);
    const double* col[kW];
    VRT_UNROLL
    for (int c = 0; c < kW; ++c) col[c] = x + (j + c) * m;
    typename I::V acc[kG];
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) acc[g] = I::loadu(lanes + kL * g);
    for (; l + kL * kBlocks <= m; l += kL * kBlocks) {
        VRT_UNROLL
        for (int g = 0; g < kG; ++g) {
            // All blocks are loaded and transposed before the first step,
            // so that the loads of a group overlap.
            typename I::V v[kBlocks][kL], w[kBlocks][kL];
            VRT_UNROLL
            for (int q = 0; q < kL; ++q)
                VRT_UNROLL
                for (int b = 0; b < kBlocks; ++b) v[b][q] = I::loadu(col[kL * g + q] + l + kL * b);
            VRT_UNROLL
            for (int b = 0; b < kBlocks; ++b) I::transpose(v[b], w[b]);
            VRT_UNROLL
            for (int b = 0; b < kBlocks; ++b)
                VRT_UNROLL
                for (int q = 0; q < kL; ++q) acc[g] = stepLanes<I, kFold>(acc[g], w[b][q]);
        }
    }
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) I::storeu(lanes + kL * g, acc[g]);
    foldLanes<kFold>(lanes, kW, x, m, j, l, m);
    for (int c = 0; c < kW; ++c) out[j + c] = lanes[c];
}

// Groups of kWideG vectors of columns, then single vectors, then the
// columns left over by the scalar fold.
template <class I, ColumnFold kFold, int kWideG, int kBlocks>
void foldAllColumns(double* out, const double* x, std::size_t m, std::size_t n) {
    constexpr std::size_t kL = I::kLanes;
    std::size_t j = 0;
    for (; j + kL * kWideG <= n; j += kL * kWideG) foldGroup<I, kFold, kWideG, kBlocks>(out, x, m, j);
    for (; j + kL <= n; j += kL) foldGroup<I, kFold, 1, kBlocks>(out, x, m, j);
    foldScalar<kFold>(out, x, m, j, n - j);
}

template <class I, int kWideG, int kBlocks>
void foldColumnsWith(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n) {
    switch (fold) {
        case ColumnFold::kSum: return foldAllColumns<I, ColumnFold::kSum, kWideG, kBlocks>(out, x, m, n);
        case ColumnFold::kMax: return foldAllColumns<I, ColumnFold::kMax, kWideG, kBlocks>(out, x, m, n);
        case ColumnFold::kMin: return foldAllColumns<I, ColumnFold::kMin, kWideG, kBlocks>(out, x, m, n);
    }
}

}  // namespace
}  // namespace vrt
