// Shared by the tests of this family.
#pragma once

#include <cmath>
#include <limits>
#include <vector>

#include "vrt_test.hpp"

namespace reduce_test {

inline const double kNaN = std::numeric_limits<double>::quiet_NaN();
inline const double kInf = std::numeric_limits<double>::infinity();

using vrt_test::emptyShaped;

// Bits must agree, except that any NaN matches any NaN: which NaN an
// arithmetic operation returns is not part of its order of operations.
inline ::testing::AssertionResult sameValues(const std::vector<double>& expected,
                                             const std::vector<double>& actual) {
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << "sizes " << expected.size() << " and " << actual.size();
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (!vrt_test::sameBits(expected[k], actual[k]) && !(std::isnan(expected[k]) && std::isnan(actual[k])))
            return ::testing::AssertionFailure()
                   << "element " << k << ": expected " << expected[k] << ", got " << actual[k];
    return ::testing::AssertionSuccess();
}

}  // namespace reduce_test
