// vrtcStat and vrtcNnz: each function's values and shapes (empties
// included) checked exactly against the language's answers, complex
// operands where the function takes them, an operand that is also the
// destination, and the reports of wrong arguments.
#include <algorithm>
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

// An operand or an expected result: m x n, column-major, pi empty when real.
struct Value {
    // The shape stands apart from the data, so that 0x3, 3x0 and 1x0, none of which has an
    // element, remain different operands and different expectations.
    int m, n;
    // Element (i, j), counted from 0, is re[j * m + i]. When im is filled it must be as long as
    // re.
    std::vector<double> re, im = {};
    bool text = false;
};

// The length of v becomes the shape, so row({}) is 1x0, not 0x0.
Value row(std::vector<double> v) { return Value{1, static_cast<int>(v.size()), v}; }
Value col(std::vector<double> v) { return Value{static_cast<int>(v.size()), 1, v}; }
Value num(double v) { return Value{1, 1, {v}}; }
Value mat(int m, int n, std::vector<double> v) { return Value{m, n, v}; }
// An empty of a given shape. At least one of m and n must be 0, since no elements go with it.
Value none(int m, int n) { return Value{m, n, {}}; }
// Each character becomes its code as a double: chars("ab") is 1x2 and holds 97 and 98. The width
// is set after the loop, because row({}) starts out as 1x0.
Value chars(const char* s) {
    Value v = row({});
    for (const char* p = s; *p; ++p) v.re.push_back(*p);
    v.n = static_cast<int>(v.re.size());
    v.text = true;
    return v;
}

Rec make(const Value& v) {
    // An operand counts as empty when re is, so its shape comes from m and n alone, and it returns
    // before the text mark is set.
    if (v.re.empty()) return emptyShaped(v.m, v.n);
    Rec r = v.im.empty() ? real(v.m, v.n, v.re) : cplx(v.m, v.n, v.re, v.im);
    r->string_flag = v.text ? 1 : 0;
    return r;
}

// NaN matches NaN; everything else bit for bit.
bool same(const std::vector<double>& a, const std::vector<double>& b) {
    // The sizes come first because the loop indexes b by the length of a. For an imaginary part
    // this is also the check of realness: an empty expected im matches only an empty one.
    if (a.size() != b.size()) return false;
    // NaN never equals itself, so a pair of NaNs needs its own test. Comparing bits is stricter
    // than ==, which would let 0 and -0 pass as equal.
    for (std::size_t k = 0; k < a.size(); ++k)
        if (!(std::isnan(a[k]) && std::isnan(b[k])) && !sameBits(a[k], b[k])) return false;
    return true;
}

// One call and its answer: fn is the VRTC_ST_ code, args go to vrtcStat in the order written, and
// what names the case in a failure, since many cases share one loop.
struct Case {
    const char* what;
    int fn;
    std::vector<Value> args;
    Value expected;
};

// Each test runs between two counts of the live blocks. The operands and destinations are locals
// of check, error or the test body, so they are gone before TearDown compares the counts.
class Stats : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 7;
        blocks_ = qornuLiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked"; }

    // fn(args) into a fresh destination, or (inPlace) into the first operand.
    void check(const Case& c, bool inPlace = false) {
        // recs owns the operands and ptrs is the plain array vrtcStat takes. The pointers are
        // collected in a second loop, once recs has stopped growing, so that no reallocation of
        // recs comes between taking a pointer and using it.
        std::vector<Rec> recs;
        std::vector<Matrix*> ptrs;
        for (const Value& v : c.args) recs.push_back(make(v));
        for (Rec& r : recs) ptrs.push_back(r.get());
        Rec fresh;
        // In place, the destination is the very matrix that is also passed as the first operand,
        // so such a case must have at least one argument. The checks below then read the
        // overwritten operand.
        Matrix* dst = inPlace ? ptrs[0] : fresh.get();
        vrtcStat(dst, c.fn, static_cast<int>(ptrs.size()), ptrs.data());
        const Value& e = c.expected;
        EXPECT_EQ(dst->m, e.m) << c.what;
        EXPECT_EQ(dst->n, e.n) << c.what;
        EXPECT_TRUE(same(re(dst), e.re)) << c.what;
        // A case written without im demands a real result: an imaginary part full of zeros has a
        // different length from the empty one and fails.
        EXPECT_TRUE(same(im(dst), e.im)) << c.what;
        EXPECT_EQ(dst->string_flag == 1, e.text) << c.what;
    }
    // Returns the report of a call that is meant to fail, without the common prefix, so that
    // Errors can write the messages alone. Text that lacks the prefix comes back whole and
    // therefore shows up in the failed comparison.
    std::string error(int fn, const std::vector<Value>& args) {
        std::vector<Rec> recs;
        std::vector<Matrix*> ptrs;
        for (const Value& v : args) recs.push_back(make(v));
        for (Rec& r : recs) ptrs.push_back(r.get());
        Rec dst;
        // The destination and operands are declared outside the lambda, so they outlive the raise
        // and are released when this function returns.
        const std::string text = raised([&] { vrtcStat(dst, fn, static_cast<int>(ptrs.size()), ptrs.data()); });
        const std::string prefix = "Runtime Error: ";
        return text.compare(0, prefix.size(), prefix) == 0 ? text.substr(prefix.size()) : text;
    }

private:
    // The number of live blocks before the test body, taken anew by SetUp for each test.
    long blocks_ = 0;
};

// Without a dimension the functions work along the first dimension that is not 1, so a row gives a
// scalar and m23 a row. The 0x0 operand is the exception: its mean is a scalar NaN, while asking
// for dimension 1 gives 1x0. var and std take the weight second, and the dimension or 'all' third.
TEST_F(Stats, AlongADimension) {
    const Value m23 = mat(2, 3, {1, 4, 2, 6, 3, 9});  // [1 2 3; 4 6 9]
    // Some answers by hand. The median of 4 1 3 10 is (3 + 4) / 2 = 3.5. Adding 1e308 to itself
    // would give Inf, so the median near overflow must not come from a plain sum. The eight values
    // of the std case have mean 5 and squared deviations adding up to 32, and 32 / 8 = 4 has root
    // 2. For the complex var, i and -i have mean 0 and squared magnitudes 1 + 1 = 2, divided by n
    // - 1 = 1.
    const Case cases[] = {
        {"mean of a row", VRTC_ST_MEAN, {row({1, 2, 3, 4})}, num(2.5)},
        {"mean by columns", VRTC_ST_MEAN, {m23}, row({2.5, 4, 6})},
        {"mean by rows", VRTC_ST_MEAN, {m23, num(2)}, col({2, 19.0 / 3})},
        {"mean along 3", VRTC_ST_MEAN, {m23, num(3)}, m23},
        {"mean of []", VRTC_ST_MEAN, {none(0, 0)}, num(kNaN)},
        {"mean of 0x3", VRTC_ST_MEAN, {none(0, 3)}, row({kNaN, kNaN, kNaN})},
        {"mean of [] along 1", VRTC_ST_MEAN, {none(0, 0), num(1)}, none(1, 0)},
        {"mean of 3x0 along 2", VRTC_ST_MEAN, {none(3, 0), num(2)}, col({kNaN, kNaN, kNaN})},
        {"mean, left to right", VRTC_ST_MEAN, {row({0.1, 0.2, 0.3})}, num((0.1 + 0.2 + 0.3) / 3)},
        {"mean of complex", VRTC_ST_MEAN, {Value{1, 2, {1, 3}, {2, -4}}}, Value{1, 1, {2}, {-1}}},
        {"median odd", VRTC_ST_MEDIAN, {row({3, 1, 2})}, num(2)},
        {"median even", VRTC_ST_MEDIAN, {row({4, 1, 3, 10})}, num(3.5)},
        {"median with NaN", VRTC_ST_MEDIAN, {row({1, kNaN, 3})}, num(kNaN)},
        {"median near overflow", VRTC_ST_MEDIAN, {row({1e308, 1e308})}, num(1e308)},
        {"median by rows", VRTC_ST_MEDIAN, {m23, num(2)}, col({2, 6})},
        {"median of []", VRTC_ST_MEDIAN, {none(0, 0)}, num(kNaN)},
        {"mode, smallest of the most frequent", VRTC_ST_MODE, {row({3, 3, 1, 1, 2})}, num(1)},
        {"mode by columns", VRTC_ST_MODE, {mat(3, 2, {5, 5, 1, 2, 7, 7})}, row({5, 7})},
        {"mode, NaNs each alone", VRTC_ST_MODE, {row({kNaN, kNaN, 4})}, num(4)},
        {"mode of NaNs", VRTC_ST_MODE, {row({kNaN, kNaN})}, num(kNaN)},
        {"var, n - 1", VRTC_ST_VAR, {row({1, 2, 3, 4})}, num(5.0 / 3)},
        {"var, weight 1", VRTC_ST_VAR, {row({1, 2, 3, 4}), num(1)}, num(1.25)},
        {"var, weight []", VRTC_ST_VAR, {row({1, 2, 3, 4}), none(0, 0)}, num(5.0 / 3)},
        {"var of one", VRTC_ST_VAR, {num(5)}, num(0)},
        {"var by rows", VRTC_ST_VAR, {mat(2, 3, {1, 4, 2, 6, 3, 8}), num(0), num(2)}, col({1, 4})},
        {"var of complex", VRTC_ST_VAR, {Value{1, 2, {0, 0}, {1, -1}}}, num(2)},
        {"std", VRTC_ST_STD, {row({2, 4, 4, 4, 5, 5, 7, 9}), num(1)}, num(2)},
        {"std of []", VRTC_ST_STD, {none(0, 0)}, num(kNaN)},
        {"cumprod of a row", VRTC_ST_CUMPROD, {row({1, 2, 3, 4})}, row({1, 2, 6, 24})},
        {"cumprod by columns", VRTC_ST_CUMPROD, {m23}, mat(2, 3, {1, 4, 2, 12, 3, 27})},
        {"cumprod by rows", VRTC_ST_CUMPROD, {m23, num(2)}, mat(2, 3, {1, 4, 2, 24, 6, 216})},
        {"cummax, NaN until a number", VRTC_ST_CUMMAX, {row({kNaN, 1, kNaN, 3, 2})}, row({kNaN, 1, 1, 3, 3})},
        {"cummin by rows", VRTC_ST_CUMMIN, {m23, num(2)}, mat(2, 3, {1, 4, 1, 4, 1, 4})},
        {"cummin by columns", VRTC_ST_CUMMIN, {mat(2, 2, {3, 1, 2, 5})}, mat(2, 2, {3, 1, 2, 2})},
        {"cumprod of []", VRTC_ST_CUMPROD, {none(0, 0)}, none(0, 0)},
        {"cumprod of complex", VRTC_ST_CUMPROD, {Value{1, 2, {0, 0}, {1, 1}}}, Value{1, 2, {0, -1}, {1, 0}}},
        {"mean of all", VRTC_ST_MEAN, {m23, chars("all")}, num(25.0 / 6)},
        {"median of all", VRTC_ST_MEDIAN, {m23, chars("ALL")}, num(3.5)},
        {"mode of all", VRTC_ST_MODE, {mat(2, 2, {3, 1, 1, 3}), chars("all")}, num(1)},
        {"std of all, weight 1", VRTC_ST_STD, {mat(2, 4, {2, 4, 4, 4, 5, 5, 7, 9}), num(1), chars("all")}, num(2)},
        {"var of all, weight []", VRTC_ST_VAR, {mat(2, 2, {1, 2, 3, 4}), none(0, 0), chars("all")}, num(5.0 / 3)},
        {"mean of [] over all", VRTC_ST_MEAN, {none(0, 0), chars("all")}, num(kNaN)},
    };
    for (const Case& c : cases) check(c);
    // The mean by columns over its own operand: the 2x3 matrix becomes 1x3, so its elements must
    // be read before the destination is reshaped. The index follows the order of the table, so a
    // case inserted above it changes what is tested.
    check(cases[1], true);
}

// The points of linspace are compared bit for bit, so the order of the operations matters: 3 * 1 /
// 10 gives the double written 0.3, while 3 * 0.1 gives the next one up. A count of 2.7 is cut to 2
// points. The square of order 2 is listed here because its rows add up to 7 and 3, which the loop
// in MagicSquares would reject.
TEST_F(Stats, Construction) {
    // repmat multiplies shapes even when nothing is left: 1x2 taken 0 by 3 times is 0x6. In
    // meshgrid the first vector runs along the columns and the second down the rows, and a single
    // vector serves as both.
    const Case cases[] = {
        {"linspace", VRTC_ST_LINSPACE, {num(0), num(1), num(5)}, row({0, 0.25, 0.5, 0.75, 1})},
        {"linspace, k*(b-a)/(n-1)", VRTC_ST_LINSPACE, {num(0), num(1), num(11)},
         row({0, 0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8, 0.9, 1})},
        {"linspace of 1 is b", VRTC_ST_LINSPACE, {num(3), num(7), num(1)}, num(7)},
        {"linspace of 0", VRTC_ST_LINSPACE, {num(3), num(7), num(0)}, none(1, 0)},
        {"linspace down, 2.7 points", VRTC_ST_LINSPACE, {num(1), num(0), num(2.7)}, row({1, 0})},
        {"logspace", VRTC_ST_LOGSPACE, {num(0), num(2), num(3)}, row({1, 10, 100})},
        {"magic 1", VRTC_ST_MAGIC, {num(1)}, num(1)},
        {"magic 2", VRTC_ST_MAGIC, {num(2)}, mat(2, 2, {4, 1, 3, 2})},
        {"magic 0", VRTC_ST_MAGIC, {num(0)}, none(0, 0)},
        {"magic 3", VRTC_ST_MAGIC, {num(3)}, mat(3, 3, {8, 3, 4, 1, 5, 9, 6, 7, 2})},
        {"magic 4", VRTC_ST_MAGIC, {num(4)}, mat(4, 4, {16, 5, 9, 4, 2, 11, 7, 14, 3, 10, 6, 15, 13, 8, 12, 1})},
        {"magic 6", VRTC_ST_MAGIC, {num(6)},
         mat(6, 6, {35, 3,  31, 8,  30, 4,  1,  32, 9,  28, 5,  36, 6,  7,  2,  33, 34, 29,
                    26, 21, 22, 17, 12, 13, 19, 23, 27, 10, 14, 18, 24, 25, 20, 15, 16, 11})},
        {"repmat m, n", VRTC_ST_REPMAT, {row({1, 2}), num(2), num(2)}, mat(2, 4, {1, 1, 2, 2, 1, 1, 2, 2})},
        {"repmat [m n]", VRTC_ST_REPMAT, {col({1, 2}), row({1, 2})}, mat(2, 2, {1, 2, 1, 2})},
        {"repmat n", VRTC_ST_REPMAT, {num(7), num(2)}, mat(2, 2, {7, 7, 7, 7})},
        {"repmat 0 times", VRTC_ST_REPMAT, {row({1, 2}), num(0), num(3)}, none(0, 6)},
        {"repmat of text", VRTC_ST_REPMAT, {chars("ab"), num(1), num(2)}, chars("abab")},
        {"meshgrid X", VRTC_ST_MESHX, {row({1, 2, 3}), col({5, 6})}, mat(2, 3, {1, 1, 2, 2, 3, 3})},
        {"meshgrid Y", VRTC_ST_MESHY, {row({1, 2, 3}), col({5, 6})}, mat(2, 3, {5, 6, 5, 6, 5, 6})},
        {"meshgrid(x) Y", VRTC_ST_MESHY, {row({1, 2})}, mat(2, 2, {1, 2, 1, 2})},
    };
    for (const Case& c : cases) check(c);
}

// Every order's square holds 1..n^2 once with equal row, column and
// diagonal sums (orders 3 to 14 cover the three constructions).
TEST_F(Stats, MagicSquares) {
    for (int n = 3; n <= 14; ++n) {
        Rec order = real(1, 1, {static_cast<double>(n)}), dst;
        Matrix* args[] = {order.get()};
        vrtcStat(dst, VRTC_ST_MAGIC, 1, args);
        // These two stop the test on a wrong shape, because the loops below index pr as an n by n
        // square.
        ASSERT_EQ(dst->m, n);
        ASSERT_EQ(dst->n, n);
        // The numbers 1 to n^2 shared evenly among n rows: for n = 3, 3 * 10 / 2 = 15. Every sum
        // here is a small whole number, exact in a double, so EXPECT_EQ needs no tolerance.
        const double total = n * (n * n + 1) / 2.0;
        // Indexed by the value itself, so slot 0 stays unused and the count at the end starts from
        // slot 1.
        std::vector<int> seen(n * n + 1, 0);
        double d1 = 0, d2 = 0;
        for (int i = 0; i < n; ++i) {
            double r = 0, c = 0;
            for (int j = 0; j < n; ++j) {
                // With column-major storage j * n + i walks along row i, and i * n + j on the next
                // line walks down column i.
                r += dst->pr[j * n + i];
                c += dst->pr[i * n + j];
                const double v = dst->pr[j * n + i];
                // The range and wholeness are tested before the cast, so a wrong value cannot
                // index outside seen. It is left uncounted, and its missing number shows in the
                // final count.
                if (v >= 1 && v <= n * n && v == std::floor(v)) ++seen[static_cast<int>(v)];
            }
            EXPECT_EQ(r, total) << "row " << i << " of magic(" << n << ")";
            EXPECT_EQ(c, total) << "column " << i << " of magic(" << n << ")";
            d1 += dst->pr[i * n + i];
            // The other diagonal: column i, row n - 1 - i, from the bottom left to the top right.
            d2 += dst->pr[i * n + (n - 1 - i)];
        }
        EXPECT_EQ(d1, total) << "magic(" << n << ")";
        EXPECT_EQ(d2, total) << "magic(" << n << ")";
        // All n^2 slots must be exactly 1. A repeated number makes one slot 2 and leaves another
        // at 0, so it fails even where the sums happen to agree.
        EXPECT_EQ(std::count(seen.begin() + 1, seen.end(), 1), n * n) << "magic(" << n << ")";
    }
}

// rot90 turns counterclockwise: [1 2 3; 4 5 6] becomes [3 6; 2 5; 1 4], stored as 3 2 1 6 5 4. The
// complex case keeps the signs of the imaginary parts, as a turn is not a conjugate transpose. A
// vector given to diag with offset k makes a square of order length + |k|, so two elements at
// offset 1 need 3x3.
TEST_F(Stats, Rearrangement) {
    const Value m23 = mat(2, 3, {1, 4, 2, 5, 3, 6});  // [1 2 3; 4 5 6]
    const Value m33 = mat(3, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9});
    // circshift wraps, so -5 on four elements equals -1. The shift [1 -1] first gives [4 5 6; 1 2
    // 3] and then, one column to the left, [5 6 4; 2 3 1]. Concatenation passes over a 0x0 or 1x0
    // beside real data, yet two 1x0s stacked make 2x0. One text among the operands makes the
    // result text, so 99 joins 'ab' as 'c'.
    const Case cases[] = {
        {"fliplr", VRTC_ST_FLIPLR, {m23}, mat(2, 3, {3, 6, 2, 5, 1, 4})},
        {"flipud", VRTC_ST_FLIPUD, {m23}, mat(2, 3, {4, 1, 5, 2, 6, 3})},
        {"fliplr of text", VRTC_ST_FLIPLR, {chars("abc")}, chars("cba")},
        {"flipud of 0x3", VRTC_ST_FLIPUD, {none(0, 3)}, none(0, 3)},
        {"rot90", VRTC_ST_ROT90, {m23}, mat(3, 2, {3, 2, 1, 6, 5, 4})},
        {"rot90 twice", VRTC_ST_ROT90, {m23, num(2)}, mat(2, 3, {6, 3, 5, 2, 4, 1})},
        {"rot90 -1", VRTC_ST_ROT90, {m23, num(-1)}, mat(3, 2, {4, 5, 6, 1, 2, 3})},
        {"rot90 of complex", VRTC_ST_ROT90, {Value{1, 2, {1, 2}, {3, 4}}}, Value{2, 1, {2, 1}, {4, 3}}},
        {"circshift a row", VRTC_ST_CIRCSHIFT, {row({1, 2, 3, 4}), num(1)}, row({4, 1, 2, 3})},
        {"circshift back", VRTC_ST_CIRCSHIFT, {row({1, 2, 3, 4}), num(-5)}, row({2, 3, 4, 1})},
        {"circshift rows", VRTC_ST_CIRCSHIFT, {m23, num(1)}, mat(2, 3, {4, 1, 5, 2, 6, 3})},
        {"circshift along 2", VRTC_ST_CIRCSHIFT, {m23, num(1), num(2)}, mat(2, 3, {3, 6, 1, 4, 2, 5})},
        {"circshift [r c]", VRTC_ST_CIRCSHIFT, {m23, row({1, -1})}, mat(2, 3, {5, 2, 6, 3, 4, 1})},
        {"diag of a row", VRTC_ST_DIAG, {row({1, 2})}, mat(2, 2, {1, 0, 0, 2})},
        {"diag above", VRTC_ST_DIAG, {row({1, 2}), num(1)}, mat(3, 3, {0, 0, 0, 1, 0, 0, 0, 2, 0})},
        {"diag below", VRTC_ST_DIAG, {col({5}), num(-1)}, mat(2, 2, {0, 5, 0, 0})},
        {"diag of a matrix", VRTC_ST_DIAG, {m33}, col({1, 5, 9})},
        {"diag 1 of a matrix", VRTC_ST_DIAG, {m23, num(1)}, col({2, 6})},
        {"diag -1 of a matrix", VRTC_ST_DIAG, {m23, num(-1)}, num(4)},
        {"diag beyond a matrix", VRTC_ST_DIAG, {m23, num(3)}, none(0, 1)},
        {"diag of []", VRTC_ST_DIAG, {none(0, 0)}, none(0, 0)},
        {"triu", VRTC_ST_TRIU, {m33}, mat(3, 3, {1, 0, 0, 2, 5, 0, 3, 6, 9})},
        {"triu 1", VRTC_ST_TRIU, {m33, num(1)}, mat(3, 3, {0, 0, 0, 2, 0, 0, 3, 6, 0})},
        {"tril", VRTC_ST_TRIL, {m23}, mat(2, 3, {1, 4, 0, 5, 0, 0})},
        {"tril -1", VRTC_ST_TRIL, {m33, num(-1)}, mat(3, 3, {0, 4, 7, 0, 0, 8, 0, 0, 0})},
        {"horzcat", VRTC_ST_HORZCAT, {row({1}), none(0, 0), col({2})}, row({1, 2})},
        {"horzcat of nothing", VRTC_ST_HORZCAT, {}, none(0, 0)},
        {"horzcat of texts", VRTC_ST_HORZCAT, {chars("ab"), row({99})}, chars("abc")},
        {"vertcat", VRTC_ST_VERTCAT, {row({1, 2}), mat(2, 2, {3, 5, 4, 6})}, mat(3, 2, {1, 3, 5, 2, 4, 6})},
        {"vertcat skips 1x0", VRTC_ST_VERTCAT, {none(1, 0), row({1, 2})}, row({1, 2})},
        {"vertcat of 1x0s", VRTC_ST_VERTCAT, {none(1, 0), none(1, 0)}, none(2, 0)},
        {"vertcat complex", VRTC_ST_VERTCAT, {num(1), Value{1, 1, {2}, {3}}}, Value{2, 1, {1, 2}, {0, 3}}},
        {"cat 1", VRTC_ST_CAT, {num(1), row({1, 2}), row({3, 4})}, mat(2, 2, {1, 3, 2, 4})},
        {"cat 2", VRTC_ST_CAT, {num(2), row({1, 2}), row({3, 4})}, row({1, 2, 3, 4})},
    };
    for (const Case& c : cases) check(c);
    // fliplr keeps the shape, but columns trade places, so a plain copy from front to back would
    // overwrite elements still to be read.
    check(cases[0], true);
    // rot90 also changes the shape of the shared matrix, from 2x3 to 3x2.
    check(cases[4], true);
}

// histc counts a value in the bin whose lower edge it reaches, and the last bin takes only values
// equal to the last edge. With edges 0 2 4, 1 falls in the first bin, 2 2 3 in the second and 4 in
// the last, while 9, NaN and -1 are dropped: 1 3 1. The result is laid out like the data, not like
// the edges.
TEST_F(Stats, Conversions) {
    const Case cases[] = {
        {"histc of a row", VRTC_ST_HISTC, {row({1, 2, 2, 3, 4, 9, kNaN, -1}), col({0, 2, 4})}, row({1, 3, 1})},
        {"histc of a column", VRTC_ST_HISTC, {col({0.5, 1.5}), row({0, 1, 2})}, col({1, 1, 0})},
        {"histc by columns", VRTC_ST_HISTC, {mat(2, 2, {1, 1, 5, 2}), row({1, 2})}, mat(2, 2, {2, 0, 0, 1})},
        {"histc, no edges", VRTC_ST_HISTC, {row({1, 2}), none(0, 0)}, none(1, 0)},
        {"logical", VRTC_ST_LOGICAL, {row({2, 0, -0.5, kInf})}, row({1, 0, 1, 1})},
        {"logical of 0x3", VRTC_ST_LOGICAL, {none(0, 3)}, none(0, 3)},
        {"double of text", VRTC_ST_DOUBLE, {chars("AB")}, row({65, 66})},
        {"double of complex", VRTC_ST_DOUBLE, {Value{1, 1, {1}, {2}}}, Value{1, 1, {1}, {2}}},
    };
    for (const Case& c : cases) check(c);
    // The elements are 1, 0, NaN and 3i. NaN counts as nonzero, and so does an element whose real
    // part alone is 0, which gives 3.
    Rec a = make(Value{2, 2, {1, 0, kNaN, 0}, {0, 0, 0, 3}});
    EXPECT_EQ(vrtcNnz(a), 3.0);
    Rec e = emptyShaped(0, 4);
    EXPECT_EQ(vrtcNnz(e), 0.0);
}

// The messages are compared whole, including whether they end with a full stop before the line
// number, so a change of wording in the library has to be repeated here.
TEST_F(Stats, Errors) {
    const std::string at = ", line 7";  // after "Runtime Error: "
    // 1 + 1i, for the functions that refuse complex operands.
    const Value z{1, 1, {1}, {1}};
    EXPECT_EQ(error(VRTC_ST_MEAN, {row({1}), num(0)}), "Dimension argument must be a positive integer scalar." + at);
    EXPECT_EQ(error(VRTC_ST_MEAN, {row({1}), num(1.5)}), "Dimension argument must be a positive integer scalar." + at);
    EXPECT_EQ(error(VRTC_ST_CUMPROD, {row({1}), chars("all")}),
              "Dimension argument must be a positive integer scalar." + at);  // no 'all' for the running products
    EXPECT_EQ(error(VRTC_ST_VAR, {row({1}), num(2)}),
              "The weight must be 0, 1 or []; weight vectors are not supported" + at);
    EXPECT_EQ(error(VRTC_ST_MEDIAN, {z}), "median of complex values is not supported" + at);
    EXPECT_EQ(error(VRTC_ST_LINSPACE, {row({1, 2}), num(3)}), "The start must be a real scalar." + at);
    EXPECT_EQ(error(VRTC_ST_HORZCAT, {row({1, 2}), col({1, 2})}),
              "Dimensions of arrays being concatenated are not consistent." + at);
    EXPECT_EQ(error(VRTC_ST_CAT, {num(3), num(1), num(2)}),
              "cat along the third dimension or beyond is not supported" + at);
    EXPECT_EQ(error(VRTC_ST_LOGICAL, {row({1, kNaN})}), "NaN's cannot be converted to logicals" + at);
    EXPECT_EQ(error(VRTC_ST_LOGICAL, {z}), "Complex values cannot be converted to logicals." + at);
    EXPECT_EQ(error(VRTC_ST_LOGICAL, {chars("a")}), "Conversion to logical from char is not possible." + at);
    EXPECT_EQ(error(VRTC_ST_ROT90, {row({1}), num(0.5)}), "The number of turns must be a whole number." + at);
    // A shift of two elements already names one shift for the rows and one for the columns, so a
    // dimension beside it would be ambiguous.
    EXPECT_EQ(error(VRTC_ST_CIRCSHIFT, {row({1}), row({1, 1}), num(1)}),
              "A shift of two elements takes no dimension." + at);
    EXPECT_EQ(error(VRTC_ST_HISTC, {row({1}), row({2, 1})}), "Edge vector must be monotonically non-decreasing." + at);
    EXPECT_EQ(error(VRTC_ST_DIAG, {row({1}), num(0.5)}), "The diagonal must be a whole number." + at);
}

}  // namespace
