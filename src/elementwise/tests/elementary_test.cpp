// Elementary functions of one operand, the element-wise real power and the
// four-quadrant arctangent over records.
#include <cstring>
#include <cmath>
#include <limits>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::im;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// The expected results for acos(-1) and asin(1) are compared with this value and its half bit for
// bit, so a shortened literal would not do.
const double kPi = std::acos(-1.0);

using Op = void (*)(Matrix*, Matrix*);

// NaN compares as "is a NaN"; everything else bit for bit.
::testing::AssertionResult sameValues(const std::vector<double>& expected,
                                      const std::vector<double>& actual) {
    // Unequal lengths are left to bitsEqual, which also keeps the loop below from indexing past
    // the shorter vector.
    if (expected.size() != actual.size()) return bitsEqual(expected, actual);
    // Works on copies, where a NaN found on both sides becomes 0 on both, so its sign and payload
    // do not count. A NaN on one side only stays and fails the comparison.
    std::vector<double> e = expected, a = actual;
    for (std::size_t i = 0; i < e.size(); ++i)
        if (std::isnan(e[i]) && std::isnan(a[i])) e[i] = a[i] = 0;
    return bitsEqual(e, a);
}

TEST(Elementary, OneOperandFunctionsAndTheirDomainValues) {
    struct Case {
        const char* name;
        Op op;
        std::vector<double> in, out;
    };
    // Expected values come from the same mathematical library at run time,
    // never from the compiler's folding.
    volatile double one = 1.0;
    // Outside -1..1 asin and acos give the fixed value 0, but a NaN fails both range comparisons
    // and passes through the library as NaN. Both zeros give -Inf for log, while sqrt keeps the
    // sign of -0.0.
    const Case cases[] = {
        {"asin", vrtAsin, {1, -1, 2, -2, kNaN}, {kPi / 2, -kPi / 2, 0, 0, kNaN}},
        {"acos", vrtAcos, {1, -1, 2, -1.5}, {0, kPi, 0, 0}},
        {"log", vrtLog, {1, 0, -0.0, -1, kInf}, {0, -kInf, -kInf, kNaN, kInf}},
        {"sqrt", vrtSqrt, {4, -4, -0.0, kInf, -kInf}, {2, kNaN, -0.0, kInf, kNaN}},
        {"sin", vrtSin, {1, -0.0}, {std::sin(one), -0.0}},
        {"cos", vrtCos, {1, 0}, {std::cos(one), 1}},
        {"tan", vrtTan, {1, kInf}, {std::tan(one), kNaN}},
        {"atan", vrtAtan, {1, -kInf}, {std::atan(one), -kPi / 2}},
        {"log10", vrtLog10, {10, 0, -1}, {1, -kInf, kNaN}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.in.size());
        Rec src = real(1, n, c.in);
        Rec dst = real(3, 3, {});  // resized
        c.op(dst, src);
        EXPECT_EQ(dst->m, 1) << c.name;
        EXPECT_EQ(dst->n, n) << c.name;
        // log10 divides by a logarithm the library computed at run time.
        const bool exact = std::strcmp(c.name, "log10") != 0 || !vrt_test::underValgrind();
        // Under Valgrind the log10 case is checked for its shape only; the other functions are
        // still compared exactly.
        if (exact) {
            EXPECT_TRUE(sameValues(c.out, re(dst))) << c.name;
        }
        // The in-place run overwrites src, so it has to follow the run that reads the same input
        // into dst.
        c.op(src, src);
        if (exact) {
            EXPECT_TRUE(sameValues(c.out, re(src))) << c.name << " in place";
        }
    }
    Rec x = real(1, 3, {1000, 0.001, 100});
    Rec y;
    vrtLog10(y, x);
    // The tolerance is just above the spacing of doubles near 3, about 4.44e-16, so a result one
    // step off still passes.
    EXPECT_NEAR(y->pr[0], 3, 4.5e-16);
    EXPECT_NEAR(y->pr[1], -3, 4.5e-16);
    // A division by ln 10: multiplying by its reciprocal differs at 100.
    if (!vrt_test::underValgrind()) {
        EXPECT_TRUE(vrt_test::sameBits(y->pr[2], std::log(100.0) / std::log(10.0)));
    }
}

TEST(Elementary, ResultsAreRealWhateverTheOperands) {
    // Only the real part 1 may be read: the complex sine of 1+1i would have a real part near 1.298
    // instead of sin(1), about 0.841.
    Rec z = cplx(1, 1, {1}, {1});
    Rec dst(COMPLEX);
    vrtSin(dst, z);
    EXPECT_TRUE(bitsEqual({std::sin(1.0)}, re(dst)));
    EXPECT_TRUE(bitsEqual({0}, im(dst)));

    // Reused complex storage has its old imaginary parts cleared.
    const Op ops[] = {vrtSin, vrtCos, vrtTan, vrtAsin, vrtAcos, vrtAtan, vrtLog, vrtLog10, vrtSqrt};
    Rec src = real(1, 2, {0.5, 0.25});
    for (Op op : ops) {
        // The record already has the 1x2 shape of the result, so the 7s are not replaced by fresh
        // zero-filled storage and must be cleared explicitly.
        Rec out = cplx(1, 2, {9, 9}, {7, 7});
        op(out, src);
        EXPECT_TRUE(bitsEqual({0, 0}, im(out)));
    }
    // The two-operand functions size and clear their destination in a helper of their own, so they
    // are checked apart from the list above.
    for (auto op : {vrtRealPower, vrtAtan2}) {
        Rec out = cplx(1, 2, {9, 9}, {7, 7});
        Rec two = real(1, 1, {2});
        op(out, src, two);
        EXPECT_TRUE(bitsEqual({0, 0}, im(out)));
    }
}

// Operand a is am x an, b is bm x bn, and the expected result is m x n, with the values listed in
// storage order. The initialisers below depend on this field order.
struct PairCase {
    std::vector<double> a;
    int am, an;
    std::vector<double> b;
    int bm, bn;
    std::vector<double> out;
    int m, n;
};

void checkPairs(void (*op)(Matrix*, Matrix*, Matrix*), const PairCase& c) {
    Rec a = real(c.am, c.an, c.a);
    Rec b = real(c.bm, c.bn, c.b);
    // Starts as a separate 1x1 record, so most cases also require the destination to change shape,
    // down to 0x0 for an empty operand.
    Rec dst = real(1, 1, {5});
    op(dst, a, b);
    EXPECT_EQ(dst->m, c.m);
    EXPECT_EQ(dst->n, c.n);
    EXPECT_TRUE(sameValues(c.out, re(dst)));
}

TEST(Elementary, RealPowerPairsWithScalarExpansion) {
    // Of the exponents 3, 0.5, NaN and Inf on base -2, only 0.5 is finite and not whole, so it
    // alone gives the fixed 0; the others go to pow. The base -0.0 with exponent -1 must give
    // +Inf, where pow alone gives -Inf. A 0x3 operand still makes the result 0x0, not 0x3.
    const PairCase cases[] = {
        {{2}, 1, 1, {1, 2, 3}, 1, 3, {2, 4, 8}, 1, 3},
        {{1, 2, 3}, 3, 1, {2}, 1, 1, {1, 4, 9}, 3, 1},
        {{2, 3}, 1, 2, {3, 2}, 1, 2, {8, 9}, 1, 2},
        {{-8}, 1, 1, {1.0 / 3}, 1, 1, {0}, 1, 1},  // no complex result
        {{0, -0.0, 4}, 1, 3, {-1}, 1, 1, {kInf, kInf, 0.25}, 1, 3},
        {{-2}, 1, 1, {3, 0.5, kNaN, kInf}, 1, 4, {-8, 0, kNaN, kInf}, 1, 4},
        {{}, 0, 0, {2}, 1, 1, {}, 0, 0},
        {{2}, 1, 1, {}, 0, 3, {}, 0, 0},
    };
    for (const PairCase& c : cases) checkPairs(vrtRealPower, c);
}

TEST(Elementary, Atan2PairsWithScalarExpansion) {
    // The fixed +0 needs both operands to be zero: -0.0 with -0.0 gives 0, but -0.0 with -1
    // reaches the library and gives -pi.
    const PairCase cases[] = {
        {{1, -1, 0, 0}, 1, 4, {0, 0, -1, 0}, 1, 4, {kPi / 2, -kPi / 2, kPi, 0}, 1, 4},
        {{0, -0.0, -0.0}, 1, 3, {-0.0, -0.0, -1}, 1, 3, {0, 0, -kPi}, 1, 3},
        {{1}, 1, 1, {1, -1, 0}, 1, 3, {std::atan2(1.0, 1.0), std::atan2(1.0, -1.0), kPi / 2}, 1, 3},
        {{}, 0, 0, {1}, 1, 1, {}, 0, 0},
    };
    for (const PairCase& c : cases) checkPairs(vrtAtan2, c);
}

TEST(Elementary, UnequalShapesAreReported) {
    vshLineNumber = 12;
    Rec a = real(2, 2, {1, 2, 3, 4});
    Rec b = real(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Rec row = real(1, 3, {1, 2, 3});
    Rec column = real(3, 1, {1, 2, 3});
    Rec dst = real(1, 1, {5});
    EXPECT_RAISES(vrtRealPower(dst, a, b), "Runtime Error: Dimensions of .^ do not agree, line 12");
    // Row and column both hold three elements, so comparing counts would let them pass; the shapes
    // 1x3 and 3x1 must be compared, and neither is 1x1 and open to expansion.
    EXPECT_RAISES(vrtAtan2(dst, row, column), "Runtime Error: Dimensions of atan2 do not agree, line 12");
    // The shapes are checked before the destination is sized, so both errors leave the 5 in place.
    EXPECT_TRUE(bitsEqual({5}, re(dst)));
    vshLineNumber = 0;
}

TEST(Elementary, DestinationThatIsAnOperandKeepsItsShape) {
    Rec a = real(1, 3, {1, 2, 3});
    Rec two = real(1, 1, {2});
    vrtRealPower(a, a, two);
    EXPECT_TRUE(bitsEqual({1, 4, 9}, re(a)));
    // The exponents are the squares just stored, so the results are 2^1, 2^4 and 2^9.
    vrtRealPower(a, two, a);
    EXPECT_TRUE(bitsEqual({2, 16, 512}, re(a)));
    // The 1x1 operand as destination (e = A.^e) receives the whole result,
    // through the temporary record; a COMPLEX one gets zero imaginary parts
    // and a STATIC one loses STATIC with its old storage.
    vrtAtan2(two, two, a);
    EXPECT_EQ(two->m, 1);
    EXPECT_EQ(two->n, 3);
    EXPECT_TRUE(bitsEqual({std::atan2(2.0, 2.0), std::atan2(2.0, 16.0), std::atan2(2.0, 512.0)}, re(two)));
    Rec e = cplx(1, 1, {2}, {5});
    Rec base = real(2, 2, {1, 2, 3, 4});
    // Now the second operand is the one that grows. Its real part 2 is the exponent, and the
    // imaginary 5 is neither used nor left behind.
    vrtRealPower(e, base, e);
    EXPECT_EQ(e->m, 2);
    EXPECT_EQ(e->n, 2);
    EXPECT_TRUE(bitsEqual({1, 4, 9, 16}, re(e)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(e)));
    Rec y = real(1, 1, {1});
    vrtAtan2(y, y, base);
    EXPECT_TRUE(bitsEqual({std::atan2(1.0, 1.0), std::atan2(1.0, 2.0), std::atan2(1.0, 3.0), std::atan2(1.0, 4.0)},
                          re(y)));
    // An empty operand empties the destination even when it is an operand.
    Rec empty;
    // Emptiness is tested before shapes and before the rule that an operand keeps its shape, so a
    // drops from 1x3 to 0x0 without an error.
    vrtRealPower(a, a, empty);
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->n, 0);
}

}  // namespace
