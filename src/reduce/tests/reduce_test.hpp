// Shared by the tests of this family.
#pragma once

#include <limits>

#include "vrt_test.hpp"

namespace reduce_test {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

// An element-free record with the given extents. The allocator turns any
// zero extent into 0x0, so 0x5 or 1x0 sources are built by hand.
inline vrt_test::Rec emptyShaped(int m, int n) {
    vrt_test::Rec r;
    r->m = m;
    r->n = n;
    return r;
}

}  // namespace reduce_test
