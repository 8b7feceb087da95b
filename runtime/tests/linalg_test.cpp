// The factorizations and matrix functions (vrtcLinalg, vrtcNormOf): each
// checked against its defining identity (P*A = L*U, R'*R = A, Q'*Q = I,
// A*V = V*D, A = U*S*V') and against closed forms, with the shapes of
// every form, empties, the errors, and no block left behind by a report.
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "records_fixture.hpp"

using namespace vrt_test;

namespace {

// gap returns this for unequal shapes, so such a comparison fails any finite tolerance. The norm
// tests also pass it as the order of the infinity norm.
const double kInf = std::numeric_limits<double>::infinity();
// In the norm cases a NaN order means that no second argument is passed; elsewhere it is plain
// test data.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A real or complex m x n matrix, column-major.
struct M {
    // Brace initialisers follow this field order: rows, columns, real parts, imaginary parts. re
    // holds m * n values, one column after another, and im stays empty for a real matrix. So {2,
    // 2, {1, 3, 2, 4}, {}} is [1 2; 3 4].
    int m = 0, n = 0;
    std::vector<double> re, im;
    // Indices count from 0 and are not checked. Only the real part is read, so complex results
    // have to be taken from re and im directly.
    double at(int i, int j) const { return re[i + j * m]; }
};

// Multiplies real parts only and returns a real matrix. The caller must ensure that a.n equals
// b.m, because the shapes are not compared here.
M product(const M& a, const M& b) {
    M c{a.m, b.n, std::vector<double>(a.m * b.n, 0.0), {}};
    for (int i = 0; i < a.m; ++i)
        for (int j = 0; j < b.n; ++j)
            for (int k = 0; k < a.n; ++k) c.re[i + j * a.m] += a.at(i, k) * b.at(k, j);
    return c;
}
// Element (i, j) moves to (j, i), whose index uses a.n as the new row count. Imaginary parts are
// not carried over, so this serves real factors only.
M transpose(const M& a) {
    M t{a.n, a.m, std::vector<double>(a.re.size()), {}};
    for (int i = 0; i < a.m; ++i)
        for (int j = 0; j < a.n; ++j) t.re[j + i * a.n] = a.at(i, j);
    return t;
}
// The step from one diagonal element to the next is n + 1, hence k + k * n.
M eye(int n) {
    M e{n, n, std::vector<double>(n * n, 0.0), {}};
    for (int k = 0; k < n; ++k) e.re[k + k * n] = 1.0;
    return e;
}
// The largest elementwise difference (Inf when the shapes differ).
double gap(const M& a, const M& b) {
    // The shape test comes first because the loop below walks both vectors by the length of a.re.
    // Two empty matrices of one shape give 0.
    if (a.m != b.m || a.n != b.n) return kInf;
    double g = 0.0;
    for (std::size_t k = 0; k < a.re.size(); ++k) g = std::fmax(g, std::fabs(a.re[k] - b.re[k]));
    return g;
}

// A test puts its arguments into numbered records, run calls the operation and get copies each
// result out into an M. Since an M owns its values, results of earlier runs stay usable after
// records 4 to 6 are written again.
class Linalg : public RecordsTest {
protected:
    // Returns the record itself, ready to be an argument of run. Two arguments of one call need
    // different numbers k.
    Matrix* put(int k, const M& a) { return fill(k, a.m, a.n, a.re, a.im); }
    M get(int k) {
        Matrix* a = rec(k);
        M r{vrtcRows(a), vrtcColumns(a), {}, {}};
        // For an empty result the count is 0 and the data pointer is not touched; the shape is
        // still reported, so tests can check a 0 x n result.
        const int count = r.m * r.n;
        if (count > 0) {
            r.re.assign(a->pr, a->pr + count);
            // im is filled only for a complex record, which lets tests use im.empty() to check
            // that a result is real.
            if (vrtcIsComplex(a)) r.im.assign(a->pi, a->pi + count);
        }
        return r;
    }
    // The outputs go into records 4, 5, 6; the arguments are records 1, 2.
    std::vector<M> run(int op, int nout, std::vector<Matrix*> args) {
        // Three output records are handed over whatever nout is, but just the first nout are read
        // back. The returned vector has nout elements, so f[2] exists only when three outputs were
        // asked for.
        Matrix* outs[3] = {rec(4), rec(5), rec(6)};
        vrtcLinalg(op, nout, outs, static_cast<int>(args.size()), args.data());
        std::vector<M> r;
        for (int k = 0; k < nout; ++k) r.push_back(get(4 + k));
        return r;
    }
};

// Matrices with no special structure, square, tall, wide and rank-deficient.
const M kSquare{3, 3, {2, -1, 4, 1, 3, -2, 0.5, 5, 1}, {}};
// The columns are (1, 3, 5, 7) and (2, 4, 6, 9), which are independent, so the rank is 2.
const M kTall{4, 2, {1, 3, 5, 7, 2, 4, 6, 9}, {}};
const M kWide{2, 3, {1, 4, 2, 5, 3, 6}, {}};
// The second column is twice the first, so the rank is 2 and one null direction, along (2, -1, 0),
// remains.
const M kLowRank{3, 3, {1, 2, 3, 2, 4, 6, 1, 1, 1}, {}};
// Positive definite: the leading minors are 4, 12 and 36. The Cholesky tests rely on that.
const M kSymmetric{3, 3, {4, -2, 1, -2, 4, -2, 1, -2, 4}, {}};
// An absolute bound, fit for values of moderate size. Checks that chain more products or rounding
// steps use 1e-12 instead.
const double kTol = 1e-13;

// Covers the three output forms: separate L, U and P; L with the row exchanges folded in; and a
// single packed matrix.
TEST_F(Linalg, LuIsPartialPivotingOfAnyShape) {
    for (const M& a : {kSquare, kTall, kWide, kLowRank}) {
        const auto f = run(VRTC_LA_LU, 3, {put(1, a)});
        // The inner size is min(m, n): the 4 x 2 matrix gives L 4 x 2 and U 2 x 2, the 2 x 3 one
        // gives L 2 x 2 and U 2 x 3.
        const int k = a.m < a.n ? a.m : a.n;
        ASSERT_EQ(f[0].m, a.m);
        ASSERT_EQ(f[0].n, k);
        ASSERT_EQ(f[1].m, k);
        EXPECT_LT(gap(product(f[0], f[1]), product(f[2], a)), kTol);
        for (int i = 0; i < a.m; ++i)
            for (int j = 0; j < k; ++j) {
                // The zeros above the diagonal and the ones on it are structural, not computed, so
                // they are compared exactly.
                if (j > i) {
                    EXPECT_EQ(f[0].at(i, j), 0.0);
                } else if (j == i) {
                    EXPECT_EQ(f[0].at(i, j), 1.0);
                }
                // Partial pivoting bounds the multipliers by 1.
                EXPECT_LE(std::fabs(f[0].at(i, j)), 1.0);
            }
        // With two outputs L is P'*L.
        const auto two = run(VRTC_LA_LU, 2, {put(1, a)});
        // No permutation is returned here, so the product must give A itself with its rows in
        // their original order.
        EXPECT_LT(gap(product(two[0], two[1]), a), kTol);
    }
    // The language's example: the larger pivot 3 first.
    const auto f = run(VRTC_LA_LU, 3, {put(1, M{2, 2, {1, 3, 2, 4}, {}})});
    // For [1 2; 3 4] the rows are swapped and the multiplier is 1/3. The last pivot is 2 - (1/3) *
    // 4; scaling by 4 adds no rounding, so writing it as 2 - 4/3 gives the same double.
    EXPECT_TRUE(bitsEqual({1, 1.0 / 3.0, 0, 1}, f[0].re));
    EXPECT_TRUE(bitsEqual({3, 0, 4, 2.0 - 4.0 / 3.0}, f[1].re));
    EXPECT_TRUE(bitsEqual({0, 1, 1, 0}, f[2].re));
    // One output packs both factors: U on and above the diagonal, and the multiplier 1/3 in the
    // place of its zero.
    EXPECT_TRUE(bitsEqual({3, 1.0 / 3.0, 4, 2.0 - 4.0 / 3.0}, run(VRTC_LA_LU, 1, {put(1, M{2, 2, {1, 3, 2, 4}, {}})})[0].re));
}

TEST_F(Linalg, CholeskyAndItsFailure) {
    const auto r = run(VRTC_LA_CHOL, 1, {put(1, kSymmetric)});
    EXPECT_LT(gap(product(transpose(r[0]), r[0]), kSymmetric), kTol);
    EXPECT_EQ(r[0].at(1, 0), 0.0);
    // By hand for [4 2; 2 5]: R(1,1) = 2, R(1,2) = 2 / 2 = 1, R(2,2) = sqrt(5 - 1) = 2, all exact
    // in floating point.
    EXPECT_TRUE(bitsEqual({2, 0, 1, 2}, run(VRTC_LA_CHOL, 1, {put(1, M{2, 2, {4, 2, 2, 5}, {}})})[0].re));
    // The second pivot of [1 2; 2 1] is 1 - 4 = -3. With one output there is no place to return
    // the failing column, so a report is expected.
    EXPECT_RAISES(run(VRTC_LA_CHOL, 1, {put(1, M{2, 2, {1, 2, 2, 1}, {}})}),
                  "Runtime Error: Matrix must be positive definite., line 3");
    EXPECT_RAISES(run(VRTC_LA_CHOL, 1, {put(1, kTall)}), "Runtime Error: chol: Matrix must be square., line 3");
    // [R, p]: the factor of the leading block and the failing column.
    const auto rp = run(VRTC_LA_CHOL, 2, {put(1, M{3, 3, {4, 2, 0, 2, 5, 0, 0, 0, -1}, {}})});
    // The third pivot is -1, so p is 3 and R is the 2 x 2 factor of [4 2; 2 5]. Asking for p turns
    // the failure into a result.
    EXPECT_TRUE(bitsEqual({2, 0, 1, 2}, rp[0].re));
    EXPECT_TRUE(bitsEqual({3}, rp[1].re));
    // A p of 0 means that the whole matrix was factored.
    EXPECT_TRUE(bitsEqual({0}, run(VRTC_LA_CHOL, 2, {put(1, kSymmetric)})[1].re));
}

TEST_F(Linalg, QrIsOrthogonalTimesUpperWithTheLanguagesSigns) {
    for (const M& a : {kSquare, kTall, kWide, kLowRank}) {
        const auto f = run(VRTC_LA_QR, 2, {put(1, a)});
        // The full form has a square Q of m x m even for a tall matrix, so Q'*Q is compared with
        // the identity of size m.
        ASSERT_EQ(f[0].m, a.m);
        ASSERT_EQ(f[0].n, a.m);
        EXPECT_LT(gap(product(transpose(f[0]), f[0]), eye(a.m)), kTol);
        EXPECT_LT(gap(product(f[0], f[1]), a), 1e-12);
        // The extra bound j < f[1].n matters for the tall matrix, where rows 3 and 4 of R lie
        // wholly below the diagonal.
        for (int i = 0; i < f[1].m; ++i)
            for (int j = 0; j < i && j < f[1].n; ++j) EXPECT_EQ(f[1].at(i, j), 0.0);
    }
    // R(k, k) takes the sign opposite to the column's leading element.
    const auto f = run(VRTC_LA_QR, 2, {put(1, M{2, 2, {1, 3, 2, 4}, {}})});
    // The first column (1, 3) has length sqrt(10) and a positive leading element, so R(1,1) is
    // -sqrt(10) and Q(1,1) is 1 / -sqrt(10). The size of R(2,2) is |det A| / sqrt(10) = 2 /
    // sqrt(10).
    EXPECT_LT(std::fabs(f[1].at(0, 0) + std::sqrt(10.0)), kTol);
    EXPECT_LT(std::fabs(f[1].at(1, 1) + 2.0 / std::sqrt(10.0)), kTol);
    EXPECT_LT(std::fabs(f[0].at(0, 0) + 1.0 / std::sqrt(10.0)), kTol);
    // Economy: Q m x n, R n x n for a tall matrix; the full form for a wide one.
    const auto e = run(VRTC_LA_QR, 2, {put(1, kTall), put(2, M{1, 1, {0}, {}})});
    ASSERT_EQ(e[0].n, 2);
    ASSERT_EQ(e[1].m, 2);
    EXPECT_LT(gap(product(e[0], e[1]), kTall), 1e-12);
    const auto w = run(VRTC_LA_QR, 2, {put(1, kWide), put(2, M{1, 1, {0}, {}})});
    // With two rows and three columns the option 0 changes nothing: Q is 2 x 2 and R is 2 x 3.
    EXPECT_EQ(w[0].n, 2);
    EXPECT_EQ(w[1].n, 3);
    EXPECT_RAISES(run(VRTC_LA_QR, 2, {put(1, kTall), put(2, M{1, 1, {1}, {}})}),
                  "Runtime Error: qr: the option must be 0 or 'econ', line 3");
    // One output is R.
    const auto r = run(VRTC_LA_QR, 1, {put(1, kTall)});
    // R keeps the full 4 x 2 shape without the option, and a zero below the diagonal shows that it
    // is not a packed form.
    EXPECT_EQ(r[0].m, 4);
    EXPECT_EQ(r[0].at(2, 1), 0.0);
}

TEST_F(Linalg, SvdValuesDescendAndFactorsReassemble) {
    for (const M& a : {kSquare, kTall, kWide, kLowRank}) {
        const auto f = run(VRTC_LA_SVD, 3, {put(1, a)});
        // Full form: U is m x m, S has the shape of A and V is n x n. All three sizes are needed
        // for U*S*V' to be defined.
        ASSERT_EQ(f[0].m, a.m);
        ASSERT_EQ(f[0].n, a.m);
        ASSERT_EQ(f[1].m, a.m);
        ASSERT_EQ(f[1].n, a.n);
        ASSERT_EQ(f[2].n, a.n);
        EXPECT_LT(gap(product(transpose(f[0]), f[0]), eye(a.m)), kTol);
        EXPECT_LT(gap(product(transpose(f[2]), f[2]), eye(a.n)), kTol);
        EXPECT_LT(gap(product(product(f[0], f[1]), transpose(f[2])), a), 1e-12);
        const auto s = run(VRTC_LA_SVD, 1, {put(1, a)})[0];
        ASSERT_EQ(s.n, 1);
        for (int k = 1; k < s.m; ++k) EXPECT_GE(s.re[k - 1], s.re[k]);
        // Compared exactly: asking for the values alone must give the same doubles as the diagonal
        // of S.
        for (int k = 0; k < s.m; ++k) EXPECT_EQ(s.re[k], f[1].at(k, k));
        const auto e = run(VRTC_LA_SVD, 3, {put(1, a), text(2, "econ")});
        const int k = a.m < a.n ? a.m : a.n;
        // With 'econ' the inner size is min(m, n) for tall and wide matrices alike, unlike the
        // option 0 checked further down.
        EXPECT_EQ(e[0].n, k);
        EXPECT_EQ(e[1].m, k);
        EXPECT_EQ(e[1].n, k);
        EXPECT_EQ(e[2].n, k);
        EXPECT_LT(gap(product(product(e[0], e[1]), transpose(e[2])), a), 1e-12);
    }
    // Closed forms: [3 0; 4 5] has the values 3 sqrt(5) and sqrt(5).
    const auto s = run(VRTC_LA_SVD, 1, {put(1, M{2, 2, {3, 4, 0, 5}, {}})})[0];
    // A'*A is [25 20; 20 25] with the eigenvalues 45 and 5, whose roots are 3 sqrt(5) and sqrt(5).
    EXPECT_LT(std::fabs(s.re[0] - 3.0 * std::sqrt(5.0)), kTol);
    EXPECT_LT(std::fabs(s.re[1] - std::sqrt(5.0)), kTol);
    // svd(A, 0) economises a tall matrix only.
    EXPECT_EQ(run(VRTC_LA_SVD, 3, {put(1, kWide), put(2, M{1, 1, {0}, {}})})[2].n, 3);
    EXPECT_EQ(run(VRTC_LA_SVD, 3, {put(1, kTall), put(2, M{1, 1, {0}, {}})})[0].n, 2);
    EXPECT_RAISES(run(VRTC_LA_SVD, 3, {put(1, kTall), text(2, "full")}), "Runtime Error: svd: the option must be 0 or 'econ', line 3");
    EXPECT_RAISES(run(VRTC_LA_SVD, 1, {put(1, M{1, 2, {1, kNaN}, {}})}),
                  "Runtime Error: Input to SVD must not contain NaN or Inf., line 3");
    // An empty matrix has min(0, 3) = 0 singular values, so the result is empty and no error is
    // raised.
    EXPECT_EQ(run(VRTC_LA_SVD, 1, {put(1, M{0, 3, {}, {}})})[0].m, 0);
}

TEST_F(Linalg, EigOfSymmetricAndGeneralMatrices) {
    // Symmetric: ascending values 2 - sqrt(2)... of the tridiagonal [2 -1; -1 2 -1; -1 2].
    const M tri{3, 3, {2, -1, 0, -1, 2, -1, 0, -1, 2}, {}};
    const auto vd = run(VRTC_LA_EIG, 2, {put(1, tri)});
    const double expected[] = {2 - std::sqrt(2.0), 2, 2 + std::sqrt(2.0)};
    for (int k = 0; k < 3; ++k) EXPECT_LT(std::fabs(vd[1].at(k, k) - expected[k]), kTol);
    EXPECT_LT(gap(product(tri, vd[0]), product(vd[0], vd[1])), kTol);
    // Orthonormal vectors are required only of the symmetric case; the general cases below check
    // A*V = V*D without it.
    EXPECT_LT(gap(product(transpose(vd[0]), vd[0]), eye(3)), kTol);
    const auto values = run(VRTC_LA_EIG, 1, {put(1, kSymmetric)})[0];
    ASSERT_EQ(values.n, 1);
    EXPECT_TRUE(values.re[0] < values.re[1] && values.re[1] < values.re[2]);

    // General with real values: [1 2; 3 4] has (5 -+ sqrt(33)) / 2, in that order.
    const auto g = run(VRTC_LA_EIG, 1, {put(1, M{2, 2, {1, 3, 2, 4}, {}})})[0];
    // The trace is 5 and the determinant -2, so the values solve l^2 - 5 l - 2 = 0, whose
    // discriminant is 33.
    EXPECT_LT(std::fabs(g.re[0] - (5 - std::sqrt(33.0)) / 2), kTol);
    EXPECT_LT(std::fabs(g.re[1] - (5 + std::sqrt(33.0)) / 2), kTol);
    EXPECT_TRUE(g.im.empty());
    // Triangular: the diagonal, in its order.
    const M upper{3, 3, {1, 0, 0, 2, 4, 0, 3, 5, 6}, {}};
    const auto gv = run(VRTC_LA_EIG, 2, {put(1, upper)});
    EXPECT_LT(gap(gv[1], M{3, 3, {1, 0, 0, 0, 4, 0, 0, 0, 6}, {}}), kTol);
    EXPECT_LT(gap(product(upper, gv[0]), product(gv[0], gv[1])), 1e-12);
    EXPECT_TRUE(gv[0].im.empty());

    // A rotation: +-i, the positive imaginary part first, A*V = V*D in complex arithmetic.
    const M rot{2, 2, {0, 1, -1, 0}, {}};
    const auto c = run(VRTC_LA_EIG, 1, {put(1, rot)})[0];
    ASSERT_EQ(c.im.size(), 2u);
    EXPECT_TRUE(bitsEqual({0, 0}, c.re));
    EXPECT_TRUE(bitsEqual({1, -1}, c.im));
    // The matrix is [0 -2 1; 1 0 1; 0 0 3]. Its leading block gives +-i sqrt(2) and the last
    // diagonal element gives 3, so a complex pair and a real value share one result and V needs
    // all nine imaginary parts.
    const auto cv = run(VRTC_LA_EIG, 2, {put(1, M{3, 3, {0, 1, 0, -2, 0, 0, 1, 1, 3}, {}})});
    const M& v = cv[0];
    const M& d = cv[1];
    ASSERT_EQ(v.im.size(), 9u);
    const M a{3, 3, {0, 1, 0, -2, 0, 0, 1, 1, 3}, {}};
    for (int j = 0; j < 3; ++j) {
        // Column j of V belongs to the value lr + i li at (j, j) of D, found at index j + 3 * j.
        const double lr = d.re[j + 3 * j], li = d.im[j + 3 * j];
        double norm = 0.0;
        for (int i = 0; i < 3; ++i) {
            double avr = 0.0, avi = 0.0;
            // A is real, so A*v splits into two separate real sums. They are compared with lr * vr
            // - li * vi and lr * vi + li * vr, the two parts of lambda * v.
            for (int k = 0; k < 3; ++k) avr += a.at(i, k) * v.re[k + 3 * j], avi += a.at(i, k) * v.im[k + 3 * j];
            EXPECT_LT(std::fabs(avr - (lr * v.re[i + 3 * j] - li * v.im[i + 3 * j])), 1e-12);
            EXPECT_LT(std::fabs(avi - (lr * v.im[i + 3 * j] + li * v.re[i + 3 * j])), 1e-12);
            norm += v.re[i + 3 * j] * v.re[i + 3 * j] + v.im[i + 3 * j] * v.im[i + 3 * j];
        }
        // norm is the squared length of the complex column, so each eigenvector must have length
        // 1.
        EXPECT_LT(std::fabs(norm - 1.0), kTol);
    }
    EXPECT_RAISES(run(VRTC_LA_EIG, 1, {put(1, kTall)}), "Runtime Error: eig: Matrix must be square., line 3");
    EXPECT_RAISES(run(VRTC_LA_EIG, 1, {put(1, M{1, 1, {kInf}, {}})}),
                  "Runtime Error: Input to EIG must not contain NaN or Inf., line 3");
    EXPECT_RAISES(run(VRTC_LA_EIG, 1, {put(1, M{1, 1, {1}, {2}})}),
                  "Runtime Error: eig: complex arguments are not supported, line 3");
    EXPECT_EQ(run(VRTC_LA_EIG, 1, {put(1, M{0, 0, {}, {}})})[0].m, 0);
}

TEST_F(Linalg, GeneralizedEig) {
    // Two masses on springs: K x = lambda M x, lambda from 9 l^2 - 56 l + 8 = 0.
    const M k{2, 2, {6, -2, -2, 2}, {}}, m{2, 2, {1, 0, 0, 9}, {}};
    const auto vd = run(VRTC_LA_EIG, 2, {put(1, k), put(2, m)});
    // det(K - l M) = (6 - l)(2 - 9 l) - 4 gives the equation above. The discriminant is 3136 - 288
    // = 2848, so the values are about 0.146 and 6.076, smaller first.
    const double root = std::sqrt(56.0 * 56.0 - 4 * 9 * 8);
    EXPECT_LT(std::fabs(vd[1].at(0, 0) - (56 - root) / 18), kTol);
    EXPECT_LT(std::fabs(vd[1].at(1, 1) - (56 + root) / 18), kTol);
    EXPECT_LT(gap(product(k, vd[0]), product(product(m, vd[0]), vd[1])), kTol);
    // The vectors are M-orthonormal.
    EXPECT_LT(gap(product(product(transpose(vd[0]), m), vd[0]), eye(2)), kTol);
    // A general pair: the values of B \ A, A V = B V D.
    const M a{2, 2, {1, 3, 2, 4}, {}}, b{2, 2, {2, 0, 0, 1}, {}};
    const auto g = run(VRTC_LA_EIG, 2, {put(1, a), put(2, b)});
    EXPECT_TRUE(g[0].im.empty());
    EXPECT_LT(gap(product(a, g[0]), product(product(b, g[0]), g[1])), 1e-13);
    const auto values = run(VRTC_LA_EIG, 1, {put(1, a), put(2, b)})[0];
    EXPECT_LT(std::fabs(values.re[0] + values.re[1] - 4.5), kTol);
    // The B of ones is singular and A is not symmetric, so the exception named in the message does
    // not apply.
    EXPECT_RAISES(run(VRTC_LA_EIG, 1, {put(1, a), put(2, M{2, 2, {1, 1, 1, 1}, {}})}),
                  "Runtime Error: eig: a singular B is not supported unless A and B are symmetric and B positive "
                  "definite, line 3");
    EXPECT_RAISES(run(VRTC_LA_EIG, 1, {put(1, a), put(2, eye(3))}), "Runtime Error: eig: Inputs must be the same size., line 3");
}

TEST_F(Linalg, OptionsOfLuCholAndEig) {
    // lu(A, 'vector'): P as the row order, P*A = A(p, :).
    const auto f = run(VRTC_LA_LU, 3, {put(1, M{2, 2, {1, 3, 2, 4}, {}}), text(2, "vector")});
    // Row 2 of [1 2; 3 4] comes first because 3 is the larger pivot. The order is 1-based and
    // returned as a row.
    EXPECT_TRUE(bitsEqual({2, 1}, f[2].re));
    EXPECT_EQ(f[2].m, 1);
    // chol(A, 'lower') is R'.
    const auto r = run(VRTC_LA_CHOL, 1, {put(1, kSymmetric)})[0];
    const auto l = run(VRTC_LA_CHOL, 1, {put(1, kSymmetric), text(2, "lower")})[0];
    EXPECT_TRUE(bitsEqual(transpose(r).re, l.re));
    EXPECT_RAISES(run(VRTC_LA_CHOL, 1, {put(1, kSymmetric), text(2, "left")}),
                  "Runtime Error: chol: the option must be 'upper' or 'lower', line 3");
    // eig(A, 'vector') gives the values as a column, eig(A, 'matrix') as a diagonal.
    const M diag{2, 2, {3, 0, 0, 1}, {}};
    const auto vd = run(VRTC_LA_EIG, 2, {put(1, diag), text(2, "vector")});
    // The diagonal holds 3 before 1, so the expected 1, 3 also shows that a symmetric matrix has
    // its values sorted.
    EXPECT_TRUE(bitsEqual({1, 3}, vd[1].re));
    EXPECT_TRUE(bitsEqual({1, 0, 0, 3}, run(VRTC_LA_EIG, 1, {put(1, diag), text(2, "matrix")})[0].re));
    const auto general = run(VRTC_LA_EIG, 2, {put(1, M{2, 2, {0, 1, -1, 0}, {}}), text(2, "vector")});
    EXPECT_EQ(general[1].n, 1);
    EXPECT_TRUE(bitsEqual({1, -1}, general[1].im));
    // With a second matrix present the option moves to the third argument.
    const auto pair = run(VRTC_LA_EIG, 2, {put(1, diag), put(2, eye(2)), text(3, "vector")});
    EXPECT_TRUE(bitsEqual({1, 3}, pair[1].re));
}

TEST_F(Linalg, FunctionsOfTheSingularValues) {
    // The Moore-Penrose conditions.
    for (const M& a : {kTall, kWide, kLowRank}) {
        const M x = run(VRTC_LA_PINV, 1, {put(1, a)})[0];
        // These identities hold for a rank-deficient matrix as well, where no ordinary inverse
        // exists.
        EXPECT_LT(gap(product(product(a, x), a), a), 1e-12);
        EXPECT_LT(gap(product(product(x, a), x), x), 1e-12);
    }
    EXPECT_TRUE(bitsEqual({2}, run(VRTC_LA_RANK, 1, {put(1, kLowRank)})[0].re));
    EXPECT_TRUE(bitsEqual({3}, run(VRTC_LA_RANK, 1, {put(1, kSquare)})[0].re));
    // The second argument is the tolerance. Just one singular value of kSquare exceeds 5, so the
    // rank drops from 3 to 1.
    EXPECT_TRUE(bitsEqual({1}, run(VRTC_LA_RANK, 1, {put(1, kSquare), put(2, M{1, 1, {5}, {}})})[0].re));
    EXPECT_TRUE(bitsEqual({0}, run(VRTC_LA_RANK, 1, {put(1, M{0, 3, {}, {}})})[0].re));
    // [1 i; i -1] has rank 1; [1 i; -i 1]... the complex values come from the real embedding.
    EXPECT_TRUE(bitsEqual({1}, run(VRTC_LA_RANK, 1, {put(1, M{2, 2, {1, 0, 0, -1}, {0, 1, 1, 0}})})[0].re));
    // [1 0; i 1] has determinant 1, so its rank is 2. A real embedding is 4 x 4 and holds each
    // singular value twice, so its own rank of 4 must not come out.
    EXPECT_TRUE(bitsEqual({2}, run(VRTC_LA_RANK, 1, {put(1, M{2, 2, {1, 0, 0, 1}, {0, 1, 0, 0}})})[0].re));
    // cond: diag(2, 1/2) is 4; singular is Inf; [] is 0.
    EXPECT_TRUE(bitsEqual({4}, run(VRTC_LA_COND, 1, {put(1, M{2, 2, {2, 0, 0, 0.5}, {}})})[0].re));
    EXPECT_TRUE(bitsEqual({kInf}, run(VRTC_LA_COND, 1, {put(1, M{2, 2, {1, 1, 1, 1}, {}})})[0].re));
    EXPECT_TRUE(bitsEqual({0}, run(VRTC_LA_COND, 1, {put(1, M{0, 0, {}, {}})})[0].re));
    // cond(A, p) = norm(A, p) * norm(inv(A), p): [2 1; 1 1] has the inverse [1 -1; -1 2].
    struct NormCase {
        // A text here takes the place of order, which is then unused. For [2 1; 1 1] the 1-norm
        // and the infinity norm are 3, as they are for the inverse, giving 9; both Frobenius norms
        // are sqrt(7), giving 7.
        const char* p;
        double order, expected;
    } norms[] = {{nullptr, 1, 9}, {nullptr, kInf, 9}, {"inf", 0, 9}, {"fro", 0, std::sqrt(7.0) * std::sqrt(7.0)}};
    for (const NormCase& c : norms) {
        Matrix* p = c.p ? text(2, c.p) : put(2, M{1, 1, {c.order}, {}});
        EXPECT_LT(std::fabs(run(VRTC_LA_COND, 1, {put(1, M{2, 2, {2, 1, 1, 1}, {}}), p})[0].re[0] - c.expected), kTol);
    }
    // A singular matrix gives Inf under the 1-norm too, not a report about the missing inverse.
    EXPECT_TRUE(bitsEqual({kInf}, run(VRTC_LA_COND, 1, {put(1, M{2, 2, {1, 1, 1, 1}, {}}), put(2, M{1, 1, {1}, {}})})[0].re));
    EXPECT_RAISES(run(VRTC_LA_COND, 1, {put(1, kTall), put(2, M{1, 1, {1}, {}})}),
                  "Runtime Error: cond: A must be a square matrix to use a norm other than 2., line 3");
    // null: A*N = 0 with orthonormal columns; orth spans the range.
    const M n = run(VRTC_LA_NULL, 1, {put(1, kLowRank)})[0];
    ASSERT_EQ(n.m, 3);
    ASSERT_EQ(n.n, 1);
    EXPECT_LT(gap(product(kLowRank, n), M{3, 1, {0, 0, 0}, {}}), kTol);
    EXPECT_LT(std::fabs(gap(product(transpose(n), n), eye(1))), kTol);
    // A matrix of full rank has no null directions, so the result has zero columns.
    EXPECT_EQ(run(VRTC_LA_NULL, 1, {put(1, kSquare)})[0].n, 0);
    const M o = run(VRTC_LA_ORTH, 1, {put(1, kLowRank)})[0];
    ASSERT_EQ(o.n, 2);
    EXPECT_LT(gap(product(transpose(o), o), eye(2)), kTol);
    // The range: projecting A's columns on it changes nothing.
    EXPECT_LT(gap(product(o, product(transpose(o), kLowRank)), kLowRank), 1e-12);
}

TEST_F(Linalg, ExpmAgainstClosedForms) {
    // Nilpotent: exactly I + N; zero: I; diagonal: exp of the diagonal.
    EXPECT_TRUE(bitsEqual({1, 0, 1, 1}, run(VRTC_LA_EXPM, 1, {put(1, M{2, 2, {0, 0, 1, 0}, {}})})[0].re));
    EXPECT_TRUE(bitsEqual({1, 0, 0, 1}, run(VRTC_LA_EXPM, 1, {put(1, M{2, 2, {0, 0, 0, 0}, {}})})[0].re));
    for (double t : {0.01, 0.3, 1.0, 2.0, 5.0, 20.0}) {
        const M d = run(VRTC_LA_EXPM, 1, {put(1, M{2, 2, {t, 0, 0, -t}, {}})})[0];
        // The error is relative because the two elements lie far apart: at t = 20 they are about
        // 4.9e8 and 2.1e-9, and no single absolute bound would suit both.
        EXPECT_LT(std::fabs(d.re[0] / std::exp(t) - 1), 4e-14) << t;
        EXPECT_LT(std::fabs(d.re[3] / std::exp(-t) - 1), 1e-13) << t;
        // [0 t; -t 0] is the rotation by t.
        const M r = run(VRTC_LA_EXPM, 1, {put(1, M{2, 2, {0, -t, t, 0}, {}})})[0];
        EXPECT_LT(gap(r, M{2, 2, {std::cos(t), -std::sin(t), std::sin(t), std::cos(t)}, {}}), 1e-13 * (1 + t)) << t;
    }
    EXPECT_EQ(run(VRTC_LA_EXPM, 1, {put(1, M{0, 0, {}, {}})})[0].m, 0);
    EXPECT_RAISES(run(VRTC_LA_EXPM, 1, {put(1, kTall)}), "Runtime Error: expm: Matrix must be square., line 3");
}

TEST_F(Linalg, NormsOfVectorsAndMatrices) {
    struct Case {
        const char* what;
        // Column-major again: {1, 3, -2, 4} is [1 -2; 3 4], with column sums of magnitudes 4 and 6
        // and row sums 3 and 7. The complex element 3 + 4i counts with its modulus 5.
        M a;
        const char* p;  // a text, or null
        double order;   // NaN: no second argument
        double expected;
    } cases[] = {
        {"vector 2", {1, 2, {3, 4}, {}}, nullptr, kNaN, 5},
        {"vector 1", {1, 3, {1, -2, 3}, {}}, nullptr, 1, 6},
        {"vector Inf", {3, 1, {1, -7, 3}, {}}, nullptr, kInf, 7},
        {"vector -Inf", {1, 3, {1, -7, 3}, {}}, nullptr, -kInf, 1},
        {"vector fro", {1, 2, {3, 4}, {}}, "fro", 0, 5},
        {"vector p 3", {1, 2, {3, 3}, {}}, nullptr, 3, 3 * std::cbrt(2.0)},
        {"matrix 1", {2, 2, {1, 3, -2, 4}, {}}, nullptr, 1, 6},
        {"matrix Inf", {2, 2, {1, 3, -2, 4}, {}}, nullptr, kInf, 7},
        {"matrix 'inf'", {2, 2, {1, 3, -2, 4}, {}}, "inf", 0, 7},
        {"matrix fro", {2, 2, {1, 1, 1, 1}, {}}, "fro", 0, 2},
        {"matrix 2 of diag", {2, 2, {-3, 0, 0, 2}, {}}, nullptr, kNaN, 3},
        {"matrix 2 of ones", {2, 2, {1, 1, 1, 1}, {}}, nullptr, 2, 2},
        {"complex matrix 1", {2, 2, {3, 0, 0, 1}, {4, 0, 0, 0}}, nullptr, 1, 5},
        {"complex matrix 2", {2, 2, {0, 0, 0, 1}, {3, 0, 0, 0}}, nullptr, 2, 3},
        {"NaN", {2, 2, {1, kNaN, 0, 1}, {}}, nullptr, kNaN, kNaN},
        {"Inf", {2, 2, {1, kInf, 0, 1}, {}}, nullptr, kNaN, kInf},
        {"empty", {0, 3, {}, {}}, nullptr, kNaN, 0},
    };
    for (const Case& c : cases) {
        Matrix* a = put(1, c.a);
        // A text wins over order; otherwise a NaN order passes a null pointer, which asks for the
        // default 2-norm.
        Matrix* p = c.p ? text(2, c.p) : std::isnan(c.order) ? nullptr : put(2, M{1, 1, {c.order}, {}});
        const double got = vrtcNormOf(a, p);
        // Inf - Inf is NaN, and a comparison with NaN is false, so the tolerance test below cannot
        // judge these cases.
        if (std::isnan(c.expected) || std::isinf(c.expected))
            EXPECT_TRUE(bitsEqual({c.expected}, {got})) << c.what;
        else
            EXPECT_LT(std::fabs(got - c.expected), 4e-15 * (1 + c.expected)) << c.what << ": " << got;
    }
    // The order 3 is accepted for the vector case above but must be refused for a matrix.
    EXPECT_RAISES(vrtcNormOf(put(1, kSquare), put(2, M{1, 1, {3}, {}})),
                  "Runtime Error: The only matrix norms available are 1, 2, inf, and 'fro'., line 3");
    EXPECT_RAISES(vrtcNormOf(put(1, kSquare), text(2, "max")),
                  "Runtime Error: The only matrix norms available are 1, 2, inf, and 'fro'., line 3");
}

TEST_F(Linalg, ComplexOperandsAreRefusedByName) {
    const M c{2, 2, {1, 0, 0, 1}, {1, 0, 0, 0}};
    EXPECT_RAISES(run(VRTC_LA_LU, 1, {put(1, c)}), "Runtime Error: lu: complex arguments are not supported, line 3");
    // Three outputs ask for the singular vectors, which are refused for a complex matrix, while
    // the values alone are allowed below.
    EXPECT_RAISES(run(VRTC_LA_SVD, 3, {put(1, c)}), "Runtime Error: svd: complex arguments are not supported, line 3");
    // The values alone of a complex matrix come from its real embedding.
    const auto s = run(VRTC_LA_SVD, 1, {put(1, M{2, 2, {0, 0, 0, 1}, {2, 0, 0, 0}})})[0];
    // diag(2i, 1) has the values 2 and 1. The embedding repeats each one, so the 2 x 1 shape
    // matters: four values would make gap return Inf.
    EXPECT_LT(gap(s, M{2, 1, {2, 1}, {}}), kTol);
}

// Written over its own operand, a result is the same.
TEST_F(Linalg, AResultMayReplaceItsOperand) {
    // Record 4 is both the argument and the output, so the operation must be done with its operand
    // before the result replaces it.
    Matrix* a = put(4, kSquare);
    Matrix* outs[2] = {a, nullptr};
    Matrix* args[1] = {a};
    vrtcLinalg(VRTC_LA_QR, 1, outs, 1, args);
    // Copied out before the next run, which writes its own result into record 4.
    const M r = get(4);
    EXPECT_TRUE(bitsEqual(run(VRTC_LA_QR, 1, {put(1, kSquare)})[0].re, r.re));
}

}  // namespace
