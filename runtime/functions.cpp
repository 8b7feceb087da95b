// The element-wise functions of one argument (vrtcFunction): sqrt, exp,
// log, log10, the trigonometric functions and their inverses, abs, the
// roundings, sign, real, imag and conj. A real argument inside the real
// domain goes to libvrt's function where its rule is the language's (its
// element loops, threads included); other real ones run through libvrt's
// element loop here; a complex argument, or a real one whose result leaves
// the reals (sqrt and log of negatives, asin and acos beyond [-1, 1]),
// element by element in complex arithmetic.
#include <cmath>
#include <cstring>

#include "crt.hpp"
#include "kernels/element_loop.hpp"

using namespace vrtc;
using std::acos;
using std::asin;
using std::ceil;
using std::copysign;
using std::cos;
using std::cosh;
using std::exp;
using std::fabs;
using std::floor;
using std::sin;
using std::sinh;
using std::sqrt;
using std::tan;

namespace {

double ln10() {
    if (vshLog10Const == 0.0) (void)vshLog10(1.0);  // fills the shared constant
    return vshLog10Const;
}

// asin z = -i log(iz + sqrt(1 - z^2)). The real part of the sum cancels
// for Im z > 0, which asin(-z) = -asin(z) avoids; 0 - 2xy keeps the
// imaginary part of 1 - z^2 at +0 for real z, so asin 2 is pi/2 - 1.3170i
// and acos 2 = pi/2 - asin 2 is 1.3170i.
void complexAsin(double* r, double* i, double x, double y) {
    const int flip = y > 0.0;
    double sr, si, lr, li;
    if (flip) {
        x = -x;
        y = -y;
    }
    complexSqrt(&sr, &si, 1.0 - x * x + y * y, 0.0 - 2.0 * x * y);
    vshLog(&lr, &li, sr - y, si + x);
    *r = flip ? -li : li;
    *i = flip ? lr : -lr;
}

// Functions of one complex element (a real one outside the real domain has
// y = +0).
void complexFunction(int fn, double x, double y, double* r, double* i) {
    double sr, si, a, b, h;
    *i = 0.0;
    switch (fn) {
    case VRTC_SQRT: complexSqrt(r, i, x, y); break;
    case VRTC_EXP:
        a = exp(x);
        if (y == 0.0) {
            *r = a;
        } else {
            *r = a * cos(y);
            *i = a * sin(y);
        }
        break;
    case VRTC_LOG: vshLog(r, i, x, y); break;
    case VRTC_LOG10:
        vshLog(&a, &b, x, y);
        h = ln10();
        // a negative real's real part is the C library's log10 of its
        // magnitude, as for a positive one (log10(-1000) is 3 + 1.3644i)
        *r = y == 0.0 ? std::log10(fabs(x)) : a / h;
        *i = b / h;
        break;
    case VRTC_SIN: *r = sin(x) * cosh(y); *i = cos(x) * sinh(y); break;
    case VRTC_COS: *r = cos(x) * cosh(y); *i = -(sin(x) * sinh(y)); break;
    case VRTC_TAN:
        // tan z = -i tanh(iz)
        complexTanh(&a, &b, -y, x);
        *r = b;
        *i = -a;
        break;
    case VRTC_ASIN:
    case VRTC_ACOS:
        if (y == 0.0 && !(fabs(x) > 1.0)) {
            *r = fn == VRTC_ASIN ? asin(x) : acos(x);
        } else {
            complexAsin(r, i, x, y);
            if (fn == VRTC_ACOS) {
                *r = 0.5 * vshPi() - *r;
                *i = -*i;
            }
        }
        break;
    case VRTC_ATAN:
        // atan z = (i/2) log((i + z) / (i - z))
        vshDivide(&sr, &si, x, 1.0 + y, -x, 1.0 - y);
        vshLog(&a, &b, sr, si);
        *r = -0.5 * b;
        *i = 0.5 * a;
        break;
    case VRTC_ABS: *r = magnitude(x, y); break;
    case VRTC_ROUND: *r = vshRound(x); *i = vshRound(y); break;
    case VRTC_FIX: *r = vrtcFix(x); *i = vrtcFix(y); break;
    case VRTC_FLOOR: *r = floor(x); *i = floor(y); break;
    case VRTC_CEIL: *r = ceil(x); *i = ceil(y); break;
    case VRTC_SIGN:
        h = magnitude(x, y);
        if (h == 0.0) {
            *r = 0.0;
        } else {
            *r = x / h;
            *i = y / h;
        }
        break;
    case VRTC_REAL: *r = x; break;
    case VRTC_IMAG: *r = y; break;
    case VRTC_CONJ: *r = x; *i = -y; break;
    default: *r = 0.0; break;
    }
}

// 1 when every element of the real array x has a real result under fn.
int realDomain(int fn, const double* x, int count) {
    int k;
    switch (fn) {
    case VRTC_SQRT:
    case VRTC_LOG:
    case VRTC_LOG10:
        for (k = 0; k < count; ++k)
            if (x[k] < 0.0) return 0;
        return 1;
    case VRTC_ASIN:
    case VRTC_ACOS:
        for (k = 0; k < count; ++k)
            if (fabs(x[k]) > 1.0) return 0;
        return 1;
    default: return 1;
    }
}

// Real argument, real result: libvrt's functions where their rules are
// the language's (vrtFix saturates at the int range and vrtSign makes NaN
// 1, so those two are computed here).
void realFunction(Matrix* dst, Matrix* a, int fn) {
    void (*library)(Matrix*, Matrix*) = nullptr;
    switch (fn) {
    case VRTC_SQRT: library = vrtSqrt; break;
    case VRTC_LOG: library = vrtLog; break;
    case VRTC_SIN: library = vrtSin; break;
    case VRTC_COS: library = vrtCos; break;
    case VRTC_TAN: library = vrtTan; break;
    case VRTC_ASIN: library = vrtAsin; break;
    case VRTC_ACOS: library = vrtAcos; break;
    case VRTC_ATAN: library = vrtAtan; break;
    case VRTC_ABS: library = vrtAbs; break;
    case VRTC_ROUND: library = vrtRound; break;
    case VRTC_FLOOR: library = vrtFloor; break;
    case VRTC_CEIL: library = vrtCeil; break;
    default: break;
    }
    if (library) {
        if (dst != a) discard(dst, 0);
        library(dst, a);
        dst->string_flag = 0;  // in place (and vrtAbs always) keeps the text mark
        return;
    }
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    Result result(dst, dst == a, true, m, n, 0);
    Matrix* d = result.get();
    const double* x = a->pr;
    switch (fn) {
    case VRTC_EXP: vrt::mapElements<vrt::SerialSplit>(d->pr, x, count, [](double v) { return exp(v); }); break;
    // The C library's log10, exact at powers of ten (libvrt's vrtLog10 is
    // ln(x) / ln(10), which gives 2.9999999999999996 for 1000).
    case VRTC_LOG10:
        vrt::mapElements<vrt::SerialSplit>(d->pr, x, count, [](double v) { return std::log10(v); });
        break;
    case VRTC_FIX: vrt::mapElements<vrt::SerialSplit>(d->pr, x, count, [](double v) { return vrtcFix(v); }); break;
    case VRTC_SIGN: vrt::mapElements<vrt::SerialSplit>(d->pr, x, count, [](double v) { return vrtcSign(v); }); break;
    case VRTC_IMAG: vrt::fillElements(d->pr, count, 0.0); break;
    default:  // VRTC_REAL, VRTC_CONJ
        if (count > 0 && d->pr != x) std::memcpy(d->pr, x, count * sizeof(double));
        break;
    }
    result.finish();
}

}  // namespace

namespace vrtc {

void complexSqrt(double* r, double* i, double x, double y) {
    double h, t;
    if (x == 0.0 && y == 0.0) {
        *r = 0.0;
        *i = y;
        return;
    }
    h = vshHypot(x, y);
    t = sqrt(h > 1e300 ? 0.5 * h + 0.5 * fabs(x) : 0.5 * (h + fabs(x)));
    if (x >= 0.0) {
        *r = t;
        *i = y / (2.0 * t);
    } else {
        *r = fabs(y) / (2.0 * t);
        *i = copysign(t, y);
    }
}

void complexTanh(double* r, double* i, double x, double y) {
    const double t = tan(y), beta = 1.0 + t * t, s = sinh(x), rho = sqrt(1.0 + s * s);
    double denom;
    if (fabs(x) > 22.0) {
        // the real part is 1 in double; this form of the imaginary
        // part survives where sinh overflows
        *r = copysign(1.0, x);
        *i = 4.0 * t / beta * exp(-2.0 * fabs(x));
        return;
    }
    denom = 1.0 + beta * s * s;
    *r = beta * rho * s / denom;
    *i = t / denom;
}

}  // namespace vrtc

extern "C" {

void vrtcFunction(Matrix* dst, Matrix* a, int fn) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    const bool cin = vrtcIsComplex(a);
    if (!cin && realDomain(fn, a->pr, count)) {
        realFunction(dst, a, fn);
        return;
    }
    const bool cout = fn != VRTC_ABS && fn != VRTC_REAL && fn != VRTC_IMAG;
    Result result(dst, dst == a, true, m, n, cout);
    Matrix* d = result.get();
    const double* re = a->pr;
    const double* im = cin ? a->pi : nullptr;
    for (int k = 0; k < count; ++k) {
        double r, i;
        complexFunction(fn, re[k], im ? im[k] : 0.0, &r, &i);
        d->pr[k] = r;
        if (cout) d->pi[k] = i;
    }
    result.finish();
}

}  // extern "C"
