// Blocked transposition (see transpose_kernel.hpp): blocks of 64 x 64
// elements, each moved by the micro-tiles of transpose_tiles.hpp at the
// level chosen at run time (SSE2 on every x86 build, AVX2 on x86-64).
// Elements are only moved (and, for the conjugate, sign-flipped), so every
// level, every thread count and every way of walking the blocks gives the
// same bits.
#include "kernels/transpose_kernel.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/isa_kernels.hpp"
#include "kernels/parallel.hpp"

namespace vrt {
namespace {

constexpr std::size_t kBlock = 64;

// Row strides of `out` that are multiples of this many bytes crowd a
// block's stores into few sets of the first-level cache.
constexpr std::size_t kSetStride = 1024;

// From this size of `out` on (with `in`, as much again, it fills a 32 MiB
// last-level cache), its lines are streamed to memory: the result
// would not stay in the caches anyway, and a store that reads its line
// first costs half as much memory traffic again. Smaller results are
// stored as usual, to be found in cache by whatever reads them next.
constexpr std::uint64_t kStreamBytes = std::uint64_t{16} << 20;

}  // namespace

void transposeArray(double* out, const double* in, std::size_t r, std::size_t c, bool negate) {
    const auto address = reinterpret_cast<std::uintptr_t>(out);
    // Streaming needs every row of `out` (c elements) to start at the same
    // place in a line; `lead` columns then reach the first line boundary.
    const bool stream = c % kLineDoubles == 0 && address % sizeof(double) == 0 &&
                        std::uint64_t{r} * c * sizeof(double) >= kStreamBytes;
    const std::size_t offset = address / sizeof(double) % kLineDoubles;
    const std::size_t lead = stream ? (kLineDoubles - offset) % kLineDoubles : 0;
    // Rows of `out` a multiple of 1 KiB apart fall into at most 4 of the
    // 64 sets of a first-level cache (4 KiB per way): down the columns of
    // `in`, the tiles would store line after line into the same few sets.
    // Along the rows they store into consecutive sets instead.
    const TransposeWay way = stream                               ? TransposeWay::kStreamed
                             : c * sizeof(double) % kSetStride == 0 ? TransposeWay::kAlongRows
                                                                    : TransposeWay::kDownColumns;
    const TransposeBlock edge = isaKernels().transpose.of(TransposeWay::kDownColumns, negate);
    const TransposeBlock block = isaKernels().transpose.of(way, negate);
    // Threads share the bands of kBlock rows of `in`, that is of columns
    // of `out`: each writes a contiguous part of out.
    const std::size_t bands = (r + kBlock - 1) / kBlock;
    const unsigned threads = threadsFor(std::uint64_t{r} * c, kElementsPerThread, bands);
    auto share = [&](unsigned t) {
        std::size_t b0, b1;
        shareOf(bands, threads, t, b0, b1);
        for (std::size_t i0 = b0 * kBlock; i0 < std::min(r, b1 * kBlock); i0 += kBlock) {
            const std::size_t i1 = std::min(i0 + kBlock, r);
            if (lead != 0) edge(out, in, r, c, i0, i1, 0, std::min(lead, c));
            for (std::size_t j0 = lead; j0 < c; j0 += kBlock)
                block(out, in, r, c, i0, i1, j0, std::min(j0 + kBlock, c));
        }
        // Streamed stores are weakly ordered: they must be complete before
        // the thread reports its share done.
        if (stream) _mm_sfence();
    };
    runThreads(threads, share);
}

}  // namespace vrt
