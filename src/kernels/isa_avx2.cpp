// The AVX2 kernels, x86-64 only. This is the one file compiled with
// -mavx2; everything it defines has internal linkage or is one of the
// entry points of isa_kernels.hpp, which run only when useAvx2(), so no
// AVX2 instruction can reach baseline code. It includes nothing that would
// emit a shared inline function.
#include "kernels/cpu_features.hpp"

#if VRT_HAVE_AVX2_KERNELS

#if !defined(__AVX2__) || defined(__FMA__)
#error "isa_avx2.cpp is compiled with -mavx2 and without FMA"
#endif

#include "kernels/simd_avx2.hpp"

#include "kernels/column_fold_lanes.hpp"
#include "kernels/element_rule_lanes.hpp"
#include "kernels/gemm_tiles.hpp"
#include "kernels/isa_kernels.hpp"
#include "kernels/matrix_vector_lanes.hpp"
#include "kernels/transpose_tiles.hpp"

namespace vrt {
namespace {

// The product's tiles and blocks per kind: the B panel of a tile (kc x NR)
// stays in the first-level cache, A's block (mc x kc) in the second-level
// cache. Column folds of eight columns at a time (two vectors), eight rows
// per step.
constexpr IsaKernels kKernels{
    {
        {8, 6, 256, 192, 4080, realTile<Avx2, 2, 6>},
        {8, 2, 256, 128, 2048, complexTile<Avx2, 2, 2, true>},
        {8, 4, 256, 64, 2048, complexTile<Avx2, 2, 4, false>},
    },
    foldColumnsWith<Avx2, 2, 2>,
    transposeBlocksWith<Avx2>,
    applyRuleWith<Avx2>,
    matrixVectorWith<Avx2>,
};

}  // namespace

const IsaKernels& isaKernelsAvx2() { return kKernels; }

}  // namespace vrt

#endif
