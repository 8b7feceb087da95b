// Blocked transposition (see transpose_kernel.hpp): blocks of 64 x 64
// elements, each moved by the micro-tiles of transpose_tiles.hpp at the
// level chosen at run time (SSE2 on every x86 build, AVX2 on x86-64).
// Elements are only moved (and, for the conjugate, sign-flipped), so every
// level gives the same bits.
#include "kernels/transpose_kernel.hpp"

#include <algorithm>

#include "kernels/isa_kernels.hpp"

namespace vrt {
namespace {

constexpr std::size_t kBlock = 64;

}  // namespace

void transposeArray(double* out, const double* in, std::size_t r, std::size_t c, bool negate) {
    const TransposeBlock block = isaKernels().transpose[negate];
    for (std::size_t i0 = 0; i0 < r; i0 += kBlock)
        for (std::size_t j0 = 0; j0 < c; j0 += kBlock)
            block(out, in, r, c, i0, std::min(i0 + kBlock, r), j0, std::min(j0 + kBlock, c));
}

}  // namespace vrt
