// The table of operations the allocation-failure sweeps run, shared by the
// sweep through the throwing handler and the one through a longjmp host.
#pragma once

#include <vector>

#include "vrt_test.hpp"

std::vector<vrt_test::SweepCase> allocationSweepCases();
