// Tests of vrtcrt, the run-time support of vrtc-compiled code: element-wise
// operators and functions, subscripts and subscripted assignment, reductions,
// text formatting and display. Records come from the suite's builders; the
// suite's error handler turns reports into exceptions with their exact text.
#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

// The three constants let tables name values that have no literal form; kPi is the double nearest
// to pi, so results such as atan2(1, 0) can be compared with kPi / 2 bit for bit.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kPi = 3.141592653589793;

std::string runtimeError(const std::string& text) { return "Runtime Error: " + text + ", line 7"; }

// Errors name line 7; every test ends with no host block it did not own.
class Vrtc : public ::testing::Test {
protected:
    // The baseline count is read before the test body builds a record, so blocks that were live
    // earlier are not charged to this test.
    void SetUp() override {
        vshLineNumber = 7;
        blocks_ = qornuLiveBlocks();
    }
    // The body's local records are destroyed before gtest calls TearDown, so a count above the
    // baseline means a block that was not given back. A count below it fails as well.
    void TearDown() override { EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked"; }
    // Raises the baseline for blocks a test knowingly leaves behind. The caller measures k as the
    // difference of two counts taken around the one call concerned, so a leak elsewhere in the
    // same test still shows.
    void acceptBlocks(long k) { blocks_ += k; }

private:
    long blocks_ = 0;
};

// These shorthands take the extents from the length of the list. Where a test calls real() with
// two extents the values run down the columns: real(2, 2, {1, 2, 3, 4}) is [1 3; 2 4].
Rec row(const std::vector<double>& v) { return real(1, static_cast<int>(v.size()), v); }
Rec col(const std::vector<double>& v) { return real(static_cast<int>(v.size()), 1, v); }
Rec num(double v) { return real(1, 1, {v}); }
Rec z(double re, double im) { return cplx(1, 1, {re}, {im}); }

// An empty record of the language's extents (libvrt's allocation gives 0x0).
Rec empty(int m, int n) {
    // The extents are overwritten without storage being provided for them, so one of the two must
    // be 0. With empty(2, 3), a reader would walk six elements that were not stored.
    Rec r;
    r->m = m;
    r->n = n;
    return r;
}

// A variable that has not been assigned yet. The whole record is replaced, not just its flags, so
// the members have the values neverSetRecord() gives them.
Rec undefined() {
    Rec r(NEVER_SET);
    *r.get() = neverSetRecord();
    return r;
}

// Reads the codes in storage order, which is reading order for a single row only. A text with
// several rows would come out column by column, which is why the num2str tests walk the rows of
// theirs themselves.
std::string chars(Matrix* a) {
    std::string s;
    for (int k = 0; k < a->m * a->n; ++k) s += static_cast<char>(a->pr[k]);
    return s;
}

// Values equal bit for bit (so -0 is not +0), except that a NaN's sign and
// payload are not compared.
::testing::AssertionResult sameValues(const std::vector<double>& expected,
                                      const std::vector<double>& actual) {
    // The lengths are compared first because the loop indexes both vectors up to the expected
    // length.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure() << expected.size() << " values expected, got " << actual.size();
    // The expected value picks the comparison: an expected NaN accepts a NaN of any kind, anything
    // else must match in its bits. So 0 against -0.0 fails, and so does a number against NaN.
    for (std::size_t k = 0; k < expected.size(); ++k)
        if (!(std::isnan(expected[k]) ? std::isnan(actual[k]) : sameBits(expected[k], actual[k])))
            return ::testing::AssertionFailure() << "element " << k << ": expected " << expected[k] << ", got "
                                                 << actual[k];
    return ::testing::AssertionSuccess();
}

// Shape, real parts, imaginary parts (none: real) and text mark of a record.
::testing::AssertionResult holds(Matrix* a, int m, int n, const std::vector<double>& re,
                                 const std::vector<double>& im = {}, int text = 0) {
    // Shape comes first, as the values of a differently shaped record would only give a confusing
    // report about some element.
    if (a->m != m || a->n != n)
        return ::testing::AssertionFailure() << "shape " << a->m << "x" << a->n;
    if (a->string_flag != text) return ::testing::AssertionFailure() << "string_flag " << a->string_flag;
    // An empty im list means the record must be real, so a result whose zero imaginary part was
    // not dropped fails here even though its values are right. A record marked COMPLEX must also
    // have storage behind pi.
    const bool complex = (a->flags & COMPLEX) != 0;
    if (complex != !im.empty() || (complex && a->pi == nullptr))
        return ::testing::AssertionFailure() << "COMPLEX is " << complex;
    // A real record may not hold on to an imaginary array. Records without elements are exempt
    // from this check.
    if (!complex && a->pi != nullptr && m * n > 0) return ::testing::AssertionFailure() << "stray pi";
    // The real parts are compared first and the first failure is returned, so a report about im
    // implies that the real parts were right.
    auto r = sameValues(re, vrt_test::re(a));
    if (!r) return r;
    return im.empty() ? r : sameValues(im, vrt_test::im(a));
}

// Returns what f writes to standard output. f has to return normally: the second gtest call ends
// the capture, and gtest refuses to begin another one while a capture is open.
template <class F>
std::string output(F&& f) {
    ::testing::internal::CaptureStdout();
    f();
    return ::testing::internal::GetCapturedStdout();
}

// ---- Complexity ---------------------------------------------------------------

TEST_F(Vrtc, PrepareKeepsValuesAndSettleDropsOnlyZeroImaginaryParts) {
    Rec a = row({1, 2});
    // Asking for complex storage adds an imaginary part of zeros and leaves the real values alone.
    // The record stays complex with nothing but zeros until vrtcSettle is called, which gives the
    // caller time to fill pi.
    vrtcPrepare(a, 1);
    EXPECT_TRUE(holds(a, 1, 2, {1, 2}, {0, 0}));
    a->pi[1] = 3;
    vrtcSettle(a);  // one nonzero part keeps it complex
    EXPECT_TRUE(holds(a, 1, 2, {1, 2}, {0, 3}));
    // Asking for real storage throws the imaginary part away although it holds a 3. Unlike
    // vrtcSettle, vrtcPrepare does not look at the values, so it must not be used where they still
    // matter.
    vrtcPrepare(a, 0);
    EXPECT_TRUE(holds(a, 1, 2, {1, 2}));

    // A negative zero counts as zero, so {-0.0, 0} is dropped although the two differ in their
    // bits.
    Rec b = cplx(1, 2, {1, 2}, {-0.0, 0});
    vrtcSettle(b);
    EXPECT_TRUE(holds(b, 1, 2, {1, 2}));
    Rec c = cplx(1, 1, {1}, {kNaN});
    vrtcSettle(c);  // NaN is not zero
    EXPECT_TRUE(vrtcIsComplex(c));

    // Preparing a record that was not set adds COMPLEX next to NEVER_SET instead of replacing it.
    // vrtcIsComplex still answers no, so code should ask it and not test the COMPLEX flag alone.
    Rec u = undefined();
    vrtcPrepare(u, 1);
    EXPECT_EQ(u->flags, NEVER_SET | COMPLEX);
    EXPECT_FALSE(vrtcIsComplex(u));
}

// Gaining an imaginary part costs the record its STATIC flag. Writing a result of the same size
// and kind keeps the flag, as DestinationMayBeEitherOperand checks.
TEST_F(Vrtc, PrepareOnStaticRecordMovesToHeap) {
    Rec a = real(1, 2, {4, 5}, STATIC);
    vrtcPrepare(a, 1);
    EXPECT_TRUE(holds(a, 1, 2, {4, 5}, {0, 0}));
    EXPECT_EQ(a->flags & STATIC, 0);
}

// ---- Checks ---------------------------------------------------------------------

TEST_F(Vrtc, ScalarChecks) {
    // 2147483647 is the largest int and the last subscript accepted.
    EXPECT_EQ(vrtcSubscript(1.0), 1);
    EXPECT_EQ(vrtcSubscript(2147483647.0), 2147483647);
    // Being whole is what separates the two errors: 2147483648.5 is past the int range too, but
    // gets the subscript text because it has a fraction. Infinity is reported the same way.
    for (double bad : {0.0, -1.0, 1.5, kNaN, kInf, 2147483648.5})
        EXPECT_RAISES(vrtcSubscript(bad),
                      runtimeError("Subscript indices must either be real positive integers or logicals"))
            << bad;
    // A whole number past the int range is a size no matrix can have.
    EXPECT_RAISES(vrtcSubscript(2147483648.0), runtimeError("Matrix too large: 1x2147483648"));
    // The size in the text is itself limited: 1e300 is printed as Inf, where 2147483648 is printed
    // in full.
    EXPECT_RAISES(vrtcSubscript(1e300), runtimeError("Matrix too large: 1xInf"));

    // A negative size counts as 0, down to minus infinity, while a fraction or NaN is refused. 3e9
    // is whole but does not fit an int, so it gets the size error.
    EXPECT_EQ(vrtcSize(3.0), 3);
    EXPECT_EQ(vrtcSize(-2.0), 0);
    EXPECT_EQ(vrtcSize(-kInf), 0);
    EXPECT_RAISES(vrtcSize(2.5), runtimeError("Size arguments must be integers"));
    EXPECT_RAISES(vrtcSize(kNaN), runtimeError("Size arguments must be integers"));
    EXPECT_RAISES(vrtcSize(3e9), runtimeError("Matrix too large"));

    // A longer record is accepted and gives its first element, here 4 of [4 5]. Only a record with
    // no element to give, empty or not yet set, raises.
    Rec a = row({4, 5});
    EXPECT_EQ(vrtcScalar(a), 4.0);
    Rec e, u = undefined();
    EXPECT_RAISES(vrtcScalar(e), runtimeError("Expected a scalar value"));
    EXPECT_RAISES(vrtcScalar(u), runtimeError("Expected a scalar value"));
    EXPECT_RAISES(vrtcUndefined("xyz"), runtimeError("Undefined function or variable 'xyz'"));
}

// ---- Element-wise operators ---------------------------------------------------------

struct BinaryCase {
    // One operation on two scalars; the test derives its arrays by repeating x and y.
    int op;
    double x, y, expected;
};

TEST_F(Vrtc, RealOperatorsOnEveryShapeCombination) {
    // rem takes the sign of x and mod that of y: -7 and 3 give -1 and 2, since mod is -7 - 3 *
    // floor(-7 / 3) = -7 + 9, and 7 mod -3 is 7 - 9 = -2. With y = 0, rem gives NaN and mod gives
    // x back. max and min pass over a NaN on either side, and ldiv divides y by x.
    const BinaryCase cases[] = {
        {VRTC_ADD, 1, 2, 3},         {VRTC_SUB, 1, 2, -1},        {VRTC_MUL, 3, -2, -6},
        {VRTC_DIV, 1, 0, kInf},      {VRTC_LDIV, 2, 1, 0.5},      {VRTC_POW, 2, 10, 1024},
        {VRTC_POW, -2, 3, -8},       {VRTC_POW, 0, -1, kInf},     {VRTC_POW, -2, -1, -0.5},
        {VRTC_EQ, 2, 2, 1},          {VRTC_NE, 2, 2, 0},          {VRTC_LT, 1, 2, 1},
        {VRTC_LE, 2, 2, 1},          {VRTC_GT, 1, 2, 0},          {VRTC_GE, kNaN, 1, 0},
        {VRTC_AND, kInf, 2, 1},      {VRTC_AND, -0.0, 2, 0},      {VRTC_OR, 0, -3, 1},
        {VRTC_OR, 0, 0, 0},          {VRTC_REM, -7, 3, -1},       {VRTC_REM, 5, 0, kNaN},
        {VRTC_MOD, -7, 3, 2},        {VRTC_MOD, 7, -3, -2},       {VRTC_MOD, 5, 0, 5},
        {VRTC_MOD, 6, 3, 0},         {VRTC_ATAN2, 1, 0, kPi / 2}, {VRTC_MAX2, kNaN, 1, 1},
        {VRTC_MAX2, 1, kNaN, 1},     {VRTC_MIN2, kNaN, 1, 1},     {VRTC_MIN2, -1, 2, -1},
    };
    for (const BinaryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << " x " << c.x << " y " << c.y);
        const double e = c.expected;
        // Each case runs as scalar with scalar, row with scalar, scalar with row and row with row,
        // so a loop written for one pairing cannot differ from the others unnoticed. Three equal
        // elements also show that the loops go past the first.
        Rec s = num(c.x), v = row({c.x, c.x, c.x}), t = num(c.y), w = row({c.y, c.y, c.y});
        Rec d1, d2, d3, d4;
        vrtcBinary(d1, s, t, c.op);
        vrtcBinary(d2, v, t, c.op);
        vrtcBinary(d3, s, w, c.op);
        vrtcBinary(d4, v, w, c.op);
        EXPECT_TRUE(holds(d1, 1, 1, {e}));
        EXPECT_TRUE(holds(d2, 1, 3, {e, e, e}));
        EXPECT_TRUE(holds(d3, 1, 3, {e, e, e}));
        EXPECT_TRUE(holds(d4, 1, 3, {e, e, e}));
    }
}

// NaN is no truth: ~, & and |, and a condition, raise on a NaN in any
// element, real or imaginary part, before the result is touched.
TEST_F(Vrtc, NaNIsNoTruth) {
    const std::string message = runtimeError("NaN's cannot be converted to logicals");
    // The NaN sits in the second element of one operand and in the imaginary part of another, so a
    // check that reads only the first real part would miss both. The 7 in d is there to show an
    // early write.
    Rec nan = row({1, kNaN}), one = num(1), d = row({7});
    Rec nanImag = cplx(1, 1, {1}, {kNaN});
    EXPECT_RAISES(vrtcUnary(d, nan, VRTC_NOT), message);
    EXPECT_RAISES(vrtcBinary(d, nan, one, VRTC_AND), message);
    EXPECT_RAISES(vrtcBinary(d, one, nanImag, VRTC_OR), message);
    EXPECT_RAISES(vrtcIfCondition(nan), message);
    EXPECT_RAISES(vrtcLogical(kNaN), message);
    EXPECT_TRUE(holds(d, 1, 1, {7}));
    // Counterparts that must not raise: an ordinary 1 is true, and a negative zero is false like a
    // positive one.
    EXPECT_EQ(vrtcIfCondition(one), 1);
    EXPECT_EQ(vrtcLogical(-0.0), 0);
}

// Implicit expansion: each extent equal, or 1 and repeated along the
// other's; an extent 0 against 1 gives 0. Values column-major.
TEST_F(Vrtc, BinaryExpandsCompatibleSizes) {
    // m, n and expected describe the expanded result; a and b are records built in place in the
    // table, which is why the loop below takes the cases by reference without const.
    struct ShapeCase {
        int op;
        Rec a, b;
        int m, n;
        std::vector<double> expected;
    };
    // In the first row, column [1; 2; 3] to the powers 0, 1, 2 fills three columns: 1 1 1, then 1
    // 2 3, then 1 4 9. In the product with infinity, Inf * 0 is NaN while Inf * 2 stays Inf. The
    // last four rows have an extent 0 against 1 or against an equal 0, and the 0 stays.
    ShapeCase cases[] = {
        {VRTC_POW, col({1, 2, 3}), row({0, 1, 2}), 3, 3, {1, 1, 1, 1, 2, 3, 1, 4, 9}},  // x(:) .^ (0:2)
        {VRTC_SUB, real(3, 2, {1, 3, 5, 2, 4, 9}), row({3, 5}), 3, 2, {-2, 0, 2, -3, -1, 4}},  // A - mean(A)
        {VRTC_DIV, real(2, 2, {1, 3, 2, 1}), col({3, 4}), 2, 2, {1.0 / 3, 0.75, 2.0 / 3, 0.25}},  // A ./ sum(A, 2)
        {VRTC_LDIV, col({2, 4}), real(2, 2, {1, 2, 3, 4}), 2, 2, {0.5, 0.5, 1.5, 1}},
        {VRTC_ADD, row({10, 20}), col({1, 2, 3}), 3, 2, {11, 12, 13, 21, 22, 23}},
        {VRTC_LT, col({1, 2}), row({1, 2, 3}), 2, 3, {0, 0, 1, 0, 1, 1}},
        {VRTC_AND, col({0, 1}), row({1, 0}), 2, 2, {0, 1, 0, 0}},
        {VRTC_MAX2, row({1, 5, 3}), col({2, 4}), 2, 3, {2, 4, 5, 5, 3, 4}},
        {VRTC_MOD, col({1, 2, 3, 4}), row({2, 3}), 4, 2, {1, 0, 1, 0, 1, 2, 0, 1}},
        {VRTC_MUL, col({kInf, kNaN}), row({0, 2}), 2, 2, {kNaN, kNaN, kInf, kNaN}},
        {VRTC_ADD, empty(0, 3), row({1, 2, 3}), 0, 3, {}},
        {VRTC_ADD, empty(0, 3), num(1), 0, 3, {}},
        {VRTC_MUL, col({1, 2}), empty(1, 0), 2, 0, {}},
        {VRTC_EQ, num(1), Rec(), 0, 0, {}},
    };
    for (ShapeCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "op " << c.op << ": " << c.a->m << "x" << c.a->n << " with " << c.b->m
                                        << "x" << c.b->n);
        Rec d;
        vrtcBinary(d, c.a, c.b, c.op);
        EXPECT_TRUE(holds(d, c.m, c.n, c.expected));
        // vrtcShape returns the rows and hands the columns back through its first argument. The -1
        // makes sure that it really writes them, also where the answer is 0.
        int cols = -1;
        EXPECT_EQ(vrtcShape(&cols, c.a->m, c.a->n, c.b->m, c.b->n), c.m);
        EXPECT_EQ(cols, c.n);
    }
    // The products in storage order are (1+2i)*1 = 1+2i, (1+2i)*i = -2+i, 3*1 = 3 and 3*i = 3i,
    // which gives the two lists of parts below.
    Rec cz = cplx(1, 2, {1, 3}, {2, 0}), ci = cplx(2, 1, {1, 0}, {0, 1}), d;
    vrtcBinary(d, cz, ci, VRTC_MUL);  // [1+2i 3] .* [1; 1i]
    EXPECT_TRUE(holds(d, 2, 2, {1, -2, 3, 0}, {2, 1, 0, 3}));
}

// An expanded element is the same operation on the same operands: the
// bits equal those of operands written out to the result's size.
TEST_F(Vrtc, ExpandedElementsEqualWrittenOutOnes) {
    // The values include infinities, a NaN, a negative zero and negative numbers, where a
    // rearranged formula would most likely show in the bits.
    const std::vector<double> x = {0.1, -3, kInf, kNaN, -0.0, 7.5}, y = {0.3, 2, -kInf};
    std::vector<double> xs, ys;  // x repeated along columns, y along rows
    // The column index is the outer loop because records are stored by columns: for each y, all of
    // x is written once, giving the 6 by 3 matrices aw and bw.
    for (std::size_t j = 0; j < y.size(); ++j)
        for (std::size_t i = 0; i < x.size(); ++i) {
            xs.push_back(x[i]);
            ys.push_back(y[j]);
        }
    const int m = static_cast<int>(x.size()), n = static_cast<int>(y.size());
    for (int op : {VRTC_ADD, VRTC_SUB, VRTC_MUL, VRTC_DIV, VRTC_LDIV, VRTC_POW, VRTC_EQ, VRTC_GE, VRTC_REM, VRTC_MOD,
                   VRTC_ATAN2, VRTC_MAX2, VRTC_MIN2}) {
        SCOPED_TRACE(testing::Message() << "op " << op);
        Rec a = col(x), b = row(y), aw = real(m, n, xs), bw = real(m, n, ys), d, e, f;
        vrtcBinary(d, a, b, op);
        vrtcBinary(e, aw, bw, op);
        // The operands are swapped as well, so that both the left and the right one are tested as
        // the row and as the column. For operators such as sub, pow or mod this is a different
        // computation, which needs its own written-out result fw.
        vrtcBinary(f, b, a, op);
        Rec fw;
        vrtcBinary(fw, bw, aw, op);
        // This stops the case at once, since the imaginary parts can only be compared when both
        // records have them. Base -3 with exponent 0.3 is an input that makes power complex here.
        ASSERT_EQ(vrtcIsComplex(d), vrtcIsComplex(e));
        EXPECT_TRUE(sameValues(vrt_test::re(e), vrt_test::re(d)));
        EXPECT_TRUE(sameValues(vrt_test::re(fw), vrt_test::re(f)));
        if (vrtcIsComplex(e)) {
            EXPECT_TRUE(sameValues(vrt_test::im(e), vrt_test::im(d)));
        }
    }
}

TEST_F(Vrtc, BinaryRefusesIncompatibleSizes) {
    struct Bad {
        Rec a, b;
        const char* text;
    };
    // Extents fit only when equal or when one of them is 1, so 0 against 2 is refused where 0
    // against 1 is not. An operand that was not set is reported as 0x0.
    Bad cases[] = {
        {row({1, 2, 3}), row({1, 2}), "Array shape mismatch: combining 1x3 with 1x2"},
        {real(2, 3, {1, 2, 3, 4, 5, 6}), real(3, 2, {1, 2, 3, 4, 5, 6}), "Array shape mismatch: combining 2x3 with 3x2"},
        {Rec(), real(2, 2, {1, 2, 3, 4}), "Array shape mismatch: combining 0x0 with 2x2"},
        {empty(0, 3), real(2, 3, {1, 2, 3, 4, 5, 6}), "Array shape mismatch: combining 0x3 with 2x3"},
        {undefined(), row({1, 2}), "Array shape mismatch: combining 0x0 with 1x2"},
    };
    for (Bad& c : cases) {
        // The 7 must survive: the shapes have to be checked before the destination is resized.
        Rec d = row({7});
        EXPECT_RAISES(vrtcBinary(d, c.a, c.b, VRTC_ADD), runtimeError(c.text));
        EXPECT_TRUE(holds(d, 1, 1, {7}));
    }
}

// Empty values keep the language's extents where libvrt's allocation
// makes them 0x0: products with an inner extent 0, reads of no element,
// unary operators.
TEST_F(Vrtc, EmptyResultsKeepTheirExtents) {
    // An inner extent of 0 makes each element a sum of no terms, so 2x0 times 0x3 is a 2x3 matrix
    // of zeros and not an empty one. A scalar factor keeps the other operand's extents, and the
    // last row is an ordinary product, [1 3; 2 4] * [1; 1] = [4; 6].
    struct ProductCase {
        Rec a, b;
        int m, n;
        std::vector<double> expected;
    } products[] = {
        {empty(1, 0), empty(0, 1), 1, 1, {0}},
        {empty(2, 0), empty(0, 3), 2, 3, {0, 0, 0, 0, 0, 0}},
        {empty(0, 3), real(3, 2, {1, 2, 3, 4, 5, 6}), 0, 2, {}},
        {num(2), empty(0, 3), 0, 3, {}},
        {empty(3, 0), num(2), 3, 0, {}},
        {real(2, 2, {1, 2, 3, 4}), col({1, 1}), 2, 1, {4, 6}},
    };
    for (ProductCase& c : products) {
        SCOPED_TRACE(testing::Message() << c.a->m << "x" << c.a->n << " * " << c.b->m << "x" << c.b->n);
        // The destination starts with two values of its own, so extents or elements left over from
        // before would be seen.
        Rec d = row({7, 8});
        vrtcMultiply(d, c.a, c.b);
        EXPECT_TRUE(holds(d, c.m, c.n, c.expected));
    }
    Rec d;
    EXPECT_RAISES(vrtcMultiply(d, empty(1, 0), empty(1, 0)), runtimeError("Array shape mismatch:\n    multiply combines 1x0 with 1x0\n"));

    // none stands for 1:0 and nothing for []: neither has an element, but their extents are 1x0
    // and 0x0, and the reads below must tell them apart.
    Rec r = row({1, 2, 3}), c = col({1, 2, 3}), m = real(2, 2, {1, 2, 3, 4}), none = empty(1, 0), nothing;
    Rec wide = empty(0, 3);
    struct ReadCase {
        Matrix* a;
        Matrix* s;
        int m, n;
    } reads[] = {
        {r, none, 1, 0},    // x(1:0) of a row
        {c, none, 0, 1},    // of a column
        {m, none, 1, 0},    // of a matrix: the subscript's shape
        {r, nothing, 0, 0}, // x([]): the subscript's shape
        {m, nothing, 0, 0},
        {wide, nullptr, 0, 1},  // a(:)
    };
    // The variable's orientation wins only when both it and the subscript are vectors. So 1:0
    // turns into 0x1 for a column, while the 0x0 subscript gives 0x0 even when a row is read.
    for (const ReadCase& k : reads) {
        SCOPED_TRACE(testing::Message() << k.a->m << "x" << k.a->n);
        Rec e = row({7});
        vrtcIndex1(e, k.a, k.s);
        EXPECT_TRUE(holds(e, k.m, k.n, {}));
    }
    // With two subscripts each one sets its own extent, and a null pointer stands for a colon: no
    // rows and all columns of a 2x2 matrix give 0x2.
    Rec one = num(1), e;
    vrtcIndex2(e, m, one, none);  // A(i, 1:0)
    EXPECT_TRUE(holds(e, 1, 0, {}));
    vrtcIndex2(e, m, none, nullptr);  // A(1:0, :)
    EXPECT_TRUE(holds(e, 0, 2, {}));
    Rec b = empty(0, 3);
    vrtcUnary(e, b, VRTC_NEG);
    EXPECT_TRUE(holds(e, 0, 3, {}));
    vrtcUnary(b, b, VRTC_NOT);  // in place
    EXPECT_TRUE(holds(b, 0, 3, {}));
}

TEST_F(Vrtc, PowerLeavesTheRealsOnlyForNegativeBasesWithFractionalExponents) {
    // One element that leaves the reals makes the whole result complex. The 4 still gives exactly
    // 2 with an imaginary part of exactly 0, while -8 gives sqrt(8) times i to within rounding.
    Rec a = row({4, -8}), h = num(0.5), d;
    vrtcBinary(d, a, h, VRTC_POW);
    ASSERT_TRUE(vrtcIsComplex(d));
    EXPECT_EQ(d->pr[0], 2.0);
    EXPECT_EQ(d->pi[0], 0.0);
    EXPECT_NEAR(d->pr[1], 0.0, 1e-15);
    EXPECT_NEAR(d->pi[1], std::sqrt(8.0), 1e-14);
    // The result is the principal root: the cube root of -8 is 2 * exp(i * pi / 3), about 1 +
    // 1.732i, and not the real root -2.
    Rec b = num(-8), third = num(1.0 / 3);
    vrtcBinary(d, b, third, VRTC_POW);
    EXPECT_NEAR(d->pr[0], 1.0, 1e-14);
    EXPECT_NEAR(d->pi[0], std::sqrt(3.0), 1e-14);
    // A whole exponent keeps a negative base real, so holds() must find no imaginary part in [4
    // 9].
    Rec c = row({-2, 3}), two = num(2);
    vrtcBinary(d, c, two, VRTC_POW);
    EXPECT_TRUE(holds(d, 1, 2, {4, 9}));
    Rec w = z(1, 1);
    vrtcBinary(d, w, two, VRTC_POW);  // a complex base
    ASSERT_TRUE(vrtcIsComplex(d));
    EXPECT_NEAR(d->pr[0], 0.0, 1e-15);
    EXPECT_NEAR(d->pi[0], 2.0, 1e-15);
}

TEST_F(Vrtc, ComplexOperators) {
    // (1+2i) * (3-i) is 3 - i + 6i + 2 = 5 + 5i. Dividing by the real 2 halves each part, which is
    // exact.
    Rec a = z(1, 2), b = z(3, -1), r = num(2), d;
    vrtcBinary(d, a, b, VRTC_MUL);
    EXPECT_TRUE(holds(d, 1, 1, {5}, {5}));
    vrtcBinary(d, a, r, VRTC_DIV);
    EXPECT_TRUE(holds(d, 1, 1, {0.5}, {1}));
    vrtcBinary(d, r, a, VRTC_LDIV);  // 2 \ a is a / 2
    EXPECT_TRUE(holds(d, 1, 1, {0.5}, {1}));
    Rec w = z(1, 1);
    vrtcBinary(d, w, w, VRTC_DIV);
    EXPECT_TRUE(holds(d, 1, 1, {1}));  // the zero imaginary part is dropped
    // Treating 2 as 2+0i would compute 2 * 0 - 0 * Inf for the real part, which is NaN.
    // Multiplying each part by the real factor gives 0 and Inf.
    Rec inf = z(0, kInf);
    vrtcBinary(d, r, inf, VRTC_MUL);  // a real factor keeps the parts apart
    EXPECT_TRUE(holds(d, 1, 1, {0}, {kInf}));
    Rec conj = z(1, -2);
    vrtcBinary(d, a, conj, VRTC_ADD);
    EXPECT_TRUE(holds(d, 1, 1, {2}));
    // The elements are 1+2i, 1 and 2. The first is unequal to 1 only through its imaginary part,
    // and it is not greater than 1 because the real parts are equal.
    Rec v = cplx(1, 3, {1, 1, 2}, {2, 0, 0}), one = num(1);
    vrtcBinary(d, v, one, VRTC_EQ);  // == compares both parts
    EXPECT_TRUE(holds(d, 1, 3, {0, 1, 0}));
    vrtcBinary(d, v, one, VRTC_GT);  // ordering compares real parts
    EXPECT_TRUE(holds(d, 1, 3, {0, 0, 1}));
    // The magnitudes are 3 and 2, so max gives 3i and min gives -2. The min also has to come back
    // as a real record although one operand was complex.
    Rec big = z(0, 3), small = num(-2);
    vrtcBinary(d, big, small, VRTC_MAX2);  // by magnitude
    EXPECT_TRUE(holds(d, 1, 1, {0}, {3}));
    vrtcBinary(d, big, small, VRTC_MIN2);
    EXPECT_TRUE(holds(d, 1, 1, {-2}));
    Rec nanz = z(kNaN, 1);
    vrtcBinary(d, nanz, one, VRTC_MAX2);  // a NaN loses
    EXPECT_TRUE(holds(d, 1, 1, {1}));
    Rec zi = z(0, 1), zero = num(0);
    vrtcBinary(d, zi, zero, VRTC_OR);  // an imaginary part alone is "nonzero"
    EXPECT_TRUE(holds(d, 1, 1, {1}));
}

TEST_F(Vrtc, DestinationMayBeEitherOperand) {
    Rec a = row({1, 2, 3}), two = num(2);
    // The address is kept to show that a destination of the right size is not reallocated, which
    // the values alone would not reveal.
    double* storage = a->pr;
    vrtcBinary(a, a, two, VRTC_MUL);  // same shape: in place
    EXPECT_TRUE(holds(a, 1, 3, {2, 4, 6}));
    EXPECT_EQ(a->pr, storage);
    // The scalar has to be read before its storage is replaced by one for three elements: 2 + [2 4
    // 6] = [4 6 8].
    vrtcBinary(two, two, a, VRTC_ADD);  // a scalar destination grows
    EXPECT_TRUE(holds(two, 1, 3, {4, 6, 8}));
    vrtcBinary(a, a, a, VRTC_SUB);
    EXPECT_TRUE(holds(a, 1, 3, {0, 0, 0}));

    // Here the destination changes between complex and real while it is also an operand, so its
    // imaginary part may be dropped or added only in a way that leaves the operand readable.
    Rec c = cplx(1, 2, {1, 2}, {1, 0}), one = num(1);
    vrtcBinary(c, c, one, VRTC_EQ);  // complex operand, real result
    EXPECT_TRUE(holds(c, 1, 2, {0, 0}));
    Rec r = row({1, 2}), i = z(0, 1);
    vrtcBinary(r, r, i, VRTC_ADD);  // real operand, complex result
    EXPECT_TRUE(holds(r, 1, 2, {1, 2}, {1, 1}));

    Rec s = real(1, 2, {1, 2}, STATIC), ten = num(10);
    vrtcBinary(s, s, ten, VRTC_ADD);
    EXPECT_TRUE(holds(s, 1, 2, {11, 12}));
    EXPECT_NE(s->flags & STATIC, 0);  // written in place, still on the static chain
    vrtcBinary(s, ten, s, VRTC_EQ);
    EXPECT_TRUE(holds(s, 1, 2, {0, 0}));
}

// The codes 97 and 98 become 98 and 99, and holds() checks by default that the text mark is gone.
// In place the mark has to be cleared on the operand itself.
TEST_F(Vrtc, TextOperandsAreCodesAndResultsAreNumbers) {
    Rec a = text("ab"), one = num(1), d;
    vrtcBinary(d, a, one, VRTC_ADD);
    EXPECT_TRUE(holds(d, 1, 2, {98, 99}));
    vrtcBinary(a, a, one, VRTC_ADD);
    EXPECT_TRUE(holds(a, 1, 2, {98, 99}));
}

TEST_F(Vrtc, ComplexDestinationOfARealResultBecomesReal) {
    // The destination begins with nonzero imaginary parts, which must neither survive nor keep the
    // result marked as complex.
    Rec d = cplx(1, 2, {9, 9}, {9, 9}), a = row({1, 2}), b = row({3, 4});
    vrtcBinary(d, a, b, VRTC_ADD);
    EXPECT_TRUE(holds(d, 1, 2, {4, 6}));
    Rec u = undefined();
    vrtcBinary(u, a, b, VRTC_MUL);
    EXPECT_TRUE(holds(u, 1, 2, {3, 8}));
}

TEST_F(Vrtc, UnaryOperators) {
    // Negating the second element turns its imaginary 0 into -0.0, and the comparison by bits
    // insists on that sign. The record stays complex because of the -3.
    Rec c = cplx(1, 2, {1, -2}, {3, 0}), d;
    vrtcUnary(d, c, VRTC_NEG);
    EXPECT_TRUE(holds(d, 1, 2, {-1, 2}, {-3, -0.0}));
    Rec v = row({0, -0.0, kInf, 2});
    vrtcUnary(d, v, VRTC_NOT);
    EXPECT_TRUE(holds(d, 1, 4, {1, 1, 0, 0}));
    // The real part of i is 0, but the value is not zero, so its negation is 0.
    Rec i = z(0, 1);
    vrtcUnary(i, i, VRTC_NOT);
    EXPECT_TRUE(holds(i, 1, 1, {0}));
    Rec t = text("A");
    vrtcUnary(t, t, VRTC_UPLUS);
    EXPECT_TRUE(holds(t, 1, 1, {65}));
}

// ---- Element-wise functions ------------------------------------------------------------

TEST_F(Vrtc, RealFunctionsInTheirDomainGiveTheLibraryResults) {
    // All inputs lie in [-1, 1], where asin and acos are real, and the comparison demands the very
    // bits of the C++ library. Square root and logarithm get nonnegative inputs of their own
    // below.
    const std::vector<double> x = {0.25, -0.5, 1, 0, 0.75};
    struct Case {
        int fn;
        double (*f)(double);
    } cases[] = {{VRTC_EXP, std::exp},   {VRTC_SIN, std::sin},   {VRTC_COS, std::cos},
                 {VRTC_TAN, std::tan},   {VRTC_ASIN, std::asin}, {VRTC_ACOS, std::acos},
                 {VRTC_ATAN, std::atan}, {VRTC_FLOOR, std::floor}, {VRTC_CEIL, std::ceil}};
    for (const Case& c : cases) {
        Rec a = row(x), d;
        vrtcFunction(d, a, c.fn);
        std::vector<double> e;
        for (double v : x) e.push_back(c.f(v));
        EXPECT_TRUE(holds(d, 1, 5, e)) << "function " << c.fn;
    }
    // 0 still belongs to the real domain of both functions: its logarithm is minus infinity and
    // does not make the result complex.
    Rec p = row({4, 0, 2}), d;
    vrtcFunction(d, p, VRTC_SQRT);
    EXPECT_TRUE(holds(d, 1, 3, {2, 0, std::sqrt(2.0)}));
    vrtcFunction(d, p, VRTC_LOG);
    EXPECT_TRUE(holds(d, 1, 3, {std::log(4.0), -kInf, std::log(2.0)}));
}

TEST_F(Vrtc, FunctionsLeaveTheRealsOutsideTheirDomain) {
    // The signs of the imaginary parts fix the branch: asin(2) has -1.3169..., asin(-2) the
    // opposite, and acos has the opposite sign of asin in both cases, so that the two add up to pi
    // / 2. The real part of log10(-100) is 2, with pi / ln(10) beside it.
    struct Case {
        int fn;
        double x, re, im;
    } cases[] = {
        {VRTC_SQRT, -4, 0, 2},
        {VRTC_LOG, -1, 0, kPi},
        {VRTC_LOG10, -100, 2, kPi / std::log(10.0)},
        {VRTC_ASIN, 2, kPi / 2, -1.3169578969248166},
        {VRTC_ASIN, -2, -kPi / 2, 1.3169578969248166},
        {VRTC_ACOS, 2, 0, 1.3169578969248166},
        {VRTC_ACOS, -2, kPi, -1.3169578969248166},
    };
    for (const Case& c : cases) {
        Rec a = num(c.x), d;
        vrtcFunction(d, a, c.fn);
        ASSERT_TRUE(vrtcIsComplex(d)) << "function " << c.fn << " of " << c.x;
        // The tolerance grows with the expected value, and the added 1 keeps it at 1e-15 where
        // that value is 0.
        EXPECT_NEAR(d->pr[0], c.re, 1e-15 * (1 + std::fabs(c.re))) << "function " << c.fn << " of " << c.x;
        EXPECT_NEAR(d->pi[0], c.im, 1e-15 * (1 + std::fabs(c.im))) << "function " << c.fn << " of " << c.x;
    }
    Rec mixed = row({4, -4}), d;  // the real element keeps its exact real result
    vrtcFunction(d, mixed, VRTC_SQRT);
    EXPECT_TRUE(holds(d, 1, 2, {2, 0}, {0, 2}));
    // The 3 at the end forces a complex result, and the loop stops before it: the four elements
    // inside the domain must be what the real function gives, not a complex formula's
    // approximation.
    const std::vector<double> x = {0.1, 0.7, -0.9, 0.3, 3};
    for (int fn : {VRTC_ASIN, VRTC_ACOS}) {
        Rec a = row(x), e;
        vrtcFunction(e, a, fn);
        ASSERT_TRUE(vrtcIsComplex(e));
        for (int k = 0; k < 4; ++k) {  // elements in the domain: the real function exactly
            EXPECT_EQ(e->pr[k], fn == VRTC_ASIN ? std::asin(x[k]) : std::acos(x[k])) << x[k];
            EXPECT_EQ(e->pi[k], 0.0);
        }
    }
}

// log10 is the C library's: exact at powers of ten, also for the real
// part of a negative argument's complex result.
TEST_F(Vrtc, Log10IsExactAtPowersOfTen) {
    // Dividing natural logarithms would not pass: in double arithmetic log(1000) / log(10) comes
    // out just below 3. 1e22 is the largest power of ten that a double holds exactly.
    Rec a = row({1, 10, 1000, 1e22, 0.1, 1e-3, 1e-300, 0, kInf, kNaN}), d;
    vrtcFunction(d, a, VRTC_LOG10);
    EXPECT_TRUE(holds(d, 1, 10, {0, 1, 3, 22, -1, -3, -300, -kInf, kInf, kNaN}));
    // The real part for -1000 must be exactly 3, while its imaginary part, pi / ln(10), is only
    // held to a few units in the last place. The positive neighbour keeps an imaginary part of
    // exactly 0.
    Rec n = row({-1000, 100}), c;
    vrtcFunction(c, n, VRTC_LOG10);
    ASSERT_TRUE(vrtcIsComplex(c));
    EXPECT_TRUE(sameValues({3, 2}, vrt_test::re(c)));
    EXPECT_DOUBLE_EQ(c->pi[0], kPi / std::log(10.0));
    EXPECT_EQ(c->pi[1], 0.0);
}

TEST_F(Vrtc, FunctionsOfComplexArguments) {
    // The points lie off the real axis, in the first, second and fourth quadrants, so a wrong sign
    // or branch for one of them shows.
    const std::complex<double> zs[] = {{1, 1}, {-0.5, 2}, {3, -0.25}};
    struct Case {
        int fn;
        std::complex<double> (*f)(const std::complex<double>&);
    } cases[] = {
        {VRTC_SQRT, [](const std::complex<double>& x) { return std::sqrt(x); }},
        {VRTC_EXP, [](const std::complex<double>& x) { return std::exp(x); }},
        {VRTC_LOG, [](const std::complex<double>& x) { return std::log(x); }},
        {VRTC_LOG10, [](const std::complex<double>& x) { return std::log10(x); }},
        {VRTC_SIN, [](const std::complex<double>& x) { return std::sin(x); }},
        {VRTC_COS, [](const std::complex<double>& x) { return std::cos(x); }},
        {VRTC_TAN, [](const std::complex<double>& x) { return std::tan(x); }},
        {VRTC_ASIN, [](const std::complex<double>& x) { return std::asin(x); }},
        {VRTC_ACOS, [](const std::complex<double>& x) { return std::acos(x); }},
        {VRTC_ATAN, [](const std::complex<double>& x) { return std::atan(x); }},
    };
    for (const Case& c : cases)
        for (const std::complex<double>& x : zs) {
            Rec a = z(x.real(), x.imag()), d;
            vrtcFunction(d, a, c.fn);
            const std::complex<double> e = c.f(x);
            ASSERT_TRUE(vrtcIsComplex(d));
            // The tolerance follows the magnitude of the whole result, so a part that is small
            // beside the other is not held to its own relative accuracy.
            EXPECT_NEAR(d->pr[0], e.real(), 1e-14 * std::abs(e)) << "function " << c.fn << " of " << x;
            EXPECT_NEAR(d->pi[0], e.imag(), 1e-14 * std::abs(e)) << "function " << c.fn << " of " << x;
        }
    // The hyperbolic functions of 400 are near 1e173 and their squares overflow, so a formula that
    // squares them breaks down. The record's own real part is passed as expected, which leaves
    // only the imaginary 1 to holds(); the next line bounds the real part and would also fail on a
    // NaN.
    Rec far = z(1, 400), d;  // tan of a large imaginary part stays finite
    vrtcFunction(d, far, VRTC_TAN);
    EXPECT_TRUE(holds(d, 1, 1, {d->pr[0]}, {1}));
    EXPECT_LT(std::fabs(d->pr[0]), 1e-30);
}

TEST_F(Vrtc, RoundingSignAndParts) {
    // Halves round away from zero, so -2.5 gives -3. The zero's sign is fixed too: round and sign
    // turn -0.0 into +0, while fix and abs keep it. -3.7e10 is past the int range and would be
    // spoiled by a conversion to int.
    Rec a = row({-2.5, 2.5, -3.7e10, kNaN, -0.0, 3}), d;
    vrtcFunction(d, a, VRTC_ROUND);
    EXPECT_TRUE(holds(d, 1, 6, {-3, 3, -3.7e10, kNaN, 0, 3}));
    vrtcFunction(d, a, VRTC_FIX);  // no saturation at the int range
    EXPECT_TRUE(holds(d, 1, 6, {-2, 2, -3.7e10, kNaN, -0.0, 3}));
    vrtcFunction(d, a, VRTC_SIGN);
    EXPECT_TRUE(holds(d, 1, 6, {-1, 1, -1, kNaN, 0, 1}));
    vrtcFunction(d, a, VRTC_ABS);
    EXPECT_TRUE(holds(d, 1, 6, {2.5, 2.5, 3.7e10, kNaN, -0.0, 3}));

    // Rounding works on each part alone, so NaN+3i gives NaN and 3, but abs and sign need the
    // magnitude, and there the NaN spreads. sign is the value over its magnitude: 3+4i over 5 is
    // 0.6+0.8i.
    Rec c = cplx(1, 3, {3, 1.5, kNaN}, {4, -2.5, 3});
    vrtcFunction(d, c, VRTC_ABS);
    const double h = vshHypot(1.5, 2.5);
    EXPECT_TRUE(holds(d, 1, 3, {5, h, kNaN}));
    vrtcFunction(d, c, VRTC_SIGN);
    EXPECT_TRUE(holds(d, 1, 3, {0.6, 1.5 / h, kNaN}, {0.8, -2.5 / h, kNaN}));
    vrtcFunction(d, c, VRTC_ROUND);
    EXPECT_TRUE(holds(d, 1, 3, {3, 2, kNaN}, {4, -3, 3}));
    vrtcFunction(d, c, VRTC_FLOOR);
    EXPECT_TRUE(holds(d, 1, 3, {3, 1, kNaN}, {4, -3, 3}));
    vrtcFunction(d, c, VRTC_REAL);
    EXPECT_TRUE(holds(d, 1, 3, {3, 1.5, kNaN}));
    vrtcFunction(d, c, VRTC_IMAG);
    EXPECT_TRUE(holds(d, 1, 3, {4, -2.5, 3}));
    vrtcFunction(c, c, VRTC_CONJ);
    EXPECT_TRUE(holds(c, 1, 3, {3, 1.5, kNaN}, {-4, 2.5, -3}));
    // The imaginary part of a real record is a row of zeros of the same shape, not an empty value.
    Rec real = row({1, 2});
    vrtcFunction(d, real, VRTC_IMAG);
    EXPECT_TRUE(holds(d, 1, 2, {0, 0}));
}

TEST_F(Vrtc, FunctionsOfTextGiveNumbers) {
    // Functions such as real, fix and floor leave the code 97 as it is, so the text mark is the
    // one thing that shows whether the result became a number. It is checked for a separate
    // destination and for the argument itself.
    for (int fn : {VRTC_ABS, VRTC_SQRT, VRTC_FLOOR, VRTC_FIX, VRTC_REAL}) {
        Rec t = text("a"), d;
        vrtcFunction(d, t, fn);
        EXPECT_EQ(d->string_flag, 0) << "function " << fn;
        vrtcFunction(t, t, fn);
        EXPECT_EQ(t->string_flag, 0) << "function " << fn << " in place";
    }
    Rec t = text("a"), d;
    vrtcFunction(d, t, VRTC_ABS);
    EXPECT_TRUE(holds(d, 1, 1, {97}));
}

// ---- Subscripts ------------------------------------------------------------------------

TEST_F(Vrtc, IndexOneSubscriptShapes) {
    Rec r = row({10, 20, 30, 40}), c = col({10, 20, 30, 40}), m = real(2, 2, {10, 20, 30, 40});
    // The mask is built like any other row of numbers. Here 0 and 1 for each of the four elements
    // select by truth, whereas IndexErrors expects [1 0] on a row of three to raise because 0 is
    // not a position.
    Rec listRow = row({4, 1}), listCol = col({4, 1}), mask = row({0, 1, 0, 1}), d;
    vrtcIndex1(d, r, listCol);  // a row variable gives a row
    EXPECT_TRUE(holds(d, 1, 2, {40, 10}));
    vrtcIndex1(d, c, listRow);  // a column variable gives a column
    EXPECT_TRUE(holds(d, 2, 1, {40, 10}));
    vrtcIndex1(d, m, listRow);  // a matrix gives the subscript's shape
    EXPECT_TRUE(holds(d, 1, 2, {40, 10}));
    // A mask on a matrix gives a column although the mask is a row. This differs from a list of
    // positions, whose shape is kept.
    vrtcIndex1(d, m, mask);
    EXPECT_TRUE(holds(d, 2, 1, {20, 40}));
    vrtcIndex1(d, r, mask);
    EXPECT_TRUE(holds(d, 1, 2, {20, 40}));
    vrtcIndex1(d, m, nullptr);  // A(:)
    EXPECT_TRUE(holds(d, 4, 1, {10, 20, 30, 40}));
    // Reading positions 1, 1, 1 of a scalar repeats it, so the result may be larger than the
    // variable.
    Rec s = num(7), ones = row({1, 1, 1});
    vrtcIndex1(d, s, ones);
    EXPECT_TRUE(holds(d, 1, 3, {7, 7, 7}));
    Rec e;
    vrtcIndex1(d, r, e);
    EXPECT_TRUE(holds(d, 0, 0, {}));
}

TEST_F(Vrtc, IndexKeepsTextAndSettlesComplexity) {
    // The text mark passes from the variable to the elements read from it, where the operators and
    // functions above clear it.
    Rec t = text("hello"), two = row({2, 3}), d;
    vrtcIndex1(d, t, two);
    EXPECT_TRUE(holds(d, 1, 2, {'e', 'l'}, {}, 1));
    // Only the second element has an imaginary part. Picking the others must give a real record,
    // and the order of the picks, 3 then 1, is kept.
    Rec c = cplx(1, 3, {1, 2, 3}, {0, 5, 0}), picks = row({3, 1}), second = num(2);
    vrtcIndex1(d, c, picks);
    EXPECT_TRUE(holds(d, 1, 2, {3, 1}));
    vrtcIndex1(d, c, second);
    EXPECT_TRUE(holds(d, 1, 1, {2}, {5}));
    vrtcIndex1(c, c, second);  // the destination may be the variable
    EXPECT_TRUE(holds(c, 1, 1, {2}, {5}));
}

TEST_F(Vrtc, IndexErrors) {
    Rec r = row({10, 20, 30}), d;
    for (double bad : {0.0, 1.5, -1.0, kNaN}) {
        // The first subscript is valid and the second is not, so the whole list has to be checked
        // and not only its first entry.
        Rec s = row({1, bad});
        EXPECT_RAISES(vrtcIndex1(d, r, s),
                      runtimeError("Subscript indices must either be real positive integers or logicals"));
    }
    Rec five = row({1, 5});
    EXPECT_RAISES(vrtcIndex1(d, r, five),
                  runtimeError("Array bounds exceeded: \n    Reference to element (5) in array of size 1x3"));
    Rec u = undefined(), one = num(1);
    EXPECT_RAISES(vrtcIndex1(d, u, one),
                  runtimeError("Array bounds exceeded: \n    Reference to element (1) in array of size 0x0"));
    Rec m = real(2, 2, {1, 2, 3, 4}), three = num(3);
    // With a colon for the columns the report names column 1, as the text needs a number for both
    // subscripts.
    EXPECT_RAISES(vrtcIndex2(d, m, three, nullptr),
                  runtimeError("Array bounds exceeded: \n    Reference to element (3,1) in array of size 2x2"));
    EXPECT_RAISES(vrtcIndex2(d, m, one, five),
                  runtimeError("Array bounds exceeded: \n    Reference to element (1,5) in array of size 2x2"));
    EXPECT_TRUE(holds(d, 0, 0, {}));  // untouched
    // The 100000 subscripts are all 1 and valid, so the size of the result is what fails: 1e10
    // elements are more than an int can count.
    Rec many = real(1, 100000, std::vector<double>(100000, 1.0));
    EXPECT_RAISES(vrtcIndex2(d, one, many, many), runtimeError("Matrix too large: 100000x100000"));
}

TEST_F(Vrtc, IndexTwoSubscripts) {
    // The matrix is [1 3 5; 2 4 6], so row 2 with columns [3 1] gives 6 and 2. In the fourth call
    // the mask has one entry for each column and picks the first and the third.
    Rec a = real(2, 3, {1, 2, 3, 4, 5, 6}), r = num(2), c = row({3, 1}), mask = row({1, 0, 1}), d;
    vrtcIndex2(d, a, r, c);
    EXPECT_TRUE(holds(d, 1, 2, {6, 2}));
    vrtcIndex2(d, a, nullptr, c);
    EXPECT_TRUE(holds(d, 2, 2, {5, 6, 1, 2}));
    vrtcIndex2(d, a, r, nullptr);
    EXPECT_TRUE(holds(d, 1, 3, {2, 4, 6}));
    vrtcIndex2(d, a, nullptr, mask);
    EXPECT_TRUE(holds(d, 2, 2, {1, 2, 5, 6}));
    // The destination is also the source, so the row [2+i, 4+2i] must be read out before the 2x2
    // storage is given up.
    Rec cx = cplx(2, 2, {1, 2, 3, 4}, {0, 1, 0, 2}), two = num(2);
    vrtcIndex2(cx, cx, two, nullptr);
    EXPECT_TRUE(holds(cx, 1, 2, {2, 4}, {1, 2}));
}

TEST_F(Vrtc, AssignOneSubscriptGrowsAndExpands) {
    // A variable that was not set starts as empty and grows to a row; the elements skipped on the
    // way are 0.
    Rec u = undefined(), three = num(3), five = num(5);
    vrtcAssign1(u, three, five);  // A(3) = 5 on an undefined A
    EXPECT_TRUE(holds(u, 1, 3, {0, 0, 5}));
    // The values go in the order of the subscripts, element 4 gets 9 and element 1 gets 8. Element
    // 3 is new and not named, so it becomes 0.
    Rec c = col({1, 2}), at = row({4, 1}), v = row({9, 8});
    vrtcAssign1(c, at, v);  // a column grows as a column
    EXPECT_TRUE(holds(c, 4, 1, {8, 2, 0, 9}));
    Rec r = row({1, 2, 3}), mask = row({1, 0, 1}), zero = num(0);
    vrtcAssign1(r, mask, zero);
    EXPECT_TRUE(holds(r, 1, 3, {0, 2, 0}));
    vrtcAssign1(r, nullptr, five);  // A(:) = scalar fills all
    EXPECT_TRUE(holds(r, 1, 3, {5, 5, 5}));
    Rec e, b = row({1, 2, 3});
    vrtcAssign1(e, nullptr, b);  // A(:) = B into an empty A makes a column
    EXPECT_TRUE(holds(e, 3, 1, {1, 2, 3}));
    Rec m = real(2, 2, {1, 2, 3, 4}), w = row({7, 8, 9, 10});
    vrtcAssign1(m, nullptr, w);  // A(:) = B keeps A's shape
    EXPECT_TRUE(holds(m, 2, 2, {7, 8, 9, 10}));
}

TEST_F(Vrtc, AssignOneSubscriptErrors) {
    Rec a = row({1, 2, 3}), s = row({1, 2, 3}), b = row({1, 2});
    // The counts are compared before anything is written, for a list and for a colon alike. Only a
    // single value may be spread over several elements.
    EXPECT_RAISES(vrtcAssign1(a, s, b), runtimeError("Array size mismatch:\n    2 elements assigned to 3"));
    EXPECT_RAISES(vrtcAssign1(a, nullptr, b), runtimeError("Array size mismatch:\n    2 elements assigned to 3"));
    // Element 5 lies outside the four of a 2x2 matrix. A vector could grow along its one
    // direction, but a matrix gives no clue which way to extend, so this is an error.
    Rec m = real(2, 2, {1, 2, 3, 4}), five = num(5), one = num(1);
    EXPECT_RAISES(vrtcAssign1(m, five, one),
                  runtimeError("Cannot grow vector reference to 2-d array: \n(element 5 in array of size 2x2)"));
    Rec bad = num(0.5);
    EXPECT_RAISES(vrtcAssign1(a, bad, one),
                  runtimeError("Subscript indices must either be real positive integers or logicals"));
    // After three refused assignments the variable still has its old size and values.
    EXPECT_TRUE(holds(a, 1, 3, {1, 2, 3}));
}

TEST_F(Vrtc, AssignComplexityAndText) {
    // Storing i makes the whole record complex and sets the real part of element 2 to 0.
    // Overwriting that element with 5 must make the record real again.
    Rec a = row({1, 2, 3}), two = num(2), i = z(0, 1), five = num(5);
    vrtcAssign1(a, two, i);
    EXPECT_TRUE(holds(a, 1, 3, {1, 0, 3}, {0, 1, 0}));
    vrtcAssign1(a, two, five);  // the last imaginary part goes
    EXPECT_TRUE(holds(a, 1, 3, {1, 5, 3}));

    // The variable decides the text mark, not the value stored: text stays text when it receives
    // 65, and numbers stay numbers when they receive 'X'. Only a variable that was not set takes
    // the mark from the value.
    Rec t = text("abc"), x = text("X"), n65 = num(65);
    vrtcAssign1(t, two, x);
    EXPECT_TRUE(holds(t, 1, 3, {'a', 'X', 'c'}, {}, 1));
    vrtcAssign1(t, two, n65);  // a text stays a text: c(2) = c(2) + 1
    EXPECT_TRUE(holds(t, 1, 3, {'a', 65, 'c'}, {}, 1));
    Rec one = num(1), b = num(98);
    vrtcAssign2(t, one, one, b);
    EXPECT_TRUE(holds(t, 1, 3, {'b', 65, 'c'}, {}, 1));
    Rec d = row({1, 2, 3});
    vrtcAssign1(d, two, x);  // a text into numbers gives numbers
    EXPECT_TRUE(holds(d, 1, 3, {1, 'X', 3}));
    Rec u = undefined(), yz = text("yz"), s = row({1, 2});
    vrtcAssign1(u, s, yz);  // text into an undefined variable is text
    EXPECT_TRUE(holds(u, 1, 2, {'y', 'z'}, {}, 1));
}

TEST_F(Vrtc, AssignFromTheVariableItself) {
    // Writing straight into A would read elements already replaced: A(3) = 1 comes first, so the
    // last step would find 1 instead of 3 and leave [1 2 1].
    Rec a = row({1, 2, 3}), s = row({3, 2, 1});
    vrtcAssign1(a, s, a);  // A([3 2 1]) = A
    EXPECT_TRUE(holds(a, 1, 3, {3, 2, 1}));
    // The variable is its own subscript here too. Storing 2 in element 2 would change the second
    // subscript from 1 to 2 before it is used, so both have to be read from the old contents.
    Rec b = row({2, 1});
    vrtcAssign1(b, b, b);  // A(A) = A
    EXPECT_TRUE(holds(b, 1, 2, {1, 2}));
    Rec m = real(2, 2, {1, 2, 3, 4}), swap = row({2, 1});
    vrtcAssign2(m, nullptr, swap, m);  // A(:, [2 1]) = A
    EXPECT_TRUE(holds(m, 2, 2, {3, 4, 1, 2}));
}

TEST_F(Vrtc, AssignTwoSubscripts) {
    // On an undefined variable a colon has no extent of its own and takes it from the value, three
    // rows here.
    Rec u = undefined(), one = num(1), c = col({1, 2, 3});
    vrtcAssign2(u, nullptr, one, c);  // A(:, 1) = [1; 2; 3] on an undefined A
    EXPECT_TRUE(holds(u, 3, 1, {1, 2, 3}));
    Rec v = undefined(), r = row({4, 5});
    vrtcAssign2(v, one, nullptr, r);
    EXPECT_TRUE(holds(v, 1, 2, {4, 5}));
    Rec g = undefined();
    vrtcAssign2(g, nullptr, one, r);  // a vector fills the column whatever its orientation
    EXPECT_TRUE(holds(g, 2, 1, {4, 5}));
    // Column 3 and row 3 are both new. The old columns keep their values and get a 0 in row 3, and
    // element (2,3), which no subscript names, is 0 as well.
    Rec a = real(2, 2, {1, 2, 3, 4}), three = num(3), rows = row({1, 3}), b = real(2, 1, {7, 8});
    vrtcAssign2(a, rows, three, b);  // grows to 3x3
    EXPECT_TRUE(holds(a, 3, 3, {1, 2, 0, 3, 4, 0, 7, 0, 8}));
    Rec zero = num(0);
    vrtcAssign2(a, nullptr, one, zero);
    EXPECT_TRUE(holds(a, 3, 3, {0, 0, 0, 3, 4, 0, 7, 0, 8}));
    // The two masks together name the four corners, and the single value 2i goes into each. Their
    // old real parts, such as the 7, become 0, and the other elements get a zero imaginary part.
    Rec mask = row({1, 0, 1}), i = z(0, 2);
    vrtcAssign2(a, mask, mask, i);
    EXPECT_TRUE(holds(a, 3, 3, {0, 0, 0, 3, 4, 0, 0, 0, 0}, {2, 0, 2, 0, 0, 0, 2, 0, 2}));
    Rec w = row({1, 2, 3});
    EXPECT_RAISES(vrtcAssign2(a, one, rows, w), runtimeError("Array size mismatch:\n    3 elements assigned to 2"));
    Rec e = undefined(), m = real(2, 2, {5, 6, 7, 8});
    vrtcAssign2(e, nullptr, nullptr, m);
    EXPECT_TRUE(holds(e, 2, 2, {5, 6, 7, 8}));
    // The size is checked before the record is touched, so e keeps its 2x2 contents.
    Rec far = num(100000);
    EXPECT_RAISES(vrtcAssign2(e, far, far, one), runtimeError("Matrix too large: 100000x100000"));
    EXPECT_TRUE(holds(e, 2, 2, {5, 6, 7, 8}));
}

TEST_F(Vrtc, Deletion) {
    // The last argument tells what the subscript counts: 0 elements of a vector, 1 rows, 2
    // columns.
    Rec a = row({10, 20, 30, 40}), s = row({2, 4});
    vrtcDelete(a, s, 0);
    EXPECT_TRUE(holds(a, 1, 2, {10, 30}));
    Rec mask = row({1, 0});
    vrtcDelete(a, mask, 0);
    EXPECT_TRUE(holds(a, 1, 1, {30}));
    // The matrix is [1 2 3; 4 5 6]. Without its first row it is [4 5 6], and without columns 1 and
    // 3 only the 5 is left.
    Rec m = real(2, 3, {1, 4, 2, 5, 3, 6}), one = num(1), cols = row({1, 3});
    vrtcDelete(m, one, 1);
    EXPECT_TRUE(holds(m, 1, 3, {4, 5, 6}));
    vrtcDelete(m, cols, 2);
    EXPECT_TRUE(holds(m, 1, 1, {5}));
    Rec t = text("abc"), two = num(2);
    vrtcDelete(t, two, 0);
    EXPECT_TRUE(holds(t, 1, 2, {'a', 'c'}, {}, 1));
    Rec c = cplx(1, 2, {1, 2}, {0, 3});
    vrtcDelete(c, two, 0);  // the only nonzero imaginary part goes
    EXPECT_TRUE(holds(c, 1, 1, {1}));
    Rec all = row({1, 2});
    vrtcDelete(all, nullptr, 0);
    EXPECT_TRUE(holds(all, 0, 0, {}));

    // Deleting past the end is an error, where assigning there would grow the variable. One
    // subscript on a 2x2 matrix is refused because what remains would no longer be a rectangle.
    Rec b = row({1, 2, 3}), far = num(4), frac = num(1.5), sq = real(2, 2, {1, 2, 3, 4});
    EXPECT_RAISES(vrtcDelete(b, far, 0), runtimeError("Index exceeds matrix dimensions"));
    EXPECT_RAISES(vrtcDelete(b, frac, 0),
                  runtimeError("Subscript indices must either be real positive integers or logicals"));
    EXPECT_RAISES(vrtcDelete(sq, one, 0), runtimeError("Cannot assign [] to 2 dimen. array with one subscript"));
    EXPECT_RAISES(vrtcDelete(sq, far, 2), runtimeError("Index exceeds matrix dimensions"));
    EXPECT_TRUE(holds(b, 1, 3, {1, 2, 3}));
}

// ---- Reductions and construction -------------------------------------------------------------

TEST_F(Vrtc, Reductions) {
    // A matrix is reduced down its columns. For the empty value each function gives what it starts
    // from, 0 for sum and any, 1 for prod and all, while max and min have no such value; their
    // empty list stands for a 0x0 result.
    struct Case {
        int fn;
        std::vector<double> vector, matrix, empty;  // of [1 2 3], [1 2 3; 4 5 -6], []
    } cases[] = {
        {VRTC_SUM, {6}, {5, 7, -3}, {0}},
        {VRTC_PROD, {6}, {4, 10, -18}, {1}},
        {VRTC_MAX, {3}, {4, 5, 3}, {}},
        {VRTC_MIN, {1}, {1, 2, -6}, {}},
        {VRTC_ANY, {1}, {1, 1, 1}, {0}},
        {VRTC_ALL, {1}, {1, 1, 1}, {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "function " << c.fn);
        Rec v = row({1, 2, 3}), m = real(2, 3, {1, 4, 2, 5, 3, -6}), e, d;
        vrtcReduce(d, v, c.fn);
        EXPECT_TRUE(holds(d, 1, 1, c.vector));
        vrtcReduce(d, m, c.fn);
        EXPECT_TRUE(holds(d, 1, 3, c.matrix));
        vrtcReduce(d, e, c.fn);
        EXPECT_TRUE(holds(d, c.empty.empty() ? 0 : 1, c.empty.empty() ? 0 : 1, c.empty));
        // The result has fewer rows than the argument it overwrites, so each column must be read
        // before its place is reused.
        vrtcReduce(m, m, c.fn);  // in place
        EXPECT_TRUE(holds(m, 1, 3, c.matrix));
    }
    Rec v = col({1, 2, 3}), m = real(2, 2, {1, 2, 3, 4}), t = text("ab"), d;
    vrtcReduce(d, v, VRTC_CUMSUM);
    EXPECT_TRUE(holds(d, 3, 1, {1, 3, 6}));
    vrtcReduce(m, m, VRTC_CUMSUM);
    EXPECT_TRUE(holds(m, 2, 2, {1, 3, 3, 7}));
    // The codes are added, 97 + 98 = 195, and the result is a number without the text mark.
    vrtcReduce(t, t, VRTC_SUM);
    EXPECT_TRUE(holds(t, 1, 1, {'a' + 'b'}));
    Rec nan = row({kNaN, 2, kNaN, 1});
    vrtcReduce(d, nan, VRTC_MAX);  // NaN is skipped, also in first place
    EXPECT_TRUE(holds(d, 1, 1, {2}));
}

TEST_F(Vrtc, ComplexReductions) {
    // The elements are 1+i, 3i and 2-i. Their running sums are 1+i, 1+4i and 3+3i, and their
    // magnitudes are about 1.41, 3 and 2.24, so max gives 3i.
    Rec c = cplx(1, 3, {1, 0, 2}, {1, 3, -1}), d;
    vrtcReduce(d, c, VRTC_SUM);
    EXPECT_TRUE(holds(d, 1, 1, {3}, {3}));
    vrtcReduce(d, c, VRTC_PROD);  // (1+i)(3i)(2-i) = (-3+3i)(2-i)
    EXPECT_TRUE(holds(d, 1, 1, {-3}, {9}));
    vrtcReduce(d, c, VRTC_CUMSUM);
    EXPECT_TRUE(holds(d, 1, 3, {1, 1, 3}, {1, 4, 3}));
    vrtcReduce(d, c, VRTC_MAX);  // by magnitude
    EXPECT_TRUE(holds(d, 1, 1, {0}, {3}));
    Rec i = cplx(1, 2, {0, 0}, {1, -1});
    vrtcReduce(d, i, VRTC_SUM);  // the imaginary parts cancel
    EXPECT_TRUE(holds(d, 1, 1, {0}));
}

TEST_F(Vrtc, MaxIndex) {
    Rec v = row({3, kNaN, 7, 7}), m = real(2, 2, {kNaN, kNaN, -1, -5}), values, positions;
    // The two sevens are equal, and the earlier position, 3, is reported; the NaN at position 2 is
    // passed over.
    vrtcMaxIndex(values, positions, v, 0);
    EXPECT_TRUE(holds(values, 1, 1, {7}));
    EXPECT_TRUE(holds(positions, 1, 1, {3}));
    // With 1 as the last argument the results here are the first element and position 1, not the
    // greatest element.
    vrtcMaxIndex(values, positions, v, 1);
    EXPECT_TRUE(holds(values, 1, 1, {3}));
    EXPECT_TRUE(holds(positions, 1, 1, {1}));
    vrtcMaxIndex(values, positions, m, 0);  // an all-NaN column gives its first
    EXPECT_TRUE(holds(values, 1, 2, {kNaN, -1}));
    EXPECT_TRUE(holds(positions, 1, 2, {1, 1}));
    // The magnitudes are 3, 4.5 and 4, so the second element wins although its real part is 0. The
    // value stays complex, the position is real.
    Rec c = cplx(1, 3, {3, 0, -4}, {0, 4.5, 0});
    vrtcMaxIndex(values, positions, c, 0);
    EXPECT_TRUE(holds(values, 1, 1, {0}, {4.5}));
    EXPECT_TRUE(holds(positions, 1, 1, {2}));
    vrtcMaxIndex(c, positions, c, 1);  // values into the argument itself
    EXPECT_TRUE(holds(c, 1, 1, {3}));
    EXPECT_TRUE(holds(positions, 1, 1, {1}));
    Rec e;
    vrtcMaxIndex(values, positions, e, 0);
    EXPECT_TRUE(holds(values, 0, 0, {}));
    EXPECT_TRUE(holds(positions, 0, 0, {}));
}

TEST_F(Vrtc, EyeAndNorm) {
    // The complex 5+5i in the destination must leave neither its value nor its imaginary part
    // behind.
    Rec d = cplx(1, 1, {5}, {5});
    vrtcEye(d, 2, 3);
    EXPECT_TRUE(holds(d, 2, 3, {1, 0, 0, 1, 0, 0}));
    vrtcEye(d, -1, 3);
    EXPECT_TRUE(holds(d, 0, 3, {}));  // the language's empty shape: negative extents count as 0

    // Squaring 3e200 overflows to infinity and squaring 3e-200 gives 0, so the 2-norm must be
    // scaled to reach 5e200 and 5e-200. The norm of order 3 of [3 -4] is the cube root of 27 + 64
    // = 91, which shows that absolute values are used.
    Rec v = row({3, -4}), big = row({3e200, 4e200}), tiny = col({3e-200, 4e-200}), c = z(3, 4);
    EXPECT_EQ(vrtcNorm(v, 2), 5.0);
    EXPECT_EQ(vrtcNorm(v, 1), 7.0);
    EXPECT_EQ(vrtcNorm(v, kInf), 4.0);
    EXPECT_NEAR(vrtcNorm(v, 3), std::cbrt(91.0), 1e-14);
    EXPECT_DOUBLE_EQ(vrtcNorm(big, 2), 5e200);
    EXPECT_DOUBLE_EQ(vrtcNorm(tiny, 2), 5e-200);
    EXPECT_EQ(vrtcNorm(c, 2), 5.0);
    // Scaling must not spoil the special cases: an infinite element gives infinity and not the NaN
    // of Inf / Inf, and a vector of zeros, checked below, gives 0 and not 0 / 0.
    Rec nan = row({1, kNaN}), inf = row({kInf, 1}), e;
    EXPECT_TRUE(std::isnan(vrtcNorm(nan, 2)));
    EXPECT_EQ(vrtcNorm(inf, 2), kInf);
    EXPECT_EQ(vrtcNorm(e, 2), 0.0);
    Rec zeros = row({0, -0.0});
    EXPECT_EQ(vrtcNorm(zeros, 2), 0.0);
    Rec m = real(2, 2, {1, 2, 3, 4});
    EXPECT_RAISES(vrtcNorm(m, 2), runtimeError("norm is only supported for vectors"));
}

// ---- Text and output ------------------------------------------------------------------------

TEST_F(Vrtc, Num2str) {
    struct Case {
        double re, im;
        const char* expected;
    } cases[] = {
        {kPi, 0, "3.1416"},       {0.5, 0, "0.5"},        {123.456, 0, "123.456"}, {-2.5, 0, "-2.5"},
        {1e-5, 0, "1e-05"},       {kInf, 0, "Inf"},       {-kInf, 0, "-Inf"},       {kNaN, 0, "NaN"},
        {1e10, 0, "10000000000"}, {42, 0, "42"},          {-0.0, 0, "0"},           {1, 2, "1+2i"},
        {1.5, -0.25, "1.5-0.25i"}, {0, -1, "0-1i"},
    };
    for (const Case& c : cases) {
        // A zero imaginary part picks a real record, so the complex rows of the table are the last
        // three. Among them 0-1i shows that a zero real part is still printed.
        Rec a = c.im == 0 ? num(c.re) : z(c.re, c.im), d;
        vrtcNum2str(d, a, nullptr);
        EXPECT_EQ(d->string_flag, 1);
        EXPECT_EQ(chars(d), c.expected);
    }
    // For whole numbers each column is as wide as the longest number plus two blanks, and the
    // blanks in front of the row are cut. In [1 10 100] the width is 5, which puts three blanks
    // before 10 and two before 100.
    struct RowCase {
        std::vector<double> values;
        const char* expected;
    } rows[] = {{{1, 2, 3}, "1  2  3"}, {{1, 10, 100}, "1   10  100"}, {{1, -2}, "1  -2"}, {{1.5, 2}, "1.5           2"},
              {{1.5, -2.25, 3}, "1.5        -2.25            3"}, {{0.5, kNaN}, "0.5         NaN"}};
    for (const RowCase& c : rows) {
        Rec a = row(c.values), d;
        vrtcNum2str(d, a, nullptr);
        EXPECT_EQ(chars(d), c.expected);
    }
    // Only blanks common to all rows may be cut, or the columns would no longer line up: 1 keeps
    // one blank because 30 stands below it. The loop reads across the rows, as chars() would go
    // down the columns.
    Rec m = real(2, 2, {1, 30, 2, 4}), d;
    vrtcNum2str(d, m, nullptr);
    ASSERT_EQ(d->m, 2);
    std::string rowsText;
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < d->n; ++j) rowsText += static_cast<char>(d->pr[j * 2 + i]);
    EXPECT_EQ(rowsText, " 1   2" "30   4");
    Rec t = text("abc"), e;
    vrtcNum2str(d, t, nullptr);
    EXPECT_TRUE(holds(d, 1, 3, {'a', 'b', 'c'}, {}, 1));
    vrtcNum2str(d, e, nullptr);
    EXPECT_TRUE(holds(d, 0, 0, {}, {}, 1));
}

// num2str(x, precision) and num2str(x, format): the rows of the result.
TEST_F(Vrtc, Num2strWithAPrecisionOrAFormat) {
    // A number as second argument is a precision and a text is a format. Precision 3 turns 1000000
    // into 1e+06, as seven digits do not fit.
    Rec p8 = num(8), p3 = num(3), p4 = num(4), pi = num(kPi), million = num(1e6), v = row({1, 2, 3});
    Rec m = real(2, 2, {1, 3, 2, 4}), c = real(2, 1, {1, 22}), comma = text("%d,"), blank = text("%d "),
        plain = text("%d"), wide = text("%10.5f"), d;
    struct Case {
        Matrix* x;
        Matrix* how;
        // A format is applied to each row of a matrix by itself, and within the row it is repeated
        // until the values are used up. Shorter rows are filled with blanks, so "1" becomes "1 "
        // beside "22".
        std::vector<std::string> rows;
    } cases[] = {
        {pi, p8, {"3.1415927"}},     {million, p3, {"1e+06"}},      {v, p4, {"1  2  3"}},
        {pi, wide, {"   3.14159"}},  {v, comma, {"1,2,3,"}},       {m, blank, {"1 2 ", "3 4 "}},
        {c, plain, {"1 ", "22"}},
    };
    for (const Case& k : cases) {
        vrtcNum2str(d, k.x, k.how);
        ASSERT_EQ(d->m, static_cast<int>(k.rows.size()));
        EXPECT_EQ(d->string_flag, 1);
        for (int i = 0; i < d->m; ++i) {
            std::string r;
            for (int j = 0; j < d->n; ++j) r += static_cast<char>(d->pr[j * d->m + i]);
            EXPECT_EQ(r, k.rows[i]);
        }
    }
    Rec zero = num(0);
    EXPECT_RAISES(vrtcNum2str(d, pi, zero), runtimeError("num2str: PREC must be a scalar integer >= 1"));
}

// Runs one format and also checks that the result is marked as text. The arguments are passed as
// pointers to the caller's records, which keep owning them; only the array of bare pointers is
// built here.
std::string sprintfOf(const std::string& format, std::vector<Rec*> args) {
    Rec f = text(format), d;
    std::vector<Matrix*> ptrs;
    for (Rec* a : args) ptrs.push_back(a->get());
    vrtcSprintf(d, f, static_cast<int>(ptrs.size()), ptrs.data());
    EXPECT_EQ(d->string_flag, 1);
    return chars(d);
}

TEST_F(Vrtc, SprintfConversions) {
    Rec three = num(3), pi = num(kPi), v = row({1, 2, 3}), one = num(1), ab = text("ab"), five = num(5);
    Rec half = num(1.5), x255 = num(255), h = num(72), i = num(105), tiny = num(1e-5), inf = num(kInf);
    // 9007199254740992 is 2 to the power 53 and 1e20 does not fit a 64-bit integer, so %d has to
    // print whole values without converting them to an integer type first.
    Rec ninf = num(-kInf), nan = num(kNaN), big = num(9007199254740992.0), huge = num(1e20), e;
    Rec neg = num(-1), two5 = num(2.5), seven = num(7), abcd = text("abcd"), x = text("x"), y = text("y");
    Rec two = num(2), three5 = num(3.5);
    // The format starts again while values are left, so "%d," with [1 2 3] gives "1,2,3,". Once
    // the values run out, output stops at the next conversion, giving "1 and ". With no values at
    // all the text is written once to its end and the conversions give nothing.
    struct Case {
        // The doubled backslashes reach vrtcSprintf as a backslash and a letter or digits, so it
        // is the function, not the C++ compiler, that turns them into a newline, a tab or a
        // character code.
        const char* format;
        // Arguments are taken element by element: "%d" prints the text ab as 97 and 98. %s takes a
        // whole text when it meets its start, but only the rest when a number conversion has
        // already used a part, hence "97|b". A star takes its width from the values as well.
        std::vector<Rec*> args;
        // A value that does not suit its conversion is printed as a plain number with the width
        // kept: 1.5 under %5d gives "  1.5", -1 under %x gives "-1", and 3.5 under %s gives "3.5".
        const char* expected;
    } cases[] = {
        {"x must be %d", {&three}, "x must be 3"},
        {"%5.2f|", {&pi}, " 3.14|"},
        {"%d,", {&v}, "1,2,3,"},
        {"%d and %d", {&one}, "1 and "},
        {"%s=%d\\n", {&ab, &five}, "ab=5\n"},
        {"%d", {&ab}, "9798"},
        {"%d|%s", {&ab}, "97|b"},
        {"%d", {&half}, "1.5"},
        {"%5d|%-6i|%.3u", {&half, &half, &pi}, "  1.5|1.5   |3.14"},
        {"%s", {&three5}, "3.5"},
        {"%s", {&pi}, "3.14159"},
        {"%s%s|%5s|%c", {&h, &i, &h, &i}, "Hi|    H|i"},
        {"%x %X %o", {&x255, &x255, &seven}, "ff FF 7"},
        {"%x", {&neg}, "-1"},
        {"%#x %#o %o", {&x255, &seven, &half}, "0xff 07 1.5"},
        {"%c%c", {&h, &i}, "Hi"},
        {"%g", {&tiny}, "1e-05"},
        {"%d %f %5.1f|", {&inf, &ninf, &nan}, "Inf -Inf   NaN|"},
        {"%d", {&big}, "9007199254740992"},
        {"%d", {&huge}, "100000000000000000000"},
        {"%5s|%-4s|%.2s", {&ab, &x, &abcd}, "   ab|x   |ab"},
        {"%*d|%-4d|%+d|%05.1f", {&five, &three, &seven, &seven, &two5}, "    3|7   |+7|002.5"},
        {"%d %s\\n", {&one, &x, &two, &y}, "1 x\n2 y\n"},
        {"100%%", {}, "100%"},
        {"abc %d def", {}, "abc  def"},
        {"[%d]", {&e}, "[]"},
        {"a\\tb\\\\c\\x41\\101", {}, "a\tb\\cAA"},
        {"%d", {}, ""},
        {"no conversion", {&one}, "no conversion"},
    };
    for (const Case& c : cases) EXPECT_EQ(sprintfOf(c.format, c.args), c.expected) << c.format;
}

TEST_F(Vrtc, SprintfOfNothingIsAnEmptyRowText) {
    // The argument is present but has no elements. The result is a text of 1x0, not the 0x0 that
    // num2str gives for an empty value.
    Rec f = text("%d"), e, d;
    Matrix* args[] = {e};
    vrtcSprintf(d, f, 1, args);
    EXPECT_EQ(d->m, 1);
    EXPECT_EQ(d->n, 0);
    EXPECT_EQ(d->string_flag, 1);
}

TEST_F(Vrtc, SprintfIntoAnArgument) {
    Rec f = text("<%s>"), a = text("abc");
    Matrix* args[] = {a};
    vrtcSprintf(a, f, 1, args);
    EXPECT_EQ(chars(a), "<abc>");
    // The record is format, argument and destination at once, so the result must be complete
    // before it is stored. The inserted "<%s>" is copied as it stands and not read as a format
    // again.
    Matrix* self[] = {f};
    vrtcSprintf(f, f, 1, self);
    EXPECT_EQ(chars(f), "<<%s>>");
}

TEST_F(Vrtc, FprintfAndErrorFormat) {
    Rec f = text("%d-%d\\n"), v = row({1, 2, 3, 4});
    Matrix* args[] = {v};
    EXPECT_EQ(output([&] { vrtcFprintf(f, 1, args); }), "1-2\n3-4\n");
    // A stream number first: 1 and 2 write to the output, others are refused.
    Rec one = num(1), two = num(2), fid3 = num(3), line = text("%d;");
    Matrix* after1[] = {line, v};
    EXPECT_EQ(output([&] { vrtcFprintf(one, 2, after1); }), "1;2;3;4;");
    EXPECT_EQ(output([&] { vrtcFprintf(two, 2, after1); }), "1;2;3;4;");
    EXPECT_EQ(output([&] { EXPECT_EQ(vrtcFprintf(line, 1, &after1[1]), 8); }), "1;2;3;4;");
    EXPECT_RAISES(vrtcFprintf(fid3, 2, after1), runtimeError("fprintf: only the output streams 1 and 2 can be written"));
    Rec g = text("x must be %d"), three = num(3);
    Matrix* eargs[] = {three};
    // The count is taken right before the raising call, so only the blocks this call leaves are
    // accepted.
    const long before = qornuLiveBlocks();
    EXPECT_RAISES(vrtcErrorFormat(g, 1, eargs), runtimeError("x must be 3"));
    acceptBlocks(qornuLiveBlocks() - before);  // vrtError's message block: libvrt keeps it
    Rec empty = text("");
    vrtcErrorFormat(empty, 0, nullptr);  // an empty message raises nothing
}

// disp writes what the host's display writes, without the name line, the
// blank line after it and the closing blank line.
std::string hostDisplay(Matrix* a) {
    // The name x is fixed so that the heading has a known text to cut off. The final - 1 drops the
    // newline of the closing blank line, and what remains should equal what vrtcDisp writes.
    std::string s = output([&] { vrtPrint(a, "x"); });
    const std::string head = "x =\n\n";
    EXPECT_EQ(s.compare(0, head.size(), head), 0);
    return s.substr(head.size(), s.size() - head.size() - 1);
}

TEST_F(Vrtc, DispMatchesTheHostLayout) {
    // The values cover the choices of layout: whole and fractional numbers, a common scale,
    // infinities and NaN, complex values with a negative zero, and a matrix of 25 columns.
    std::vector<Rec> values;
    values.push_back(num(3));
    values.push_back(real(2, 2, {1, -2.5, 3, 4}));
    values.push_back(row({1e5, 2.5, -3}));
    values.push_back(row({1e-4, 2e-5}));
    values.push_back(row({kNaN, kInf, -kInf, 1}));
    values.push_back(row({1e10, 1}));
    values.push_back(num(1000.0000000000118));
    values.push_back(num(-0.000123456));
    values.push_back(cplx(1, 1, {1234.5}, {-2}));
    values.push_back(cplx(2, 1, {1, -2}, {2.5, -0.0}));
    values.push_back(cplx(1, 2, {1, kNaN}, {-3, kNaN}));
    std::vector<double> wide;
    for (int k = 0; k < 25; ++k) wide.push_back(k * 1.5);
    values.push_back(real(2, 25, std::vector<double>(wide.begin(), wide.end())));
    for (Rec& a : values) {
        const std::string expected = hostDisplay(a);
        EXPECT_EQ(output([&] { vrtcDisp(a); }), expected) << expected;
    }
    // These texts are written out because the comparison above only shows that both displays
    // agree. If both changed in the same way, only the lines here would notice.
    Rec a = real(1, 2, {1, 2.5});
    EXPECT_EQ(output([&] { vrtcDisp(a); }), "   1.0000   2.5000\n");
    Rec s = num(1000.0000000000118);
    EXPECT_EQ(output([&] { vrtcDisp(s); }), "   1.0000e+03\n");
}

// Subnormal values show their digits under their scale, as the host shows
// them, where the power of ten itself would be zero or subnormal.
TEST_F(Vrtc, DispOfSubnormals) {
    // 5e-324 is the smallest positive double, nearer 4.9407e-324. The printed scale 1.0e-324 would
    // itself round to 0 as a double, so the digits cannot be found by dividing by it.
    Rec smallest = row({5e-324, 0});
    EXPECT_EQ(output([&] { vrtcDisp(smallest); }), "  1.0e-324 *\n\n   4.9407        0\n");
    // So close to zero, doubles lie about 4.94e-324 apart, and 1e-320 is stored as roughly
    // 9.9999e-321. The digits must show that stored value, not the literal.
    Rec pair = row({1e-320, -2e-321});
    const std::string expected = hostDisplay(pair);
    EXPECT_EQ(output([&] { vrtcDisp(pair); }), expected);
    EXPECT_NE(expected.find("9.9999"), std::string::npos) << expected;
}

TEST_F(Vrtc, DispTextAndEmpty) {
    Rec t = text("hi"), e, u = undefined();
    EXPECT_EQ(output([&] { vrtcDisp(t); }), "hi\n");
    EXPECT_EQ(output([&] { vrtcDisp(e); }), "");
    EXPECT_EQ(output([&] { vrtcDisp(u); }), "");
    // The text mark is set by hand on a 2x2 record whose codes run down the columns, a c and b d,
    // so the lines must come out as ab and cd.
    Rec block = real(2, 2, {'a', 'c', 'b', 'd'});
    block->string_flag = 1;
    EXPECT_EQ(output([&] { vrtcDisp(block); }), "ab\ncd\n");
}

TEST_F(Vrtc, CaseMatch) {
    Rec three = num(3), four = num(4), abc = text("abc"), abd = text("abd"), a = text("a"), n97 = num(97);
    Rec nan = num(kNaN), c = z(1, 2), c2 = z(1, 2), one = num(1), pair = row({1, 2}), e = text("");
    EXPECT_TRUE(vrtcCaseMatch(three, three));
    EXPECT_FALSE(vrtcCaseMatch(three, four));
    EXPECT_TRUE(vrtcCaseMatch(abc, abc));
    EXPECT_FALSE(vrtcCaseMatch(abc, abd));
    // Text and number do not match even when the code is the same, 97 for a, whichever side holds
    // the text.
    EXPECT_FALSE(vrtcCaseMatch(a, n97));
    EXPECT_FALSE(vrtcCaseMatch(n97, a));
    EXPECT_FALSE(vrtcCaseMatch(nan, nan));
    EXPECT_TRUE(vrtcCaseMatch(c, c2));
    EXPECT_FALSE(vrtcCaseMatch(c, one));
    // A case value with two elements simply does not match a scalar, but the same pair as the
    // switch value, the first argument, is an error, as the last check shows.
    EXPECT_FALSE(vrtcCaseMatch(one, pair));
    EXPECT_TRUE(vrtcCaseMatch(e, e));
    EXPECT_RAISES(vrtcCaseMatch(pair, one), runtimeError("SWITCH expression must be a scalar or a string constant"));
}

}  // namespace
