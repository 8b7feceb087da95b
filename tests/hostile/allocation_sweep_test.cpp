// Allocation failures everywhere: each operation of the sweep's table runs
// with its 1st, 2nd, 3rd ... host allocation failing (vrt_test::
// survivesAllocationFailures), so every error path through the host
// allocator is taken, not only the ones picked by hand.
#include "sweep_cases.hpp"

namespace {

TEST(AllocationSweep, EveryFailurePointLeavesValidRecordsAndNoBlocks) {
    for (const vrt_test::SweepCase& c : allocationSweepCases()) {
        int failures = 0;
        EXPECT_TRUE(vrt_test::survivesAllocationFailures(c, failures));
        // Each operation allocates: a sweep that never failed anything
        // proved nothing.
        EXPECT_GT(failures, 0) << c.name;
    }
}

}  // namespace
