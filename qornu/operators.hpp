// Shared by the stand-in host's delegated operators: working copies of
// host matrices, the new host matrices that carry results back, the error
// channel and the element power that the matrix power reuses.
//
// Operators only read the records they are given; every result is a new
// host matrix, real when all of its imaginary parts are zero.
#pragma once

#include <cmath>
#include <complex>
#include <cstddef>
#include <vector>

#include "qornu.h"

namespace qornu {

using Complex = std::complex<double>;

// A column-major m x n matrix held by value while an operator works on it.
template <class T>
struct Dense {
    int m = 0;
    int n = 0;
    std::vector<T> v;

    Dense() = default;
    Dense(int rows, int columns)
        : m(rows), n(columns), v(static_cast<std::size_t>(rows) * static_cast<std::size_t>(columns)) {}
    T& operator()(int i, int j) { return v[static_cast<std::size_t>(j) * m + i]; }
    const T& operator()(int i, int j) const { return v[static_cast<std::size_t>(j) * m + i]; }
    T* data() { return v.data(); }
    const T* data() const { return v.data(); }
};

inline bool isScalar(const Matrix* a) { return a->m == 1 && a->n == 1; }
inline std::size_t countOf(const Matrix* a) {
    return static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
}

// A finite whole number; below kWholeCountLimit its magnitude also fits
// the unsigned 64-bit count that repeated squaring works with.
inline bool isWhole(double y) { return std::isfinite(y) && std::floor(y) == y; }
inline constexpr double kWholeCountLimit = 9223372036854775808.0;  // 2^63

// Every failure of an operator unwinds to its entry point's guard
// (entry.hpp), which raises through the host's error channel once the
// working copies are gone.

Dense<double> realCopy(const Matrix* a);
Dense<Complex> complexCopy(const Matrix* a);  // a missing pi reads as zeros
// A new host matrix; std::bad_alloc when the host allocator refuses it.
Matrix* newMatrix(int m, int n, bool complex);
Matrix* toHost(const Dense<double>& a);
Matrix* toHost(const Dense<Complex>& a);

// Throws the printf-formatted text as a Failure for the guard to raise.
[[noreturn]] void raise(const char* format, ...) __attribute__((format(printf, 1, 2)));
// One line on standard error; the computation goes on.
void warn(const char* format, ...) __attribute__((format(printf, 1, 2)));

// a to the power b, principal branch; exact where the real power is.
Complex power(Complex a, Complex b);

// The matrix operators past their scalar cases (in linear_algebra.cpp).
Matrix* leftDivide(const Matrix* a, const Matrix* b);   // a \ b
Matrix* rightDivide(const Matrix* a, const Matrix* b);  // a / b
Matrix* matrixPower(const Matrix* a, Complex p);        // square a

}  // namespace qornu
