// Column reductions of a matrix: out[j] is the fold of column j of the
// m x n column-major array x, started from the column's first element and
// taking the others from top to bottom. A sum adds each element in turn; a
// maximum (minimum) takes an element only when it compares strictly
// greater (less), so NaN never replaces the running value and the first of
// equal values stays.
//
// The kernels put one column in each vector lane and transpose blocks of
// rows into place, so every column is folded in its own order; only
// independent columns run side by side. A maximum or minimum of a long
// column is read straight down by several lanes instead, and comes out as
// the element the fold keeps (column_fold_lanes.hpp says why). The result for a group of columns
// is written after the whole group has been read, so out may be x itself
// (out[j] lies in a column already read when m > 1).
#pragma once

#include <cstddef>

namespace vrt {

enum class ColumnFold { kSum, kMax, kMin };

// The scalar steps of the folds, also those of the whole-record folds of
// the reductions. Ordered IEEE comparisons: a NaN never replaces the
// running value, and of equal values (+0 and -0 too) the first stays. The
// vector kernels make exactly these comparisons lane by lane.
//
// Always inlined: isa_avx2.cpp, compiled for AVX2, uses it too, and an
// out-of-line copy from there could be the one the linker keeps for
// baseline code.
template <ColumnFold kFold>
struct FoldStep {
    __attribute__((always_inline)) double operator()(double running, double x) const {
        if (kFold == ColumnFold::kSum) return running + x;
        if (kFold == ColumnFold::kMax) return x > running ? x : running;
        return x < running ? x : running;
    }
};

void foldColumns(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n);

}  // namespace vrt
