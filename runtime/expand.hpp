// Implicit expansion of two operands of compatible sizes: each extent of
// the one equals the other's or is 1, and an extent of 1 is repeated along
// the other. The result's shape is vrtcShape's (expand.cpp); the element
// loop is libvrt's zipElements, once over the whole result when each
// operand is whole or 1x1, else once per result column, so an element is
// computed by the same operation and to the same bits as between operands
// of one size.
#pragma once

#include <cstddef>

#include "kernels/element_loop.hpp"

namespace vrtc {

// Where element (i, j) of a rows x cols result is in an m x n operand:
// i * row + j * col (a repeated extent steps by 0).
struct Spread {
    std::size_t row, col;
};

inline Spread spreadOf(int m, int n, int rows, int cols) {
    return Spread{m == rows ? 1u : 0u, n == cols ? static_cast<std::size_t>(m) : 0u};
}

inline std::size_t at(Spread s, int i, int j) {
    return static_cast<std::size_t>(i) * s.row + static_cast<std::size_t>(j) * s.col;
}

// d = f(a, b) over a rows x cols result, a am x an and b bm x bn of
// compatible sizes; the loops run on the calling thread (element_loop.hpp
// says why).
template <class F>
void expandElements(double* d, const double* a, int am, int an, const double* b, int bm, int bn, int rows, int cols,
                    F f) {
    const std::size_t count = static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
    const std::size_t ca = static_cast<std::size_t>(am) * static_cast<std::size_t>(an);
    const std::size_t cb = static_cast<std::size_t>(bm) * static_cast<std::size_t>(bn);
    if ((ca == count || ca == 1) && (cb == count || cb == 1)) {
        vrt::zipElements<vrt::SerialSplit>(d, a, ca != count, b, cb != count, count, f);
        return;
    }
    const Spread sa = spreadOf(am, an, rows, cols), sb = spreadOf(bm, bn, rows, cols);
    const std::size_t m = static_cast<std::size_t>(rows);
    for (int j = 0; j < cols; ++j)
        vrt::zipElements<vrt::SerialSplit>(d + static_cast<std::size_t>(j) * m, a + at(sa, 0, j), sa.row == 0,
                                           b + at(sb, 0, j), sb.row == 0, m, f);
}

}  // namespace vrtc
