// The column folds with one column per vector lane (see column_fold.hpp),
// written once over an ISA's traits I and instantiated by that ISA's file.
// Each lane's running value takes its column's elements one at a time from
// the top, exactly as the scalar fold does; several vectors of columns run
// side by side so that the latency of one column's chain of additions is
// hidden behind the others. Maxima and minima of long columns are instead
// read straight down by several lanes per column (extremeDown), which
// selects the very element the fold keeps.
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

// The maximum (minimum) of one column read straight down, kAcc vectors at
// a time. It equals the fold from the first element, bit for bit:
// - every lane starts from the first element. A NaN there is never
//   replaced, in any lane or step, and is the fold's result too;
// - otherwise the lanes skip NaN as the fold does and end at the largest
//   (smallest) value M of the column (max and min are exact, and the
//   order in which the lanes take the elements does not change the value);
// - the fold's result is the first element equal to M, and all elements
//   equal to a nonzero M have its bits. Only a zero M, where +0 and -0
//   are equal, leaves the first zero to be found by the fold itself.
template <class I, ColumnFold kFold, int kAcc>
double extremeDown(const double* column, std::size_t m) {
    constexpr std::size_t kL = I::kLanes;
    const FoldStep<kFold> step;
    const double first = column[0];
    typename I::V acc[kAcc];
    VRT_UNROLL
    for (int a = 0; a < kAcc; ++a) acc[a] = I::set1(first);
    std::size_t l = 1;
    for (; l + kL * kAcc <= m; l += kL * kAcc)
        VRT_UNROLL
        for (int a = 0; a < kAcc; ++a) acc[a] = stepLanes<I, kFold>(acc[a], I::loadu(column + l + kL * a));
    for (; l + kL <= m; l += kL) acc[0] = stepLanes<I, kFold>(acc[0], I::loadu(column + l));
    VRT_UNROLL
    for (int a = 1; a < kAcc; ++a) acc[0] = stepLanes<I, kFold>(acc[0], acc[a]);
    double lanes[kL];
    I::storeu(lanes, acc[0]);
    double extreme = lanes[0];
    for (std::size_t k = 1; k < kL; ++k) extreme = step(extreme, lanes[k]);
    for (; l < m; ++l) extreme = step(extreme, column[l]);
    if (extreme != 0.0) return extreme;
    double running = first;
    for (l = 1; l < m; ++l) running = step(running, column[l]);
    return running;
}

// Columns of at least this many rows take extremeDown; shorter ones stay
// side by side in groups, where the horizontal steps and the tail of each
// column would weigh more.
constexpr std::size_t kDownRows = 64;

// Groups of kWideG vectors of columns, then single vectors, then the
// columns left over by the scalar fold. Long columns of a maximum or a
// minimum are read straight down instead, one after the other (each result
// written once its column is read).
template <class I, ColumnFold kFold, int kWideG, int kBlocks>
void foldAllColumns(double* out, const double* x, std::size_t m, std::size_t n) {
    constexpr std::size_t kL = I::kLanes;
    if (kFold != ColumnFold::kSum && m >= kDownRows) {
        for (std::size_t j = 0; j < n; ++j) out[j] = extremeDown<I, kFold, 4>(x + j * m, m);
        return;
    }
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
