// Colon ranges: the elements bit for bit, empty ranges, the matrix forms,
// and the count and largest element agreeing with what vrtColon builds.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <limits>

#include "index_test.hpp"

namespace {

using namespace index_test;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

class Colon : public IndexTest {};

std::vector<double> colon(double start, double step, double stop) {
    Rec a;
    vrtColon(a, start, step, stop);
    if (a->m * a->n == 0) {
        EXPECT_EQ(a->m, 0);
        EXPECT_EQ(a->n, 0);
    } else {
        EXPECT_EQ(a->m, 1);
    }
    return re(a);
}

std::vector<double> colon2(double start, double stop) {
    Rec a;
    vrtColon2(a, start, stop);
    if (a->m * a->n != 0) {
        EXPECT_EQ(a->m, 1);
    }
    return re(a);
}

TEST_F(Colon, StepsAreMultipliedNeverAccumulatedAndTheLastElementSnapsToStop) {
    // Repeated addition would give 0.7999999999999999 ... 0.9999999999999999.
    EXPECT_TRUE(bitsEqual({0.0, 0.1, 0.2, 0.30000000000000004, 0.4, 0.5, 0.6000000000000001,
                           0.7000000000000001, 0.8, 0.9, 1.0},
                          colon(0, 0.1, 1)));
    EXPECT_TRUE(bitsEqual({0.0, 0.1, 0.2, 0.3}, colon(0, 0.1, 0.3)));  // 3*0.1 replaced by 0.3
    EXPECT_TRUE(bitsEqual({1.0, 1.2000000000000002, 1.4000000000000001, 1.6, 1.8, 2.0},
                          colon(1, 0.2, 2)));
}

TEST_F(Colon, StartIsDecomposedOnTheGridOfHalfSteps) {
    // 2*start/step rounds half away from zero: k = -10 for both, r = 0.
    EXPECT_TRUE(bitsEqual({-1.0, -0.9, -0.8, -0.7000000000000001, -0.6000000000000001, -0.5, -0.4,
                           -0.30000000000000004, -0.2, -0.1, 0.0},
                          colon(-1, 0.1, 0)));
    EXPECT_TRUE(bitsEqual({1.0, 0.9, 0.8, 0.7000000000000001, 0.6000000000000001, 0.5, 0.4,
                           0.30000000000000004, 0.2, 0.1, 0.0},
                          colon(1, -0.1, 0)));
    // A remainder that is rounding noise relative to start is dropped ...
    EXPECT_TRUE(bitsEqual({0.3, 0.4, 0.5, 0.6}, colon(0.3, 0.1, 0.6)));
    // ... a real one is kept: 0.3 = 0.5*1 - 0.2.
    EXPECT_TRUE(bitsEqual({0.3, 1.3, 2.3}, colon(0.3, 1, 3)));
}

TEST_F(Colon, WholeAndFractionalStartsAndNegativeSteps) {
    EXPECT_TRUE(bitsEqual({0.5, 1.5, 2.5}, colon(0.5, 1, 3)));
    EXPECT_TRUE(bitsEqual({-1, -0.5, 0, 0.5, 1}, colon(-1, 0.5, 1)));
    EXPECT_TRUE(bitsEqual({1, 3, 5, 7, 9}, colon(1, 2, 10)));
    EXPECT_TRUE(bitsEqual({1, 0, -1, -2, -3}, colon(1, -1, -3)));
    EXPECT_TRUE(bitsEqual({2.5, 2, 1.5, 1, 0.5, 0}, colon(2.5, -0.5, 0)));
    EXPECT_TRUE(bitsEqual({2}, colon(2, 1, 2)));
    EXPECT_TRUE(bitsEqual({1.5, 2.5, 3.5}, colon2(1.5, 4)));
    EXPECT_TRUE(bitsEqual({1, 2, 3}, colon2(1, 3)));
    EXPECT_TRUE(bitsEqual({2}, colon2(2, 2)));
    EXPECT_TRUE(bitsEqual({-3, -2, -1}, colon2(-3, -0.5)));
    // Whole-number starts count whole steps without widening.
    EXPECT_TRUE(bitsEqual({1, 2, 3}, colon2(1, 3.9999999999999996)));
    // Past the int range, the whole-number path stays exact.
    EXPECT_TRUE(bitsEqual({2147483646, 2147483647, 2147483648.0, 2147483649.0}, colon2(2147483646, 2147483649)));
}

TEST_F(Colon, EmptyRangesAndCountsThatDoNotFitAreEmptyAndWriteNothing) {
    const double empty[][3] = {{3, -1, 5},   {1, 1, 0},    {1, 0, 5},         {1, -0.0, 1},
                               {1, kNaN, 5}, {kNaN, 1, 5}, {1, 1, kNaN},      {kInf, 1, kInf},
                               {-kInf, -1, -kInf}, {1, 1, 0.9999999999999999}};
    for (const auto& r : empty) {
        SCOPED_TRACE(testing::Message() << r[0] << ":" << r[1] << ":" << r[2]);
        Rec a = real(1, 3, {7, 8, 9});
        double* pr = a->pr;
        vrtColon(a, r[0], r[1], r[2]);
        EXPECT_EQ(a->m, 0);
        EXPECT_EQ(a->n, 0);
        EXPECT_EQ(a->pr, pr);
        EXPECT_TRUE(bitsEqual({7, 8, 9}, std::vector<double>(pr, pr + 3)));
        EXPECT_EQ(vshColonCount(r[0], r[1], r[2]), 0);
        EXPECT_EQ(vshColonMax(r[0], r[1], r[2]), 0);
    }
    for (auto r : {std::pair{3.0, 2.0}, std::pair{kNaN, 1.0}, std::pair{1.0, kNaN}, std::pair{kInf, kInf}}) {
        SCOPED_TRACE(testing::Message() << r.first << ":" << r.second);
        EXPECT_TRUE(colon2(r.first, r.second).empty());
    }
}

TEST_F(Colon, RangeResultsAreNumericRowsWithZeroImaginaryParts) {
    Rec t = vrt_test::text("abcdef");
    vrtColon(t, 1, 1, 3);
    EXPECT_EQ(t->string_flag, 0);

    Rec c = vrt_test::cplx(1, 6, {9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9});
    vrtColon(c, 1, 1, 4);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(c)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(c)));
    c->pi[0] = 9;
    vrtColon2(c, 5, 6);
    EXPECT_TRUE(bitsEqual({0, 0}, im(c)));
}

TEST_F(Colon, MatrixFormsUseFirstElementsAndEmptyOrNeverSetOperandsGiveEmpty) {
    Rec s = real(1, 2, {1, 100}), d = real(1, 1, {0.5}), e = real(2, 1, {2, -100});
    Rec a;
    vrtMatrixColon(a, s, d, e);
    EXPECT_TRUE(bitsEqual({1, 1.5, 2}, re(a)));
    vrtMatrixColon2(a, s, e);
    EXPECT_TRUE(bitsEqual({1, 2}, re(a)));
    vrtMatrixColon2(s, s, e);  // the destination may be an operand
    EXPECT_TRUE(bitsEqual({1, 2}, re(s)));

    Rec empty;
    Rec zeroByTwo = shaped(0, 2);
    Matrix never = neverSet();
    for (Matrix* bad : {empty.get(), zeroByTwo.get(), &never}) {
        vrtMatrixColon2(a, d, bad);
        EXPECT_EQ(a->m, 0);
        vrtColon(a, 1, 1, 2);
        vrtMatrixColon(a, d, bad, e);
        EXPECT_EQ(a->m, 0);
        vrtColon(a, 1, 1, 2);
        vrtMatrixColon2(a, bad, e);
        EXPECT_EQ(a->n, 0);
    }
    EXPECT_EQ(never.flags, 0);
}

// The int a range element names as a subscript: add 0.5, truncate,
// INT_MIN outside the int range.
int asSubscript(double x) {
    const double y = x + 0.5;
    if (!(y > -2147483649.0 && y < 2147483648.0)) return INT_MIN;
    return static_cast<int>(y);
}

TEST_F(Colon, CountAndMaxAgreeWithTheBuiltRange) {
    const double ranges[][3] = {
        {0, 0.1, 1},      {1, 1, 10},        {1, 2, 10},       {10, -1, 1},        {1.5, 1, 4},
        {0.5, 1, 3},      {-1, 0.5, 1},      {1, -1, -3},      {2.5, -0.5, 0},     {-5, 1, -3},
        {-3.7, 0.3, 2.2}, {0.001, 0.001, 1}, {0, 1.0 / 3, 1},  {-0.5, -1, -4.5},   {4.5, -1.5, -3},
        {0.3, 1, 3},      {1, 1, 1 + 2e-16}, {1e10, 1, 1e10 + 5}, {-2.5, 0.7, 4.9}, {3.2, -0.4, -1.1},
        {0.49, 1, 5.2},   {7, -2.5, -6.1},   {1, 0.1, 1.3},    {2147483000, 100, 2147483600},
        {0.7, 0.7, 7},    {1e-5, 3e-6, 1e-4}, {-1e6, 12345.6789, 1e6}, {5, 1, 5},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::Message() << r[0] << ":" << r[1] << ":" << r[2]);
        const std::vector<double> v = colon(r[0], r[1], r[2]);
        EXPECT_EQ(vshColonCount(r[0], r[1], r[2]), static_cast<int>(v.size()));
        const int wantMax = v.empty() ? 0 : asSubscript(*std::max_element(v.begin(), v.end()));
        EXPECT_EQ(vshColonMax(r[0], r[1], r[2]), wantMax);
        ASSERT_FALSE(v.empty());
        // Element i lies within rounding of start + i*step, and the range
        // ends within one step of stop.
        EXPECT_TRUE(vrt_test::sameBits(v[0], r[0]));
        for (std::size_t i = 0; i < v.size(); ++i) {
            const double ideal = r[0] + static_cast<double>(i) * r[1];
            EXPECT_NEAR(v[i], ideal, 1e-14 * (std::fabs(r[0]) + std::fabs(ideal) + 1)) << "element " << i;
        }
        EXPECT_LT(std::fabs(v.back() - r[2]), std::fabs(r[1]) * (1 + 1e-12));
    }
}

TEST_F(Colon, CountAndMaxOfTheDocumentedCases) {
    EXPECT_EQ(vshColonCount(0, 0.1, 1), 11);
    EXPECT_EQ(vshColonCount(1, 1, 0), 0);
    EXPECT_EQ(vshColonCount(1, 0, 5), 0);
    EXPECT_EQ(vshColonCount(kNaN, 1, 5), 0);
    EXPECT_EQ(vshColonMax(1, 1, 10), 10);
    EXPECT_EQ(vshColonMax(1, 2, 10), 9);
    EXPECT_EQ(vshColonMax(10, -1, 1), 10);
    EXPECT_EQ(vshColonMax(1, 1, 0), 0);
    EXPECT_EQ(vshColonMax(1, -1, 5), 0);
    // 3.5 names position 4.
    EXPECT_EQ(vshColonMax(1.5, 1, 4), 4);
    EXPECT_EQ(vshColonMax(0, 0.1, 1), 1);
    EXPECT_EQ(vshColonCount(1, 1, 2147483640), 2147483640);
}

// No element lies half a step or more beyond stop, whatever the widening
// would allow, and the counts and elements of ranges near the largest
// double or with the smallest steps are formed without overflow.
TEST_F(Colon, StepsAreCappedByTheRoundedSpanAndFormedWithoutOverflow) {
    const double big = 1.7e18;
    const struct {
        double start, step, stop;
        std::vector<double> elements;  // to rounding; empty: only the count is checked
        int count;
    } cases[] = {
        {1e10, 1e-6, 1e10, {1e10}, 1},
        {1, 1e-3, 1, {1}, 1},
        {-7.25, 1e300, -7.25, {-7.25}, 1},
        {1, 5e-324, 1, {1}, 1},
        {1, DBL_EPSILON, 1 + 8 * DBL_EPSILON, {}, 9},
        {big, 1000, big + 10000, {}, 11},
        {-1.7e308, 1e308, 1.7e308, {-1.7e308, -0.7e308, 0.3e308, 1.3e308}, 4},
        {1.7e308, -1e308, -1.7e308, {1.7e308, 0.7e308, -0.3e308, -1.3e308}, 4},
        {-DBL_MAX, DBL_MAX, DBL_MAX, {-DBL_MAX, 0, DBL_MAX}, 3},
        // The widening still decides where it is worth less than half a step.
        {0, 0.1, 0.3, {0, 0.1, 0.2, 0.3}, 4},
        {0, 0.1, 1, {}, 11},
        {1, 1, 2147483640, {}, 2147483640},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ":" << c.step << ":" << c.stop);
        EXPECT_EQ(vshColonCount(c.start, c.step, c.stop), c.count);
        if (c.count > 100000) continue;
        const std::vector<double> v = colon(c.start, c.step, c.stop);
        ASSERT_EQ(static_cast<int>(v.size()), c.count);
        for (std::size_t i = 0; i < c.elements.size(); ++i)
            EXPECT_NEAR(v[i], c.elements[i], 1e-15 * std::fabs(c.elements[i])) << "element " << i;
        const double over = (v.back() - c.stop) / c.step;  // steps beyond stop
        EXPECT_LT(over, 0.5);
        EXPECT_TRUE(std::isfinite(v.back()));
    }
    // 1.7e18 + 10000 is not a double: the range ends on the stop value.
    const std::vector<double> v = colon(big, 1000, big + 10000);
    EXPECT_TRUE(vrt_test::sameBits(v.back(), big + 10000));
    EXPECT_TRUE(vrt_test::sameBits(v[1], big + 1000));
}

// Unbounded ranges and ranges beyond the element limit are errors from
// every range operation, never an empty range or a count of 0 that would
// let a compiled loop run no iteration.
TEST_F(Colon, UnboundedAndOverlongRangesAreTooLarge) {
    const struct {
        double start, step, stop;
        const char* count;
    } cases[] = {
        {1, 1, 3e9, "3000000000"},
        {1, 1, 2147483641, "2147483641"},
        {0.5, 1, 2147483641, "2147483641"},
        {1, 1, kInf, "Inf"},
        {-kInf, 1, 0, "Inf"},
        {5, -1, -kInf, "Inf"},
        {-kInf, 1, kInf, "Inf"},
        {1, 1e-300, 2, "Inf"},
        {0, 1e-5, 1e10, "Inf"},  // 10^15 + 1 elements
        {0, 1e-5, 1e9, "100000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.start << ":" << c.step << ":" << c.stop);
        const std::string text = runtimeError(std::string("Matrix too large: 1x") + c.count);
        Rec a = real(1, 3, {7, 8, 9});
        EXPECT_RAISES(vrtColon(a, c.start, c.step, c.stop), text);
        EXPECT_TRUE(bitsEqual({7, 8, 9}, re(a)));
        EXPECT_RAISES(vshColonCount(c.start, c.step, c.stop), text);
        EXPECT_RAISES(vshColonMax(c.start, c.step, c.stop), text);
        Rec s = real(1, 1, {c.start}), d = real(1, 1, {c.step}), e = real(1, 1, {c.stop});
        EXPECT_RAISES(vrtMatrixColon(a, s, d, e), text);
        if (c.step == 1) {
            EXPECT_RAISES(vrtColon2(a, c.start, c.stop), text);
            EXPECT_RAISES(vrtMatrixColon2(a, s, e), text);
        }
    }
}

}  // namespace
