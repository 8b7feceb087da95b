// Blocked transposition (see transpose_kernel.hpp): blocks of 64 x 64
// elements, each moved by the micro-tiles of transpose_tiles.hpp at the
// level chosen at run time (SSE2 on every x86 build, AVX2 on x86-64).
// Elements are only moved (and, for the conjugate, sign-flipped), so every
// level and every thread count gives the same bits.
#include "kernels/transpose_kernel.hpp"

#include <algorithm>

#include "kernels/isa_kernels.hpp"
#include "kernels/parallel.hpp"

namespace vrt {
namespace {

constexpr std::size_t kBlock = 64;


}  // namespace

void transposeArray(double* out, const double* in, std::size_t r, std::size_t c, bool negate) {
    const TransposeBlock block = isaKernels().transpose[negate];
    // Threads share the bands of kBlock rows of `in`, that is of columns
    // of `out`: each writes a contiguous part of out.
    const std::size_t bands = (r + kBlock - 1) / kBlock;
    const unsigned threads = threadsFor(std::uint64_t{r} * c, kElementsPerThread, bands);
    auto share = [&](unsigned t) {
        std::size_t b0, b1;
        shareOf(bands, threads, t, b0, b1);
        for (std::size_t i0 = b0 * kBlock; i0 < std::min(r, b1 * kBlock); i0 += kBlock)
            for (std::size_t j0 = 0; j0 < c; j0 += kBlock)
                block(out, in, r, c, i0, std::min(i0 + kBlock, r), j0, std::min(j0 + kBlock, c));
    };
    runThreads(threads, share);
}

}  // namespace vrt
