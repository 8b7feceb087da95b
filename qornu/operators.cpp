// Delegated operators of the stand-in host: element-wise power and
// division, and the scalar cases of the matrix operators.
//
// Element-wise operators pair elements index by index, a 1x1 operand with
// every element of the other; other shapes must agree. A result is complex
// when an operand is, or when a power of a negative base needs it, and
// loses its imaginary part again when every one of them is zero.
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <new>

#include "entry.hpp"
#include "memory.hpp"
#include "operators.hpp"

namespace qornu {

Dense<double> realCopy(const Matrix* a) {
    Dense<double> d(a->m, a->n);
    for (std::size_t k = 0; k < d.v.size(); ++k) d.v[k] = a->pr[k];
    return d;
}

Dense<Complex> complexCopy(const Matrix* a) {
    Dense<Complex> d(a->m, a->n);
    for (std::size_t k = 0; k < d.v.size(); ++k)
        d.v[k] = Complex(a->pr[k], a->pi != nullptr ? a->pi[k] : 0.0);
    return d;
}

Matrix* newMatrix(int m, int n, bool complex) {
    Matrix* r = tryCreateFull(m, n, complex ? 1 : 0);
    if (r == nullptr) throw std::bad_alloc();
    return r;
}

Matrix* toHost(const Dense<double>& a) {
    Matrix* r = newMatrix(a.m, a.n, false);
    for (std::size_t k = 0; k < a.v.size(); ++k) r->pr[k] = a.v[k];
    return r;
}

Matrix* toHost(const Dense<Complex>& a) {
    bool complex = false;
    for (const Complex& z : a.v) complex = complex || z.imag() != 0;
    Matrix* r = newMatrix(a.m, a.n, complex);
    for (std::size_t k = 0; k < a.v.size(); ++k) {
        r->pr[k] = a.v[k].real();
        if (complex) r->pi[k] = a.v[k].imag();
    }
    return r;
}

void raise(const char* format, ...) {
    Failure failure;
    va_list args;
    va_start(args, format);
    std::vsnprintf(failure.text, sizeof failure.text, format, args);
    va_end(args);
    throw failure;
}

void warn(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vfprintf(stderr, format, args);
    va_end(args);
    std::fputc('\n', stderr);
}

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// (cos(pi y), sin(pi y)) with y reduced exactly, so that whole and half
// turns give exact zeros and ones: (-4)^0.5 is 2i, not 1.2e-16 + 2i.
Complex halfTurns(double y) {
    const double r = std::fmod(std::fabs(y), 2.0);
    double c, s;
    if (r == 0.0) {
        c = 1, s = 0;
    } else if (r == 0.5) {
        c = 0, s = 1;
    } else if (r == 1.0) {
        c = -1, s = 0;
    } else if (r == 1.5) {
        c = 0, s = -1;
    } else {
        const double pi = 3.14159265358979323846;
        c = std::cos(pi * r);
        s = std::sin(pi * r);
    }
    return Complex(c, y < 0 ? -s : s);
}

// m e^(i pi y) without 0 * Inf where a part is exactly zero.
Complex scaledTurn(double m, double y) {
    const Complex t = halfTurns(y);
    return Complex(t.real() == 0 ? 0.0 : m * t.real(), t.imag() == 0 ? 0.0 : m * t.imag());
}

// z^k for a whole k by squaring and multiplying; a negative k divides 1 by
// the positive power.
Complex wholePower(Complex z, double k) {
    unsigned long long e = static_cast<unsigned long long>(std::fabs(k));
    Complex result = 1.0;
    while (e > 0) {
        if (e & 1u) result *= z;
        e >>= 1;
        if (e > 0) z *= z;
    }
    return k < 0 ? 1.0 / result : result;
}

Complex quotient(Complex a, Complex b) {
    if (b.imag() == 0) return Complex(a.real() / b.real(), a.imag() == 0 ? 0.0 : a.imag() / b.real());
    return a / b;
}

struct Pairing {
    int m, n;
    bool aScalar, bScalar;
};

Pairing pairShapes(const Matrix* a, const Matrix* b, const char* op) {
    if (isScalar(a)) return {b->m, b->n, true, isScalar(b)};
    if (isScalar(b)) return {a->m, a->n, false, true};
    if (a->m != b->m || a->n != b->n)
        raise("Matrix dimensions must agree for %s (%dx%d and %dx%d)", op, a->m, a->n, b->m, b->n);
    return {a->m, a->n, false, false};
}

// f(a element, b element) for every pair; mayTurnComplex says whether real
// operands can give a complex result.
template <class F>
Matrix* elementwise(const Matrix* a, const Matrix* b, const char* op, bool mayTurnComplex, F f) {
    const Pairing p = pairShapes(a, b, op);
    const bool complexIn = a->pi != nullptr || b->pi != nullptr;
    Matrix* r = newMatrix(p.m, p.n, complexIn || mayTurnComplex);
    const std::size_t count = countOf(r);
    bool anyImag = false;
    for (std::size_t k = 0; k < count; ++k) {
        const std::size_t ka = p.aScalar ? 0 : k, kb = p.bScalar ? 0 : k;
        const Complex x(a->pr[ka], a->pi != nullptr ? a->pi[ka] : 0.0);
        const Complex y(b->pr[kb], b->pi != nullptr ? b->pi[kb] : 0.0);
        const Complex z = f(x, y);
        r->pr[k] = z.real();
        if (r->pi != nullptr) r->pi[k] = z.imag();
        anyImag = anyImag || z.imag() != 0;
    }
    if (r->pi != nullptr && !anyImag) {
        hstFree(r->pi);
        r->pi = nullptr;
    }
    return r;
}

}  // namespace

Complex power(Complex a, Complex b) {
    const double x = a.real(), y = b.real();
    if (a.imag() == 0 && b.imag() == 0) {
        // A negative base with a non-whole exponent: |x|^y e^(i pi y).
        if (x < 0 && std::isfinite(y) && !isWhole(y)) return scaledTurn(std::pow(-x, y), y);
        return std::pow(x, y);
    }
    if (b == 0.0) return 1.0;
    if (a == 0.0) {
        if (y > 0) return 0.0;
        return b.imag() == 0 && y < 0 ? Complex(kInf) : Complex(kNaN, kNaN);
    }
    if (b.imag() == 0) {
        if (isWhole(y) && std::fabs(y) < kWholeCountLimit) return wholePower(a, y);
        return std::polar(std::pow(std::abs(a), y), y * std::arg(a));
    }
    return std::exp(b * std::log(a));
}

}  // namespace qornu

using namespace qornu;

extern "C" {

HST_API Matrix* hqoPower(Matrix* a, Matrix* b) {
    return entry([&] { return elementwise(a, b, ".^", true, power); });
}

HST_API Matrix* hqoRdivide(Matrix* a, Matrix* b) {
    return entry([&] { return elementwise(a, b, "./", false, quotient); });
}

HST_API Matrix* hqoLdivide(Matrix* a, Matrix* b) {
    return entry([&] {
        return elementwise(a, b, ".\\", false, [](Complex x, Complex y) { return quotient(y, x); });
    });
}

// A 1x1 divisor divides element by element.
HST_API Matrix* hqoMldivide(Matrix* a, Matrix* b) {
    return entry([&] { return isScalar(a) ? hqoLdivide(a, b) : leftDivide(a, b); });
}

HST_API Matrix* hqoMrdivide(Matrix* a, Matrix* b) {
    return entry([&] { return isScalar(b) ? hqoRdivide(a, b) : rightDivide(a, b); });
}

HST_API Matrix* hqoMpower(Matrix* a, Matrix* b) {
    return entry([&] {
        if (isScalar(a) && isScalar(b)) return hqoPower(a, b);
        if (!isScalar(b) || a->m != a->n)
            raise("Matrix power needs a square matrix and a scalar exponent (%dx%d ^ %dx%d)", a->m,
                  a->n, b->m, b->n);
        return matrixPower(a, Complex(b->pr[0], b->pi != nullptr ? b->pi[0] : 0.0));
    });
}

}  // extern "C"
