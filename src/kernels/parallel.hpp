// The split of one large operation over threads.
//
// The caller decides what one thread owns (whole output columns or blocks
// of them) so that every result element is computed by exactly one thread,
// in the order the single-thread path uses: results are bit-identical for
// every thread count. Workers run only arithmetic on memory they were
// handed; all storage is obtained and every report raised on the calling
// thread before the split, so the host library sees one thread.
//
// The thread count is read from VRT_NUM_THREADS at each large call (1 turns
// threading off); unset or invalid, it is the number of CPUs the process may
// run on. A child process made by fork runs single-threaded: the parent's
// worker threads do not exist there.
#pragma once

#include <cstddef>
#include <cstdint>

#include "kernels/cpu_features.hpp"

namespace vrt {

// How many threads an operation of `work` units should use when one thread
// should get at least `minPerThread` units: 1 below 2 * minPerThread, never
// more than `parts` (the number of pieces the work can be cut into).
unsigned threadsFor(std::uint64_t work, std::uint64_t minPerThread, std::size_t parts);

// Runs body(t) for t = 0 .. count - 1, each on its own thread (t = 0 on the
// caller's). body must not throw or call the host library.
void runThreads(unsigned count, void (*body)(void* context, unsigned t), void* context);

template <class F>
void runThreads(unsigned count, F& body) {
    if (count <= 1) {
        body(0u);
        return;
    }
    runThreads(count, [](void* f, unsigned t) { (*static_cast<F*>(f))(t); }, &body);
}

// The half-open share [begin, end) of thread t out of `count` of `n`
// pieces, as even as possible. In 64 bits: on a 32-bit target n * t can
// pass 2^32.
inline void shareOf(std::size_t n, unsigned count, unsigned t, std::size_t& begin,
                    std::size_t& end) {
    begin = static_cast<std::size_t>(std::uint64_t{n} * t / count);
    end = static_cast<std::size_t>(std::uint64_t{n} * (t + 1) / count);
}

// body(from, to) over [0, count) in shares of whole 64-byte lines of
// doubles, so no two threads write the same cache line. For work whose
// result element i is formed on its own: element-wise work, the rows of a
// matrix times a column.
// Below 2 * minPerThread elements the caller runs it alone at the cost of
// one comparison.
template <class F>
inline void splitElements(std::size_t count, std::uint64_t minPerThread, F body) {
    const unsigned threads =
        count < 2 * minPerThread ? 1u : threadsFor(count, minPerThread, count / kLineDoubles);
    if (threads <= 1) {
        body(std::size_t{0}, count);
        return;
    }
    const std::size_t lines = (count + kLineDoubles - 1) / kLineDoubles;
    auto share = [&](unsigned t) {
        std::size_t from, to;
        shareOf(lines, threads, t, from, to);
        from *= kLineDoubles;
        to = to * kLineDoubles < count ? to * kLineDoubles : count;
        if (from < to) body(from, to);
    };
    runThreads(threads, share);
}

// Element-wise work pays for a thread from about half a megabyte of
// elements.
constexpr std::uint64_t kElementsPerThread = std::uint64_t{1} << 16;

}  // namespace vrt
