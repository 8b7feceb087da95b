// The bit-for-bit comparisons of this family run once more at each
// instruction-set level the machine can execute (the library reads the
// level from VRT_ISA at its first use, so each level needs a process of
// its own).
#include "vrt_test.hpp"

TEST(KernelLevels, BitExactComparisonsHoldAtEveryLevel) {
    EXPECT_TRUE(vrt_test::passAtEveryIsaLevel("ElementRules.*:Rounding.*:Elementary.*"));
}
