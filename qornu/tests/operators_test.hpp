// Support for the tests of the host's delegated operators: operands that
// release themselves, snapshots that show an operand was left alone, and
// comparisons of a result with known values.
#pragma once

#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "vrt_test.hpp"

namespace host_test {

using Complex = std::complex<double>;

struct Release {
    void operator()(Matrix* a) const { hstFreeMatrix(a); }
};
using Owned = std::unique_ptr<Matrix, Release>;

inline Owned real(int m, int n, const std::vector<double>& v) {
    return Owned(vrt_test::hostReal(m, n, v));
}
inline Owned cplx(int m, int n, const std::vector<double>& re, const std::vector<double>& im) {
    return Owned(vrt_test::hostComplex(m, n, re, im));
}
inline Owned cplx(int m, int n, const std::vector<Complex>& z) {
    std::vector<double> re, im;
    for (const Complex& c : z) {
        re.push_back(c.real());
        im.push_back(c.imag());
    }
    return cplx(m, n, re, im);
}

// The record and its arrays, byte for byte.
struct Snapshot {
    explicit Snapshot(const Matrix* a)
        : record(*a), re(vrt_test::re(a)), im(vrt_test::im(a)) {}
    bool sameAs(const Matrix* a) const {
        return std::memcmp(&record, a, sizeof record) == 0 && vrt_test::bitsEqual(re, vrt_test::re(a)) &&
               vrt_test::bitsEqual(im, vrt_test::im(a));
    }
    Matrix record;
    std::vector<double> re, im;
};

// Shape, realness (no pi when expectIm is empty) and values within tol.
inline ::testing::AssertionResult near(const Matrix* r, int m, int n,
                                       const std::vector<double>& expectRe,
                                       const std::vector<double>& expectIm, double tol) {
    if (r->m != m || r->n != n)
        return ::testing::AssertionFailure() << "shape " << r->m << "x" << r->n << ", expected "
                                             << m << "x" << n;
    if (expectIm.empty() != (r->pi == nullptr))
        return ::testing::AssertionFailure() << (r->pi ? "complex" : "real") << " result";
    const std::vector<double> re = vrt_test::re(r), im = vrt_test::im(r);
    for (std::size_t k = 0; k < re.size(); ++k) {
        const bool reOk = re[k] == expectRe[k] || std::abs(re[k] - expectRe[k]) <= tol;
        const bool imOk = expectIm.empty() || im[k] == expectIm[k] || std::abs(im[k] - expectIm[k]) <= tol;
        if (!reOk || !imOk)
            return ::testing::AssertionFailure()
                   << "element " << k << ": " << re[k] << (im.empty() ? 0.0 : im[k]) << "i, expected "
                   << expectRe[k] << (expectIm.empty() ? 0.0 : expectIm[k]) << "i";
    }
    return ::testing::AssertionSuccess();
}

// Standard error written while f runs.
template <class F>
std::string stderrOf(F&& f) {
    ::testing::internal::CaptureStderr();
    f();
    return ::testing::internal::GetCapturedStderr();
}

}  // namespace host_test
