// Polynomials and signals (vrtcPolynomial): a table of cases per family
// with values and shapes checked exactly where the arithmetic is exact,
// closed forms (a cubic spline reproduces a cubic, pchip keeps monotone
// data monotone, filter against its recurrence written out), the errors
// by their text, and no block left behind by a report.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records_fixture.hpp"

using namespace vrt_test;

namespace {

// Fed to ROOTS to provoke its NaN-or-Inf report; no expected result holds it.
const double kInf = std::numeric_limits<double>::infinity();
// Serves both as a query value and as an expected result. NaN compares unequal to itself, so
// results holding it are checked with tolerance 0, through bitsEqual, and not through EXPECT_NEAR.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// An m x n matrix as a literal, with v in column-major order: {2, 2, {1, 2, 3, 4}} has the columns
// (1, 2) and (3, 4). v has to hold m * n values, since expectShape reads that many from the result
// and indexes v alongside them.
struct Shape {
    int m, n;
    std::vector<double> v;
};

// Shares the fixture's eight records by a fixed convention: arguments go into records 1 to 5 and
// results into 6 and 7. Keeping them apart means that storing a result does not disturb an
// argument still to be read.
class Polynomials : public RecordsTest {
protected:
    // Refills record k in place and returns its address, so a pointer from an earlier call with
    // the same k now sees the new contents.
    Matrix* mat(int k, const Shape& s) { return fill(k, s.m, s.n, s.v); }
    // Output k into record 6 + k.
    Matrix* run(int op, std::vector<Matrix*> args, int nout = 1) {
        // Both slots are handed over whatever nout is. The return value is always record 6, so a
        // result must be checked before the next run replaces it; a second result is read through
        // rec(7).
        Matrix* outs[2] = {rec(6), rec(7)};
        vrtcPolynomial(op, nout, outs, static_cast<int>(args.size()), args.data());
        return rec(6);
    }
};

// The order of checks matters: rows, columns and realness are asserted before s.m * s.n values are
// read from pr, or a result of the wrong size would be read past its end. The ASSERT macros leave
// only this helper, so the calling test goes on after a mismatch.
void expectShape(Matrix* a, const Shape& s, const std::string& what, double tol = 0.0) {
    ASSERT_EQ(vrtcRows(a), s.m) << what;
    ASSERT_EQ(vrtcColumns(a), s.n) << what;
    ASSERT_FALSE(vrtcIsComplex(a)) << what;
    std::vector<double> got(a->pr, a->pr + s.m * s.n);
    // Zero, the default, asks for an exact match and is not a tolerance of nothing passed to
    // EXPECT_NEAR. That path also handles NaN and empties.
    if (tol == 0.0) {
        EXPECT_TRUE(bitsEqual(s.v, got)) << what;
        return;
    }
    for (std::size_t k = 0; k < got.size(); ++k) EXPECT_NEAR(got[k], s.v[k], tol) << what << " [" << k << "]";
}

// The mark for an absent argument is m == -1 and not a size of zero, because 0 x 0 is a real
// argument here, as in "polyval of []".
const Shape kNone{-1, -1, {}};

// One call and its result: a, b, c and option become the arguments in that order, and result is
// compared without tolerance. A row therefore needs numbers whose arithmetic comes out exact in
// double.
struct Case {
    const char* what;
    int op;
    Shape a, b, c;  // m == -1: not given
    const char* option;
    Shape result;
};

TEST_F(Polynomials, ExactCasesOfEveryFunction) {
    // Some results traced. Horner at 2 with 1 2 3: (1 * 2 + 2) * 2 + 3 = 11. "conv same, even b":
    // the full product is 1 3 6 6 5 3, and the middle three, starting at the third value, are 6 6
    // 5. "filter IIR": each output is 1 plus half the one before, so 1, 1.5, 1.75, 1.875.
    const Case cases[] = {
        {"polyval Horner", VRTC_PL_POLYVAL, {1, 3, {1, 2, 3}}, {2, 2, {0, 1, 2, -1}}, kNone, nullptr, {2, 2, {3, 6, 11, 2}}},
        {"polyval of []", VRTC_PL_POLYVAL, {0, 0, {}}, {1, 2, {5, 6}}, kNone, nullptr, {1, 2, {0, 0}}},
        {"polyval keeps NaN", VRTC_PL_POLYVAL, {1, 2, {1, 0}}, {1, 1, {kNaN}}, kNone, nullptr, {1, 1, {kNaN}}},
        {"polyder", VRTC_PL_POLYDER, {1, 4, {1, 2, 3, 4}}, kNone, kNone, nullptr, {1, 3, {3, 4, 3}}},
        {"polyder of a column gives a row", VRTC_PL_POLYDER, {3, 1, {0, 2, 1}}, kNone, kNone, nullptr, {1, 1, {2}}},
        {"polyder of a constant", VRTC_PL_POLYDER, {1, 1, {5}}, kNone, kNone, nullptr, {1, 1, {0}}},
        {"polyder of a product", VRTC_PL_POLYDER, {1, 2, {1, 1}}, {1, 2, {1, -1}}, kNone, nullptr, {1, 2, {2, 0}}},
        {"polyder of a product with a constant", VRTC_PL_POLYDER, {1, 1, {3}}, {1, 3, {1, 0, 0}}, kNone, nullptr, {1, 2, {6, 0}}},
        {"polyint", VRTC_PL_POLYINT, {1, 3, {3, 2, 1}}, kNone, kNone, nullptr, {1, 4, {1, 1, 1, 0}}},
        {"polyint with a constant", VRTC_PL_POLYINT, {1, 2, {4, 0}}, {1, 1, {7}}, kNone, nullptr, {1, 3, {2, 0, 7}}},
        {"conv full", VRTC_PL_CONV, {1, 3, {1, 2, 3}}, {1, 2, {1, 1}}, kNone, nullptr, {1, 4, {1, 3, 5, 3}}},
        {"conv follows the longer", VRTC_PL_CONV, {3, 1, {1, 2, 3}}, {1, 2, {1, 1}}, kNone, nullptr, {4, 1, {1, 3, 5, 3}}},
        {"conv same", VRTC_PL_CONV, {1, 3, {1, 2, 3}}, {1, 3, {1, 1, 1}}, kNone, "same", {1, 3, {3, 6, 5}}},
        {"conv same, even b", VRTC_PL_CONV, {1, 3, {1, 2, 3}}, {1, 4, {1, 1, 1, 1}}, kNone, "same", {1, 3, {6, 6, 5}}},
        {"conv valid", VRTC_PL_CONV, {1, 4, {1, 2, 3, 4}}, {1, 2, {1, 1}}, kNone, "valid", {1, 3, {3, 5, 7}}},
        {"conv valid, b longer", VRTC_PL_CONV, {1, 2, {1, 2}}, {1, 3, {1, 1, 1}}, kNone, "valid", {1, 0, {}}},
        {"filter IIR", VRTC_PL_FILTER, {1, 1, {1}}, {1, 2, {1, -0.5}}, {1, 4, {1, 1, 1, 1}}, nullptr, {1, 4, {1, 1.5, 1.75, 1.875}}},
        {"filter FIR", VRTC_PL_FILTER, {1, 2, {0.5, 0.5}}, {1, 1, {1}}, {1, 4, {2, 4, 6, 8}}, nullptr, {1, 4, {1, 3, 5, 7}}},
        {"filter divides by a(1)", VRTC_PL_FILTER, {1, 2, {2, 2}}, {1, 1, {2}}, {3, 1, {1, 2, 3}}, nullptr, {3, 1, {1, 3, 5}}},
        {"filter down columns", VRTC_PL_FILTER, {1, 2, {1, 1}}, {1, 1, {1}}, {2, 2, {1, 2, 3, 4}}, nullptr, {2, 2, {1, 3, 3, 7}}},
        {"filter of an empty", VRTC_PL_FILTER, {1, 1, {1}}, {1, 1, {1}}, {0, 3, {}}, nullptr, {0, 3, {}}},
        {"interp1 linear, NaN outside", VRTC_PL_INTERP1, {1, 3, {1, 2, 3}}, {1, 3, {1, 4, 9}}, {1, 5, {1.5, 3, 0, 4, kNaN}}, nullptr,
         {1, 5, {2.5, 9, kNaN, kNaN, kNaN}}},
        {"interp1 in xq's shape", VRTC_PL_INTERP1, {3, 1, {1, 2, 3}}, {1, 3, {1, 4, 9}}, {2, 1, {2, 2.5}}, nullptr, {2, 1, {4, 6.5}}},
        {"interp1 of a descending grid", VRTC_PL_INTERP1, {1, 3, {3, 2, 1}}, {1, 3, {9, 4, 1}}, {1, 1, {2.5}}, nullptr, {1, 1, {6.5}}},
        {"interp1 nearest, a tie goes up", VRTC_PL_INTERP1, {1, 3, {1, 2, 3}}, {1, 3, {1, 4, 9}}, {1, 3, {1.4, 1.5, 1.6}}, "nearest",
         {1, 3, {1, 4, 4}}},
        {"interp1 previous", VRTC_PL_INTERP1, {1, 3, {1, 2, 3}}, {1, 3, {1, 4, 9}}, {1, 4, {1.5, 3, 0.5, 4}}, "previous",
         {1, 4, {1, 9, kNaN, kNaN}}},
        {"interp1 next", VRTC_PL_INTERP1, {1, 3, {1, 2, 3}}, {1, 3, {1, 4, 9}}, {1, 4, {1.5, 1, 0.5, 4}}, "next",
         {1, 4, {4, 1, kNaN, kNaN}}},
        {"interp1 of a constant pchip", VRTC_PL_INTERP1, {1, 3, {1, 2, 3}}, {1, 3, {5, 5, 5}}, {1, 2, {1.5, 7}}, "pchip",
         {1, 2, {5, 5}}},
        {"spline through two points is the line", VRTC_PL_SPLINE, {1, 2, {0, 2}}, {1, 2, {1, 5}}, {1, 2, {1, 3}}, nullptr, {1, 2, {3, 7}}},
        {"spline through three is the parabola", VRTC_PL_SPLINE, {1, 3, {0, 1, 2}}, {1, 3, {0, 1, 4}}, {1, 2, {1.5, 3}}, nullptr,
         {1, 2, {2.25, 9}}},
    };
    for (const Case& c : cases) {
        // Absent arguments are left out and not passed as placeholders, so the option's position
        // depends on the row: third for conv, fourth for interp1, though its text always sits in
        // record 4.
        std::vector<Matrix*> args{mat(1, c.a)};
        if (c.b.m >= 0) args.push_back(mat(2, c.b));
        if (c.c.m >= 0) args.push_back(mat(3, c.c));
        if (c.option) args.push_back(text(4, c.option));
        expectShape(run(c.op, args), c.result, c.what);
    }
}

// The number of roots is the number of coefficients, less the leading zeros, less one: 0 0 1 -3 0
// 0 gives 6 - 2 - 1 = 3, namely 3, 0, 0.
TEST_F(Polynomials, RootsOfTheCompanionMatrix) {
    // (x-1)(x-2)(x-3), largest first.
    expectShape(run(VRTC_PL_ROOTS, {mat(1, {1, 4, {1, -6, 11, -6}})}), {3, 1, {3, 2, 1}}, "cubic", 1e-13);
    // Leading zeros dropped; each trailing zero a root at 0, last.
    expectShape(run(VRTC_PL_ROOTS, {mat(1, {1, 6, {0, 0, 1, -3, 0, 0}})}), {3, 1, {3, 0, 0}}, "zeros", 1e-15);
    // x^2 - 1 has a symmetric companion matrix: its values ascend, as eig gives them.
    expectShape(run(VRTC_PL_ROOTS, {mat(1, {1, 3, {1, 0, -1}})}), {2, 1, {-1, 1}}, "symmetric companion");
    // With no roots the result is still a column, 0 x 1, and the shape check insists on that.
    expectShape(run(VRTC_PL_ROOTS, {mat(1, {1, 1, {5}})}), {0, 1, {}}, "constant");
    expectShape(run(VRTC_PL_ROOTS, {mat(1, {1, 3, {0, 0, 0}})}), {0, 1, {}}, "all zero");
    // x^2 + 1: +-i, the positive imaginary part first.
    Matrix* r = run(VRTC_PL_ROOTS, {mat(1, {1, 3, {1, 0, 1}})});
    // Has to stop the test for a real result, before pi is read below.
    ASSERT_TRUE(vrtcIsComplex(r));
    EXPECT_TRUE(bitsEqual({0, 0}, {r->pr[0], r->pr[1]}));
    EXPECT_TRUE(bitsEqual({1, -1}, {r->pi[0], r->pi[1]}));
    // polyval at complex points: x^2 + 1 vanishes at i; (1 + i)^2 + 1 = 1 + 2i.
    Matrix* at = fill(2, 1, 2, {0, 1}, {1, 1});
    // Writes record 6 again, so y and r are the same record from here on; the checks on r must
    // stay above this call.
    Matrix* y = run(VRTC_PL_POLYVAL, {mat(1, {1, 3, {1, 0, 1}}), at});
    ASSERT_TRUE(vrtcIsComplex(y));
    EXPECT_TRUE(bitsEqual({0, 1}, {y->pr[0], y->pr[1]}));
    EXPECT_TRUE(bitsEqual({0, 2}, {y->pi[0], y->pi[1]}));
    EXPECT_RAISES(run(VRTC_PL_ROOTS, {mat(1, {1, 2, {1, kInf}})}),
                  "Runtime Error: Input to ROOTS must not contain NaN or Inf., line 3");
}

// Each call asks for two outputs, the quotient in record 6 and the remainder in record 7, except
// the failing one.
TEST_F(Polynomials, DeconvUndoesConv) {
    // x^2 + 5x + 6 = (x + 2)(x + 3) leaves nothing over, yet the remainder keeps the length of y:
    // three zeros.
    run(VRTC_PL_DECONV, {mat(1, {1, 3, {1, 5, 6}}), mat(2, {1, 2, {1, 2}})}, 2);
    expectShape(rec(6), {1, 2, {1, 3}}, "q");
    expectShape(rec(7), {1, 3, {0, 0, 0}}, "r");
    // The last coefficient is one more than in the exact product, so the remainder is 0 0 1.
    run(VRTC_PL_DECONV, {mat(1, {1, 3, {1, 5, 7}}), mat(2, {1, 2, {1, 2}})}, 2);
    expectShape(rec(7), {1, 3, {0, 0, 1}}, "remainder");
    // A divisor longer than y: q 0, r y.
    run(VRTC_PL_DECONV, {mat(1, {1, 2, {1, 2}}), mat(2, {1, 3, {1, 1, 1}})}, 2);
    expectShape(rec(6), {1, 1, {0}}, "short q");
    expectShape(rec(7), {1, 2, {1, 2}}, "short r");
    EXPECT_RAISES(run(VRTC_PL_DECONV, {mat(1, {1, 2, {1, 2}}), mat(2, {1, 2, {0, 1}})}),
                  "Runtime Error: First coefficient of A must be non-zero., line 3");
}

// Coefficients come back as a row, highest power first, even when y is a column. For the line, the
// means are 1.5 and 2.75, the slope is 5.5 / 5 = 1.1 and the intercept 2.75 - 1.1 * 1.5 = 1.1.
TEST_F(Polynomials, PolyfitIsLeastSquares) {
    // Exact data of degree 2 come back to rounding; a line through noisy
    // points is the normal equations' answer.
    expectShape(run(VRTC_PL_POLYFIT, {mat(1, {1, 5, {0, 1, 2, 3, 4}}), mat(2, {1, 5, {1, 2, 5, 10, 17}}), mat(3, {1, 1, {2}})}),
                {1, 3, {1, 0, 1}}, "parabola", 1e-13);
    // x = 0..3, y = 1 3 2 5: slope 1.1, intercept 1.1 by the normal equations.
    expectShape(run(VRTC_PL_POLYFIT, {mat(1, {1, 4, {0, 1, 2, 3}}), mat(2, {4, 1, {1, 3, 2, 5}}), mat(3, {1, 1, {1}})}),
                {1, 2, {1.1, 1.1}}, "line", 1e-14);
    EXPECT_RAISES(run(VRTC_PL_POLYFIT, {mat(1, {1, 2, {0, 1}}), mat(2, {1, 3, {1, 2, 3}}), mat(3, {1, 1, {1}})}),
                  "Runtime Error: The first two inputs must have the same number of elements., line 3");
}

TEST_F(Polynomials, FilterIsTheDocumentedRecurrence) {
    // y(n) = b1 x(n) + b2 x(n-1) + b3 x(n-2) - a2 y(n-1) - a3 y(n-2), a1 = 1.
    const std::vector<double> b{0.2, 0.3, -0.1}, a{1, -0.6, 0.25}, x{1, -2, 3.5, 0, 4, 1, -1, 2};
    std::vector<double> y(x.size());
    for (std::size_t n = 0; n < x.size(); ++n) {
        double s = b[0] * x[n];
        // The guards on n treat samples before the start as zero. The second output is 0.2 * -2 +
        // 0.3 * 1 + 0.6 * 0.2 = 0.02.
        if (n >= 1) s += b[1] * x[n - 1] - a[1] * y[n - 1];
        if (n >= 2) s += b[2] * x[n - 2] - a[2] * y[n - 2];
        y[n] = s;
    }
    expectShape(run(VRTC_PL_FILTER, {mat(1, {1, 3, b}), mat(2, {1, 3, a}), mat(3, {1, 8, x})}), {1, 8, y}, "order 2", 1e-14);
    // Split in two, the second half from the first half's final states: the same as in one piece.
    run(VRTC_PL_FILTER, {mat(1, {1, 3, b}), mat(2, {1, 3, a}), mat(3, {1, 5, {1, -2, 3.5, 0, 4}})}, 2);
    // The expected values are read from the record itself, so this settles the 2 x 1 shape; the
    // numbers are tested by restarting from them below.
    expectShape(rec(7), {2, 1, {rec(7)->pr[0], rec(7)->pr[1]}}, "zf is a column of the states");
    // The states are copied to record 4 because record 7 is an output slot of the next run.
    mat(4, {2, 1, {rec(7)->pr[0], rec(7)->pr[1]}});
    run(VRTC_PL_FILTER, {mat(1, {1, 3, b}), mat(2, {1, 3, a}), mat(3, {1, 3, {1, -1, 2}}), rec(4)});
    // The first piece consumed five samples, so the second piece must give y[5] to y[7].
    expectShape(rec(6), {1, 3, {y[5], y[6], y[7]}}, "from zi", 1e-14);
    // Columns each from their own states.
    run(VRTC_PL_FILTER, {mat(1, {1, 2, {1, 1}}), mat(2, {1, 1, {1}}), mat(3, {2, 2, {1, 2, 3, 4}}), mat(4, {1, 2, {10, 20}})}, 2);
    // A state is added to its column's first output: 1 + 10 = 11, then 2 + 1 = 3; 3 + 20 = 23,
    // then 4 + 3 = 7. What remains is each column's last input, 2 and 4.
    expectShape(rec(6), {2, 2, {11, 3, 23, 7}}, "states per column");
    expectShape(rec(7), {1, 2, {2, 4}}, "final states per column");
    // Lengths 2 and 1 call for one state, and two are given.
    EXPECT_RAISES(run(VRTC_PL_FILTER, {mat(1, {1, 2, {1, 1}}), mat(2, {1, 1, {1}}), mat(3, {1, 2, {1, 2}}), mat(4, {1, 2, {1, 2}})}),
                  "Runtime Error: Initial conditions must be a vector of length max(length(a),length(b))-1., line 3");
    EXPECT_RAISES(run(VRTC_PL_FILTER, {mat(1, {1, 1, {1}}), mat(2, {1, 2, {0, 1}}), mat(3, {1, 1, {1}})}),
                  "Runtime Error: First denominator filter coefficient must be non-zero., line 3");
}

// The 2.28125 at the end is the Hermite midpoint on a unit interval: (1 + 4) / 2 + (2 - 3.75) / 8.
TEST_F(Polynomials, CubicInterpolation) {
    // The not-a-knot spline reproduces a cubic, inside and outside.
    const Shape x{1, 6, {0, 1, 2.5, 3, 4, 6}};
    // The queries -1 and 7 lie outside the grid 0 to 6, so extrapolation is tested along with the
    // inside points.
    std::vector<double> y, q{0.5, 1.75, 3.2, 5.5, -1, 7}, expected;
    for (double t : x.v) y.push_back(t * t * t - 2 * t + 1);
    for (double t : q) expected.push_back(t * t * t - 2 * t + 1);
    expectShape(run(VRTC_PL_SPLINE, {mat(1, x), mat(2, {1, 6, y}), mat(3, {1, 6, q})}), {1, 6, expected}, "spline", 1e-12);
    expectShape(run(VRTC_PL_INTERP1, {mat(1, x), mat(2, {1, 6, y}), mat(3, {1, 6, q}), text(4, "spline")}), {1, 6, expected},
                "interp1 spline extrapolates", 1e-12);
    // pchip keeps monotone data monotone (no overshoot at the step) and
    // goes through the points.
    const Shape sx{1, 6, {1, 2, 3, 4, 5, 6}}, sy{1, 6, {0, 0, 0, 1, 1, 1}};
    std::vector<double> fine;
    // Ten steps per interval, from 1 to 6, so every tenth point falls on a grid point.
    for (int k = 0; k <= 50; ++k) fine.push_back(1 + k * 0.1);
    Matrix* p = run(VRTC_PL_INTERP1, {mat(1, sx), mat(2, sy), mat(3, {1, 51, fine}), text(4, "pchip")});
    for (int k = 1; k < 51; ++k) {
        EXPECT_GE(p->pr[k], p->pr[k - 1]) << k;
        EXPECT_GE(p->pr[k], 0.0);
        EXPECT_LE(p->pr[k], 1.0);
    }
    // k = 30 is x = 4, the first grid point with value 1, so it has to be hit exactly.
    EXPECT_EQ(p->pr[30], 1.0);
    // pchip of x.^2 on 1:5 at 1.5: slopes 2 and 3.75 at 1 and 2 give 2.28125.
    expectShape(run(VRTC_PL_INTERP1, {mat(1, {1, 5, {1, 2, 3, 4, 5}}), mat(2, {1, 5, {1, 4, 9, 16, 25}}), mat(3, {1, 1, {1.5}}),
                                      text(4, "pchip")}),
                {1, 1, {2.28125}}, "pchip slopes");
}

// x, v and q are addresses of records 1, 2 and 3, and later calls refill those records; that is
// why x and v are set again further down.
TEST_F(Polynomials, ExtrapolationAndForms) {
    Matrix* x = mat(1, {1, 3, {1, 2, 3}});
    Matrix* v = mat(2, {1, 3, {1, 4, 9}});
    Matrix* q = mat(3, {1, 2, {0, 4}});
    // The end segments are carried on: 1 - 3 = -2 at 0 and 9 + 5 = 14 at 4.
    expectShape(run(VRTC_PL_INTERP1, {x, v, q, text(4, "linear"), text(5, "extrap")}), {1, 2, {-2, 14}}, "extrap");
    expectShape(run(VRTC_PL_INTERP1, {x, v, q, text(4, "linear"), mat(5, {1, 1, {-1}})}), {1, 2, {-1, -1}}, "a value");
    // Nothing precedes 0, so it stays NaN even with "extrap", while 4 takes the last value, 9.
    expectShape(run(VRTC_PL_INTERP1, {x, v, q, text(4, "previous"), text(5, "extrap")}), {1, 2, {kNaN, 9}}, "previous extrap");
    // interp1(v, xq): the grid 1:n.
    expectShape(run(VRTC_PL_INTERP1, {mat(1, {1, 3, {10, 20, 30}}), mat(2, {2, 1, {1.5, 2.5}})}), {2, 1, {15, 25}}, "no grid");
    // A matrix of values: each column on its own, a column of results per column.
    x = mat(1, {1, 3, {1, 2, 3}});
    expectShape(run(VRTC_PL_INTERP1, {x, mat(5, {3, 2, {1, 4, 9, 0, 10, 20}}), mat(3, {1, 2, {1.5, 3}})}),
                {2, 2, {2.5, 9, 5, 20}}, "columns");
    // pchip extrapolates without being asked: at 0 the first interval's cubic gives 0.5 for the
    // squares, and the straight column gives -10.
    expectShape(run(VRTC_PL_INTERP1, {x, mat(5, {3, 2, {1, 4, 9, 0, 10, 20}}), mat(3, {2, 1, {2.5, 0}}), text(4, "pchip")}),
                {2, 2, {6.21875, 0.5, 15, -10}}, "pchip columns", 1e-14);
    // Record 2 held the queries of the "no grid" call, so the values are restored; otherwise the
    // errors below could stem from a size mismatch.
    v = mat(2, {1, 3, {1, 4, 9}});
    EXPECT_RAISES(run(VRTC_PL_INTERP1, {x, v, q, text(4, "quintic")}), "Runtime Error: Invalid interpolation method., line 3");
    EXPECT_RAISES(run(VRTC_PL_INTERP1, {mat(1, {1, 3, {1, 3, 2}}), v, q}),
                  "Runtime Error: The grid vectors must be strictly monotonic increasing or decreasing., line 3");
    EXPECT_RAISES(run(VRTC_PL_INTERP1, {mat(1, {1, 2, {1, 2}}), v, q}),
                  "Runtime Error: The grid vectors do not define a grid of points that match the given values., line 3");
}

}  // namespace
