// The scalar helpers: results bit for bit against the documented sequences
// of double operations, and the edge values of each helper.
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::sameBits;

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// This has to be the double nearest to pi, since the logarithm's imaginary parts are compared with
// it bit for bit.
constexpr double kPi = 3.141592653589793;

struct Complex2 {
    double re, im;
};

// Operands that reach every branch, with magnitudes far apart.
std::vector<double> sampleValues() {
    // The fixed values supply zeros of both signs, infinity, NaN and magnitudes whose squares
    // overflow or underflow. The fixed seed makes a failing sample repeatable.
    std::vector<double> v = {0.0, -0.0, 1.0, -1.0, 2.0, 3.0, 0.1, -7.25, 1e-300, 1e300, kInf, kNaN};
    std::mt19937_64 gen(12345);
    std::uniform_real_distribution<double> mantissa(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    // Gives magnitudes below 2^40 with either sign.
    for (int i = 0; i < 200; ++i) v.push_back(std::ldexp(mantissa(gen), exponent(gen)));
    return v;
}

// The divisor scaled by its 1-norm, then either reciprocal multiplication
// (whole quotient) or division (part-wise forms).
Complex2 referenceQuotient(double ar, double ai, double br, double bi, bool reciprocal) {
    // True for -0.0 as well, so a divisor with a negative zero imaginary part counts as real.
    if (bi == 0) {
        if (reciprocal) {
            // Multiplying by the reciprocal rounds twice and can differ from a division in the
            // last bit: 3 * (1/10.0) is 0.30000000000000004, while 3/10.0 is 0.3. That is why the
            // two sequences are kept apart.
            const double r = 1 / br;
            return {ar * r, ai * r};
        }
        return {ar / br, ai / br};
    }
    // For ordinary finite divisors the scaled parts have magnitudes that add up to about 1, so d
    // stays between roughly 0.5 and 1. Unscaled, a part of 1e300 would overflow when squared.
    const double r = 1 / (std::fabs(br) + std::fabs(bi));
    const double sar = ar * r, sai = ai * r, sbr = br * r, sbi = bi * r;
    const double d = sbr * sbr + sbi * sbi;
    if (reciprocal) {
        const double k = 1 / d;
        // The grouping and order of these operations are part of the expectation; an algebraically
        // equal rearrangement could change the last bit.
        return {(sar * sbr + sai * sbi) * k, (sai * sbr - sar * sbi) * k};
    }
    return {(sar * sbr + sai * sbi) / d, (sai * sbr - sar * sbi) / d};
}

TEST(ScalarDivide, FollowsReciprocalAndPartWiseSequences) {
    const std::vector<double> v = sampleValues();
    std::mt19937 pick(7);
    int partWiseDiffers = 0;
    for (int t = 0; t < 4000; ++t) {
        const double ar = v[pick() % v.size()], ai = v[pick() % v.size()];
        // Every fifth round forces a real divisor, which random picks would reach too rarely.
        const double br = v[pick() % v.size()], bi = t % 5 == 0 ? 0.0 : v[pick() % v.size()];
        double re = 0, im = 0;
        vshDivide(&re, &im, ar, ai, br, bi);
        const Complex2 whole = referenceQuotient(ar, ai, br, bi, true);
        const Complex2 parts = referenceQuotient(ar, ai, br, bi, false);
        ASSERT_TRUE(sameBits(re, whole.re) && sameBits(im, whole.im))
            << ar << " " << ai << " / " << br << " " << bi;
        // The part-wise helpers are held to the dividing sequence, not to the parts of vshDivide's
        // result.
        ASSERT_TRUE(sameBits(vshDivideRealpart(ar, ai, br, bi), parts.re));
        ASSERT_TRUE(sameBits(vshDivideImagPart(ar, ai, br, bi), parts.im));
        // Guards the test itself: if both references agreed on every sample, a helper using the
        // wrong sequence would go unnoticed.
        if (!sameBits(whole.re, parts.re) || !sameBits(whole.im, parts.im)) ++partWiseDiffers;
    }
    EXPECT_GT(partWiseDiffers, 0) << "the samples cannot tell the two sequences apart";
}

TEST(ScalarDivide, EdgeValues) {
    double re = 0, im = 0;
    vshDivide(&re, &im, 1, 2, 2, -0.0);  // -0 takes the real-divisor branch
    EXPECT_TRUE(sameBits(re, 0.5) && sameBits(im, 1.0));
    // With r = 0.5 every scaled part is 0.5 and d is 0.5, so the real part is 0.5 * 2 = 1 and the
    // imaginary part 0. All steps are exact, so both sequences agree.
    vshDivide(&re, &im, 1, 1, 1, 1);
    EXPECT_TRUE(sameBits(re, 1.0) && sameBits(im, 0.0));
    EXPECT_TRUE(sameBits(vshDivideRealpart(1, 1, 1, 1), 1.0));
    EXPECT_TRUE(sameBits(vshDivideImagPart(1, 1, 1, 1), 0.0));
    vshDivide(&re, &im, 1, 0, 0, 0);  // 1 * (1/0) and 0 * inf
    EXPECT_EQ(re, kInf);
    EXPECT_TRUE(std::isnan(im));
}

TEST(ScalarHypot, MagnitudeWithoutOverflowAndItsNaNRules) {
    // The NaN rule depends on the position: a NaN in x is ignored and |y| returned, while a NaN in
    // y comes through. Zeros of either sign give +0.
    struct Case {
        double x, y, expected;
    } cases[] = {
        {3, 4, 5},           {-3, 0, 3},     {0, 0, 0},     {-0.0, 0, 0},   {0, -0.0, 0},
        {1, 1e-60, 1},       {NAN, 3, 3},    {NAN, 0, 0},   {3, NAN, kNaN}, {kInf, 3, kInf},
        {kInf, kInf, kInf},  {1, 1, std::sqrt(2.0)},
    };
    for (const Case& c : cases) {
        const double h = vshHypot(c.x, c.y);
        // An expected NaN is tested only for being NaN, so its sign and payload do not matter.
        if (std::isnan(c.expected))
            EXPECT_TRUE(std::isnan(h)) << c.x << ", " << c.y;
        else
            EXPECT_TRUE(sameBits(h, c.expected)) << c.x << ", " << c.y << " gave " << h;
    }
    const double big = vshHypot(1e300, 1e300);
    EXPECT_TRUE(std::isfinite(big));
    EXPECT_NEAR(big / 1e300, std::sqrt(2.0), 1e-15);
    // At the other end, the square of 1e-300 underflows to zero, so an unscaled formula would
    // return 0.
    EXPECT_TRUE(sameBits(vshHypot(1e-300, 1e-300), std::sqrt(2.0) * 1e-300));
}

TEST(ScalarLog, PrincipalValueWithPlusPiOnTheNegativeAxis) {
    // The first row departs from atan2, which gives -pi for an imaginary part of -0.0 and a
    // negative real part; here both zeros give +pi.
    struct Case {
        double re, im, expRe, expIm;
    } cases[] = {
        {-1, -0.0, 0, kPi},
        {-1, 0, 0, kPi},
        {0, 0, -kInf, 0},
        {1, 0, 0, 0},
        {0, 2, std::log(2.0), kPi / 2},
        {-1, 1, std::log(std::sqrt(2.0)), std::atan2(1.0, -1.0)},
        {0, -1, 0, -kPi / 2},
    };
    for (const Case& c : cases) {
        // Both outputs start at 1, a value no row expects, so a part left unwritten fails the
        // comparison.
        double re = 1, im = 1;
        vshLog(&re, &im, c.re, c.im);
        EXPECT_TRUE(sameBits(re, c.expRe)) << c.re << ", " << c.im << " gave " << re;
        EXPECT_TRUE(sameBits(im, c.expIm)) << c.re << ", " << c.im << " gave " << im;
    }
    double re = 0, im = 1;
    // Going through atan2(0, NaN) would make the imaginary part NaN; the zero shows that the angle
    // is not computed that way.
    vshLog(&re, &im, kNaN, 0);  // the real branch
    EXPECT_TRUE(std::isnan(re));
    EXPECT_TRUE(sameBits(im, 0.0));
}

TEST(ScalarLog10, DividesByTheKeptConstant) {
    // Neighbouring doubles around 3 are about 4.44e-16 apart, so the tolerance allows an error of
    // one unit in the last place. This call also makes sure the constant is filled before it is
    // inspected below.
    EXPECT_NEAR(vshLog10(1000), 3.0, 4.5e-16);
    const bool exact = !vrt_test::underValgrind();  // the constant is a run-time logarithm
    if (exact) {
        EXPECT_TRUE(sameBits(vshLog10Const, std::log(10.0)));
    }
    vshLog10Const = 2.0;  // a stored value is used as it is
    EXPECT_TRUE(sameBits(vshLog10(std::exp(4.0)), std::log(std::exp(4.0)) / 2.0));
    // This also undoes the planted 2.0, which would otherwise distort every later vshLog10 in this
    // process.
    vshLog10Const = -0.0;  // counts as unset: filled again
    if (exact) {
        EXPECT_TRUE(sameBits(vshLog10(100), std::log(100.0) / std::log(10.0)));
        EXPECT_TRUE(sameBits(vshLog10Const, std::log(10.0)));
    }
}

TEST(ScalarPower, RealAndComplexRoutes) {
    // Computed at run time through the same mathematical library as the
    // library's own calls, never folded by the compiler.
    volatile double two = 2.0, negPi = -kPi;
    // The complex route forms the modulus as an exponential of a logarithm, which need not be
    // exactly 0.5, so the expectation takes the same steps.
    const double kHalf = std::exp(-std::log(two));
    // The order of the tests matters: a zero exponent wins over a zero or NaN base and gives 1,
    // and only then does a zero base give 0. A negative base with a whole exponent that is not
    // negative stays exact and real, as (-2)^3 = -8 shows.
    struct Case {
        Complex2 a, b, expected;
    } cases[] = {
        {{0, 0}, {0, 0}, {1, 0}},
        {{0, 0}, {-1, 0}, {0, 0}},  // zero base: 0 even for a negative exponent
        {{kNaN, 0}, {0, 0}, {1, 0}},
        {{-2, 0}, {3, 0}, {-8, 0}},
        {{-2, 0}, {2, 0}, {4, 0}},
        {{2, 0}, {-2, 0}, {0.25, 0}},
        {{0, 0}, {0, 2}, {0, 0}},
        {{1, 1}, {0, 0}, {1, 0}},
        // (-2)^-1 goes the complex route: e^(-ln 2) (cos -pi + i sin -pi).
        {{-2, 0}, {-1, 0}, {kHalf * std::cos(negPi), kHalf * std::sin(negPi)}},
        // A positive base with a non-whole exponent: complex route, imag 0.
        {{2, 0}, {0.5, 0}, {std::exp(0.5 * std::log(two)), 0}},
    };
    for (const Case& c : cases) {
        double re = 7, im = 7;
        vshPower(&re, &im, c.a.re, c.a.im, c.b.re, c.b.im);
        EXPECT_TRUE(sameBits(re, c.expected.re) && sameBits(im, c.expected.im))
            << "(" << c.a.re << "," << c.a.im << ")^(" << c.b.re << "," << c.b.im << ") gave " << re
            << ", " << im;
    }
    double re = 0, im = 0;
    // The principal cube root of -8 has modulus 2 and angle pi/3, giving 1 + i*sqrt(3) and not the
    // real root -2.
    vshPower(&re, &im, -8, 0, 1.0 / 3, 0);
    EXPECT_NEAR(re, 1.0, 1e-15);
    EXPECT_NEAR(im, std::sqrt(3.0), 1e-15);
    vshPower(&re, &im, -2, 0, -1, 0);
    // The double -kPi is not exactly -pi, so its sine is about -1.2e-16; halved by the modulus, a
    // tiny negative imaginary part remains.
    EXPECT_LT(im, 0.0);
    EXPECT_GT(im, -1e-16);
    vshPower(&re, &im, -2, 0, kNaN, 0);  // passes the whole test, real route
    EXPECT_TRUE(std::isnan(re));
    EXPECT_TRUE(sameBits(im, 0.0));
}

TEST(ScalarPower, NegativeBaseBeyondTheIntRangeIsImpossible) {
    // 2147483648 is the first whole exponent that no longer fits an int; the accepted limit,
    // 2147483647, is tried after the loop.
    for (double exponent : {1e10, 2147483648.0, kInf}) {
        double re = 5, im = 6;
        EXPECT_RAISES(vshPower(&re, &im, -1, 0, exponent, 0),
                      "Internal Compiler Runtime Error: Impossible power situation");
        EXPECT_EQ(re, 5);  // nothing written
        EXPECT_EQ(im, 6);
    }
    double re = 0, im = 0;
    vshPower(&re, &im, -1, 0, 2147483647.0, 0);
    // The largest accepted exponent is odd, so -1 keeps its sign.
    EXPECT_EQ(re, -1.0);
}

TEST(ScalarRealPowerInt, SquaresAndMultipliesFromTheLowestBit) {
    const double x = 1.1;
    const double x2 = x * x, x4 = x2 * x2;
    // 7 is binary 111, so x, x2 and x4 are multiplied in that order; 6 is 110 and starts from x2.
    // Another grouping could differ in the last bit.
    EXPECT_TRUE(sameBits(vshRealPowerInt(x, 7), (x * x2) * x4));
    EXPECT_TRUE(sameBits(vshRealPowerInt(x, 6), x2 * x4));
    // A negative exponent inverts the finished product once; raising 1/x instead would round
    // differently.
    EXPECT_TRUE(sameBits(vshRealPowerInt(x, -3), 1 / (x * x2)));
    EXPECT_EQ(vshRealPowerInt(2, 10), 1024);
    EXPECT_EQ(vshRealPowerInt(2, -2), 0.25);
    EXPECT_EQ(vshRealPowerInt(0, -1), kInf);
    EXPECT_EQ(vshRealPowerInt(kNaN, 0), 1.0);
    // INT_MIN has no positive counterpart in an int, so the magnitude of the exponent must not be
    // formed by plain int negation.
    EXPECT_EQ(vshRealPowerInt(1, INT_MIN), 1.0);
    double p = 1.0000001;  // 2^31: 31 squarings, then the reciprocal
    for (int i = 0; i < 31; ++i) p = p * p;
    // The power is about e^215, large but finite, so the reciprocal is a meaningful value and not
    // zero.
    EXPECT_TRUE(sameBits(vshRealPowerInt(1.0000001, INT_MIN), 1 / p));
}

TEST(ScalarRound, HalfAwayFromZeroWithTheSumRoundedFirst) {
    // 1.4999999999999998 + 0.5 is exact and stays below 2, giving 1, but 0.49999999999999994 + 0.5
    // lies halfway between two doubles and rounds up to 1. For -0.3, floor(0.8) = 0 takes the sign
    // and becomes -0.0, while -0.0 itself is not below zero and gives +0.
    struct Case {
        double x, expected;
    } cases[] = {
        {0.5, 1},   {-0.5, -1},   {2.5, 3},        {-2.5, -3},   {1.4999999999999998, 1},
        {0.49999999999999994, 1}, {-0.3, -0.0},    {-0.0, 0.0},  {kInf, kInf},
        {-kInf, -kInf},           {4503599627370495.5, 4503599627370496.0},
        {4503599627370497.0, 4503599627370498.0}, {-1e300, -1e300},  // the sum rounds to even
    };
    for (const Case& c : cases)
        EXPECT_TRUE(sameBits(vshRound(c.x), c.expected)) << c.x << " gave " << vshRound(c.x);
    EXPECT_TRUE(std::isnan(vshRound(kNaN)));
    EXPECT_TRUE(sameBits(vshRound(-kNaN), -kNaN));  // NaN passes with its sign

    // The same bits as floor(|x| + 0.5) with x's sign, over many magnitudes.
    for (double x : sampleValues()) {
        // Each sample is also tried scaled by 2^52, where fractional bits run out, and on and just
        // below a sum with 0.5, where the added half is most likely to round.
        for (double y : {x, x * 4503599627370496.0, x + 0.5, std::nextafter(x + 0.5, 0.0)}) {
            const bool neg = y < 0;
            const double t = std::floor((neg ? -y : y) + 0.5);
            ASSERT_TRUE(sameBits(vshRound(y), neg ? -t : t)) << y;
        }
    }
    double re = 0, im = 0;
    vshComplexRound(&re, &im, 1.5, -2.5);
    EXPECT_TRUE(sameBits(re, 2.0) && sameBits(im, -3.0));
}

TEST(ScalarFix, TruncatesThroughA32BitInt) {
    // Truncation comes before the range matters: 2147483647.9 still fits as INT_MAX, and
    // -2147483648.9 truly truncates to INT_MIN. The remaining INT_MIN rows are values with no int
    // equivalent, NaN included.
    struct Case {
        double x;
        int expected;
    } cases[] = {
        {-3.7, -3},          {3.7, 3},          {-0.5, 0},      {2147483647.9, INT_MAX},
        {-2147483648.9, INT_MIN}, {3e9, INT_MIN}, {-3e9, INT_MIN}, {kNaN, INT_MIN},
        {kInf, INT_MIN},     {2147483648.0, INT_MIN},
    };
    for (const Case& c : cases) EXPECT_EQ(vshFix(c.x), c.expected) << c.x;
}

TEST(ScalarMaxMinSign, ComparisonsWithNaNAndSignedZeros) {
    // The results match a > b ? a : b for the maximum and b < a ? b : a for the minimum. A
    // comparison with NaN is false, so the maximum then returns its second operand and the minimum
    // its first; swapping arguments changes the result.
    EXPECT_EQ(vshMax(kNaN, 1), 1);
    EXPECT_TRUE(std::isnan(vshMax(1, kNaN)));
    EXPECT_TRUE(std::isnan(vshMin(kNaN, 1)));
    EXPECT_EQ(vshMin(1, kNaN), 1);
    EXPECT_TRUE(sameBits(vshMax(0.0, -0.0), -0.0));  // equal operands: b
    EXPECT_TRUE(sameBits(vshMin(0.0, -0.0), 0.0));   // equal operands: a
    EXPECT_EQ(vshMax(2, 3), 3);
    EXPECT_EQ(vshMin(2, 3), 2);
    EXPECT_EQ(vshIntMax(-4, INT_MIN), -4);
    EXPECT_EQ(vshIntMin(-4, INT_MIN), INT_MIN);

    EXPECT_TRUE(sameBits(vshRealSign(-0.0), 0.0));
    EXPECT_TRUE(sameBits(vshRealSign(0.0), 0.0));
    // NaN is neither below nor equal to zero, so it ends up in the positive case.
    EXPECT_EQ(vshRealSign(kNaN), 1.0);
    EXPECT_EQ(vshRealSign(-kInf), -1.0);
    // A subnormal value must count as positive and not be flushed to zero.
    EXPECT_EQ(vshRealSign(1e-320), 1.0);
    EXPECT_EQ(vshIntSign(INT_MIN), -1);
    EXPECT_EQ(vshIntSign(0), 0);
    EXPECT_EQ(vshIntSign(7), 1);
}

}  // namespace
