// The SSE2 kernels: the baseline of every x86 build, 32-bit included. The
// product's tiles are smaller on 32-bit x86, which has eight xmm registers
// instead of sixteen.
#include "kernels/simd_sse2.hpp"

#include "kernels/column_fold_lanes.hpp"
#include "kernels/element_rule_lanes.hpp"
#include "kernels/gemm_tiles.hpp"
#include "kernels/isa_kernels.hpp"
#include "kernels/matrix_vector_lanes.hpp"
#include "kernels/transpose_tiles.hpp"

namespace vrt {
namespace {

#if defined(__x86_64__)
constexpr int kRealRows = 2, kRealCols = 4, kComplexCols = 4;
#else
constexpr int kRealRows = 2, kRealCols = 2, kComplexCols = 2;
#endif

// The product's tiles and blocks per kind (real, complex, real part of a
// complex product); column folds of eight columns at a time (four
// vectors), two rows per step.
constexpr IsaKernels kKernels{
    {
        {2 * kRealRows, kRealCols, 256, 128, 4096, realTile<Sse2, kRealRows, kRealCols>},
        {2, kComplexCols, 192, 64, 2048, complexTile<Sse2, 1, kComplexCols, true>},
        {2, kComplexCols, 192, 64, 2048, complexTile<Sse2, 1, kComplexCols, false>},
    },
    foldColumnsWith<Sse2, 4, 1>,
    transposeBlocksWith<Sse2>,
    applyRuleWith<Sse2>,
    matrixVectorWith<Sse2>,
};

}  // namespace

const IsaKernels& isaKernelsSse2() { return kKernels; }

}  // namespace vrt
