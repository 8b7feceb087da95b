// The AVX-512 register tiles of the product, x86-64 only. This is the one
// file compiled with -mavx512f; what it defines has internal linkage or is
// gemmKernelsAvx512(), whose tiles run only when useAvx512(), so no AVX-512
// instruction can reach other code. The level's other kernels are those of
// AVX2 (cpu_features.cpp puts the table together): they stream memory and
// gain nothing from wider vectors, while the product is bound by the
// arithmetic, of which a zmm register does twice a ymm register's.
#include "kernels/cpu_features.hpp"

#if VRT_HAVE_AVX2_KERNELS

#if !defined(__AVX512F__)
#error "isa_avx512.cpp is compiled with -mavx512f"
#endif

#include "kernels/simd_avx512.hpp"

#include "kernels/gemm_tiles.hpp"
#include "kernels/isa_kernels.hpp"

namespace vrt {
namespace {

// As for AVX2: a tile's B panel (kc x NR) stays in the first-level cache,
// A's block (mc x kc) in the second-level cache.
constexpr GemmKernels kGemm{
    {24, 8, 256, 192, 4096, realTile<Avx512, 3, 8>},
    {16, 4, 256, 128, 2048, complexTile<Avx512, 2, 4, true>},
    {16, 8, 256, 64, 2048, complexTile<Avx512, 2, 8, false>},
};
static_assert(kGemm.real.mr * kGemm.real.nr <= kMaxTileElements &&
                  kGemm.complex.mr * kGemm.complex.nr <= kMaxTileElements &&
                  kGemm.complexRealPart.mr * kGemm.complexRealPart.nr <= kMaxTileElements,
              "an edge tile must fit the driver's buffer");

}  // namespace

const GemmKernels& gemmKernelsAvx512() { return kGemm; }

}  // namespace vrt

#endif
