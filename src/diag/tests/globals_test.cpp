// The global-variable table: keys, copies in and out, clearing.
#include <string>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "vrt_test.hpp"

namespace {

using vrt_test::Rec;
using vrt_test::bitsEqual;

class GlobalsTest : public testing::Test {
protected:
    void SetUp() override { vrtAllGlobalClear(); }
    void TearDown() override { vrtAllGlobalClear(); }

    static void set(const std::string& name, Matrix* value) {
        Rec key = vrt_test::text(name);
        vrtSetGlobal(key, value);
    }
    static void set(const std::string& name, double value) {
        Rec v = vrt_test::real(1, 1, {value});
        set(name, v);
    }
    static Rec get(const std::string& name, std::int32_t flags = 0) {
        Rec key = vrt_test::text(name);
        Rec dst(flags);
        vrtGetGlobal(dst, key);
        return dst;
    }
    static void clear(const std::string& name) {
        Rec key = vrt_test::text(name);
        vrtGlobalClear(nullptr, key);
    }
    // The 1x1 value of a global, or "empty" for a 0x0 numeric one.
    static std::string value(const std::string& name) {
        Rec v = get(name);
        if (v->m == 0 && v->n == 0 && v->string_flag == 0) return "empty";
        if (v->m != 1 || v->n != 1) return "unexpected shape";
        return std::to_string(v->pr[0]);
    }
};

}  // namespace

TEST_F(GlobalsTest, NameNeverSetReadsAsEmptyNumeric) {
    Rec dst = vrt_test::text("old");
    Rec key = vrt_test::text("nothing");
    vrtGetGlobal(dst, key);
    EXPECT_EQ(dst->m, 0);
    EXPECT_EQ(dst->n, 0);
    EXPECT_EQ(dst->string_flag, 0);
}

TEST_F(GlobalsTest, StoresACopyAndKeepsTheLastValue) {
    Rec v = vrt_test::real(2, 2, {1, 2, 3, 4});
    set("g", v);
    v->pr[0] = 99;  // the table holds its own copy
    Rec got = get("g");
    EXPECT_EQ(got->m, 2);
    EXPECT_EQ(got->n, 2);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, vrt_test::re(got)));

    set("g", 7);
    EXPECT_EQ(value("g"), std::to_string(7.0));
    // One entry only: after one clear nothing of g is left.
    clear("g");
    EXPECT_EQ(value("g"), "empty");
}

TEST_F(GlobalsTest, KeysAreCaseSensitiveAndCutAtTwentyCharacters) {
    set("a", 1);
    set("A", 2);
    EXPECT_EQ(value("a"), std::to_string(1.0));
    EXPECT_EQ(value("A"), std::to_string(2.0));

    const std::string twenty = "abcdefghijklmnopqrst";
    set(twenty + "X", 3);
    EXPECT_EQ(value(twenty + "Y"), std::to_string(3.0));
    EXPECT_EQ(value(twenty), std::to_string(3.0));
    EXPECT_EQ(value(twenty.substr(0, 19) + "Z"), "empty");
}

TEST_F(GlobalsTest, ClearRemovesExactlyTheNamedEntry) {
    set("a", 1);
    set("b", 2);
    set("c", 3);
    clear("b");  // neither the newest nor the oldest entry
    clear("zz");
    EXPECT_EQ(value("a"), std::to_string(1.0));
    EXPECT_EQ(value("b"), "empty");
    EXPECT_EQ(value("c"), std::to_string(3.0));

    clear("c");
    clear("a");
    EXPECT_EQ(value("a"), "empty");
    set("a", 4);
    EXPECT_EQ(value("a"), std::to_string(4.0));
}

TEST_F(GlobalsTest, ClearAllEmptiesTheTable) {
    set("a", 1);
    set("b", 2);
    vrtAllGlobalClear();
    EXPECT_EQ(value("a"), "empty");
    EXPECT_EQ(value("b"), "empty");
    set("b", 5);
    EXPECT_EQ(value("b"), std::to_string(5.0));
}

TEST_F(GlobalsTest, ComplexValueMeetsTheDestinationsFlags) {
    Rec v = vrt_test::cplx(1, 2, {1, 2}, {3, 4});
    set("z", v);

    Rec realDst = get("z");
    EXPECT_TRUE(bitsEqual({1, 2}, vrt_test::re(realDst)));
    EXPECT_EQ(realDst->pi, nullptr);

    Rec complexDst = get("z", COMPLEX);
    EXPECT_TRUE(bitsEqual({1, 2}, vrt_test::re(complexDst)));
    EXPECT_TRUE(bitsEqual({3, 4}, vrt_test::im(complexDst)));

    // A real value stored over it reads back with zero imaginary parts.
    set("z", 6);
    Rec again = get("z", COMPLEX);
    EXPECT_TRUE(bitsEqual({6}, vrt_test::re(again)));
    EXPECT_TRUE(bitsEqual({0}, vrt_test::im(again)));
}

TEST_F(GlobalsTest, TextKeepsItsStringFlagAndNeverSetStoresEmpty) {
    Rec t = vrt_test::text("hi");
    set("s", t);
    Rec got = get("s");
    EXPECT_EQ(got->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'h', 'i'}, vrt_test::re(got)));

    Matrix never;
    std::memset(&never, 0x5A, sizeof never);
    never.flags = NEVER_SET;
    set("s", &never);
    EXPECT_EQ(value("s"), "empty");
}

// The table's copies live on the static chain: once the test's own records
// are gone, no host block is left although the global is still set.
TEST_F(GlobalsTest, TableHoldsNoHostStorage) {
    const long before = qornuLiveBlocks();
    {
        Rec v = vrt_test::real(1, 3, {1, 2, 3});
        set("h", v);
        set("h", v);
        Rec got = get("h");
        Rec into = get("h", COMPLEX);
    }
    EXPECT_EQ(qornuLiveBlocks(), before);
}

// A cleared value's arrays go back to the chain: 1,000 set/clear cycles of
// an 8 KB global leave the process where it was, not 8 MB larger. Measured
// through the C allocator's statistics, which serve the chain.
TEST_F(GlobalsTest, ClearingGivesTheArraysBackToTheChain) {
#if defined(__GLIBC__)
    const auto inUse = [] {
        const struct mallinfo2 info = mallinfo2();
        return info.uordblks + info.hblkhd;
    };
    if (inUse() == 0) GTEST_SKIP() << "allocator statistics not available";
    Rec v = vrt_test::real(1, 1000, std::vector<double>(1000, 1.5));
    set("big", v);
    clear("big");
    const std::size_t before = inUse();
    for (int k = 0; k < 1000; ++k) {
        set("big", v);
        set("other", v);
        if (k % 2) {
            clear("big");
            clear("other");
        } else {
            vrtAllGlobalClear();
        }
    }
    EXPECT_LT(inUse(), before + 1000000);
    EXPECT_EQ(value("big"), "empty");
#else
    GTEST_SKIP() << "allocator statistics are read from the C library on Linux";
#endif
}
