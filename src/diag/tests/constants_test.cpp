// The host-compatible IEEE values and tests, and the lazily filled pi and
// eps. Every query goes through the host's IEEE operations (a host that
// cannot allocate its result makes the query fail) and gives the host's
// result back (the live block count is unchanged).
#include <cfloat>
#include <cmath>
#include <functional>
#include <iterator>
#include <limits>

#include "vrt_test.hpp"

namespace {

using vrt_test::bits;
using vrt_test::raised;
using vrt_test::sameBits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Runs f, which must reach the host, and checks that it gave back every
// block it obtained; then checks that it does fail when the host cannot
// allocate.
template <class F>
void expectThroughHost(F f) {
    const long before = qornuLiveBlocks();
    f();
    EXPECT_EQ(qornuLiveBlocks(), before);
    qornuFailNextCalloc();
    EXPECT_EQ(raised(f), "Out of memory");
}

TEST(Constants, ValuesComeFromTheHost) {
    const std::pair<const char*, std::function<double()>> queries[] = {
        {"vhaGetEps", vhaGetEps}, {"vrtRealmax", vrtRealmax}, {"vrtRealmin", vrtRealmin},
        {"vhaGetInf", vhaGetInf}, {"vhaGetNaN", vhaGetNaN}};
    const double expected[] = {DBL_EPSILON, DBL_MAX, DBL_MIN, kInf, kNaN};
    for (std::size_t q = 0; q < std::size(queries); ++q) {
        SCOPED_TRACE(queries[q].first);
        const auto& query = queries[q].second;
        EXPECT_TRUE(sameBits(query(), expected[q])) << std::hex << bits(query());
        expectThroughHost(query);
    }
    EXPECT_TRUE(std::isnan(vhaGetNaN()));
}

TEST(Constants, IeeeTests) {
    struct Case {
        double x;
        int finite, nan, inf;
    };
    const Case cases[] = {
        {0.0, 1, 0, 0},    {-0.0, 1, 0, 0},  {1.5, 1, 0, 0},     {DBL_MAX, 1, 0, 0}, {-DBL_MAX, 1, 0, 0},
        {4e-324, 1, 0, 0}, {kInf, 0, 0, 1},  {-kInf, 0, 0, 1},   {kNaN, 0, 1, 0},    {-kNaN, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.x);
        EXPECT_EQ(vhaIsFinite(c.x) != 0, c.finite != 0);
        EXPECT_EQ(vhaIsNaN(c.x) != 0, c.nan != 0);
        EXPECT_EQ(vhaIsInf(c.x) != 0, c.inf != 0);
        EXPECT_EQ(vrtScalarIsEmpty(c.x), vhaIsInf(c.x));
        EXPECT_EQ(vrtScalarIsEmpty(c.x) != 0, c.inf != 0);
    }
    for (const auto& test : {vhaIsFinite, vhaIsNaN, vhaIsInf, vrtScalarIsEmpty})
        expectThroughHost([&] { test(1.0); });
}

// The kept constants are restored afterwards: other tests of this program
// share them.
class KeptConstant : public testing::Test {
protected:
    void TearDown() override {
        vshPiVal = pi_;
        vshEpsValue = eps_;
    }

private:
    const double pi_ = vshPiVal;
    const double eps_ = vshEpsValue;
};

TEST_F(KeptConstant, PiIsComputedOnceAndKept) {
    for (const double unset : {0.0, -0.0}) {
        vshPiVal = unset;
        EXPECT_TRUE(sameBits(vshPi(), 3.141592653589793)) << std::hex << bits(vshPiVal);
        EXPECT_TRUE(sameBits(vshPiVal, 3.141592653589793));
    }
    vshPiVal = 3.0;  // a filled datum is returned as it is
    EXPECT_EQ(vshPi(), 3.0);
}

TEST_F(KeptConstant, EpsIsAskedOfTheHostOnlyWhileUnset) {
    for (const double unset : {0.0, -0.0}) {
        vshEpsValue = unset;
        qornuFailNextCalloc();
        EXPECT_EQ(raised([] { vshEps(); }), "Out of memory");  // it asks the host
        EXPECT_TRUE(sameBits(vshEpsValue, unset));
        EXPECT_TRUE(sameBits(vshEps(), DBL_EPSILON));
        EXPECT_TRUE(sameBits(vshEpsValue, DBL_EPSILON));
    }
    qornuFailNextCalloc();
    EXPECT_TRUE(sameBits(vshEps(), DBL_EPSILON));  // kept: the host is not asked
    EXPECT_EQ(raised([] { hstFree(hstCalloc(1, 1)); }), "Out of memory");  // the failure was still pending
}

}  // namespace
