// What each instruction-set level provides: one file per level
// (isa_sse2.cpp, isa_avx2.cpp, isa_avx512.cpp) instantiates the kernel
// templates with its traits into one table, and is compiled with that
// level's flags only, so AVX2 code never reaches a machine without AVX2,
// nor AVX-512 code one without AVX-512. The drivers (gemm.cpp,
// column_fold.cpp, transpose_kernel.cpp, element_rules.cpp) take the table
// of the level chosen at run time from isaKernels().
#pragma once

#include <cstddef>

#include "kernels/column_fold.hpp"
#include "kernels/element_rules.hpp"
#include "kernels/gemm.hpp"

namespace vrt {

// The ways of moving a block of a transposition (transpose_kernel.cpp
// picks one per call, transpose_tiles.hpp says what each needs): down the
// columns of `in`, along the rows of `out`, and down the columns with the
// lines of `out` streamed to memory.
enum class TransposeWay { kDownColumns, kAlongRows, kStreamed };
constexpr int kTransposeWays = 3;

// Rows i0..i1-1 by columns j0..j1-1 of `in` (r x c) moved to `out` (c x r).
using TransposeBlock = void (*)(double* out, const double* in, std::size_t r, std::size_t c,
                                std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1);

// A level's blocks, per way and for the plain and the conjugate move.
struct TransposeBlocks {
    TransposeBlock block[kTransposeWays][2];  // [way][negate]

    TransposeBlock of(TransposeWay way, bool negate) const { return block[static_cast<int>(way)][negate]; }
};

struct IsaKernels {
    GemmKernels gemm;  // register tiles and block sizes of the blocked product
    void (*foldColumns)(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n);
    TransposeBlocks transpose;
    void (*applyRule)(ElementRule rule, double* out, const double* in, std::size_t count);
    // Rows [from, to) of y = A x for an A of k >= 1 columns and leading
    // dimension lda (matrix_vector_lanes.hpp).
    void (*matrixVector)(double* y, const double* a, const double* x, std::size_t lda,
                         std::size_t k, std::size_t from, std::size_t to);
};

const IsaKernels& isaKernelsSse2();
const IsaKernels& isaKernelsAvx2();
// The AVX-512 level has product tiles of its own and AVX2's other kernels.
const GemmKernels& gemmKernelsAvx512();

// The table of the level chosen at run time (cpu_features.hpp).
const IsaKernels& isaKernels();

// The scalar loop of the element rules (baseline code, element_rules.cpp)
// that every level uses for the elements after its last whole vector,
// from `from` on.
void applyRuleScalar(ElementRule rule, double* out, const double* in, std::size_t from, std::size_t count);

}  // namespace vrt
