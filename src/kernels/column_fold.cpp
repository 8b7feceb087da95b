// The column folds at the level chosen at run time; the folds themselves are
// column_fold_lanes.hpp, instantiated per level by isa_*.cpp.
#include "kernels/column_fold.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>

#include "core/rules.hpp"
#include "kernels/isa_kernels.hpp"
#include "kernels/parallel.hpp"

namespace vrt {
namespace {

// Shares are whole groups of this many columns, the widest any level
// folds side by side.
constexpr std::size_t kGroup = 8;

}  // namespace

// Threads share groups of columns; a column's fold is the same whichever
// share it falls in. In place (out inside x) a thread's results could land
// in columns another thread has still to read, so threaded in-place folds
// go through scratch taken here, on the calling thread.
void foldColumns(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n) {
    const auto kernel = isaKernels().foldColumns;
    const std::size_t groups = (n + kGroup - 1) / kGroup;
    const unsigned threads = threadsFor(std::uint64_t{m} * n, kElementsPerThread, groups);
    if (threads <= 1) {
        kernel(fold, out, x, m, n);
        return;
    }
    std::optional<HostBlock> scratch;
    double* to = out;
    if (out + n > x && out < x + m * n) {
        scratch.emplace(n, sizeof(double));
        to = static_cast<double*>(scratch->get());
    }
    auto share = [&](unsigned t) {
        std::size_t g0, g1;
        shareOf(groups, threads, t, g0, g1);
        const std::size_t j0 = g0 * kGroup, j1 = std::min(n, g1 * kGroup);
        if (j0 < j1) kernel(fold, to + j0, x + j0 * m, m, j1 - j0);
    };
    runThreads(threads, share);
    if (to != out) std::copy_n(to, n, out);
}

}  // namespace vrt
