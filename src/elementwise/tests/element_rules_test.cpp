// The vector loops of abs, fix, round, floor, ceil, sign and sqrt against
// the scalar definitions, element for element and bit for bit: values at
// the rules' edges (signed zeros, halves, NaN, infinities, the ends of the
// int range, the first whole-only doubles, subnormals), every remainder of
// the loops' vector widths, out of place and in place.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::Rec;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* name;
    void (*op)(Matrix*, Matrix*);
    double (*rule)(double);
};

const Case kCases[] = {
    {"abs", vrtAbs, [](double x) { return x < 0 ? -x : x; }},
    {"fix", vrtFix, [](double x) { return static_cast<double>(vshFix(x)); }},
    {"round", vrtRound, vshRound},
    {"floor", vrtFloor, [](double x) { return std::floor(x); }},
    {"ceil", vrtCeil, [](double x) { return -std::floor(-x); }},
    {"sign", vrtSign, vshRealSign},
    {"sqrt", vrtSqrt, [](double x) { return x < 0 ? kNaN : std::sqrt(x); }},
};

std::vector<double> values(std::size_t count, std::mt19937_64& rng) {
    static const double edges[] = {0.0, -0.0, 0.5, -0.5, 1.5, -1.5, 2.5, -2.5, 0.49999999999999994,
                                   kNaN, -kNaN, kInf, -kInf, 4503599627370495.5, -4503599627370495.5,
                                   4503599627370496.0, 9007199254740993.0, -2147483648.9, -2147483649.0,
                                   2147483647.9, 2147483648.0, 3e9, -3e9, 5e-324, -5e-324, 1e-310, -7.0};
    constexpr std::size_t kEdges = sizeof edges / sizeof edges[0];
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-8, 40);
    std::vector<double> v(count);
    for (std::size_t i = 0; i < count; ++i)
        v[i] = i % 3 == 0 ? edges[(i / 3 + count) % kEdges] : std::ldexp(unit(rng), exponent(rng));
    return v;
}

TEST(ElementRules, VectorLoopsGiveTheScalarRulesBits) {
    std::mt19937_64 rng(31337);
    const long live = qornuLiveBlocks();
    for (std::size_t count : {1, 2, 3, 4, 5, 6, 7, 8, 9, 31, 1003}) {
        const std::vector<double> x = values(count, rng);
        for (const Case& c : kCases) {
            SCOPED_TRACE(testing::Message() << c.name << ", " << count << " elements");
            std::vector<double> expected(count);
            for (std::size_t i = 0; i < count; ++i) expected[i] = c.rule(x[i]);
            Rec src = vrt_test::real(1, static_cast<int>(count), x);
            Rec dst;
            c.op(dst, src);
            EXPECT_TRUE(bitsEqual(expected, re(dst)));
            c.op(src, src);
            EXPECT_TRUE(bitsEqual(expected, re(src)));
        }
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

}  // namespace
