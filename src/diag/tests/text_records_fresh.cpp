// Program arguments as they are at load, before any vrtSetArgs.
#include "vrt_test.hpp"

TEST(ArgsAtLoad, NoArgumentsAndNoVector) {
    EXPECT_EQ(vrtArgc(), 0);
    vrt_test::Rec dst = vrt_test::text("old");
    vrtArgv(dst, 0);
    EXPECT_EQ(dst->m, 0);
    EXPECT_EQ(dst->n, 0);
    EXPECT_EQ(dst->string_flag, 0);
}
