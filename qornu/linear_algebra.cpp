// Matrix division and matrix power of the stand-in host, through LAPACK.
//
// a \ b solves a x = b: by LU with partial pivoting for a square a, in the
// least-squares sense (minimum norm, QR with column pivoting) otherwise.
// a / b is (b.' \ a.').'. A singular or badly conditioned square system
// still yields the solver's result, with one warning line on standard
// error. A square matrix goes to a whole power by repeated squaring (a
// negative power through the inverse) and to any other power through its
// eigendecomposition. Real operands are solved in real arithmetic.
#include <algorithm>
#include <cfloat>
#include <cmath>
#include <utility>

#include "lapack.hpp"
#include "operators.hpp"

namespace qornu {

namespace {

template <class T>
Dense<T> transpose(const Dense<T>& a) {
    Dense<T> t(a.n, a.m);
    for (int j = 0; j < a.n; ++j)
        for (int i = 0; i < a.m; ++i) t(j, i) = a(i, j);
    return t;
}

template <class T>
Dense<T> identity(int n) {
    Dense<T> e(n, n);
    for (int i = 0; i < n; ++i) e(i, i) = 1.0;
    return e;
}

template <class T>
Dense<T> multiply(const Dense<T>& x, const Dense<T>& y) {
    Dense<T> p(x.m, y.n);
    if (x.m > 0 && y.n > 0 && x.n > 0) lapack::gemm(x.m, y.n, x.n, x.data(), y.data(), p.data());
    return p;
}

template <class T>
double oneNorm(const Dense<T>& a) {
    double norm = 0;
    for (int j = 0; j < a.n; ++j) {
        double column = 0;
        for (int i = 0; i < a.m; ++i) column += std::abs(a(i, j));
        norm = std::max(norm, column);
    }
    return norm;
}

template <class T>
Dense<T> solveSquare(Dense<T> a, Dense<T> b) {
    const int n = a.n;
    if (n == 0 || b.n == 0) return Dense<T>(n, b.n);
    const double anorm = oneNorm(a);
    std::vector<int> pivots(n);
    if (lapack::getrf(n, a.data(), pivots.data()) > 0) {
        warn("Warning: the matrix is singular to working precision");
    } else {
        const double rcond = lapack::gecon(n, a.data(), anorm);
        if (rcond < DBL_EPSILON)
            warn("Warning: the matrix is close to singular (reciprocal condition estimate %.3g); "
                 "the result may be inaccurate",
                 rcond);
    }
    // With a zero pivot the substitution divides by zero: Inf and NaN.
    lapack::getrs(n, b.n, a.data(), pivots.data(), b.data());
    return b;
}

template <class T>
Dense<T> solveLeastSquares(Dense<T> a, const Dense<T>& b) {
    const int m = a.m, n = a.n, p = b.n;
    if (m == 0 || n == 0 || p == 0) return Dense<T>(n, p);
    // gelsy wants room for max(m, n) rows in b and leaves x in the first n.
    const int rows = std::max(m, n);
    Dense<T> work(rows, p);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < m; ++i) work(i, j) = b(i, j);
    const int rank = lapack::gelsy(m, n, p, a.data(), work.data(), rows, DBL_EPSILON * rows);
    if (rank < std::min(m, n))
        warn("Warning: the matrix is rank deficient (rank %d of %d); the least-squares "
             "solution is the one of minimum norm",
             rank, std::min(m, n));
    Dense<T> x(n, p);
    for (int j = 0; j < p; ++j)
        for (int i = 0; i < n; ++i) x(i, j) = work(i, j);
    return x;
}

template <class T>
Dense<T> solve(Dense<T> a, Dense<T> b) {
    if (a.m == a.n) return solveSquare(std::move(a), std::move(b));
    return solveLeastSquares(std::move(a), b);
}

// work(x, y) on working copies of a and b, in complex arithmetic when
// either has an imaginary part, in real arithmetic otherwise.
template <class Work>
Matrix* inCommonType(const Matrix* a, const Matrix* b, Work work) {
    if (a->pi != nullptr || b->pi != nullptr) return toHost(work(complexCopy(a), complexCopy(b)));
    return toHost(work(realCopy(a), realCopy(b)));
}

template <class T>
Dense<T> wholeMatrixPower(Dense<T> a, double p) {
    if (p < 0) a = solveSquare(std::move(a), identity<T>(a.n));
    unsigned long long k = static_cast<unsigned long long>(std::fabs(p));
    Dense<T> result = identity<T>(a.n);
    bool first = true;
    while (k > 0) {
        if (k & 1u) {
            result = first ? a : multiply(result, a);
            first = false;
        }
        k >>= 1;
        if (k > 0) a = multiply(a, a);
    }
    return result;
}

// The eigenvalues and eigenvectors of a as complex numbers. realBranch
// tells whether a is real with no eigenvalue on the negative real axis:
// its real powers are then real, since the conjugate pairs stay pairs.
struct Eigen {
    std::vector<Complex> values;
    Dense<Complex> vectors;
    bool realBranch = false;
};

Eigen eigenOf(const Matrix* a) {
    const int n = a->m;
    Eigen e;
    e.values.resize(n);
    e.vectors = Dense<Complex>(n, n);
    int info;
    if (a->pi == nullptr) {
        Dense<double> work = realCopy(a), vr(n, n);
        std::vector<double> wr(n), wi(n);
        info = lapack::geev(n, work.data(), wr.data(), wi.data(), vr.data());
        e.realBranch = true;
        for (int j = 0; j < n && info == 0; ++j) {
            e.values[j] = Complex(wr[j], wi[j]);
            // A conjugate pair takes two columns; a lone last column is real.
            if (wi[j] == 0 || j + 1 == n) {
                if (wr[j] < 0) e.realBranch = false;
                for (int i = 0; i < n; ++i) e.vectors(i, j) = vr(i, j);
            } else {
                e.values[j + 1] = Complex(wr[j + 1], wi[j + 1]);
                for (int i = 0; i < n; ++i) {
                    e.vectors(i, j) = Complex(vr(i, j), vr(i, j + 1));
                    e.vectors(i, j + 1) = std::conj(e.vectors(i, j));
                }
                ++j;
            }
        }
    } else {
        Dense<Complex> work = complexCopy(a);
        info = lapack::geev(n, work.data(), e.values.data(), e.vectors.data());
    }
    if (info > 0) raise("Matrix power: the eigenvalue iteration did not converge");
    return e;
}

// a^p = V diag(lambda^p) V^-1, the last step as the solution of a right
// division by V.
Matrix* eigenPower(const Matrix* a, Complex p) {
    if (a->m == 0) return toHost(Dense<double>(0, 0));  // LAPACK wants n >= 1 here
    const std::size_t count = static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
    for (std::size_t k = 0; k < count; ++k)
        if (!std::isfinite(a->pr[k]) || (a->pi != nullptr && !std::isfinite(a->pi[k])))
            raise("Matrix power: a non-integral power of a matrix with Inf or NaN elements is not defined");
    Eigen e = eigenOf(a);
    Dense<Complex> scaled = e.vectors;
    for (int j = 0; j < scaled.n; ++j) {
        const Complex mu = power(e.values[j], p);
        for (int i = 0; i < scaled.m; ++i) scaled(i, j) *= mu;
    }
    const Dense<Complex> x = transpose(solve(transpose(e.vectors), transpose(scaled)));
    if (!(e.realBranch && p.imag() == 0)) return toHost(x);
    Dense<double> real(x.m, x.n);
    for (std::size_t k = 0; k < x.v.size(); ++k) real.v[k] = x.v[k].real();
    return toHost(real);
}

}  // namespace

Matrix* leftDivide(const Matrix* a, const Matrix* b) {
    if (a->m != b->m)
        raise("Matrix dimensions must agree for \\ (%dx%d and %dx%d: the rows differ)", a->m, a->n,
              b->m, b->n);
    return inCommonType(a, b, [](auto x, auto y) { return solve(std::move(x), std::move(y)); });
}

Matrix* rightDivide(const Matrix* a, const Matrix* b) {
    if (a->n != b->n)
        raise("Matrix dimensions must agree for / (%dx%d and %dx%d: the columns differ)", a->m,
              a->n, b->m, b->n);
    return inCommonType(a, b, [](auto x, auto y) { return transpose(solve(transpose(y), transpose(x))); });
}

Matrix* matrixPower(const Matrix* a, Complex p) {
    const double k = p.real();
    if (p.imag() == 0 && isWhole(k) && std::fabs(k) < kWholeCountLimit) {
        if (a->pi != nullptr) return toHost(wholeMatrixPower(complexCopy(a), k));
        return toHost(wholeMatrixPower(realCopy(a), k));
    }
    return eigenPower(a, p);
}

}  // namespace qornu
