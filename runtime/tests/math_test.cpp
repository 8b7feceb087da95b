// vrtcMath, the element-wise mathematics of vrtcBinary (VRTC_HYPOT ...),
// vrtcLog2Parts and vrtcFactor: values where the language's answer is
// exact (degree trigonometry at quarter turns, whole-number functions,
// rounding to digits), the complex results outside the real domains,
// scalar expansion, NaN and Inf, and the errors by their text.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();
const double kPi = 3.141592653589793;

// A NaN matches any other NaN, whatever its bits, and that test comes before sameBits so that a
// differing NaN pattern can't fail a case. Other values are left to sameBits, with no tolerance,
// so an expected value has to be computed the way the tested function computes it. The size check
// comes first because the loop indexes b by a's length.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(std::isnan(a[k]) && std::isnan(b[k])) && !sameBits(a[k], b[k])) return false;
    return true;
}

// An empty vector gives a 1x0 record. ErrorsByTheirText relies on that: its one-operand cases
// leave b empty but still build a record from it.
Rec rowOf(const std::vector<double>& v) { return real(1, static_cast<int>(v.size()), v); }

// The block count is taken before the test body and compared after it. The body's Rec variables
// are locals, destroyed before TearDown runs, so whatever is still counted there was left behind
// by a call. A record kept in a static or a fixture member would break this balance.
class Math : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 5;
        blocks_ = qornuLiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked"; }

private:
    long blocks_ = 0;
};

TEST_F(Math, OneOperandGivesTheLanguagesExactValues) {
    // x and expected must have equal lengths, as they are compared index by index. Expected values
    // that are not exact are written as the formula to be matched bit for bit: sind(30) is sin(kPi
    // / 180 * 30), not 0.5. The gamma argument -2.5 + 0.5 is -2, a pole, so Inf is expected. For
    // nextpow2, 1025 gives 11 because 2^10 is 1024, 0.3 gives -1 because 2^-1 is 0.5, and -8 gives
    // 3 by its magnitude.
    struct Case {
        int fn;
        std::vector<double> x, expected;
    } cases[] = {
        {VRTC_M_SIND, {0, 90, 180, 270, 360, -90, -180, 450, 30}, {0, 1, 0, -1, 0, -1, 0, 1, std::sin(kPi / 180 * 30)}},
        {VRTC_M_COSD, {0, 90, 180, 270, -90, 720, kInf}, {1, 0, -1, 0, 0, 1, kNaN}},
        {VRTC_M_TAND, {0, 45, 90, 135, 180, 225, -45, -90, 270, 450}, {0, 1, kInf, -1, 0, 1, -1, -kInf, -kInf, kInf}},
        {VRTC_M_ASIND, {1, -1, 0}, {90, -90, 0}},
        {VRTC_M_ACOSD, {0, -1, 1}, {90, 180, 0}},
        {VRTC_M_ATAND, {1, -1, kInf}, {45, -45, 90}},
        {VRTC_M_DEG2RAD, {180, 90}, {kPi, kPi / 2}},
        {VRTC_M_RAD2DEG, {kPi}, {180}},
        {VRTC_M_SEC, {0}, {1}},
        {VRTC_M_COT, {0}, {kInf}},
        {VRTC_M_ACOT, {0, kInf}, {kPi / 2, 0}},
        {VRTC_M_GAMMA, {1, 5, 0, -1, -2.5 + 0.5}, {1, 24, kInf, kInf, kInf}},
        {VRTC_M_GAMMALN, {1, 2, 0}, {0, 0, kInf}},
        {VRTC_M_ERF, {0, kInf, -kInf, kNaN}, {0, 1, -1, kNaN}},
        {VRTC_M_ERFC, {0, kInf}, {1, 0}},
        {VRTC_M_ERFINV, {0, 1, -1, 1.5, kNaN}, {0, kInf, -kInf, kNaN, kNaN}},
        {VRTC_M_ERFCINV, {1, 0, 2, -0.5, 2.5}, {0, kInf, -kInf, kNaN, kNaN}},
        {VRTC_M_REALSQRT, {16, 0, kInf}, {4, 0, kInf}},
        {VRTC_M_REALLOG, {1, 0}, {0, -kInf}},
        {VRTC_M_ISNAN, {1, kNaN, kInf}, {0, 1, 0}},
        {VRTC_M_ISINF, {1, kNaN, kInf, -kInf}, {0, 0, 1, 1}},
        {VRTC_M_ISFINITE, {1, kNaN, kInf, -0.0}, {1, 0, 0, 1}},
        {VRTC_M_NEXTPOW2, {1, 5, 1024, 1025, 0, 0.3, -8, kInf, kNaN}, {0, 3, 10, 11, 0, -1, 3, kInf, kNaN}},
        {VRTC_M_CBRT, {27, -8, 0, 1e-300, -kInf}, {3, -2, 0, 1e-100, -kInf}},
        {VRTC_M_EXPM1, {0, 1e-20}, {0, 1e-20}},
        {VRTC_M_LOG1P, {0, 1e-20, -1}, {0, 1e-20, -kInf}},
        {VRTC_M_TANH, {kInf, -kInf, 0}, {1, -1, 0}},
        {VRTC_M_ACOSH, {1}, {0}},
    };
    for (const Case& c : cases) {
        Rec a = rowOf(c.x), d;
        vrtcMath(d, a, c.fn);
        EXPECT_EQ(d->n, static_cast<int>(c.x.size())) << c.fn;
        // The rows that leave the domain here, such as erfinv(1.5), expect NaN in a real record.
        // Arguments that turn the result complex are in
        // RealArgumentsOutsideTheDomainGiveComplexResults.
        EXPECT_FALSE(vrtcIsComplex(d.get())) << c.fn;
        EXPECT_TRUE(same(re(d), c.expected)) << "function " << c.fn;
        // in place, the same
        vrtcMath(a, a, c.fn);
        // From here on a holds results, not arguments, which is why the scalar check below reads
        // its arguments from c.x.
        EXPECT_TRUE(same(re(a), c.expected)) << "function " << c.fn << " in place";
        // the scalar rule agrees element by element
        for (std::size_t k = 0; k < c.x.size(); ++k)
            EXPECT_TRUE(same({vrtcMathOf(c.fn, c.x[k])}, {c.expected[k]})) << c.fn << " at " << c.x[k];
    }
}

TEST_F(Math, InversesRoundTrip) {
    const std::vector<double> y = {-0.999, -0.5, 1e-12, 0.3, 0.9999};
    Rec a = rowOf(y), d, back;
    vrtcMath(d, a, VRTC_M_ERFINV);
    vrtcMath(back, d, VRTC_M_ERF);
    // The tolerance is absolute and grows with the value: about 4.4e-16 at 0.3 and 1e-15 at
    // 0.9999.
    for (std::size_t k = 0; k < y.size(); ++k) EXPECT_NEAR(re(back)[k], y[k], 2e-16 * (1 + std::fabs(y[k] * 4)));
    // the far tail of erfcinv, where 1 - y is 1: erfc's relative slope
    // there is 2t, so a last-place step of t moves erfc by about 2t^2 eps
    const std::vector<double> z = {1e-300, 1e-100, 1e-10, 0.2, 1.5};
    Rec b = rowOf(z), e, again;
    vrtcMath(e, b, VRTC_M_ERFCINV);
    vrtcMath(again, e, VRTC_M_ERFC);
    for (std::size_t k = 0; k < z.size(); ++k) {
        const double t = re(e)[k];
        // The ratio is tested because an absolute difference would say nothing at 1e-300, where
        // any tiny result would pass. There t is about 26.2, so the bound is (4 + 4 * 687) *
        // 2.3e-16, roughly 6.3e-13. At 1.5, t is about -0.48 and the bound shrinks to about
        // 1.1e-15.
        EXPECT_NEAR(re(again)[k] / z[k], 1.0, (4 + 4 * t * t) * 2.3e-16) << z[k];
    }
}

TEST_F(Math, RealArgumentsOutsideTheDomainGiveComplexResults) {
    // r and i are the expected real and imaginary parts. As an example, atanh(3) is half the
    // logarithm of (1 + 3) / (1 - 3) = -2, which gives 0.5 * log(2) and an imaginary part of pi /
    // 2.
    struct Case {
        int fn;
        double x, r, i;
    } cases[] = {
        {VRTC_M_LOG1P, -2, 0, kPi},
        {VRTC_M_ACOSH, 0, 0, kPi / 2},
        {VRTC_M_ACOSH, -1, 0, kPi},
        {VRTC_M_ATANH, 3, 0.5 * std::log(2.0), kPi / 2},
        {VRTC_M_ATANH, -3, -0.5 * std::log(2.0), kPi / 2},
        {VRTC_M_ASEC, 0.5, 0, std::acosh(2.0)},
        {VRTC_M_ACSC, -0.5, -kPi / 2, std::acosh(2.0)},
        {VRTC_M_ASIND, 2, 90, -(180 / kPi) * std::acosh(2.0)},
    };
    for (const Case& c : cases) {
        // The second element, 1.0, needs no imaginary part in any of these functions. One outside
        // element therefore turns the whole record complex, while its neighbour must keep an
        // imaginary part of exactly 0.
        Rec a = rowOf({c.x, 1.0}), d;
        vrtcMath(d, a, c.fn);
        // This has to stop the test, since the lines below read imaginary parts that a real record
        // doesn't have.
        ASSERT_TRUE(vrtcIsComplex(d.get())) << c.fn;
        EXPECT_NEAR(re(d)[0], c.r, 1e-15) << c.fn;
        // The asind row expects about -75.46 here. Doubles of that size lie about 1.4e-14 apart,
        // so for that row the tolerance amounts to equality.
        EXPECT_NEAR(im(d)[0], c.i, 1e-14) << c.fn;
        EXPECT_EQ(im(d)[1], 0.0) << c.fn;
    }
}

TEST_F(Math, ComplexArgumentsAreTestedOrRefused) {
    // The three elements are 1 + NaN i, NaN + 0i and Inf + 1i. One NaN or infinite part is enough
    // for isnan or isinf to answer 1, and isfinite needs both parts finite, so it answers 0 three
    // times.
    Rec z = cplx(1, 3, {1, kNaN, kInf}, {kNaN, 0, 1}), d;
    vrtcMath(d, z, VRTC_M_ISNAN);
    EXPECT_TRUE(same(re(d), {1, 1, 0}));
    vrtcMath(d, z, VRTC_M_ISINF);
    EXPECT_TRUE(same(re(d), {0, 0, 1}));
    vrtcMath(d, z, VRTC_M_ISFINITE);
    EXPECT_TRUE(same(re(d), {0, 0, 0}));
    EXPECT_RAISES(vrtcMath(d, z, VRTC_M_ASIND), "Runtime Error: asind: complex arguments are not supported, line 5");
    // the functions with complex results: closed forms at purely imaginary points
    struct Case {
        // The argument is x + yi and the expected result r + i times the imaginary unit. expm1 at
        // kPi i expects sin(kPi), about 1.2e-16, because kPi is only the double nearest to pi.
        // tanh at 30 + 1i has already settled to 1 within the tolerance.
        int fn;
        double x, y, r, i;
    } cases[] = {
        {VRTC_M_SINH, 0, 1, 0, std::sin(1.0)},
        {VRTC_M_COSH, 0, 1, std::cos(1.0), 0},
        {VRTC_M_TANH, 0, 1, 0, std::tan(1.0)},
        {VRTC_M_TANH, 30, 1, 1, 0},
        {VRTC_M_COT, 0, 1, 0, -1 / std::tanh(1.0)},
        {VRTC_M_ASINH, 0, 0.5, 0, std::asin(0.5)},
        {VRTC_M_ASINH, -1, 1e-300, -std::asinh(1.0), 1e-300 / std::sqrt(2.0)},
        {VRTC_M_ACOSH, 0, 1, std::asinh(1.0), kPi / 2},
        {VRTC_M_ATANH, 0, 1, 0, kPi / 4},
        {VRTC_M_SEC, 0, 1, 1 / std::cosh(1.0), 0},
        {VRTC_M_CSC, 0, 1, 0, -1 / std::sinh(1.0)},
        {VRTC_M_DEG2RAD, 180, 180, kPi, kPi},
        {VRTC_M_RAD2DEG, 0, kPi, 0, 180},
        {VRTC_M_EXPM1, 0, kPi, -2, std::sin(kPi)},
        {VRTC_M_LOG1P, -1, 1, 0, kPi / 2},
    };
    for (const Case& c : cases) {
        Rec w = cplx(1, 1, {c.x}, {c.y}), e;
        vrtcMath(e, w, c.fn);
        // A result may come back as a real record, as cosh(i) = cos(1) can. A missing imaginary
        // part is read as 0, so both forms are compared in the same way.
        const double i = vrtcIsComplex(e.get()) ? im(e)[0] : 0.0;
        EXPECT_NEAR(re(e)[0], c.r, 1e-15) << c.fn;
        EXPECT_NEAR(i, c.i, 1e-15) << c.fn;
    }
}

TEST_F(Math, TwoOperandsThroughTheElementLoop) {
    // Where b has one element it is expanded over a. Squaring 1e200 would overflow, so that hypot
    // row needs a scaled computation. In the bitshift row, 8 shifted by -4 is 0.5 and drops to 0,
    // and 2^63 shifted by 1 leaves the 64 bits and gives 0. xor takes any nonzero value as true,
    // so 2 against 0 gives 1. In the last two rows mod(5, -3) is -1, with the divisor's sign,
    // while rem(5, -3) is 2, with the dividend's.
    struct Case {
        const char* what;
        int op;
        std::vector<double> a, b, expected;
    } cases[] = {
        {"hypot", VRTC_HYPOT, {3, 5, 1e200, kInf, kNaN}, {4, 12, 1e200, kNaN, 1}, {5, 13, std::sqrt(2.0) * 1e200, kInf, kNaN}},
        {"hypot against a scalar", VRTC_HYPOT, {3, 0}, {4}, {5, 4}},
        {"nthroot exact", VRTC_NTHROOT, {27, -8, 1e9, 16}, {3, 3, 3, 4}, {3, -2, 1000, 2}},
        {"gcd signs and zeros", VRTC_GCD, {12, -4, 0, 0}, {18, 6, 5, 0}, {6, 2, 5, 0}},
        {"lcm", VRTC_LCM, {4, 3, 0}, {6}, {12, 6, 0}},
        {"bitand", VRTC_BITAND, {12, 255, 0}, {10, 15, 7}, {8, 15, 0}},
        {"bitor", VRTC_BITOR, {12, 0}, {10, 0}, {14, 0}},
        {"bitxor", VRTC_BITXOR, {12, 5}, {10, 5}, {6, 0}},
        {"bitshift", VRTC_BITSHIFT, {1, 1, 8, 8, 9223372036854775808.0}, {0, 10, -2, -4, 1}, {1, 1024, 2, 0, 0}},
        {"xor", VRTC_XOR, {1, 0, 2, 0}, {1, 1, 0, 0}, {0, 1, 1, 0}},
        {"beta", VRTC_BETA, {1, 1}, {1, 2}, {1, std::exp(std::lgamma(1.0) + std::lgamma(2.0) - std::lgamma(3.0))}},
        {"realpow", VRTC_REALPOW, {2, -8, 4}, {10, 3, 0.5}, {1024, -512, 2}},
        {"round to decimals", VRTC_ROUNDN, {3.14159, 2.5, -2.5, 1234.5678, 0.125, kInf}, {2, 0, 0, -2, 2, 3},
         {3.14, 3, -3, 1200, 0.13, kInf}},
        {"round to significant digits", VRTC_ROUNDSIG, {123456, 0.0012345, -987.6, 0, kNaN}, {2, 3, 1, 5, 2},
         {120000, 0.00123, -1000, 0, kNaN}},
        {"rem and mod keep their signs", VRTC_MOD, {-1, 5, 5.5, -5.5, 5}, {3, 0, 2, 2, -3}, {2, 5, 1.5, 0.5, -1}},
        {"rem", VRTC_REM, {-1, 5, 5.5, -5.5}, {3, -3, 2, 2}, {-1, 2, 1.5, -1.5}},
    };
    for (const Case& c : cases) {
        Rec a = rowOf(c.a), b = rowOf(c.b), d;
        // The text "<nothing raised>" is what a call that returns normally must yield, so an
        // unexpected report shows up as its own text in the failure message.
        EXPECT_RAISES(vrtcBinary(d, a, b, c.op), "<nothing raised>") << c.what;
        EXPECT_FALSE(vrtcIsComplex(d.get())) << c.what;
        EXPECT_TRUE(same(re(d), c.expected)) << c.what;
        // The size test also keeps the loop below inside b: a case with an expanded scalar has one
        // b value, and c.b[1] would lie past its end.
        if (c.b.size() != c.a.size() || c.op < VRTC_HYPOT) continue;  // mod and rem are the loop's own
        for (std::size_t k = 0; k < c.a.size(); ++k) {
            // The assignment happens inside the checked call, so x needs a value for the case
            // where the call reports and never stores one.
            double x = 0.0;
            EXPECT_RAISES(x = vrtcMathPair(c.op, c.a[k], c.b[k]), "<nothing raised>") << c.what << " " << k;
            EXPECT_TRUE(same({x}, {c.expected[k]})) << c.what << " " << k;
        }
    }
}

TEST_F(Math, ComplexOperandsOfTwoOperandFunctions) {
    Rec z = cplx(1, 1, {3}, {4}), w = rowOf({12}), d;
    // hypot works on the magnitude of a complex operand: |3 + 4i| is 5, and 5 against 12 gives 13.
    vrtcBinary(d, z, w, VRTC_HYPOT);
    EXPECT_TRUE(same(re(d), {13}));
    vrtcBinary(d, z, rowOf({0}), VRTC_XOR);
    EXPECT_TRUE(same(re(d), {1}));
    EXPECT_RAISES(vrtcBinary(d, z, w, VRTC_GCD), "Runtime Error: gcd: complex arguments are not supported, line 5");
}

TEST_F(Math, ErrorsByTheirText) {
    struct Bad {
        // The sign picks the function called below, so this works only while the negated operation
        // codes are above 0; a code of 0 would be run as a vrtcMath function. One-operand cases
        // leave b empty and unused.
        int fn;  // a vrtcMath function, or -op for vrtcBinary
        std::vector<double> a, b;
        const char* text;
    } cases[] = {
        {VRTC_M_REALSQRT, {4, -1}, {}, "Realsqrt produced complex result."},
        {VRTC_M_REALLOG, {-1}, {}, "Reallog produced complex result."},
        {VRTC_M_GAMMALN, {-0.5}, {}, "Input must be nonnegative."},
        {-VRTC_REALPOW, {-8}, {1.0 / 3}, "Realpow produced complex result."},
        {-VRTC_NTHROOT, {-8}, {2}, "nthroot: If X is negative, N must be an odd integer."},
        {-VRTC_GCD, {1.5}, {2}, "gcd: Inputs must be real integers."},
        {-VRTC_LCM, {-2}, {2}, "lcm: Input arguments must contain positive integers."},
        {-VRTC_BITAND, {1.5}, {1}, "bitand: Double inputs must have integer values in the range of ASSUMEDTYPE."},
        {-VRTC_BITOR, {-1}, {1}, "bitor: Double inputs must have integer values in the range of ASSUMEDTYPE."},
        {-VRTC_BITSHIFT, {1}, {0.5}, "bitshift: N must be an integer."},
        {-VRTC_XOR, {kNaN}, {1}, "NaN's cannot be converted to logicals"},
        {-VRTC_ROUNDN, {1}, {0.5}, "round: N must be an integer."},
        {-VRTC_ROUNDSIG, {1}, {0}, "round: N must be a positive integer when rounding to significant digits."},
        {-VRTC_HYPOT, {1, 2}, {1, 2, 3}, "Array shape mismatch: combining 1x2 with 1x3"},
    };
    for (const Bad& c : cases) {
        Rec a = rowOf(c.a), b = rowOf(c.b), d;
        const std::string text = raised([&] {
            if (c.fn >= 0) {
                vrtcMath(d, a, c.fn);
            } else {
                vrtcBinary(d, a, b, -c.fn);
            }
        });
        // Only the middle of the report is searched for, since the table leaves out the prefix and
        // the line number. The fixture then checks that the failed call released its blocks,
        // including cases such as {4, -1}, where the first element is valid.
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
    }
}

TEST_F(Math, Log2PartsAndFactor) {
    Rec x = rowOf({8, 1, 0.75, -3, 0, kInf}), f, e;
    vrtcLog2Parts(f, e, x);
    // Each nonzero finite element is f * 2^e with f's magnitude in [0.5, 1): 8 is 0.5 * 2^4 and -3
    // is -0.75 * 2^2. Zero and Inf come back as f unchanged, with an exponent of 0.
    EXPECT_TRUE(same(re(f), {0.5, 0.5, 0.75, -0.75, 0, kInf}));
    EXPECT_TRUE(same(re(e), {4, 1, 0, 2, 0, 0}));
    // either output may be the operand
    vrtcLog2Parts(f, x, x);
    EXPECT_TRUE(same(re(f), {0.5, 0.5, 0.75, -0.75, 0, kInf}));
    EXPECT_TRUE(same(re(x), {4, 1, 0, 2, 0, 0}));
    struct Case {
        // 0 and 1 have no prime factors and are returned as themselves. 1e15 is 2^15 * 5^15, which
        // gives thirty factors in ascending order.
        double n;
        std::vector<double> factors;
    } cases[] = {{360, {2, 2, 2, 3, 3, 5}}, {97, {97}}, {1, {1}}, {0, {0}}, {1e15, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5, 5}}};
    for (const Case& c : cases) {
        Rec n = rowOf({c.n}), d;
        vrtcFactor(d, n);
        EXPECT_EQ(d->m, 1);
        EXPECT_TRUE(same(re(d), c.factors)) << c.n;
    }
    Rec bad = rowOf({2.5}), d;
    EXPECT_RAISES(vrtcFactor(d, bad), "Runtime Error: factor: N must be a real nonnegative integer scalar., line 5");
}

}  // namespace
