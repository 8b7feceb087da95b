// The exported constants as the process finds them at load, and their
// filling on first use. This runs in a process of its own: nothing may
// have used the constants before.
#include <cfloat>

#include "vrt_test.hpp"

namespace {

using vrt_test::sameBits;

TEST(ConstantsAtLoad, AreZeroUntilFirstUseAndThenFilledOneByOne) {
    EXPECT_TRUE(sameBits(vshPiVal, 0.0));
    EXPECT_TRUE(sameBits(vshEpsValue, 0.0));
    EXPECT_TRUE(sameBits(vshEps2[0], 0.0));
    EXPECT_TRUE(sameBits(vshEps2[1], 0.0));
    EXPECT_TRUE(sameBits(vshLog10Const, 0.0));

    EXPECT_TRUE(sameBits(vshPi(), 3.141592653589793));
    EXPECT_TRUE(sameBits(vshPiVal, 3.141592653589793));
    EXPECT_TRUE(sameBits(vshEpsValue, 0.0));

    // The first use asks the host; a host that cannot answer leaves it unset.
    qornuFailNextCalloc();
    EXPECT_EQ(vrt_test::raised([] { vshEps(); }), "Out of memory");
    EXPECT_TRUE(sameBits(vshEpsValue, 0.0));
    EXPECT_TRUE(sameBits(vshEps(), DBL_EPSILON));
    EXPECT_TRUE(sameBits(vshEpsValue, DBL_EPSILON));

    // vshEps2 and vshLog10Const belong to the range and logarithm operations.
    EXPECT_TRUE(sameBits(vshEps2[0], 0.0));
    EXPECT_TRUE(sameBits(vshEps2[1], 0.0));
    EXPECT_TRUE(sameBits(vshLog10Const, 0.0));
}

}  // namespace
