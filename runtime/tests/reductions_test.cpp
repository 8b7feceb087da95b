// The reductions along a dimension (vrtcReduceDim, vrtcExtremesDim), find
// (vrtcFind), the size arguments (vrtcFill, vrtcSizeVector,
// vrtcReshapeSizes) and vrtcShapes: each case's shape and values checked
// exactly against the language's answers, empty operands, NaN and Inf,
// text arguments, and the reports of wrong arguments by their text.
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

// Expected results use this quiet NaN, and holds accepts a NaN of another sign or payload in its
// place.
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Shape follows from the number of values, so row({1, 2}) is 1x2 and col({1, 2}) is 2x1.
Rec row(std::vector<double> v) { return real(1, static_cast<int>(v.size()), v); }
Rec col(std::vector<double> v) { return real(static_cast<int>(v.size()), 1, v); }
Rec num(double v) { return real(1, 1, {v}); }
// The shape of an empty operand has to be given because it decides the result: the sum of 0x0 is a
// single 0, while the sum of 0x3 is three zeros.
Rec none(int m, int n) { return emptyShaped(m, n); }
Rec m23() { return real(2, 3, {1, 4, 2, 5, 3, 6}); }  // [1 2 3; 4 5 6]

// NaN matches NaN; everything else bit for bit.
::testing::AssertionResult holds(Matrix* a, int m, int n, const std::vector<double>& values,
                                 const std::vector<double>& imag = {}) {
    // Shape comes first, as a 1x3 and a 3x1 result hold the same element list and would pass the
    // comparison below.
    if (a->m != m || a->n != n) return ::testing::AssertionFailure() << "shape " << a->m << "x" << a->n;
    const std::vector<double> got = re(a), gotIm = im(a);
    // A table entry with too few or too many values stops here, before the loop indexes values by
    // the length of got.
    if (got.size() != values.size()) return ::testing::AssertionFailure() << got.size() << " elements";
    // Only a NaN differs from itself, so the first test passes a pair of NaNs. A NaN on one side
    // falls through to sameBits and fails. Plain == would not do for the rest, since it takes 0
    // for -0.
    for (std::size_t k = 0; k < got.size(); ++k)
        if (!(got[k] != got[k] && values[k] != values[k]) && !sameBits(got[k], values[k]))
            return ::testing::AssertionFailure() << "element " << k << " is " << got[k];
    // Leaving imag at its default demands a real result. When it is given it needs one value per
    // element, because the loop below runs over its length and not over the matrix.
    if (gotIm.empty() != imag.empty()) return ::testing::AssertionFailure() << "complexity";
    for (std::size_t k = 0; k < imag.size(); ++k)
        if (!sameBits(gotIm[k], imag[k])) return ::testing::AssertionFailure() << "imaginary " << k;
    return ::testing::AssertionSuccess();
}

// Records moved into a list (a braced list would copy them).
template <class... R>
std::vector<Rec> recs(R&&... r) {
    // The comma fold runs left to right, so the records keep the argument order that vrtcShapes
    // depends on: operand first, then its options. A named Rec passed here would be moved from
    // too, so the calls pass temporaries.
    std::vector<Rec> v;
    (v.push_back(std::move(r)), ...);
    return v;
}

// Values are listed column by column, as the matrices store them: [1 2; 3 4] is written {1, 3, 2,
// 4}.
struct Expected {
    int m, n;
    std::vector<double> re, im = {};
};

class Reductions : public ::testing::Test {
protected:
    void SetUp() override {
        // The number must agree with the suffix that error() strips, otherwise the report
        // comparisons fail on their tails.
        vshLineNumber = 3;
        // Taken before the test body builds its records. TearDown runs after the body's locals are
        // destroyed, so the two counts can be compared directly.
        blocks_ = qornuLiveBlocks();
    }
    void TearDown() override { EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked"; }
    static std::string error(const std::function<void()>& f) {
        // "Runtime Error: TEXT, line 3" as the host reports it.
        std::string text = raised(f);
        const std::string prefix = "Runtime Error: ", suffix = ", line 3";
        // compare clamps its length to the text, so one shorter than the prefix simply doesn't
        // match.
        if (text.compare(0, prefix.size(), prefix) == 0) text = text.substr(prefix.size());
        // The length test comes first because the subtraction is unsigned and would wrap for a
        // text shorter than the suffix.
        if (text.size() > suffix.size() && text.compare(text.size() - suffix.size(), suffix.size(), suffix) == 0)
            text.resize(text.size() - suffix.size());
        return text;
    }

private:
    long blocks_ = 0;
};

TEST_F(Reductions, AlongADimension) {
    Rec all = text("all"), upper = text("ALL");
    struct Case {
        const char* what;
        int fn;
        // The operand is owned by the case, while dim is a plain pointer to a record declared
        // outside the table.
        Rec x;
        Matrix* dim;  // null: the default
        Expected e;
    };
    // These, like the two texts above, must outlive the table, which keeps pointers to them.
    Rec d1 = num(1), d2 = num(2), d3 = num(3);
    // Without a dimension the first extent other than 1 is reduced: m23 gives {1+4, 2+5, 3+6}, a
    // column gives one value, and 3x0 gives 1x0. The 0x0 operand is special, as its sum is 1x1.
    // The order of adding shows in the 1e16 case: doubles there lie 2 apart, so each added 1 is
    // rounded away, while adding 1+1 first would give 1e16+2.
    Case cases[] = {
        {"sum by columns", VRTC_SUM, m23(), nullptr, {1, 3, {5, 7, 9}}},
        {"sum of a column", VRTC_SUM, col({1, 2, 3}), nullptr, {1, 1, {6}}},
        {"sum by rows", VRTC_SUM, m23(), d2, {2, 1, {6, 15}}},
        {"sum along 3: the elements", VRTC_SUM, m23(), d3, {2, 3, {1, 4, 2, 5, 3, 6}}},
        {"sum of all", VRTC_SUM, m23(), all, {1, 1, {21}}},
        {"'ALL' in capitals", VRTC_SUM, m23(), upper, {1, 1, {21}}},
        {"sum of a row along 1", VRTC_SUM, row({1, 2}), d1, {1, 2, {1, 2}}},
        {"sum of []", VRTC_SUM, none(0, 0), nullptr, {1, 1, {0}}},
        {"sum of 0x3", VRTC_SUM, none(0, 3), nullptr, {1, 3, {0, 0, 0}}},
        {"sum of 3x0", VRTC_SUM, none(3, 0), nullptr, {1, 0, {}}},
        {"sum of 1x0", VRTC_SUM, none(1, 0), nullptr, {1, 1, {0}}},
        {"sum of [] along 2", VRTC_SUM, none(0, 0), d2, {0, 1, {}}},
        {"sum of [] over all", VRTC_SUM, none(0, 0), all, {1, 1, {0}}},
        {"sum of -0 keeps it", VRTC_SUM, row({-0.0}), nullptr, {1, 1, {-0.0}}},
        {"sum, Inf - Inf", VRTC_SUM, row({kInf, 1, -kInf}), nullptr, {1, 1, {kNaN}}},
        {"sum, left to right", VRTC_SUM, row({1e16, 1, 1}), nullptr, {1, 1, {(1e16 + 1) + 1}}},
        {"prod by rows", VRTC_PROD, m23(), d2, {2, 1, {6, 120}}},
        {"prod of 3x0 along 2", VRTC_PROD, none(3, 0), d2, {3, 1, {1, 1, 1}}},
        {"cumsum by rows", VRTC_CUMSUM, m23(), d2, {2, 3, {1, 4, 3, 9, 6, 15}}},
        {"cumsum of a row", VRTC_CUMSUM, row({1, 2, 3}), nullptr, {1, 3, {1, 3, 6}}},
        {"cumsum of 0x3", VRTC_CUMSUM, none(0, 3), nullptr, {0, 3, {}}},
        {"any skips NaN", VRTC_ANY, row({0, kNaN}), nullptr, {1, 1, {0}}},
        {"all counts NaN", VRTC_ALL, row({1, kNaN}), nullptr, {1, 1, {1}}},
        {"any by rows", VRTC_ANY, real(2, 2, {0, 0, 0, 1}), d2, {2, 1, {0, 1}}},
        {"all of all", VRTC_ALL, real(2, 2, {1, 0, 1, 1}), all, {1, 1, {0}}},
        {"any of []", VRTC_ANY, none(0, 0), nullptr, {1, 1, {0}}},
        {"all of []", VRTC_ALL, none(0, 0), nullptr, {1, 1, {1}}},
        {"all of 0x2", VRTC_ALL, none(0, 2), nullptr, {1, 2, {1, 1}}},
        {"max by rows", VRTC_MAX, real(2, 3, {3, 8, 7, 1, 2, 9}), d2, {2, 1, {7, 9}}},
        {"max skips NaN", VRTC_MAX, row({kNaN, 2, kNaN}), nullptr, {1, 1, {2}}},
        {"max of NaNs", VRTC_MAX, row({kNaN, kNaN}), nullptr, {1, 1, {kNaN}}},
        {"min of all", VRTC_MIN, real(2, 2, {4, -1, kNaN, 3}), all, {1, 1, {-1}}},
        {"max of []", VRTC_MAX, none(0, 0), nullptr, {0, 0, {}}},
        {"max of 0x3", VRTC_MAX, none(0, 3), nullptr, {0, 3, {}}},
        {"max of 3x0", VRTC_MAX, none(3, 0), nullptr, {1, 0, {}}},
        {"max of [] over all", VRTC_MAX, none(0, 0), all, {0, 0, {}}},
        {"sum of a text", VRTC_SUM, text("ab"), nullptr, {1, 1, {195}}},
    };
    // By reference, as a Case owns its operand's record.
    for (Case& c : cases) {
        Rec dst;
        vrtcReduceDim(dst, c.x, c.fn, c.dim);
        // No imaginary parts are passed, so the result of each table case must be real as well.
        EXPECT_TRUE(holds(dst, c.e.m, c.e.n, c.e.re)) << c.what;
        // Matters for the text operand: 'ab' sums to 97 + 98 = 195, which must be a number and not
        // a character.
        EXPECT_EQ(dst->string_flag, 0) << c.what;
    }
    // Into the operand itself.
    Rec x = m23();
    // Destination and operand are the same record, so the result must not overwrite elements still
    // to be read. The rows [1 2 3] and [4 5 6] become [1 3 6] and [4 9 15].
    vrtcReduceDim(x, x, VRTC_CUMSUM, d2);
    EXPECT_TRUE(holds(x, 2, 3, {1, 4, 3, 9, 6, 15}));
    // Adds up the running sums left by the previous call: 1 + 4 + 3 + 9 + 6 + 15 = 38.
    vrtcReduceDim(x, x, VRTC_SUM, all);
    EXPECT_TRUE(holds(x, 1, 1, {38}));
    // Complex sums and products along a dimension.
    Rec z = cplx(2, 1, {1, 2}, {1, -3}), zs;
    // (1+i)(2-3i) = 2 - 3i + 2i + 3 = 5 - i, so the cross terms must reach both parts.
    vrtcReduceDim(zs, z, VRTC_PROD, d1);
    EXPECT_TRUE(holds(zs, 1, 1, {5}, {-1}));
    // zs still holds the 1x1 product and has to grow to 2x1.
    vrtcReduceDim(zs, z, VRTC_CUMSUM, d1);
    EXPECT_TRUE(holds(zs, 2, 1, {1, 3}, {1, -2}));
}

TEST_F(Reductions, ExtremesWithPositions) {
    // The matrix is [3 7 2; 8 1 9]. The 0x0 record fills the place of a second matrix to compare,
    // which the dimension form cannot have.
    Rec a = real(2, 3, {3, 8, 7, 1, 2, 9}), empty = none(0, 0), all = text("all"), d2 = num(2), d3 = num(3);
    Rec v, p;
    // The last argument chooses the operation, 0 for the maximum and 1 for the minimum. Positions
    // count from 1 along the reduced dimension, here the column of 7 and of 9.
    vrtcExtremesDim(v, p, a, empty, d2, 0);
    EXPECT_TRUE(holds(v, 2, 1, {7, 9}));
    EXPECT_TRUE(holds(p, 2, 1, {2, 3}));
    vrtcExtremesDim(v, p, a, empty, all, 1);
    EXPECT_TRUE(holds(v, 1, 1, {1}));
    EXPECT_TRUE(holds(p, 1, 1, {4}));  // linear
    // Along dimension 3 a matrix has one element per place, so each is its own extreme at position
    // 1.
    vrtcExtremesDim(v, p, a, empty, d3, 0);
    EXPECT_TRUE(holds(p, 2, 3, {1, 1, 1, 1, 1, 1}));
    Rec ties = row({kNaN, 5, 5});
    vrtcExtremesDim(v, p, ties, empty, nullptr, 0);
    EXPECT_TRUE(holds(p, 1, 1, {2}));  // the first of equal values, NaN skipped
    // With nothing but NaN to choose from, the value is NaN and the position still a valid index,
    // 1.
    Rec nans = col({kNaN, kNaN});
    vrtcExtremesDim(v, p, nans, empty, nullptr, 1);
    EXPECT_TRUE(holds(v, 1, 1, {kNaN}));
    EXPECT_TRUE(holds(p, 1, 1, {1}));
    Rec z = cplx(1, 2, {3, 0}, {0, -4});  // compared by magnitude
    // A null second output asks for the values alone. The magnitudes are 3 and 4, so -4i wins
    // although its real part is smaller.
    vrtcExtremesDim(v, nullptr, z, empty, nullptr, 0);
    EXPECT_TRUE(holds(v, 1, 1, {0}, {-4}));

    // A second matrix that isn't empty is refused once a dimension is given, and the message names
    // the operation picked by the last argument.
    Rec two = row({1, 2});
    EXPECT_EQ(error([&] { vrtcExtremesDim(v, p, a, two, d2, 0); }),
              "MAX with two matrices to compare and a working dimension is not supported.");
    EXPECT_EQ(error([&] { vrtcExtremesDim(v, p, a, two, d2, 1); }),
              "MIN with two matrices to compare and a working dimension is not supported.");
}

TEST_F(Reductions, DimensionArguments) {
    // The text 'alt' has the length and the first letters of 'all', so a check of only part of the
    // word would accept it.
    Rec a = m23(), dst, all = text("all"), other = text("alt"), zero = num(0), half = num(1.5), pair = row({1, 2});
    const std::string bad = "Dimension argument must be a positive integer scalar.";
    for (Matrix* d : {zero.get(), half.get(), pair.get(), other.get()})
        EXPECT_EQ(error([&] { vrtcReduceDim(dst, a, VRTC_SUM, d); }), bad);
    EXPECT_EQ(error([&] { vrtcReduceDim(dst, a, VRTC_CUMSUM, all); }), bad);  // cumsum has no 'all'
    // NaN compares false with everything, so a test such as d < 1 alone would let it through.
    EXPECT_EQ(error([&] { vrtcDimensionArg(kNaN); }), bad);
    // Dimensions above 2 are valid, as the sums along 3 need them.
    EXPECT_EQ(vrtcDimensionArg(3), 3);
}

TEST_F(Reductions, Find) {
    struct Case {
        const char* what;
        Rec x;
        Matrix* limit;
        Matrix* direction;
        Expected e;
    };
    Rec two = num(2), last = text("last"), first = text("First");
    // Results are linear positions counted from 1, in ascending order even for 'last': the
    // nonzeros at 2, 4, 5 give {4, 5}. With no hits the shape still follows the operand, 1x0 for a
    // row and 0x1 for a column. A blank in a text has code 32 and so counts as nonzero.
    Case cases[] = {
        {"a row gives a row", row({0, 3, 0, 5, 7}), nullptr, nullptr, {1, 3, {2, 4, 5}}},
        {"the first two", row({0, 3, 0, 5, 7}), two, nullptr, {1, 2, {2, 4}}},
        {"the last two", row({0, 3, 0, 5, 7}), two, last, {1, 2, {4, 5}}},
        {"'first' in any case", row({0, 3, 0, 5, 7}), two, first, {1, 2, {2, 4}}},
        {"a matrix gives a column", real(2, 2, {0, 1, 1, 0}), nullptr, nullptr, {2, 1, {2, 3}}},
        {"NaN is nonzero", col({kNaN, 0}), nullptr, nullptr, {1, 1, {1}}},
        {"none in a row", row({0, 0}), nullptr, nullptr, {1, 0, {}}},
        {"none in a column", col({0, 0}), nullptr, nullptr, {0, 1, {}}},
        {"none in a scalar", num(0), nullptr, nullptr, {1, 0, {}}},
        {"[]", none(0, 0), nullptr, nullptr, {0, 0, {}}},
        {"0x3", none(0, 3), nullptr, nullptr, {0, 1, {}}},
        {"a text", text("a b"), nullptr, nullptr, {1, 3, {1, 2, 3}}},
    };
    for (Case& c : cases) {
        Rec k;
        // Rebuilt in each round because k is a new record there.
        Matrix* out[] = {k};
        vrtcFind(1, out, c.x, c.limit, c.direction);
        EXPECT_TRUE(holds(k, c.e.m, c.e.n, c.e.re)) << c.what;
    }
    // [r, c, v]: a complex matrix's values keep their imaginary parts.
    Rec b = cplx(3, 2, {0, 3, 0, 2, 0, 4}, {0, 0, 0, 1, 0, 0}), r, c, v;
    // Down the columns the nonzeros are 3 at (2,1), 2+i at (1,2) and 4 at (3,2), which gives the
    // three lists below.
    Matrix* outs[] = {r, c, v};
    vrtcFind(3, outs, b, nullptr, nullptr);
    EXPECT_TRUE(holds(r, 3, 1, {2, 1, 3}));
    EXPECT_TRUE(holds(c, 3, 1, {1, 2, 2}));
    EXPECT_TRUE(holds(v, 3, 1, {3, 2, 4}, {0, 1, 0}));
    Rec t = text("ab"), tv, tr, tc;
    Matrix* textOuts[] = {tr, tc, tv};
    vrtcFind(3, textOuts, t, nullptr, nullptr);
    EXPECT_EQ(tv->string_flag, 1);  // the values of a text are characters

    Rec k, x = row({1}), zero = num(0), frac = num(1.5), side = text("middle");
    Matrix* out[] = {k};
    EXPECT_EQ(error([&] { vrtcFind(1, out, x, zero, nullptr); }), "Second argument must be a positive scalar integer.");
    EXPECT_EQ(error([&] { vrtcFind(1, out, x, frac, nullptr); }), "Second argument must be a positive scalar integer.");
    // The limit is valid here, so the direction is what gets refused.
    EXPECT_EQ(error([&] { vrtcFind(1, out, x, two, side); }),
              "Invalid search direction type. Specify 'first' or 'last'.");
}

TEST_F(Reductions, SizeArguments) {
    // Starts with a value in it, so each fill has to replace both shape and contents.
    Rec d = real(1, 1, {7});
    vrtcFill(d, 2, 3, kNaN);
    EXPECT_TRUE(holds(d, 2, 3, {kNaN, kNaN, kNaN, kNaN, kNaN, kNaN}));
    vrtcFill(d, 1, 0, 1.0);
    EXPECT_TRUE(holds(d, 1, 0, {}));
    vrtcFill(d, 0, 3, 0.0);
    EXPECT_TRUE(holds(d, 0, 3, {}));

    // The checks pack both extents into one number, 2x4 as 24, which works while they stay below
    // 10.
    int m = -1, n = -1;
    Rec one = num(3), pair = row({2, 4}), three = col({2, 4, 1}), deep = row({2, 4, 2}), neg = row({-1, 2});
    vrtcSizeVector(&m, &n, one);
    EXPECT_EQ(m * 10 + n, 33);
    vrtcSizeVector(&m, &n, pair);
    EXPECT_EQ(m * 10 + n, 24);
    // A trailing extent of 1 is dropped, so [2 4 1] is 2x4. The trailing 2 of deep is refused
    // further down.
    vrtcSizeVector(&m, &n, three);
    EXPECT_EQ(m * 10 + n, 24);
    // A negative extent counts as 0: [-1 2] gives 0x2, packed as 2.
    vrtcSizeVector(&m, &n, neg);
    EXPECT_EQ(m * 10 + n, 2);
    EXPECT_EQ(error([&] { vrtcSizeVector(&m, &n, deep); }), "Arrays of more than two dimensions are not supported.");
    Rec empty = none(0, 0);
    EXPECT_EQ(error([&] { vrtcSizeVector(&m, &n, empty); }), "Size vector must be a row vector with real elements.");

    Rec x = row({1, 2, 3, 4, 5, 6}), two = num(2);
    // The empty record marks the extent to be worked out: 6 elements over 2 rows give 3 columns. A
    // null in that place means the first argument is a whole size vector.
    vrtcReshapeSizes(&m, &n, x, two, empty);
    EXPECT_EQ(m * 10 + n, 23);
    vrtcReshapeSizes(&m, &n, x, empty, two);
    EXPECT_EQ(m * 10 + n, 32);
    vrtcReshapeSizes(&m, &n, x, pair, nullptr);
    EXPECT_EQ(m * 10 + n, 24);  // the count is reshape's to check
    Rec four = num(4), zero = num(0), nothing = none(0, 0);
    EXPECT_EQ(error([&] { vrtcReshapeSizes(&m, &n, x, four, empty); }),
              "Product of known dimensions, 4, not divisible into total number of elements, 6.");
    EXPECT_EQ(error([&] { vrtcReshapeSizes(&m, &n, x, empty, empty); }), "Size can only have one unknown dimension.");
    EXPECT_EQ(error([&] { vrtcReshapeSizes(&m, &n, x, one, nullptr); }), "Size vector must have at least two elements.");
    // No elements and a known extent of 0 must give 0x0, where working out the other extent would
    // divide 0 by 0.
    vrtcReshapeSizes(&m, &n, nothing, zero, empty);
    EXPECT_EQ(m * 10 + n, 0);
}

TEST_F(Reductions, ShapeFunctions) {
    struct Case {
        const char* what;
        int fn;
        std::vector<Rec> args;
        Expected e;
    };
    std::vector<Case> cases;
    auto add = [&](const char* what, int fn, std::vector<Rec> args, Expected e) {
        cases.push_back(Case{what, fn, std::move(args), std::move(e)});
    };
    add("diff of a row", VRTC_SH_DIFF, recs(row({1, 4, 9, 16})), {1, 3, {3, 5, 7}});
    // The first round gives {3, 5, 7}, the second {2, 2}; each order shortens the row by one.
    add("diff of order 2", VRTC_SH_DIFF, recs(row({1, 4, 9, 16}), num(2)), {1, 2, {2, 2}});
    add("diff by columns", VRTC_SH_DIFF, recs(real(2, 2, {1, 4, 2, 8})), {1, 2, {3, 6}});
    add("diff by rows", VRTC_SH_DIFF, recs(m23(), num(1), num(2)), {2, 2, {1, 1, 1, 1}});
    add("diff beyond the length", VRTC_SH_DIFF, recs(row({1, 2}), num(3)), {1, 0, {}});
    add("diff of order 0", VRTC_SH_DIFF, recs(row({1, 2}), num(0)), {1, 2, {1, 2}});
    add("diff of a scalar", VRTC_SH_DIFF, recs(num(5)), {0, 0, {}});
    add("diff with Inf", VRTC_SH_DIFF, recs(row({kInf, kInf, 1})), {1, 2, {kNaN, -kInf}});
    add("range of a row", VRTC_SH_RANGE, recs(row({4, 9, 1})), {1, 1, {8}});
    add("range by rows", VRTC_SH_RANGE, recs(real(2, 2, {1, 2, 5, 9}), num(2)), {2, 1, {4, 7}});
    add("range skips NaN", VRTC_SH_RANGE, recs(row({3, kNaN, 8})), {1, 1, {5}});
    add("range of NaNs", VRTC_SH_RANGE, recs(row({kNaN})), {1, 1, {kNaN}});
    add("range of []", VRTC_SH_RANGE, recs(none(0, 0)), {0, 0, {}});
    add("range of all", VRTC_SH_RANGE, recs(m23(), text("all")), {1, 1, {5}});
    add("flip of a row", VRTC_SH_FLIP, recs(row({1, 2, 3})), {1, 3, {3, 2, 1}});
    add("flip of a matrix", VRTC_SH_FLIP, recs(real(2, 2, {1, 3, 2, 4})), {2, 2, {3, 1, 4, 2}});
    add("flip along 2", VRTC_SH_FLIP, recs(real(2, 2, {1, 3, 2, 4}), num(2)), {2, 2, {2, 4, 1, 3}});
    add("flip along 3", VRTC_SH_FLIP, recs(row({1, 2}), num(3)), {1, 2, {1, 2}});
    // The bins are [0,2), [2,4) and [4,6]: 1 falls in the first, 2, 2 and 3 in the second, 5 in
    // the third.
    add("histcounts", VRTC_SH_HISTCOUNTS, recs(row({1, 2, 2, 3, 5}), row({0, 2, 4, 6})), {1, 3, {1, 3, 1}});
    add("histcounts, last edge closed, NaN and outside not counted", VRTC_SH_HISTCOUNTS,
        recs(col({0, 1, 2, kNaN, 3, -1}), row({0, 1, 2})), {1, 2, {1, 2}});
    add("histcounts of []", VRTC_SH_HISTCOUNTS, recs(none(0, 0), row({0, 1})), {1, 1, {0}});
    // Values with equal subscripts are added, 10 + 30 at place 1. The largest subscript, 4, sets
    // the length, and place 3, which nothing names, stays 0.
    add("accumarray", VRTC_SH_ACCUMARRAY, recs(col({1, 2, 1, 4}), col({10, 20, 30, 40})), {4, 1, {40, 20, 0, 40}});
    // The subscript rows are (1,1), (2,2) and (1,1), so 1 + 3 lands at (1,1) and 2 at (2,2).
    add("accumarray of pairs", VRTC_SH_ACCUMARRAY, recs(real(3, 2, {1, 2, 1, 1, 2, 1}), col({1, 2, 3})),
        {2, 2, {4, 0, 0, 2}});
    add("accumarray of one value", VRTC_SH_ACCUMARRAY, recs(col({1, 3}), num(1)), {3, 1, {1, 0, 1}});
    add("accumarray with a size", VRTC_SH_ACCUMARRAY, recs(col({1, 2}), col({5, 6}), row({3, 2})),
        {3, 2, {5, 6, 0, 0, 0, 0}});
    // A row of two is one (row, column) pair and not two separate subscripts, as the column in the
    // case above is.
    add("accumarray of one pair", VRTC_SH_ACCUMARRAY, recs(row({2, 3}), num(7)), {2, 3, {0, 0, 0, 0, 0, 7}});
    add("accumarray in order", VRTC_SH_ACCUMARRAY, recs(col({1, 1, 1}), col({1e16, 1, 1})), {1, 1, {(1e16 + 1) + 1}});
    for (Case& c : cases) {
        // Points into c.args, which stays unchanged during the call. The operand, args[0], is
        // passed separately.
        std::vector<Matrix*> rest;
        for (std::size_t k = 1; k < c.args.size(); ++k) rest.push_back(c.args[k]);
        Rec dst;
        vrtcShapes(dst, c.fn, c.args[0], static_cast<int>(rest.size()), rest.data());
        EXPECT_TRUE(holds(dst, c.e.m, c.e.n, c.e.re)) << c.what;
    }
    // flip keeps a text a text; in place too.
    Rec t = text("abc");
    // Operand and destination are one record, so the ends must be exchanged without losing a
    // character.
    vrtcShapes(t, VRTC_SH_FLIP, t, 0, nullptr);
    EXPECT_TRUE(holds(t, 1, 3, {'c', 'b', 'a'}));
    EXPECT_EQ(t->string_flag, 1);

    Rec dst, x = row({1, 2}), down = row({0, 2, 1}), one = row({1}), bad = col({0, 1}), vals = col({1, 2, 3});
    Matrix* downArg[] = {down};
    Matrix* oneArg[] = {one};
    Matrix* valsArg[] = {vals};
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_HISTCOUNTS, x, 1, downArg); }),
              "Bin edges must be a real vector that is monotonically increasing.");
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_HISTCOUNTS, x, 1, oneArg); }),
              "Bin edges must be a vector with at least two elements.");
    // The value is a valid scalar, which leaves the 0 among the subscripts as the reason for the
    // report.
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_ACCUMARRAY, bad, 1, oneArg); }),
              "First input SUBS must contain positive integer subscripts.");
    // x is a single row of subscripts, so three values don't fit it.
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_ACCUMARRAY, x, 1, valsArg); }),
              "Second input VAL must be a vector with one element for each row in SUBS, or a scalar.");
    Rec three = row({1, 1, 1});
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_ACCUMARRAY, three, 1, oneArg); }),
              "Subscripts of more than two dimensions are not supported.");
    Rec half = num(0.5);
    Matrix* halfArg[] = {half};
    EXPECT_EQ(error([&] { vrtcShapes(dst, VRTC_SH_DIFF, x, 1, halfArg); }),
              "Difference order N must be a positive integer scalar.");
}

}  // namespace
