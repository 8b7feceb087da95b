// The host's matrix divisions and matrix power, against known solutions.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <random>

#include "operators_test.hpp"

namespace {

using host_test::Complex;
using host_test::cplx;
using host_test::near;
using host_test::Owned;
using host_test::real;
using host_test::Snapshot;
using host_test::stderrOf;

// Checks matrix division and matrix power by giving them problems whose answer is known
// beforehand. Often a solution is chosen first and multiplied by the matrix to make the right-hand
// side, which the host operator must then undo. Matrices are stored by columns throughout, so
// element (i, j) of an m-row matrix is at j * m + i. Results are compared within small multiples
// of this epsilon, or with tolerance 0 where the arithmetic is exact. Warnings are read from
// stderr, and calls that must raise are also checked for host blocks left behind.
constexpr double kEps = DBL_EPSILON;

// Column-major product of an m x k and a k x n complex matrix.
std::vector<Complex> product(const std::vector<Complex>& a, const std::vector<Complex>& b, int m,
                             int k, int n) {
    // Starts as zeros, which the sums below rely on.
    std::vector<Complex> c(static_cast<std::size_t>(m) * n);
    // With the row index innermost, both a and c are walked down their columns. Each pass adds
    // column p of a, scaled by b(p, j), to column j of c.
    for (int j = 0; j < n; ++j)
        for (int p = 0; p < k; ++p)
            for (int i = 0; i < m; ++i) c[j * m + i] += a[p * m + i] * b[j * k + p];
    return c;
}

// Splits complex values into the separate real or imaginary list that the comparisons take.
std::vector<double> parts(const std::vector<Complex>& z, bool imag) {
    std::vector<double> v;
    for (const Complex& c : z) v.push_back(imag ? c.imag() : c.real());
    return v;
}

// The range constructor turns each double into a complex number with imaginary part 0.
std::vector<Complex> toComplex(const std::vector<double>& v) { return {v.begin(), v.end()}; }

TEST(HostLeftDivide, SquareSystemsAreSolvedByLU) {
    Owned a = real(3, 3, {4, -2, 1, -2, 4, -2, 1, -2, 4});
    Owned b = real(3, 1, {3, 0, 9});  // a * [1 2 3]'
    // Taken before the call, because a factorization done in place would overwrite the operands;
    // the last check shows they are unchanged.
    const Snapshot sa(a.get()), sb(b.get());
    std::string warnings;
    Owned x;
    warnings = stderrOf([&] { x.reset(hqoMldivide(a.get(), b.get())); });
    EXPECT_TRUE(near(x.get(), 3, 1, {1, 2, 3}, {}, 8 * kEps));
    EXPECT_EQ(warnings, "");
    EXPECT_TRUE(sa.sameAs(a.get()) && sb.sameAs(b.get()));
}

TEST(HostLeftDivide, RandomSystemHasAResidualNearMachinePrecision) {
    const int n = 200, p = 3;
    // The fixed seed makes runs repeatable with one standard library. Another library may map the
    // same generator output to different doubles, so the test checks a bound and no particular
    // solution.
    std::mt19937_64 gen(2024);
    std::uniform_real_distribution<double> d(-1, 1);
    std::vector<double> av(n * n), bv(n * p);
    for (double& v : av) v = d(gen);
    for (double& v : bv) v = d(gen);
    Owned a = real(n, n, av), b = real(n, p, bv);
    Owned x(hqoMldivide(a.get(), b.get()));
    ASSERT_EQ(x->m, n);
    ASSERT_EQ(x->n, p);
    ASSERT_EQ(x->pi, nullptr);
    // Normwise backward error |b - a x| / (|a| |x|) in the infinity norm.
    double normA = 0;
    // The infinity norm is the largest row sum of absolute values, so the inner loop strides
    // across the columns of one row.
    for (int i = 0; i < n; ++i) {
        double row = 0;
        for (int j = 0; j < n; ++j) row += std::fabs(av[j * n + i]);
        normA = std::max(normA, row);
    }
    // Each right-hand side is judged by its own residual and solution norm, so a bad column can't
    // hide behind a good one.
    for (int c = 0; c < p; ++c) {
        double residual = 0, normX = 0;
        for (int i = 0; i < n; ++i) {
            double s = bv[c * n + i];
            for (int j = 0; j < n; ++j) s -= av[j * n + i] * x->pr[c * n + j];
            residual = std::max(residual, std::fabs(s));
            normX = std::max(normX, std::fabs(x->pr[c * n + i]));
        }
        EXPECT_LT(residual / (normA * normX), 16 * kEps) << "column " << c;
    }
}

TEST(HostLeftDivide, ComplexSquareSystem) {
    const std::vector<Complex> a = {{1, 1}, {3, 0}, {2, 0}, {4, -1}};
    const std::vector<Complex> x = {{1, -1}, {0, 2}};
    Owned ha = cplx(2, 2, a);
    // The right-hand side is computed from the chosen x, so solving must return that x up to
    // rounding.
    Owned hb = cplx(2, 1, product(a, x, 2, 2, 1));
    Owned r(hqoMldivide(ha.get(), hb.get()));
    EXPECT_TRUE(near(r.get(), 2, 1, parts(x, false), parts(x, true), 8 * kEps));
    // A real matrix with a complex right-hand side.
    Owned ra = real(2, 2, {2, 0, 0, 4});
    // The right-hand side is (2+2i, 4-8i); dividing by the diagonal 2 and 4 gives 1+i and 1-2i.
    Owned rb = cplx(2, 1, {2, 4}, {2, -8});
    r.reset(hqoMldivide(ra.get(), rb.get()));
    EXPECT_TRUE(near(r.get(), 2, 1, {1, 1}, {1, -2}, 4 * kEps));
}

TEST(HostLeftDivide, OverdeterminedSystemsGiveTheLeastSquaresFit) {
    // Fit c0 + c1 t to ten points: an exact line, then the same line with a
    // perturbation orthogonal to both columns, which the fit must ignore.
    std::vector<double> design, exact, noisy;
    // The first column of the design matrix is the constant term, the second is t = 0 to 9.
    for (int i = 0; i < 10; ++i) design.push_back(1);
    for (int i = 0; i < 10; ++i) design.push_back(i);
    const double wiggle[10] = {1, -1, -1, 1, 0, 0, 1, -1, -1, 1};  // sums of w and i*w are 0
    for (int i = 0; i < 10; ++i) {
        exact.push_back(2 + 3 * i);
        noisy.push_back(2 + 3 * i + 0.5 * wiggle[i]);
    }
    Owned a = real(10, 2, design);
    // Both right-hand sides go into one call as two columns, so the expected result holds the same
    // fit, 2 and 3, twice.
    Owned b = real(10, 2, [&] {
        std::vector<double> v = exact;
        v.insert(v.end(), noisy.begin(), noisy.end());
        return v;
    }());
    std::string warnings;
    Owned x;
    warnings = stderrOf([&] { x.reset(hqoMldivide(a.get(), b.get())); });
    EXPECT_TRUE(near(x.get(), 2, 2, {2, 3, 2, 3}, {}, 64 * kEps));
    EXPECT_EQ(warnings, "");

    // Complex columns with an exact solution.
    const std::vector<Complex> ca = {{1, 0}, {0, 1}, {1, 1}, {2, 0}, {1, -1}, {0, 3}};
    const std::vector<Complex> cx = {{1, 2}, {-1, 0.5}};
    Owned hca = cplx(3, 2, ca);
    // The right-hand side is a combination of the two columns, so the least-squares residual is
    // zero and the fit must be cx itself.
    Owned hcb = cplx(3, 1, product(ca, cx, 3, 2, 1));
    x.reset(hqoMldivide(hca.get(), hcb.get()));
    EXPECT_TRUE(near(x.get(), 2, 1, parts(cx, false), parts(cx, true), 16 * kEps));
}

TEST(HostLeftDivide, UnderdeterminedAndRankDeficientGiveTheMinimumNorm) {
    Owned row = real(1, 3, {1, 2, 3});
    Owned six = real(1, 1, {6});
    Owned x(hqoMldivide(row.get(), six.get()));
    // The minimum-norm solution is the row scaled by 6 / (1 + 4 + 9). Check: (1*6 + 2*12 + 3*18) /
    // 14 = 84 / 14 = 6.
    EXPECT_TRUE(near(x.get(), 3, 1, {6.0 / 14, 12.0 / 14, 18.0 / 14}, {}, 8 * kEps));

    Owned ones = real(3, 2, {1, 1, 1, 1, 1, 1});
    Owned b = real(3, 1, {1, 1, 1});
    std::string warnings = stderrOf([&] { x.reset(hqoMldivide(ones.get(), b.get())); });
    // Any pair adding up to 1 solves this system. The shortest is (0.5, 0.5), with squared length
    // 0.5, against 1 for (1, 0).
    EXPECT_TRUE(near(x.get(), 2, 1, {0.5, 0.5}, {}, 8 * kEps));
    EXPECT_EQ(warnings,
              "Warning: the matrix is rank deficient (rank 1 of 2); the least-squares solution is "
              "the one of minimum norm\n");
}

TEST(HostLeftDivide, SingularAndBadlyConditionedSystemsWarnOnce) {
    // The second column is twice the first. Elimination with the pivot row (2, 4) leaves 2 - 0.5 *
    // 4 = 0 exactly, so the pivot is a true zero and not a rounding remnant.
    Owned singular = real(2, 2, {1, 2, 2, 4});
    Owned b = real(2, 1, {1, 2});
    Owned x;
    std::string warnings = stderrOf([&] { x.reset(hqoMldivide(singular.get(), b.get())); });
    EXPECT_EQ(warnings, "Warning: the matrix is singular to working precision\n");
    // What the solver leaves in x then depends on the BLAS beneath it.
    EXPECT_EQ(x->m, 2);
    EXPECT_EQ(x->n, 1);

    // The 12 x 12 Hilbert matrix: condition about 1e16.
    const int n = 12;
    std::vector<double> h(n * n), ones(n, 1.0);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < n; ++i) h[j * n + i] = 1.0 / (i + j + 1);
    Owned hilbert = real(n, n, h), rhs = real(n, 1, ones);
    warnings = stderrOf([&] { x.reset(hqoMldivide(hilbert.get(), rhs.get())); });
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // The estimate that follows in the message is left out of the comparison.
    EXPECT_EQ(warnings.rfind("Warning: the matrix is close to singular (reciprocal condition estimate ", 0), 0u)
        << warnings;
    // One newline means one warning, even though the prefix test alone would accept more text
    // after it.
    EXPECT_EQ(std::count(warnings.begin(), warnings.end(), '\n'), 1);
    EXPECT_EQ(x->m, n);
    // With a condition number this large the digits of x can't be relied on, so only finiteness is
    // required.
    for (int i = 0; i < n; ++i) EXPECT_TRUE(std::isfinite(x->pr[i]));
}

TEST(HostDivide, ScalarDivisorsEmptyOperandsAndShapeErrors) {
    Owned two = real(1, 1, {2});
    Owned row = real(1, 2, {2, 4});
    Owned x(hqoMldivide(two.get(), row.get()));
    EXPECT_TRUE(near(x.get(), 1, 2, {1, 2}, {}, 0));
    // The column counts, 2 and 1, differ here, so a scalar divisor has to be accepted before the
    // shape rule applies. A scalar on the left of / gets no such exception, as the 1x1 and 2x2
    // case below shows.
    x.reset(hqoMrdivide(row.get(), two.get()));
    EXPECT_TRUE(near(x.get(), 1, 2, {1, 2}, {}, 0));

    // With no equations every 3x2 matrix is a solution, and the expected one is all zeros, the one
    // of minimum norm.
    Owned a03 = real(0, 3, {}), b02 = real(0, 2, {});
    x.reset(hqoMldivide(a03.get(), b02.get()));
    EXPECT_TRUE(near(x.get(), 3, 2, {0, 0, 0, 0, 0, 0}, {}, 0));
    Owned e = real(0, 0, {});
    x.reset(hqoMrdivide(e.get(), e.get()));
    EXPECT_TRUE(near(x.get(), 0, 0, {}, {}, 0));

    Owned square = real(2, 2, {1, 2, 3, 4});
    Owned row3 = real(1, 3, {1, 2, 3});
    // Counted once the operands exist, so an equal count afterwards means the raising calls kept
    // no block.
    const long blocks = qornuLiveBlocks();
    EXPECT_RAISES(hqoMldivide(square.get(), row3.get()),
                  "Matrix dimensions must agree for \\ (2x2 and 1x3: the rows differ)");
    EXPECT_RAISES(hqoMrdivide(two.get(), square.get()),
                  "Matrix dimensions must agree for / (1x1 and 2x2: the columns differ)");
    EXPECT_EQ(qornuLiveBlocks(), blocks);
}

TEST(HostRightDivide, SolvesXTimesAWithAPlainTranspose) {
    // x a = b for a real a and for a complex a, where a conjugating
    // transpose would give a different answer.
    const std::vector<double> a = {2, 1, 0, 1, 3, 1, 0, 1, 4};
    const std::vector<double> xr = {1, -2, 0.5, 3, 2, -1};  // 2 x 3
    Owned ha = real(3, 3, a);
    // The product of two real matrices has zero imaginary parts, so its real parts alone make the
    // right-hand side.
    Owned hb = real(2, 3, parts(product(toComplex(xr), toComplex(a), 2, 3, 3), false));
    Owned r(hqoMrdivide(hb.get(), ha.get()));
    EXPECT_TRUE(near(r.get(), 2, 3, xr, {}, 8 * kEps));

    const std::vector<Complex> ca = {{1, 2}, {0, -1}, {3, 0}, {1, 1}};
    const std::vector<Complex> cx = {{2, -1}, {0, 1}};  // 1 x 2
    Owned hca = cplx(2, 2, ca);
    // The first entry is (2-i)(1+2i) + i(-i) = 5+3i, the second (2-i)*3 + i(1+i) = 5-2i.
    Owned hcb = cplx(1, 2, product(cx, ca, 1, 2, 2));
    r.reset(hqoMrdivide(hcb.get(), hca.get()));
    EXPECT_TRUE(near(r.get(), 1, 2, parts(cx, false), parts(cx, true), 8 * kEps));
}

TEST(HostMatrixPower, WholePowersByRepeatedSquaring) {
    Owned fib = real(2, 2, {1, 1, 1, 0});
    Owned ten = real(1, 1, {10});
    Owned r(hqoMpower(fib.get(), ten.get()));
    // Powers of this matrix hold Fibonacci numbers: 89, 55 and 34 are the 11th, 10th and 9th.
    // Small whole numbers are exact in doubles, hence the tolerance 0.
    EXPECT_TRUE(near(r.get(), 2, 2, {89, 55, 55, 34}, {}, 0));

    Owned zero = real(1, 1, {0}), one = real(1, 1, {1}), minusTwo = real(1, 1, {-2});
    r.reset(hqoMpower(fib.get(), zero.get()));
    EXPECT_TRUE(near(r.get(), 2, 2, {1, 0, 0, 1}, {}, 0));
    r.reset(hqoMpower(fib.get(), one.get()));
    EXPECT_TRUE(near(r.get(), 2, 2, {1, 1, 1, 0}, {}, 0));
    Owned diag = real(2, 2, {2, 0, 0, 4});
    r.reset(hqoMpower(diag.get(), minusTwo.get()));
    // 2^-2 = 0.25 and 4^-2 = 0.0625 are powers of two, so the inverse and its square carry no
    // rounding error.
    EXPECT_TRUE(near(r.get(), 2, 2, {0.25, 0, 0, 0.0625}, {}, 0));

    const std::vector<Complex> c = {{1, 1}, {0, 0}, {2, 0}, {1, -1}};
    Owned hc = cplx(2, 2, c);
    Owned three = real(1, 1, {3});
    r.reset(hqoMpower(hc.get(), three.get()));
    // The reference cube is formed by two plain multiplications, independent of the host.
    const std::vector<Complex> c3 = product(product(c, c, 2, 2, 2), c, 2, 2, 2);
    EXPECT_TRUE(near(r.get(), 2, 2, parts(c3, false), parts(c3, true), 8 * kEps));

    Owned singular = real(2, 2, {1, 2, 2, 4});
    Owned minusOne = real(1, 1, {-1});
    std::string warnings = stderrOf([&] { r.reset(hqoMpower(singular.get(), minusOne.get())); });
    // A negative power needs an inverse, so a singular base must bring the singularity warning.
    // Only the start of the text is checked, and the values in r are not.
    EXPECT_EQ(warnings.rfind("Warning: the matrix is singular", 0), 0u) << warnings;
}

TEST(HostMatrixPower, OtherPowersThroughTheEigendecomposition) {
    Owned half = real(1, 1, {0.5});
    Owned d = real(2, 2, {4, 0, 0, 9});
    Owned r(hqoMpower(d.get(), half.get()));
    EXPECT_TRUE(near(r.get(), 2, 2, {2, 0, 0, 3}, {}, 8 * kEps));

    // Symmetric: the square root squared gives the matrix back.
    Owned s = real(2, 2, {2, 1, 1, 2});
    r.reset(hqoMpower(s.get(), half.get()));
    // The checks below read only the real part, so the result must have no imaginary part first.
    ASSERT_EQ(r->pi, nullptr);
    const double* q = r->pr;
    // Entry (0, 0) of q * q written out by columns: q[0] and q[2] form the first row, q[0] and
    // q[1] the first column. The next two lines do the same for (0, 1) and (1, 1).
    EXPECT_NEAR(q[0] * q[0] + q[2] * q[1], 2, 8 * kEps);
    EXPECT_NEAR(q[0] * q[2] + q[2] * q[3], 1, 8 * kEps);
    EXPECT_NEAR(q[1] * q[2] + q[3] * q[3], 2, 8 * kEps);

    // A quarter turn has eigenvalues +-i; its square root is the eighth
    // turn, real.
    Owned turn = real(2, 2, {0, 1, -1, 0});
    r.reset(hqoMpower(turn.get(), half.get()));
    const double h = std::sqrt(0.5);
    // The eighth turn has cos 45 = sin 45 = sqrt(0.5). The roots of the conjugate pair i and -i
    // are conjugates too, so the imaginary parts cancel.
    EXPECT_TRUE(near(r.get(), 2, 2, {h, h, -h, h}, {}, 8 * kEps));

    // A negative eigenvalue makes the result complex.
    Owned neg = real(2, 2, {-4, 0, 0, 9});
    r.reset(hqoMpower(neg.get(), half.get()));
    // The root of -4 is 2i, so the first entry moves wholly to the imaginary part while 9 still
    // gives a real 3.
    EXPECT_TRUE(near(r.get(), 2, 2, {0, 0, 0, 3}, {2, 0, 0, 0}, 8 * kEps));

    // A complex exponent.
    Owned diag23 = real(2, 2, {2, 0, 0, 3});
    Owned i = cplx(1, 1, {0}, {1});
    r.reset(hqoMpower(diag23.get(), i.get()));
    // For a diagonal matrix the power acts on each diagonal entry. For example, 2^i = cos(ln 2) +
    // i sin(ln 2), about 0.769 + 0.639i.
    const Complex p2 = std::pow(Complex(2), Complex(0, 1)), p3 = std::pow(Complex(3), Complex(0, 1));
    EXPECT_TRUE(near(r.get(), 2, 2, {p2.real(), 0, 0, p3.real()}, {p2.imag(), 0, 0, p3.imag()},
                     8 * kEps));

    // A complex matrix.
    Owned cd = cplx(2, 2, {0, 0, 0, 4}, {2, 0, 0, 0});  // diag(2i, 4)
    r.reset(hqoMpower(cd.get(), half.get()));
    // (1+i)^2 = 2i, so the root of the first diagonal entry is 1+i, and that of 4 is 2.
    EXPECT_TRUE(near(r.get(), 2, 2, {1, 0, 0, 2}, {1, 0, 0, 0}, 8 * kEps));
}

TEST(HostMatrixPower, ScalarsAndShapeErrors) {
    Owned base = real(1, 1, {-8}), third = real(1, 1, {1.0 / 3});
    Owned r(hqoMpower(base.get(), third.get()));
    // The principal cube root is expected, not the real root -2: 2 (cos 60 + i sin 60) = 1 +
    // 1.732i.
    EXPECT_TRUE(near(r.get(), 1, 1, {1}, {std::sqrt(3.0)}, 1e-15));

    // An empty matrix is square, so it must pass the shape check and stay empty for a whole and
    // for a fractional exponent alike.
    Owned empty = real(0, 0, {}), two0 = real(1, 1, {2}), half = real(1, 1, {0.5});
    r.reset(hqoMpower(empty.get(), two0.get()));
    EXPECT_TRUE(near(r.get(), 0, 0, {}, {}, 0));
    r.reset(hqoMpower(empty.get(), half.get()));
    EXPECT_TRUE(near(r.get(), 0, 0, {}, {}, 0));

    Owned wide = real(2, 3, {1, 2, 3, 4, 5, 6});
    Owned square = real(2, 2, {1, 2, 3, 4});
    Owned two = real(1, 1, {2});
    // Three shapes must be refused: a base that isn't square, a scalar raised to a matrix, and a
    // matrix raised to a matrix. The count again shows that no refusal keeps a block.
    const long blocks = qornuLiveBlocks();
    EXPECT_RAISES(hqoMpower(wide.get(), two.get()),
                  "Matrix power needs a square matrix and a scalar exponent (2x3 ^ 1x1)");
    EXPECT_RAISES(hqoMpower(two.get(), square.get()),
                  "Matrix power needs a square matrix and a scalar exponent (1x1 ^ 2x2)");
    EXPECT_RAISES(hqoMpower(square.get(), square.get()),
                  "Matrix power needs a square matrix and a scalar exponent (2x2 ^ 2x2)");
    EXPECT_EQ(qornuLiveBlocks(), blocks);
}

}  // namespace
