// The scalar helpers: complex division, magnitude, logarithms, powers,
// rounding, maximum, minimum and sign of plain values.
//
// They touch no record and allocate nothing. Each follows a fixed sequence
// of double operations, so compiled code that calls them gets the same bits
// on every platform; the comments give the points where that sequence is
// deliberate. The only state is vshLog10Const, filled on first use.
#include <cmath>

#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "kernels/scalar_rules.hpp"
#include "libvrt/diag.h"
#include "libvrt/elementwise.h"

namespace {

// A complex divisor scaled by the reciprocal of its 1-norm |re| + |im|
// (not by its larger part), together with the dividend scaled alike and
// the divisor's squared modulus after scaling.
struct ScaledQuotient {
    double ar, ai, br, bi, d;
};

ScaledQuotient scaleQuotient(double a_re, double a_im, double b_re, double b_im) {
    const double r = 1 / (std::fabs(b_re) + std::fabs(b_im));
    ScaledQuotient s;
    s.ar = a_re * r;
    s.ai = a_im * r;
    s.br = b_re * r;
    s.bi = b_im * r;
    s.d = s.br * s.br + s.bi * s.bi;
    return s;
}

double realNumerator(const ScaledQuotient& s) { return s.ar * s.br + s.ai * s.bi; }
double imagNumerator(const ScaledQuotient& s) { return s.ai * s.br - s.ar * s.bi; }

}  // namespace

extern "C" {

// Multiplies by reciprocals where the part-wise forms below divide.
VRT_API void vshDivide(double* re, double* im, double a_re, double a_im, double b_re, double b_im) {
    if (vrt::isZero(b_im)) {
        const double r = 1 / b_re;
        *re = a_re * r;
        *im = a_im * r;
        return;
    }
    const ScaledQuotient s = scaleQuotient(a_re, a_im, b_re, b_im);
    const double k = 1 / s.d;
    *re = realNumerator(s) * k;
    *im = imagNumerator(s) * k;
}

VRT_API double vshDivideRealpart(double a_re, double a_im, double b_re, double b_im) {
    if (vrt::isZero(b_im)) return a_re / b_re;
    const ScaledQuotient s = scaleQuotient(a_re, a_im, b_re, b_im);
    return realNumerator(s) / s.d;
}

VRT_API double vshDivideImagPart(double a_re, double a_im, double b_re, double b_im) {
    if (vrt::isZero(b_im)) return a_im / b_re;
    const ScaledQuotient s = scaleQuotient(a_re, a_im, b_re, b_im);
    return imagNumerator(s) / s.d;
}

VRT_API double vshHypot(double x, double y) { return vrt::magnitude(x, y); }

// Principal value; the negative real axis gives +pi whatever the sign of a
// zero imaginary part.
VRT_API void vshLog(double* re, double* im, double x_re, double x_im) {
    if (vrt::isZero(x_im) && (x_re > 0 || std::isnan(x_re))) {
        *re = std::log(x_re);
        *im = 0.0;
        return;
    }
    const double h = vrt::magnitude(x_re, x_im);
    double theta = std::atan2(x_im, x_re);
    if (vrt::isZero(x_im) && x_re < 0 && theta < 0) theta = -theta;
    *re = std::log(h);
    *im = theta;
}

// A division by the kept ln 10, not a base-10 logarithm.
VRT_API double vshLog10(double x) { return std::log(x) / vrt::log10Const(); }

VRT_API void vshPower(double* re, double* im, double a_re, double a_im, double b_re, double b_im) {
    // Real route: a real base and a whole (or NaN) real exponent, unless
    // both are negative; the results are exact where pow's are.
    const bool wholeExponent = vrt::roundHalfAway(b_re) == b_re || std::isnan(b_re);
    if (vrt::isZero(a_im) && vrt::isZero(b_im) && !(a_re < 0 && b_re < 0) && wholeExponent) {
        double r;
        if (vrt::isZero(b_re)) {
            r = 1.0;
        } else if (vrt::isZero(a_re)) {
            r = 0.0;  // also for negative exponents
        } else if (a_re > 0 || std::isnan(a_re)) {
            r = std::pow(a_re, b_re);
        } else {
            const int k = vrt::toInt(vrt::roundHalfAway(b_re));
            const double back = static_cast<double>(k);
            // Ordered test: a NaN exponent is not "different".
            if (back < b_re || back > b_re) vshFatal("Impossible power situation");
            r = std::pow(-a_re, b_re);
            if (k % 2 != 0) r = -r;
        }
        *re = r;
        *im = 0.0;
        return;
    }
    if (vrt::isZero(b_re) && vrt::isZero(b_im)) {
        *re = 1.0;
        *im = 0.0;
        return;
    }
    if (vrt::isZero(a_re) && vrt::isZero(a_im)) {
        *re = 0.0;
        *im = 0.0;
        return;
    }
    double l_re, l_im;
    vshLog(&l_re, &l_im, a_re, a_im);
    const double x = b_re * l_re - b_im * l_im;
    const double y = b_im * l_re + b_re * l_im;
    const double e = std::exp(x);
    *re = e * std::cos(y);
    *im = e * std::sin(y);
}

// Square and multiply from the lowest bit of |n|; a negative n takes the
// reciprocal of the positive power at the end.
VRT_API double vshRealPowerInt(double x, int n) {
    unsigned k = n < 0 ? 0u - static_cast<unsigned>(n) : static_cast<unsigned>(n);
    double result = 1.0;
    double base = x;
    while (k > 0) {
        if (k & 1u) result = result * base;
        if (k > 1) base = base * base;
        k >>= 1;
    }
    return n < 0 ? 1 / result : result;
}

VRT_API double vshRound(double x) { return vrt::roundHalfAway(x); }

VRT_API void vshComplexRound(double* re, double* im, double x_re, double x_im) {
    *re = vrt::roundHalfAway(x_re);
    *im = vrt::roundHalfAway(x_im);
}

// Truncation of x itself is floor(|x|) with x's sign, and toInt range-checks
// before converting.
VRT_API int vshFix(double x) { return vrt::toInt(x); }

// With a NaN operand the comparison fails: vshMax gives b, vshMin gives a.
VRT_API double vshMax(double a, double b) { return a > b ? a : b; }
VRT_API double vshMin(double a, double b) { return a > b ? b : a; }
VRT_API int vshIntMax(int a, int b) { return a > b ? a : b; }
VRT_API int vshIntMin(int a, int b) { return a > b ? b : a; }

VRT_API double vshRealSign(double x) { return vrt::realSign(x); }
VRT_API int vshIntSign(int a) { return (a > 0) - (a < 0); }

}  // extern "C"
