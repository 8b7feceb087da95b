// Element-wise abs, fix, round, floor, ceil and sign over records, and rint.
#include <climits>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::re;
using vrt_test::im;
using vrt_test::real;
using vrt_test::Rec;

// The expected tables below are compared bit for bit, because == would neither match an expected
// NaN nor tell -0.0 from 0.0.
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

using Op = void (*)(Matrix*, Matrix*);

// The label goes into failure messages, and EmptySources also picks its expectation by it, so
// renaming an entry can change what is tested.
struct Named {
    const char* name;
    Op op;
};
// The six operations share one (destination, source) signature, so the tests of destination and
// shape handling can run over all of them.
const Named kAll[] = {{"abs", vrtAbs},     {"fix", vrtFix},   {"round", vrtRound},
                      {"floor", vrtFloor}, {"ceil", vrtCeil}, {"sign", vrtSign}};

TEST(Rounding, ElementRulesOutOfPlaceAndInPlace) {
    // Rows worth knowing: round adds 0.5 before flooring, and 0.49999999999999994 + 0.5 already
    // rounds to 1.0, hence 1. Fix goes through an int, so 3e9, NaN and -inf become INT_MIN and
    // -0.5 becomes +0. Sign gives 1 for NaN, and abs leaves -0.0 with its sign.
    struct Case {
        const char* name;
        Op op;
        std::vector<double> in, out;
    } cases[] = {
        {"round", vrtRound, {2.5, -2.5, 0.49999999999999994, -0.3, -0.0, kInf}, {3, -3, 1, -0.0, 0.0, kInf}},
        {"fix", vrtFix, {-3.7, 3.7, 3e9, kNaN, -kInf, -0.5}, {-3, 3, INT_MIN, INT_MIN, INT_MIN, 0}},
        {"floor", vrtFloor, {-0.5, kInf, -kInf, 2.7, -0.0}, {-1, kInf, -kInf, 2, -0.0}},
        {"ceil", vrtCeil, {-0.5, kInf, -kInf, 2.1, 0.0}, {-0.0, kInf, -kInf, 3, 0.0}},
        {"sign", vrtSign, {-2, -0.0, 0, 3, kNaN, -kInf}, {-1, 0, 0, 1, 1, -1}},
        {"abs", vrtAbs, {-3, -0.0, kNaN, -kInf, 2}, {3, -0.0, kNaN, kInf, 2}},
    };
    for (const Case& c : cases) {
        const int n = static_cast<int>(c.in.size());
        Rec src = real(1, n, c.in);
        Rec dst;
        c.op(dst, src);
        EXPECT_EQ(dst->m, 1) << c.name;
        EXPECT_EQ(dst->n, n) << c.name;
        EXPECT_TRUE(bitsEqual(c.out, re(dst))) << c.name;
        // This check has to precede the in-place call, which overwrites src with the result.
        EXPECT_TRUE(bitsEqual(c.in, re(src))) << c.name << ": the source changed";
        c.op(src, src);
        EXPECT_TRUE(bitsEqual(c.out, re(src))) << c.name << " in place";
    }
    // vrtRint behaves like floor(x + 0.5), so halves go upward: -2.5 + 0.5 gives -2, where
    // vrtRound gives -3, and -0.5 gives +0.
    EXPECT_TRUE(vrt_test::sameBits(vrtRint(2.5), 3.0));
    EXPECT_TRUE(vrt_test::sameBits(vrtRint(-2.5), -2.0));
    EXPECT_TRUE(vrt_test::sameBits(vrtRint(-0.5), 0.0));
}

TEST(Rounding, LoopsAgreeWithTheScalarRules) {
    // Odd length and specials scattered through, so every stretch of a
    // vectorised loop and its remainder is exercised.
    std::mt19937_64 gen(99);
    std::uniform_real_distribution<double> d(-20.0, 20.0);
    std::vector<double> x(1001), y(1001);
    // 4503599627370495.5 is 2^52 - 0.5, the largest double that still has a fractional half; 3e9
    // lies outside the int range that fix goes through.
    const double specials[] = {kNaN, kInf, -kInf, -0.0, 0.0, 0.5, -0.5, 4503599627370495.5, 3e9};
    for (std::size_t i = 0; i < x.size(); ++i) {
        // A special lands on every 17th index. As 17 is odd, successive specials fall on different
        // lanes of a vector whose width is a power of two. The list of nine repeats after 153
        // elements.
        x[i] = i % 17 == 0 ? specials[(i / 17) % 9] : d(gen);
        y[i] = d(gen);
    }
    Rec src = real(1, 1001, x);
    Rec dst;
    std::vector<double> expected(x.size());

    vrtRound(dst, src);
    // The scalar helper supplies the expected values, so this shows only that loop and helper
    // agree; a rule changed in both places would still pass here.
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = vshRound(x[i]);
    EXPECT_TRUE(bitsEqual(expected, re(dst)));
    vrtFix(dst, src);
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = vshFix(x[i]);
    EXPECT_TRUE(bitsEqual(expected, re(dst)));
    vrtSign(dst, src);
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = vshRealSign(x[i]);
    EXPECT_TRUE(bitsEqual(expected, re(dst)));
    vrtFloor(dst, src);
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = std::floor(x[i]);
    EXPECT_TRUE(bitsEqual(expected, re(dst)));

    Rec z = cplx(1, 1001, x, y);
    vrtAbs(dst, z);
    // Only x holds the specials, so NaN and infinity reach the magnitude through the real part,
    // always paired with a finite y.
    for (std::size_t i = 0; i < x.size(); ++i) expected[i] = vshHypot(x[i], y[i]);
    EXPECT_TRUE(bitsEqual(expected, re(dst)));
}

TEST(Rounding, ComplexSourcesRoundBothParts) {
    // The parts are chosen to separate the four rules: -2.5 gives -3 for round and floor but -2
    // for ceil and fix, and -0.2 gives -0.0 for round and ceil but +0 for fix.
    Rec src = cplx(1, 2, {1.5, -0.2}, {2.5, -2.5});
    struct Case {
        Op op;
        std::vector<double> re, im;
    } cases[] = {
        {vrtRound, {2, -0.0}, {3, -3}},
        {vrtFloor, {1, -1}, {2, -3}},
        {vrtCeil, {2, -0.0}, {3, -2}},
        {vrtFix, {1, 0}, {2, -2}},
    };
    for (const Case& c : cases) {
        Rec dst(COMPLEX);
        c.op(dst, src);
        EXPECT_TRUE(bitsEqual(c.re, re(dst)));
        EXPECT_TRUE(bitsEqual(c.im, im(dst)));
    }
    // sign and abs give real results.
    Rec dst(COMPLEX);
    // The sign comes from the real part alone: 1.5+2.5i gives 1 and -0.2-2.5i gives -1.
    vrtSign(dst, src);
    EXPECT_TRUE(bitsEqual({1, -1}, re(dst)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(dst)));
    Rec mag(COMPLEX);
    // Squaring 1e300 directly would overflow to infinity, so the last element shows that the loop
    // scales its operands as vshHypot does.
    Rec z = cplx(1, 4, {3, -5, 0, 1e300}, {4, 0, 0, 1e300});
    vrtAbs(mag, z);
    EXPECT_TRUE(bitsEqual({5, 5, 0, vshHypot(1e300, 1e300)}, re(mag)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(mag)));
    EXPECT_NEAR(mag->pr[3] / 1e300, std::sqrt(2.0), 1e-15);
}

TEST(Rounding, ComplexSourceIntoARealDestinationKeepsRealPartsOnly) {
    Rec src = cplx(1, 2, {1.5, -0.2}, {2.5, -2.5});
    for (Op op : {vrtRound, vrtFloor, vrtCeil, vrtFix}) {
        // Without the COMPLEX flag the destination must not acquire an imaginary array, even
        // though the source has one.
        Rec dst;
        op(dst, src);
        EXPECT_EQ(dst->pi, nullptr);
        EXPECT_EQ(dst->n, 2);
    }
}

TEST(Rounding, ReusedComplexDestinationGetsZeroImaginaryParts) {
    Rec src = real(2, 2, {1.5, -2.5, 3, -4});
    for (const Named& n : kAll) {
        // The destination already has the result's shape, so its arrays are kept and the old 7s
        // would show through if the operation did not clear them.
        Rec dst = cplx(2, 2, {9, 9, 9, 9}, {7, 7, 7, 7});
        double* const oldPi = dst->pi;
        n.op(dst, src);
        EXPECT_EQ(dst->pi, oldPi) << n.name << ": the storage was reused";
        EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(dst))) << n.name;
    }
    // In place on a complex record the imaginary parts of a real-valued
    // result are cleared as well.
    Rec self = cplx(1, 2, {-1, 2}, {5, 6});
    vrtSign(self, self);
    EXPECT_TRUE(bitsEqual({0, 0}, im(self)));
}

TEST(Rounding, AbsInPlaceMovesAStaticRecordToHeapStorage) {
    Rec a = real(2, 3, {-1, 2, -3, 4, -5, 6}, STATIC);
    a->string_flag = 1;
    // Counted after the record exists, so the difference seen below comes from vrtAbs alone.
    const long blocks = qornuLiveBlocks();
    vrtAbs(a, a);
    EXPECT_EQ(a->flags & STATIC, 0);
    EXPECT_GT(a->capacity, 0);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 3);
    EXPECT_EQ(a->string_flag, 1);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(a)));
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1) << "the result lives in host storage";

    // A heap record in place: old arrays released, new ones taken.
    Rec h = cplx(1, 2, {3, -6}, {4, 8});
    const long before = qornuLiveBlocks();
    vrtAbs(h, h);
    // As many blocks are released as are taken, so the count must not move; a leak of an old array
    // would raise it.
    EXPECT_EQ(qornuLiveBlocks(), before);
    EXPECT_TRUE(bitsEqual({5, 10}, re(h)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(h)));
}

TEST(Rounding, TextFlagAndTheNeverSetRule) {
    Rec t = vrt_test::text("ab");
    Rec dst;
    vrtAbs(dst, t);
    // Abs carries the text flag over to its result, while fix clears it, here on a destination
    // that abs has just marked as text.
    EXPECT_EQ(dst->string_flag, 1);
    vrtFix(dst, t);
    EXPECT_EQ(dst->string_flag, 0);

    // abs resets a never-set source; fix reads it as it is.
    Rec never(NEVER_SET | COMPLEX);
    never->m = 3;  // garbage that the reset must clear
    never->n = 3;
    Rec out = real(1, 1, {4});
    vrtAbs(out, never);
    // The reset removes NEVER_SET only; the COMPLEX flag survives and the 3x3 shape becomes 0x0.
    EXPECT_EQ(never->flags, COMPLEX);
    EXPECT_EQ(never->m, 0);
    EXPECT_EQ(out->m, 0);
    EXPECT_EQ(out->n, 0);

    // No garbage shape is planted this time: fix takes m and n as they stand and would read
    // elements that do not exist.
    Rec never2(NEVER_SET);
    vrtFix(out, never2);
    EXPECT_EQ(never2->flags, NEVER_SET);
    EXPECT_EQ(out->m, 0);
}

TEST(Rounding, EmptySources) {
    for (const Named& n : kAll) {
        Rec src;  // 0x3 without storage
        src->n = 3;
        // Starting from 1x1 makes the expected 0x0 a visible change.
        Rec dst = real(1, 1, {5});
        n.op(dst, src);
        EXPECT_EQ(dst->m, 0) << n.name;
        EXPECT_EQ(dst->n, 0) << n.name;
        n.op(src, src);
        // By name: on Windows a function's address in a table is the
        // program's import stub, not the function in the DLL.
        if (std::string(n.name) == "abs") {
            EXPECT_EQ(src->n, 0) << n.name;
        } else {
            EXPECT_EQ(src->n, 3) << n.name << ": in place keeps the shape";
        }
    }
}

}  // namespace
