// The LAPACK and BLAS routines the host's linear algebra uses, declared
// here because the system packages ship no C++ header for them, and thin
// overloads that give the real and the complex routine one name.
//
// Fortran conventions: every argument by address, INTEGER is a 32-bit int,
// COMPLEX*16 is laid out as std::complex<double>, matrices column-major.
// Character arguments are single letters passed without the hidden length
// arguments some compilers append. Only linear_algebra.cpp includes this.
#pragma once

#include <algorithm>
#include <complex>
#include <vector>

extern "C" {
void dgetrf_(const int* m, const int* n, double* a, const int* lda, int* ipiv, int* info);
void zgetrf_(const int* m, const int* n, std::complex<double>* a, const int* lda, int* ipiv,
             int* info);
void dgetrs_(const char* trans, const int* n, const int* nrhs, const double* a, const int* lda,
             const int* ipiv, double* b, const int* ldb, int* info);
void zgetrs_(const char* trans, const int* n, const int* nrhs, const std::complex<double>* a,
             const int* lda, const int* ipiv, std::complex<double>* b, const int* ldb, int* info);
void dgecon_(const char* norm, const int* n, const double* a, const int* lda, const double* anorm,
             double* rcond, double* work, int* iwork, int* info);
void zgecon_(const char* norm, const int* n, const std::complex<double>* a, const int* lda,
             const double* anorm, double* rcond, std::complex<double>* work, double* rwork,
             int* info);
void dgelsy_(const int* m, const int* n, const int* nrhs, double* a, const int* lda, double* b,
             const int* ldb, int* jpvt, const double* rcond, int* rank, double* work,
             const int* lwork, int* info);
void zgelsy_(const int* m, const int* n, const int* nrhs, std::complex<double>* a, const int* lda,
             std::complex<double>* b, const int* ldb, int* jpvt, const double* rcond, int* rank,
             std::complex<double>* work, const int* lwork, double* rwork, int* info);
void dgeev_(const char* jobvl, const char* jobvr, const int* n, double* a, const int* lda,
            double* wr, double* wi, double* vl, const int* ldvl, double* vr, const int* ldvr,
            double* work, const int* lwork, int* info);
void zgeev_(const char* jobvl, const char* jobvr, const int* n, std::complex<double>* a,
            const int* lda, std::complex<double>* w, std::complex<double>* vl, const int* ldvl,
            std::complex<double>* vr, const int* ldvr, std::complex<double>* work,
            const int* lwork, double* rwork, int* info);
void dgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const double* alpha, const double* a, const int* lda, const double* b, const int* ldb,
            const double* beta, double* c, const int* ldc);
void zgemm_(const char* transa, const char* transb, const int* m, const int* n, const int* k,
            const std::complex<double>* alpha, const std::complex<double>* a, const int* lda,
            const std::complex<double>* b, const int* ldb, const std::complex<double>* beta,
            std::complex<double>* c, const int* ldc);
}

namespace qornu::lapack {

using Complex = std::complex<double>;

// The size of a workspace as a query (lwork = -1) reported it in work[0].
inline int workspaceSize(double reported) { return std::max(1, static_cast<int>(reported)); }
inline int workspaceSize(Complex reported) { return workspaceSize(reported.real()); }

// LU factorisation with partial pivoting of the n x n matrix a, in place.
// Returns info: > 0 when a zero pivot was met (the factors are complete).
inline int getrf(int n, double* a, int* ipiv) {
    int info = 0;
    dgetrf_(&n, &n, a, &n, ipiv, &info);
    return info;
}
inline int getrf(int n, Complex* a, int* ipiv) {
    int info = 0;
    zgetrf_(&n, &n, a, &n, ipiv, &info);
    return info;
}

// Solves with the factors of getrf for the nrhs columns of b, in place.
inline void getrs(int n, int nrhs, const double* lu, const int* ipiv, double* b) {
    int info = 0;
    dgetrs_("N", &n, &nrhs, lu, &n, ipiv, b, &n, &info);
}
inline void getrs(int n, int nrhs, const Complex* lu, const int* ipiv, Complex* b) {
    int info = 0;
    zgetrs_("N", &n, &nrhs, lu, &n, ipiv, b, &n, &info);
}

// Estimate of the reciprocal 1-norm condition number from the factors of
// getrf and the 1-norm of the matrix before factorisation.
inline double gecon(int n, const double* lu, double anorm) {
    std::vector<double> work(4 * static_cast<std::size_t>(n));
    std::vector<int> iwork(n);
    double rcond = 0;
    int info = 0;
    dgecon_("1", &n, lu, &n, &anorm, &rcond, work.data(), iwork.data(), &info);
    return rcond;
}
inline double gecon(int n, const Complex* lu, double anorm) {
    std::vector<Complex> work(2 * static_cast<std::size_t>(n));
    std::vector<double> rwork(2 * static_cast<std::size_t>(n));
    double rcond = 0;
    int info = 0;
    zgecon_("1", &n, lu, &n, &anorm, &rcond, work.data(), rwork.data(), &info);
    return rcond;
}

// Minimum-norm least-squares solution of a x = b through a complete
// orthogonal factorisation with column pivoting. a is m x n (overwritten),
// b is ldb x nrhs with ldb >= max(m, n) and receives x in its first n rows.
// Returns the effective rank found with the given reciprocal condition
// bound.
inline int gelsy(int m, int n, int nrhs, double* a, double* b, int ldb, double rcond) {
    std::vector<int> jpvt(n, 0);
    int rank = 0, info = 0, lwork = -1;
    double query = 0;
    dgelsy_(&m, &n, &nrhs, a, &m, b, &ldb, jpvt.data(), &rcond, &rank, &query, &lwork, &info);
    lwork = workspaceSize(query);
    std::vector<double> work(lwork);
    dgelsy_(&m, &n, &nrhs, a, &m, b, &ldb, jpvt.data(), &rcond, &rank, work.data(), &lwork, &info);
    return rank;
}
inline int gelsy(int m, int n, int nrhs, Complex* a, Complex* b, int ldb, double rcond) {
    std::vector<int> jpvt(n, 0);
    std::vector<double> rwork(2 * static_cast<std::size_t>(n));
    int rank = 0, info = 0, lwork = -1;
    Complex query = 0;
    zgelsy_(&m, &n, &nrhs, a, &m, b, &ldb, jpvt.data(), &rcond, &rank, &query, &lwork,
            rwork.data(), &info);
    lwork = workspaceSize(query);
    std::vector<Complex> work(lwork);
    zgelsy_(&m, &n, &nrhs, a, &m, b, &ldb, jpvt.data(), &rcond, &rank, work.data(), &lwork,
            rwork.data(), &info);
    return rank;
}

// Eigenvalues and right eigenvectors of the n x n matrix a (overwritten).
// The real routine returns real and imaginary parts of the eigenvalues
// apart, and a complex pair j, j+1 (wi[j] > 0) as the real and imaginary
// parts of eigenvector j in columns j and j+1 of vr. Returns info: > 0
// when the iteration did not converge.
inline int geev(int n, double* a, double* wr, double* wi, double* vr) {
    int info = 0, lwork = -1, one = 1;
    double query = 0, noLeft = 0;
    dgeev_("N", "V", &n, a, &n, wr, wi, &noLeft, &one, vr, &n, &query, &lwork, &info);
    lwork = workspaceSize(query);
    std::vector<double> work(lwork);
    dgeev_("N", "V", &n, a, &n, wr, wi, &noLeft, &one, vr, &n, work.data(), &lwork, &info);
    return info;
}
inline int geev(int n, Complex* a, Complex* w, Complex* vr) {
    std::vector<double> rwork(2 * static_cast<std::size_t>(n));
    int info = 0, lwork = -1, one = 1;
    Complex query = 0, noLeft = 0;
    zgeev_("N", "V", &n, a, &n, w, &noLeft, &one, vr, &n, &query, &lwork, rwork.data(), &info);
    lwork = workspaceSize(query);
    std::vector<Complex> work(lwork);
    zgeev_("N", "V", &n, a, &n, w, &noLeft, &one, vr, &n, work.data(), &lwork, rwork.data(),
           &info);
    return info;
}

// c = a b for an m x k matrix a and a k x n matrix b (all dimensions > 0).
inline void gemm(int m, int n, int k, const double* a, const double* b, double* c) {
    const double one = 1, zero = 0;
    dgemm_("N", "N", &m, &n, &k, &one, a, &m, b, &k, &zero, c, &m);
}
inline void gemm(int m, int n, int k, const Complex* a, const Complex* b, Complex* c) {
    const Complex one = 1, zero = 0;
    zgemm_("N", "N", &m, &n, &k, &one, a, &m, b, &k, &zero, c, &m);
}

}  // namespace qornu::lapack
