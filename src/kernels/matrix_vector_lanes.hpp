// The product of a matrix and one column (see gemm.hpp), written once over
// an ISA's traits I and instantiated by that ISA's file. One lane is one
// element of the result: it starts from +0.0 and adds a(i,l) * x(l) for
// l = 0, 1, ..., k - 1, one rounded product (A's element first, as in the
// blocked product's tiles) and one rounded addition at a time, so every
// element is the blocked product's sum, bit for bit.
//
// The product streams A once, so it is bound by memory: A's columns are
// read kColumns at a time down a block of kBlockRows rows, each column a
// run of consecutive addresses, while the block's running sums stay in
// the first-level cache between passes.
#pragma once

#include <algorithm>
#include <cstddef>

#include "kernels/cpu_features.hpp"

namespace vrt {
namespace {

constexpr std::size_t kVectorColumns = 4;
constexpr std::size_t kVectorBlockRows = 1024;  // 8 KiB of running sums

// Rows [from, to) of y += (columns l .. l+kCount-1 of A) * x(l ..), each
// element taking its columns in ascending order; kFirst starts from +0.0.
template <class I, std::size_t kCount, bool kFirst>
inline void columnsPass(double* y, const double* a, const double* x, std::size_t lda,
                        std::size_t from, std::size_t to, std::size_t l) {
    constexpr std::size_t kL = I::kLanes;
    const double* col[kCount];
    typename I::V xv[kCount];
    VRT_UNROLL
    for (std::size_t q = 0; q < kCount; ++q) {
        col[q] = a + (l + q) * lda;
        xv[q] = I::set1(x[l + q]);
    }
    std::size_t i = from;
    for (; i + kL <= to; i += kL) {
        typename I::V s = kFirst ? I::zero() : I::loadu(y + i);
        VRT_UNROLL
        for (std::size_t q = 0; q < kCount; ++q) s = I::add(s, I::mul(I::loadu(col[q] + i), xv[q]));
        I::storeu(y + i, s);
    }
    for (; i < to; ++i) {
        double s = kFirst ? 0.0 : y[i];
        VRT_UNROLL
        for (std::size_t q = 0; q < kCount; ++q) s = s + col[q][i] * x[l + q];
        y[i] = s;
    }
}

// Rows [from, to) of y = A x for A with k >= 1 columns and leading
// dimension lda.
template <class I>
void matrixVectorWith(double* y, const double* a, const double* x, std::size_t lda, std::size_t k,
                      std::size_t from, std::size_t to) {
    for (std::size_t i0 = from; i0 < to; i0 += kVectorBlockRows) {
        const std::size_t i1 = std::min(to, i0 + kVectorBlockRows);
        std::size_t l = 0;
        if (k >= kVectorColumns) {
            columnsPass<I, kVectorColumns, true>(y, a, x, lda, i0, i1, 0);
            l = kVectorColumns;
        } else {
            columnsPass<I, 1, true>(y, a, x, lda, i0, i1, 0);
            l = 1;
        }
        for (; l + kVectorColumns <= k; l += kVectorColumns)
            columnsPass<I, kVectorColumns, false>(y, a, x, lda, i0, i1, l);
        for (; l < k; ++l) columnsPass<I, 1, false>(y, a, x, lda, i0, i1, l);
    }
}

}  // namespace
}  // namespace vrt
