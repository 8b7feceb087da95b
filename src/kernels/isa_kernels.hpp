// What each instruction-set level provides: one file per level
// (isa_sse2.cpp, isa_avx2.cpp) instantiates the kernel templates with its
// traits and is compiled with that level's flags only, so AVX2 code never
// reaches a machine without AVX2. The drivers (gemm.cpp, column_fold.cpp,
// transpose_kernel.cpp, element_rules.cpp) pick a level with useAvx2().
#pragma once

#include <cstddef>

#include "kernels/column_fold.hpp"
#include "kernels/element_rules.hpp"
#include "kernels/gemm.hpp"

namespace vrt {

// Register tiles and block sizes of the blocked product.
const GemmKernels& gemmKernelsSse2();
const GemmKernels& gemmKernelsAvx2();

// foldColumns at one level.
void foldColumnsSse2(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n);
void foldColumnsAvx2(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n);

// Rows i0..i1-1 by columns j0..j1-1 of `in` (r x c) moved to `out` (c x r).
using TransposeBlock = void (*)(double* out, const double* in, std::size_t r, std::size_t c,
                                std::size_t i0, std::size_t i1, std::size_t j0, std::size_t j1);
TransposeBlock transposeBlockSse2(bool negate);
TransposeBlock transposeBlockAvx2(bool negate);

// applyRule at one level, and the scalar loop (baseline code) that every
// level uses for the elements after its last whole vector, from `from` on.
void applyRuleSse2(ElementRule rule, double* out, const double* in, std::size_t count);
void applyRuleAvx2(ElementRule rule, double* out, const double* in, std::size_t count);
void applyRuleScalar(ElementRule rule, double* out, const double* in, std::size_t from, std::size_t count);

}  // namespace vrt
