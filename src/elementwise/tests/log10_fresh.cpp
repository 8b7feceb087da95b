// ln 10 is kept on first use by either base-10 logarithm. This runs in a
// process of its own: nothing may have used the constant before.
#include <cmath>

#include "vrt_test.hpp"

TEST(Log10AtLoad, TheFirstVrtLog10FillsTheConstantEvenForAnEmptySource) {
    EXPECT_TRUE(vrt_test::sameBits(vshLog10Const, 0.0));
    vrt_test::Rec empty;
    vrt_test::Rec dst;
    vrtLog10(dst, empty);
    EXPECT_TRUE(vrt_test::sameBits(vshLog10Const, std::log(10.0)));
    EXPECT_EQ(dst->m, 0);
}
