// The element moves of a transposition: out (c x r) receives in (r x c)
// transposed, each element negated when `negate` (an exact sign flip, as
// the unary minus). out and in must not overlap.
//
// Blocks of 64 x 64 elements keep the pages a block touches within the
// TLB; inside a block, micro-tiles of 4 rows by 8 columns of `in` are
// transposed in registers, so that every store fills 8 consecutive
// elements of `out` (a whole cache line) and every column of `in` is read
// down in order. Rows of `out` a multiple of 1 KiB apart (power-of-two
// extents) would crowd a block's stores into a few cache sets, so such
// blocks are walked along the rows of `out` instead. A result too large
// to stay in cache is written with non-temporal stores where its rows
// allow (transpose_kernel.cpp).
#pragma once

#include <cstddef>

namespace vrt {

void transposeArray(double* out, const double* in, std::size_t r, std::size_t c, bool negate);

}  // namespace vrt
