// The functions of numbers, texts and time (vrtcNumtext): values and
// shapes exactly, results written over an operand, the empties' shapes,
// the errors, and no block left behind by a report.
#include <cmath>
#include <limits>
#include <regex>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The tests work on eight numbered records that live as long as the fixture. The helpers refill a
// record by its number and return its address, so a pointer stays valid for the whole test, but
// its contents change as soon as that number is filled or written again. By habit of the tests,
// record 0 takes results and the higher ones hold operands.
class Numtext : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 3;
        baseline_ = qornuLiveBlocks();
        // The records need a defined state before first use, because mat, text and cmat free a
        // record before they fill it.
        for (Matrix& r : r_) r = vrtInitialMatrix, r.flags = NEVER_SET;
    }
    void TearDown() override {
        // The records must be freed before the count is compared, or their own blocks would be
        // reported as leaks.
        for (Matrix& r : r_) vrtcFree(&r);
        EXPECT_EQ(qornuLiveBlocks(), baseline_);
        vshLineNumber = 0;
    }
    // Record k holding the m x n column-major values (0 x n and m x 0 kept).
    Matrix* mat(int k, int m, int n, const std::vector<double>& v) {
        vrtcFree(&r_[k]);
        // An empty record gets its shape by hand and no storage, so that 0x3 and 1x0 stay distinct
        // from 0x0. Several cases depend on the difference, such as kron of 0x2 with 1x3 giving
        // 0x6.
        if (m * n == 0) {
            r_[k] = vrtInitialMatrix;
            r_[k].m = m;
            r_[k].n = n;
            return &r_[k];
        }
        vrtAllocateMatrix(&r_[k], m, n);
        // The loop runs over v, not over m * n, so v must hold exactly m * n values; a longer list
        // would write past the record's storage.
        for (std::size_t i = 0; i < v.size(); ++i) r_[k].pr[i] = v[i];
        return &r_[k];
    }
    Matrix* num(int k, double x) { return mat(k, 1, 1, {x}); }
    Matrix* text(int k, const char* s) {
        vrtcFree(&r_[k]);
        vrtCreateString(&r_[k], s);
        return &r_[k];
    }
    Matrix* rec(int k) { return &r_[k]; }
    Matrix* cplxOf(int k) { return cmat(k, 1, 1, {1.0}, {2.0}); }
    // Unlike mat, this has no branch for empty shapes. re and im must have the same length, since
    // one index runs over both.
    Matrix* cmat(int k, int m, int n, const std::vector<double>& re, const std::vector<double>& im) {
        vrtcFree(&r_[k]);
        r_[k] = vrtInitialMatrix;
        // The flag has to be set before the allocation, because the loop below writes to pi as
        // well as pr.
        r_[k].flags = COMPLEX;  // a record that takes imaginary parts
        vrtAllocateMatrix(&r_[k], m, n);
        for (std::size_t i = 0; i < re.size(); ++i) r_[k].pr[i] = re[i], r_[k].pi[i] = im[i];
        return &r_[k];
    }
    // Passing an operand's number as into makes the result overwrite that operand, which is how
    // the tests check aliasing. The returned pointer is the destination record itself, so a later
    // run with the same into replaces what an earlier result pointer shows.
    Matrix* run(int op, std::vector<Matrix*> args, int into = 0) {
        vrtcNumtext(rec(into), op, static_cast<int>(args.size()), args.empty() ? nullptr : args.data());
        return rec(into);
    }

private:
    Matrix r_[8];
    long baseline_ = 0;
};

// Values are in column-major order: {2, 2, {1, 3, 2, 4}} is the matrix [1 2; 3 4].
struct Shape {
    int m, n;
    std::vector<double> v;
};

void expectMatrix(Matrix* a, const Shape& s, const std::string& what) {
    // The two shape checks must stop the function, because the copy below reads s.m * s.n values
    // from the record. They leave only this helper, so the calling test goes on with its next
    // case.
    ASSERT_EQ(vrtcRows(a), s.m) << what;
    ASSERT_EQ(vrtcColumns(a), s.n) << what;
    EXPECT_FALSE(vrtcIsComplex(a)) << what;
    std::vector<double> got(a->pr, a->pr + s.m * s.n);
    EXPECT_TRUE(bitsEqual(s.v, got)) << what;
}

std::string textOf(Matrix* a) {
    // A record without the text flag yields a marker instead of its values as characters, so a
    // numeric result can't pass for the expected text.
    if (!a->string_flag) return "<not a text>";
    std::string s;
    // Storage is walked in column-major order, which spells a one-row text from left to right;
    // several rows would come out column by column.
    for (int k = 0; k < vrtcRows(a) * vrtcColumns(a); ++k) s += static_cast<char>(a->pr[k]);
    return s;
}

// One function of up to two numeric arguments: the arguments and the result.
struct Case {
    const char* what;
    int op;
    Shape a, b;  // b.m == -1: one argument
    Shape result;
};

TEST_F(Numtext, NumbersAndMatricesGiveExactValuesAndShapes) {
    // A row count of -1 can't be a real shape, so it marks a missing second argument without being
    // confused with an empty one.
    const Shape none{-1, -1, {}};
    // Results are column-major too. det of {4, 2, 7, 6} is 4 * 6 - 7 * 2 = 10. The 2x1 {3, 5}
    // against the 1x2 {4, 12} expands to 2x2, first column hypot(3, 4) = 5 and hypot(5, 4) =
    // sqrt(41). The pairs out of 1 to 4 are listed as a 6x2 matrix, so the first six values are
    // the first members of the pairs. Asking for 3 items out of 2 gives 0x3, not a report.
    const Case cases[] = {
        {"inv 2x2", VRTC_NT_INV, {2, 2, {2, 1, 1, 1}}, none, {2, 2, {1, -1, -1, 2}}},
        {"inv of []", VRTC_NT_INV, {0, 0, {}}, none, {0, 0, {}}},
        {"det 2x2", VRTC_NT_DET, {2, 2, {4, 2, 7, 6}}, none, {1, 1, {10}}},
        {"det with a row exchange", VRTC_NT_DET, {2, 2, {0, 1, 1, 0}}, none, {1, 1, {-1}}},
        {"det singular", VRTC_NT_DET, {2, 2, {1, 2, 2, 4}}, none, {1, 1, {0}}},
        {"det of []", VRTC_NT_DET, {0, 0, {}}, none, {1, 1, {1}}},
        {"trace", VRTC_NT_TRACE, {2, 2, {1, 3, 2, 4}}, none, {1, 1, {5}}},
        {"dot row and column", VRTC_NT_DOT, {1, 3, {1, 2, 3}}, {3, 1, {4, 5, 6}}, {1, 1, {32}}},
        {"dot by columns", VRTC_NT_DOT, {2, 2, {1, 3, 2, 4}}, {2, 2, {1, 0, 0, 1}}, {1, 2, {1, 4}}},
        {"cross keeps a's shape", VRTC_NT_CROSS, {3, 1, {1, 2, 3}}, {1, 3, {4, 5, 6}}, {3, 1, {-3, 6, -3}}},
        {"kron", VRTC_NT_KRON, {1, 2, {1, 2}}, {2, 1, {1, 10}}, {2, 2, {1, 10, 2, 20}}},
        {"kron of 0x2 keeps 0x6", VRTC_NT_KRON, {0, 2, {}}, {1, 3, {1, 2, 3}}, {0, 6, {}}},
        {"rank 1", VRTC_NT_RANK, {2, 2, {1, 2, 2, 4}}, none, {1, 1, {1}}},
        {"rank 2 of 3x3", VRTC_NT_RANK, {3, 3, {1, 4, 7, 2, 5, 8, 3, 6, 9}}, none, {1, 1, {2}}},
        {"rank of a wide matrix", VRTC_NT_RANK, {2, 3, {1, 0, 0, 1, 5, 5}}, none, {1, 1, {2}}},
        {"rank of zeros", VRTC_NT_RANK, {2, 2, {0, 0, 0, 0}}, none, {1, 1, {0}}},
        {"log2", VRTC_NT_LOG2, {1, 4, {1, 8, 0.5, 0}}, none, {1, 4, {0, 3, -1, -kInf}}},
        {"nthroot exact", VRTC_NT_NTHROOT, {1, 3, {27, -8, 1e9}}, {1, 1, {3}}, {1, 3, {3, -2, 1000}}},
        {"nthroot scalar x", VRTC_NT_NTHROOT, {1, 1, {16}}, {1, 2, {2, 4}}, {1, 2, {4, 2}}},
        {"hypot", VRTC_NT_HYPOT, {1, 2, {3, 5}}, {1, 2, {4, 12}}, {1, 2, {5, 13}}},
        {"hypot keeps the empty's shape", VRTC_NT_HYPOT, {1, 0, {}}, {1, 1, {2}}, {1, 0, {}}},
        {"hypot expands a column against a row", VRTC_NT_HYPOT, {2, 1, {3, 5}}, {1, 2, {4, 12}},
         {2, 2, {5, std::sqrt(41.0), std::sqrt(153.0), 13}}},
        {"gcd expands a row over a matrix", VRTC_NT_GCD, {2, 2, {4, 6, 9, 10}}, {1, 2, {2, 3}}, {2, 2, {2, 2, 3, 1}}},
        {"factorial", VRTC_NT_FACTORIAL, {2, 2, {0, 5, 170, 171}}, none,
         {2, 2, {1, 120, 7.257415615307994e306, kInf}}},
        {"nchoosek", VRTC_NT_NCHOOSEK, {1, 1, {30}}, {1, 1, {15}}, {1, 1, {155117520}}},
        {"nchoosek k = 0", VRTC_NT_NCHOOSEK, {1, 1, {4}}, {1, 1, {0}}, {1, 1, {1}}},
        {"combinations in order", VRTC_NT_NCHOOSEK, {1, 4, {1, 2, 3, 4}}, {1, 1, {2}},
         {6, 2, {1, 1, 1, 2, 2, 3, 2, 3, 4, 3, 4, 4}}},
        {"all of a column", VRTC_NT_NCHOOSEK, {3, 1, {7, 8, 9}}, {1, 1, {3}}, {1, 3, {7, 8, 9}}},
        {"none of a vector", VRTC_NT_NCHOOSEK, {1, 3, {7, 8, 9}}, {1, 1, {0}}, {1, 0, {}}},
        {"more than the vector holds", VRTC_NT_NCHOOSEK, {1, 2, {7, 8}}, {1, 1, {3}}, {0, 3, {}}},
        {"primes", VRTC_NT_PRIMES, {1, 1, {13.5}}, none, {1, 6, {2, 3, 5, 7, 11, 13}}},
        {"primes(1) is 1x0", VRTC_NT_PRIMES, {1, 1, {1}}, none, {1, 0, {}}},
        {"isprime", VRTC_NT_ISPRIME, {2, 3, {0, 1, 2, 4, 97, 91}}, none, {2, 3, {0, 0, 1, 0, 1, 0}}},
        {"gcd signs and zeros", VRTC_NT_GCD, {1, 4, {12, -4, 0, 0}}, {1, 4, {18, 6, 5, 0}}, {1, 4, {6, 2, 5, 0}}},
        {"lcm", VRTC_NT_LCM, {1, 3, {4, 3, 0}}, {1, 1, {6}}, {1, 3, {12, 6, 0}}},
    };
    for (const Case& c : cases) {
        // Operands go to records 1 and 2, and the first run writes to record 0, so it leaves them
        // available for the second.
        std::vector<Matrix*> args{mat(1, c.a.m, c.a.n, c.a.v)};
        if (c.b.m >= 0) args.push_back(mat(2, c.b.m, c.b.n, c.b.v));
        expectMatrix(run(c.op, args), c.result, c.what);
        // Written over its first operand, the result is the same.
        mat(1, c.a.m, c.a.n, c.a.v);
        // args still fits after the refill because it holds the addresses of the records, not
        // their values. The destination is now record 1, so the function must not lose its first
        // operand while it writes the result.
        expectMatrix(run(c.op, args, 1), c.result, std::string(c.what) + " (over an operand)");
    }
}

TEST_F(Numtext, DotAlongADimension) {
    // For [1 2; 3 4] with itself, dimension 1 sums down the columns: 1 + 9 = 10 and 4 + 16 = 20.
    // Dimension 2 sums along the rows: 1 + 4 = 5 and 9 + 16 = 25. A row vector with dimension 1
    // has nothing to sum and gives the products 1 and 4, so an explicit dimension overrides the
    // usual single result for vectors.
    struct DimCase {
        double dim;
        Shape a, result;
    } cases[] = {
        {1, {2, 2, {1, 3, 2, 4}}, {1, 2, {10, 20}}},
        {2, {2, 2, {1, 3, 2, 4}}, {2, 1, {5, 25}}},
        {1, {1, 2, {1, 2}}, {1, 2, {1, 4}}},
        {2, {1, 2, {1, 2}}, {1, 1, {5}}},
    };
    for (const DimCase& c : cases) {
        Matrix* a = mat(1, c.a.m, c.a.n, c.a.v);
        // The same record is passed as both operands.
        expectMatrix(run(VRTC_NT_DOT, {a, a, num(2, c.dim)}), c.result, "dim " + std::to_string(c.dim));
    }
    EXPECT_RAISES(run(VRTC_NT_DOT, {mat(1, 1, 2, {1, 2}), rec(1), num(2, 3)}),
                  "Runtime Error: dot: Dimension argument must be 1 or 2., line 3");
}

TEST_F(Numtext, SingularInverseIsInfAndLog2OfNegativesComplex) {
    ::testing::internal::CaptureStdout();
    // A singular matrix is no error: the call returns a matrix filled with Inf and prints a
    // warning. The capture has to start before this call to catch it.
    expectMatrix(run(VRTC_NT_INV, {mat(1, 2, 2, {1, 2, 2, 4})}), {2, 2, {kInf, kInf, kInf, kInf}}, "singular");
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "warning: Matrix is singular to working precision.\n");
    Matrix* r = run(VRTC_NT_LOG2, {mat(1, 1, 2, {-4, 2})});
    ASSERT_TRUE(vrtcIsComplex(r));
    EXPECT_EQ(r->pr[0], 2.0);
    // log2(-4) is log(4) / log(2) = 2 plus i * pi / log(2). The positive element beside it keeps
    // an imaginary part of 0.
    EXPECT_EQ(r->pi[0], 3.14159265358979323846 / std::log(2.0));
    EXPECT_EQ(r->pr[1], 1.0);
    EXPECT_EQ(r->pi[1], 0.0);
}

// The linear algebra of complex operands: exact cases, a result whose
// imaginary parts all vanish comes back real.
TEST_F(Numtext, LinearAlgebraTakesComplexOperands) {
    // The table builds its operands before the loop starts, so each matrix needs a record of its
    // own; reusing a number would overwrite the operand of an earlier row. Together with record 0
    // for the result, this takes up the fixture's eight records.
    struct ComplexCase {
        const char* what;
        int op;
        Matrix* a;
        Matrix* b;
        Shape re, im;  // im.v empty: a real result
    } cases[] = {
        {"det with a row exchange", VRTC_NT_DET, cmat(1, 2, 2, {0, 3, 2, 4}, {1, 0, 0, 0}), nullptr, {1, 1, {-6}}, {1, 1, {4}}},
        {"inv", VRTC_NT_INV, cmat(2, 2, 2, {0, 0, 0, 4}, {2, 0, 0, 0}), nullptr, {2, 2, {0, 0, 0, 0.25}}, {2, 2, {-0.5, 0, 0, 0}}},
        {"dot conjugates a", VRTC_NT_DOT, cmat(3, 1, 2, {0, 2}, {1, 0}), cmat(4, 1, 2, {0, 3}, {1, 0}), {1, 1, {7}}, {1, 1, {}}},
        {"trace", VRTC_NT_TRACE, cmat(5, 2, 2, {0, 0, 0, 2}, {1, 0, 0, 0}), nullptr, {1, 1, {2}}, {1, 1, {1}}},
        {"kron with a real b", VRTC_NT_KRON, cmat(6, 1, 2, {1, 0}, {0, 1}), num(7, 2), {1, 2, {2, 0}}, {1, 2, {0, 2}}},
    };
    for (const ComplexCase& c : cases) {
        std::vector<Matrix*> args{c.a};
        if (c.b) args.push_back(c.b);
        Matrix* r = run(c.op, args);
        ASSERT_EQ(vrtcRows(r), c.re.m) << c.what;
        ASSERT_EQ(vrtcColumns(r), c.re.n) << c.what;
        const int count = c.re.m * c.re.n;
        EXPECT_TRUE(bitsEqual(c.re.v, std::vector<double>(r->pr, r->pr + count))) << c.what;
        // The record must be complex exactly when imaginary parts are expected. In the dot case
        // conj(i) * i + 2 * 3 = 7, so the result has to come back real.
        ASSERT_EQ(vrtcIsComplex(r) != 0, !c.im.v.empty()) << c.what;
        if (!c.im.v.empty()) {
            EXPECT_TRUE(bitsEqual(c.im.v, std::vector<double>(r->pi, r->pi + count))) << c.what;
        }
    }
    // The second row, [i -1], is i times the first, [1 i], so the rank is 1. Looking at the real
    // or imaginary parts alone would give 2.
    expectMatrix(run(VRTC_NT_RANK, {cmat(1, 2, 2, {1, 0, 0, -1}, {0, 1, 1, 0})}), {1, 1, {1}}, "rank of [1 i; i -1]");
}

TEST_F(Numtext, TextsAreWrittenAndReadAsTheLanguageDoes) {
    // A precision of 0 means that no second argument is passed, so the default of 15 digits
    // applies. The sign of negative zero is dropped in the text, and an empty matrix is written as
    // a zeros call because brackets alone would lose its 0x3 shape.
    struct TextCase {
        const char* what;
        int op;
        Shape a;
        double precision;  // 0: none
        const char* result;
    } writes[] = {
        {"matrix", VRTC_NT_MAT2STR, {2, 2, {1, 3, 2, 4}}, 0, "[1 2;3 4]"},
        {"specials", VRTC_NT_MAT2STR, {1, 4, {0.1, -2.5, kInf, kNaN}}, 0, "[0.1 -2.5 Inf NaN]"},
        {"15 digits", VRTC_NT_MAT2STR, {1, 1, {3.14159265358979323846}}, 0, "3.14159265358979"},
        {"precision", VRTC_NT_MAT2STR, {1, 1, {3.14159265358979323846}}, 4, "3.142"},
        {"negative zero", VRTC_NT_MAT2STR, {1, 1, {-0.0}}, 0, "0"},
        {"column", VRTC_NT_MAT2STR, {2, 1, {1, 2}}, 0, "[1;2]"},
        {"empty keeps its shape", VRTC_NT_MAT2STR, {0, 3, {}}, 0, "zeros(0,3)"},
        {"int2str rounds half away", VRTC_NT_INT2STR, {1, 1, {-2.5}}, 0, "-3"},
    };
    for (const TextCase& c : writes) {
        std::vector<Matrix*> args{mat(1, c.a.m, c.a.n, c.a.v)};
        if (c.precision > 0) args.push_back(num(2, c.precision));
        EXPECT_EQ(textOf(run(c.op, args)), c.result) << c.what;
    }
    // The quote inside the text is doubled, so that the result reads as a literal of the same
    // text.
    EXPECT_EQ(textOf(run(VRTC_NT_MAT2STR, {text(1, "it's")})), "'it''s'");

    // Text that is not one whole number gives NaN and no report. "0x10" is worth keeping: C's
    // strtod would accept it as hexadecimal, so a plain call to it is not enough. Blanks around
    // the number are accepted, but "1 2" is not.
    struct Read {
        const char* text;
        double value;
    } reads[] = {{"3.25", 3.25}, {" -1e3 ", -1000}, {"+.5", 0.5}, {"Inf", kInf}, {"-inf", -kInf},
                 {"nan", kNaN},  {"abc", kNaN},     {"1 2", kNaN}, {"0x10", kNaN}, {"", kNaN}};
    for (const Read& c : reads) expectMatrix(run(VRTC_NT_STR2DOUBLE, {text(1, c.text)}), {1, 1, {c.value}}, c.text);
    expectMatrix(run(VRTC_NT_STR2DOUBLE, {num(1, 5)}), {1, 1, {kNaN}}, "a number is not a text");

    // In "5 -6, 7" the minus follows a blank and touches its digit, so it starts a new element
    // instead of subtracting. A newline separates rows as a semicolon does, and blank text gives
    // 0x0 like "[]".
    struct Literal {
        const char* text;
        Shape result;
    } literals[] = {
        {"[1 2; 3 4]", {2, 2, {1, 3, 2, 4}}},
        {"5 -6, 7", {1, 3, {5, -6, 7}}},
        {"1\n2", {2, 1, {1, 2}}},
        {"[]", {0, 0, {}}},
        {"  ", {0, 0, {}}},
        {"[Inf -NaN 1e-2]", {1, 3, {kInf, kNaN, 0.01}}},
    };
    for (const Literal& c : literals) expectMatrix(run(VRTC_NT_STR2NUM, {text(1, c.text)}), c.result, c.text);

    // Overlapping matches count separately: "22" occurs in "222" at the first and at the second
    // character, so two stars are written. A search that resumes after each match would give "*2".
    EXPECT_EQ(textOf(run(VRTC_NT_STRREP, {text(1, "abc 2 def 22 ghi 222"), text(2, "22"), text(3, "*")})),
              "abc 2 def * ghi **");
    // The result is twice as long as the operand it overwrites, so the record's storage can't
    // simply be reused in place.
    EXPECT_EQ(textOf(run(VRTC_NT_STRREP, {text(1, "aaa"), text(2, "a"), text(3, "bb")}, 1)), "bbbbbb");
    EXPECT_EQ(textOf(run(VRTC_NT_STRREP, {text(1, "abc"), text(2, ""), text(3, "x")})), "abc");
    EXPECT_EQ(textOf(run(VRTC_NT_STRTRIM, {text(1, " \t a b \n")}, 1)), "a b");
    // A text of blanks trims to 1x0, not 0x0, and keeps its text flag.
    Matrix* blank = run(VRTC_NT_STRTRIM, {text(1, "   ")});
    EXPECT_EQ(vrtcRows(blank), 1);
    EXPECT_EQ(vrtcColumns(blank), 0);
    EXPECT_TRUE(blank->string_flag);
}

TEST_F(Numtext, CellsOfTextsKeepTheirShape) {
    // Two items are texts and the third is a number at first. str2double answers NaN for the
    // number and keeps the 1x3 shape, while strtrim refuses the whole cell.
    VrtcBox* box = vrtcNewBox(rec(1), VRTC_CELL, 1, 3, 0);
    vrtCreateString(&box->items[0], " 1.5");
    vrtCreateString(&box->items[1], "x ");
    vrtCreateRealScalar(&box->items[2], 2.0);
    expectMatrix(run(VRTC_NT_STR2DOUBLE, {rec(1)}), {1, 3, {1.5, kNaN, kNaN}}, "str2double");
    EXPECT_RAISES(run(VRTC_NT_STRTRIM, {rec(1)}),
                  "Runtime Error: strtrim: Input should be a string or a cell array of strings., line 3");
    // With the number replaced by an empty text, the cell holds only texts and strtrim accepts it.
    vrtCreateString(&box->items[2], "");
    // Written over the cell itself, and into another record.
    for (int into : {2, 1}) {
        // The order of the destinations matters: record 2 comes first, while record 1 still holds
        // the untrimmed source. The second pass overwrites the source, so the strrep below starts
        // from trimmed texts.
        Matrix* r = run(VRTC_NT_STRTRIM, {rec(1)}, into);
        ASSERT_EQ(vrtcKind(r), VRTC_CELL);
        VrtcBox* out = vrtcBoxOf(r);
        ASSERT_EQ(out->m, 1);
        ASSERT_EQ(out->n, 3);
        EXPECT_EQ(textOf(&out->items[0]), "1.5");
        EXPECT_EQ(textOf(&out->items[1]), "x");
        EXPECT_EQ(vrtcColumns(&out->items[2]), 0);
    }
    // The pattern and its replacement use records 3 and 4 so that the cell in record 1 is left
    // alone. Only the item "x" matches; "1.5" is copied unchanged.
    run(VRTC_NT_STRREP, {rec(1), text(3, "x"), text(4, "yz")}, 2);
    EXPECT_EQ(textOf(&vrtcBoxOf(rec(2))->items[1]), "yz");
    EXPECT_EQ(textOf(&vrtcBoxOf(rec(2))->items[0]), "1.5");
}

TEST_F(Numtext, BadArgumentsReportAndReleaseEverything) {
    struct Bad {
        // Each case lists its operands as shapes, which the loop places in records 1 and 2. Blocks
        // left behind by a report would show in the fixture's final count.
        int op;
        std::vector<Shape> args;
        const char* text;
    } cases[] = {
        {VRTC_NT_DET, {{1, 3, {1, 2, 3}}}, "det: Matrix must be square."},
        {VRTC_NT_INV, {{2, 1, {1, 2}}}, "inv: Matrix must be square."},
        {VRTC_NT_DOT, {{1, 2, {1, 2}}, {1, 3, {1, 2, 3}}}, "dot: Vectors must be the same length."},
        {VRTC_NT_CROSS, {{1, 2, {1, 2}}, {1, 2, {1, 2}}},
         "cross: A and B must be of length 3 in the dimension in which the cross product is taken."},
        {VRTC_NT_RANK, {{1, 2, {1, kNaN}}}, "rank: the matrix holds NaN or Inf"},
        {VRTC_NT_NTHROOT, {{1, 1, {-8}}, {1, 1, {2}}}, "nthroot: If X is negative, N must be an odd integer."},
        {VRTC_NT_HYPOT, {{1, 2, {1, 2}}, {1, 3, {1, 2, 3}}}, "Array shape mismatch: combining 1x2 with 1x3"},
        {VRTC_NT_FACTORIAL, {{1, 1, {2.5}}}, "factorial: N must be an array of real non-negative integers."},
        {VRTC_NT_NCHOOSEK, {{1, 1, {3}}, {1, 1, {4}}}, "nchoosek: K must be an integer between 0 and N."},
        {VRTC_NT_ISPRIME, {{1, 1, {-1}}}, "isprime: All entries of X must be nonnegative integers."},
        {VRTC_NT_GCD, {{1, 1, {1.5}}, {1, 1, {2}}}, "gcd: Inputs must be real integers."},
        {VRTC_NT_LCM, {{1, 1, {-2}}, {1, 1, {2}}}, "lcm: Input arguments must contain positive integers."},
        {VRTC_NT_RANDI, {{1, 1, {0}}},
         "randi: The first input must be a positive integer scalar or a range [IMIN IMAX] of integers."},
        {VRTC_NT_RAND, {{1, 1, {1.5}}}, "rand: Size inputs must be integers."},
    };
    for (const Bad& c : cases) {
        std::vector<Matrix*> args;
        for (std::size_t k = 0; k < c.args.size(); ++k)
            args.push_back(mat(1 + static_cast<int>(k), c.args[k].m, c.args[k].n, c.args[k].v));
        EXPECT_RAISES(run(c.op, args), std::string("Runtime Error: ") + c.text + ", line 3");
    }
    // The last entry is a proper literal whose rows have two and one elements, so it fails on its
    // shape and gets a different report from the others, which fail as text.
    const char* const notLiterals[] = {"1 + 2", "pi", "[1 2", "1 2]", "[1 2] 3", "2*3", "1, 2; 3"};
    for (const char* s : notLiterals) {
        // Wrapping one side in std::string makes this a comparison of contents; two plain char
        // pointers would compare addresses.
        const std::string expected = std::string("1, 2; 3") == s
                                         ? "Runtime Error: str2num: Dimensions of arrays being concatenated are not "
                                           "consistent., line 3"
                                         : "Runtime Error: str2num: only numbers, rows and matrices written as "
                                           "literals are supported, line 3";
        EXPECT_RAISES(run(VRTC_NT_STR2NUM, {text(1, s)}), expected) << s;
    }
    // A matrix of two rows is not a text row.
    EXPECT_RAISES(run(VRTC_NT_STRREP, {mat(1, 2, 2, {97, 98, 99, 100}), text(2, "a"), text(3, "b")}),
                  "Runtime Error: strrep: Char inputs must be row vectors., line 3");
    EXPECT_RAISES(run(VRTC_NT_GCD, {cplxOf(1), num(2, 2)}), "Runtime Error: gcd: complex arguments are not supported, line 3");
}

TEST_F(Numtext, TocCountsFromTicOnAMonotonicClock) {
    // tic takes no destination here. The time it notes serves each toc below, including the
    // printing one, so this call must come first.
    vrtcNumtext(nullptr, VRTC_NT_TIC, 0, nullptr);
    // The value is read out at once, because the next run writes its result into the same record.
    const double first = run(VRTC_NT_TOC, {})->pr[0];
    const double second = run(VRTC_NT_TOC, {})->pr[0];
    EXPECT_GE(first, 0.0);
    EXPECT_GE(second, first);
    EXPECT_LT(second, 60.0);
    // Without a destination, toc prints.
    ::testing::internal::CaptureStdout();
    vrtcNumtext(nullptr, VRTC_NT_TOC, 0, nullptr);
    const std::string line = ::testing::internal::GetCapturedStdout();
    // regex_match has to cover the whole output, so additional text before or after the line, or a
    // number without six decimals, fails.
    EXPECT_TRUE(std::regex_match(line, std::regex("Elapsed time is [0-9]+\\.[0-9]{6} seconds\\.\n"))) << line;
}

TEST_F(Numtext, RandomFormsGiveTheirShapesAndRanges) {
    // Zero and negative sizes give empty results: rand(0, 3) keeps its 0x3 shape, and a single
    // size of -2 counts as 0 in both dimensions.
    expectMatrix(run(VRTC_NT_RAND, {num(1, 0), num(2, 3)}), {0, 3, {}}, "rand(0, 3)");
    expectMatrix(run(VRTC_NT_RANDN, {num(1, -2)}), {0, 0, {}}, "randn(-2)");
    Matrix* u = run(VRTC_NT_RAND, {num(1, 50), num(2, 40)});
    ASSERT_EQ(vrtcRows(u), 50);
    ASSERT_EQ(vrtcColumns(u), 40);
    double sum = 0.0;
    for (int k = 0; k < 2000; ++k) {
        EXPECT_GT(u->pr[k], 0.0);
        EXPECT_LT(u->pr[k], 1.0);
        sum += u->pr[k];
    }
    // The mean of 2000 uniform values has a standard deviation of about 0.0065, so a limit of 0.05
    // is more than seven deviations wide and a chance failure is very unlikely.
    EXPECT_NEAR(sum / 2000, 0.5, 0.05);
    // This overwrites record 0, so u must not be read from here on.
    Matrix* g = run(VRTC_NT_RANDN, {num(1, 1), num(2, 4000)});
    double mean = 0.0, square = 0.0;
    for (int k = 0; k < 4000; ++k) mean += g->pr[k], square += g->pr[k] * g->pr[k];
    EXPECT_NEAR(mean / 4000, 0.0, 0.1);
    // The mean square of 4000 normal values varies by about 0.022, which makes 0.1 about four and
    // a half deviations; fewer samples would need a wider limit.
    EXPECT_NEAR(square / 4000, 1.0, 0.1);
    Matrix* d = run(VRTC_NT_RANDI, {mat(1, 1, 2, {-2, 2}), num(2, 3), num(3, 300)});
    ASSERT_EQ(vrtcRows(d), 3);
    bool seen[5] = {};
    for (int k = 0; k < 900; ++k) {
        ASSERT_EQ(d->pr[k], std::floor(d->pr[k]));
        ASSERT_GE(d->pr[k], -2.0);
        ASSERT_LE(d->pr[k], 2.0);
        // The value plus 2 maps -2..2 to the indices 0..4. The checks above must end the test on a
        // fraction or a value out of range, or this would write outside the array. With 900 draws,
        // missing one of the five values by chance is practically impossible.
        seen[static_cast<int>(d->pr[k]) + 2] = true;
    }
    for (bool s : seen) EXPECT_TRUE(s);
    expectMatrix(run(VRTC_NT_RANDI, {num(1, 1)}), {1, 1, {1}}, "randi(1)");
    // One argument of two elements is read as rows and columns, while three elements are refused
    // below.
    Matrix* sized = run(VRTC_NT_RAND, {mat(1, 1, 2, {2, 3})});
    EXPECT_EQ(vrtcRows(sized), 2);
    EXPECT_EQ(vrtcColumns(sized), 3);
    expectMatrix(run(VRTC_NT_RANDI, {num(1, 1), mat(2, 1, 2, {1, 2})}), {1, 2, {1, 1}}, "randi(1, [1 2])");
    EXPECT_RAISES(run(VRTC_NT_RAND, {mat(1, 1, 3, {1, 2, 3})}), "Runtime Error: rand: Size inputs must be scalar., line 3");
}

}  // namespace
