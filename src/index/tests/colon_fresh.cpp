// The range operations fill eps and the widening factors on first use.
#include <cfloat>

#include "vrt_test.hpp"

TEST(RangesAtLoad, FirstRangeFillsEpsAndTheWideningFactors) {
    EXPECT_EQ(vshEpsValue, 0.0);
    EXPECT_EQ(vshEps2[0], 0.0);
    EXPECT_EQ(vshEps2[1], 0.0);
    EXPECT_EQ(vshColonCount(0, 0.1, 1), 11);
    EXPECT_EQ(vshEpsValue, DBL_EPSILON);
    EXPECT_EQ(vshEps2[0], 1 + 2 * DBL_EPSILON);
    EXPECT_EQ(vshEps2[1], 1 - 2 * DBL_EPSILON);
}
