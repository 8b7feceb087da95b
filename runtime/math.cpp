// Element-wise mathematics beyond the functions of functions.cpp: vrtcMath
// (one operand: hyperbolic, reciprocal and degree trigonometry, the gamma
// and error functions, real-only roots and logarithms, the tests for NaN
// and Inf), vrtcMathPair (the element rule of the two-operand functions
// that vrtcBinary runs in its one element loop: hypot, nthroot, gcd, lcm,
// the bit operations, xor, beta, realpow, rounding to digits) and
// vrtcLog2Parts ([f, e] = log2(x)).
//
// Every step is in double in a fixed order. The hyperbolic functions,
// expm1, log1p, erf, erfc, tgamma and lgamma are the C library's of
// the target (docs/vrtc.md says so); the rest is computed here from
// exactly rounded operations and sin, cos, tan, atan, asin, acos, exp,
// log and pow.
#include <cmath>
#include <cstdint>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

const double kPi = 3.14159265358979323846;
const double kInf = HUGE_VAL;

const char* const kNames[] = {"expm1",  "log1p",   "sinh",  "cosh",   "tanh",     "asinh",   "acosh",
                              "atanh",  "sec",     "csc",   "cot",    "asec",     "acsc",    "acot",
                              "sind",   "cosd",    "tand",  "asind",  "acosd",    "atand",   "deg2rad",
                              "rad2deg", "gamma",  "gammaln", "erf",  "erfc",     "erfinv",  "erfcinv",
                              "realsqrt", "reallog", "isnan", "isinf", "isfinite", "nextpow2", "cbrt"};
static_assert(sizeof kNames / sizeof kNames[0] == VRTC_M_COUNT, "a name per function");

bool isWhole(double x) { return std::isfinite(x) && x == std::floor(x); }

double deg(double radians) { return (180.0 / kPi) * radians; }
double rad(double degrees) { return (kPi / 180.0) * degrees; }

// The quarter turns of a whole multiple of 90 degrees (0..3), or -1.
int quarterTurns(double r) {
    if (std::fmod(r, 90.0) != 0.0) return -1;
    const int q = static_cast<int>(r / 90.0) % 4;
    return q < 0 ? q + 4 : q;
}

// sind, cosd and tand are exact at whole multiples of 90 degrees (and tand
// at multiples of 45); elsewhere the angle is first reduced exactly to
// (-360, 360).
double sind(double x) {
    if (!std::isfinite(x)) return NAN;
    const double r = std::fmod(x, 360.0);
    static const double at[] = {0.0, 1.0, 0.0, -1.0};
    const int q = quarterTurns(r);
    return q >= 0 ? at[q] : std::sin(rad(r));
}

double cosd(double x) {
    if (!std::isfinite(x)) return NAN;
    const double r = std::fmod(x, 360.0);
    static const double at[] = {1.0, 0.0, -1.0, 0.0};
    const int q = quarterTurns(r);
    return q >= 0 ? at[q] : std::cos(rad(r));
}

double tand(double x) {
    if (!std::isfinite(x)) return NAN;
    const double r = std::fmod(x, 360.0);
    if (std::fmod(r, 45.0) == 0.0) {
        // sind / cosd at the eighth turns: +-1/0 is +-Inf
        static const double at[] = {0.0, 1.0, kInf, -1.0, 0.0, 1.0, -kInf, -1.0};
        int q = static_cast<int>(r / 45.0) % 8;
        return at[q < 0 ? q + 8 : q];
    }
    return std::tan(rad(r));
}

// The inverse of erf from Giles' single-precision start (w from (1 - x)(1 + x)
// given as one product, so that erfcinv can pass it for tiny y), refined by
// Newton steps on f(t) = erf(t) - y or erfc(t) - y until they stop moving t.
double erfinvStart(double x, double w) {
    double p;
    if (w < 5.0) {
        w = w - 2.5;
        p = 2.81022636e-08;
        p = 3.43273939e-07 + p * w;
        p = -3.5233877e-06 + p * w;
        p = -4.39150654e-06 + p * w;
        p = 0.00021858087 + p * w;
        p = -0.00125372503 + p * w;
        p = -0.00417768164 + p * w;
        p = 0.246640727 + p * w;
        p = 1.50140941 + p * w;
    } else {
        w = std::sqrt(w) - 3.0;
        p = -0.000200214257;
        p = 0.000100950558 + p * w;
        p = 0.00134934322 + p * w;
        p = -0.00367342844 + p * w;
        p = 0.00573950773 + p * w;
        p = -0.0076224613 + p * w;
        p = 0.00943887047 + p * w;
        p = 1.00167406 + p * w;
        p = 2.83297682 + p * w;
    }
    return p * x;
}

// Newton steps on erf(t) - y, or on log(erfc(t)) - log(y) for the
// complement, whose tail erfc(t) ~ exp(-t^2) / (t sqrt(pi)) the logarithm
// makes nearly straight, until they stop moving t.
double refine(double t, double y, bool complement) {
    const double slope = 2.0 / std::sqrt(kPi), logY = std::log(y);
    for (int k = 0; k < 20; ++k) {
        double step;
        if (complement) {
            const double e = std::erfc(t);
            step = (std::log(e) - logY) / (-(slope * std::exp(-(t * t))) / e);
        } else {
            step = (std::erf(t) - y) / (slope * std::exp(-(t * t)));
        }
        const double next = t - step;
        if (!std::isfinite(next) || next == t) break;
        t = next;
    }
    return t;
}

double erfinv(double y) {
    if (y != y || y < -1.0 || y > 1.0) return NAN;
    if (y == 1.0 || y == -1.0) return y * kInf;
    if (y == 0.0) return y;
    return refine(erfinvStart(y, -std::log((1.0 - y) * (1.0 + y))), y, false);
}

// erfcinv(y) for 0 < y < 1 starts from Giles' form while it holds, and in
// the far tail from t = sqrt(-log(y sqrt(pi) t)), a few times over.
double erfcinv(double y) {
    if (y != y || y < 0.0 || y > 2.0) return NAN;
    if (y == 0.0) return kInf;
    if (y == 2.0) return -kInf;
    if (y == 1.0) return 0.0;
    if (y > 1.0) return -erfcinv(2.0 - y);
    double t;
    if (y > 1e-8) {
        t = erfinvStart(1.0 - y, -std::log(y * (2.0 - y)));
    } else {
        t = std::sqrt(-std::log(y));
        for (int k = 0; k < 4; ++k) t = std::sqrt(-std::log(y * std::sqrt(kPi) * t));
    }
    return refine(t, y, true);
}

double gammaOf(double x) {
    if (x == 0.0 || (x < 0.0 && isWhole(x))) return kInf;
    return std::tgamma(x);
}

double nextpow2(double x) {
    const double a = std::fabs(x);
    if (!std::isfinite(a)) return a;
    int e;
    const double f = std::frexp(a, &e);
    return f == 0.5 ? e - 1 : (f == 0.0 ? 0.0 : e);
}

double nthrootOf(double x, double n);

// The real element rule of fn (NaN where the real result does not exist;
// complexResult says where that is).
double realOf(int fn, double x) {
    switch (fn) {
    case VRTC_M_EXPM1: return std::expm1(x);
    case VRTC_M_LOG1P: return std::log1p(x);
    case VRTC_M_SINH: return std::sinh(x);
    case VRTC_M_COSH: return std::cosh(x);
    case VRTC_M_TANH: return std::tanh(x);
    case VRTC_M_ASINH: return std::asinh(x);
    case VRTC_M_ACOSH: return std::acosh(x);
    case VRTC_M_ATANH: return std::atanh(x);
    case VRTC_M_SEC: return 1.0 / std::cos(x);
    case VRTC_M_CSC: return 1.0 / std::sin(x);
    case VRTC_M_COT: return 1.0 / std::tan(x);
    case VRTC_M_ASEC: return std::acos(1.0 / x);
    case VRTC_M_ACSC: return std::asin(1.0 / x);
    case VRTC_M_ACOT: return std::atan(1.0 / x);
    case VRTC_M_SIND: return sind(x);
    case VRTC_M_COSD: return cosd(x);
    case VRTC_M_TAND: return tand(x);
    case VRTC_M_ASIND: return deg(std::asin(x));
    case VRTC_M_ACOSD: return deg(std::acos(x));
    case VRTC_M_ATAND: return deg(std::atan(x));
    case VRTC_M_DEG2RAD: return rad(x);
    case VRTC_M_RAD2DEG: return deg(x);
    case VRTC_M_GAMMA: return gammaOf(x);
    case VRTC_M_GAMMALN:
        if (x < 0.0) fail("Input must be nonnegative.");
        return std::lgamma(x);
    case VRTC_M_ERF: return std::erf(x);
    case VRTC_M_ERFC: return std::erfc(x);
    case VRTC_M_ERFINV: return erfinv(x);
    case VRTC_M_ERFCINV: return erfcinv(x);
    case VRTC_M_REALSQRT:
        if (x < 0.0) fail("Realsqrt produced complex result.");
        return std::sqrt(x);
    case VRTC_M_REALLOG:
        if (x < 0.0) fail("Reallog produced complex result.");
        return std::log(x);
    case VRTC_M_ISNAN: return x != x;
    case VRTC_M_ISINF: return x == kInf || x == -kInf;
    case VRTC_M_ISFINITE: return std::isfinite(x);
    case VRTC_M_NEXTPOW2: return nextpow2(x);
    case VRTC_M_CBRT: return nthrootOf(x, 3.0);
    default: fail("vrtcMath: unknown function");
    }
}

// asin of a real x beyond [-1, 1]: s pi/2 - i s acosh|x| (s the sign of x),
// the value on the side the language takes for x + 0i.
void asinBeyond(double x, double* r, double* i) {
    const double s = x < 0.0 ? -1.0 : 1.0;
    *r = s * (0.5 * kPi);
    *i = -(s * std::acosh(std::fabs(x)));
}

// Where a real argument gives a complex result: true, with its parts.
bool complexResult(int fn, double x, double* r, double* i) {
    double ar, ai;
    switch (fn) {
    case VRTC_M_LOG1P:
        if (!(x < -1.0)) return false;
        *r = std::log(-(1.0 + x));
        *i = kPi;
        return true;
    case VRTC_M_ACOSH:
        if (!(x < 1.0)) return false;
        if (x >= -1.0) {
            *r = 0.0;
            *i = std::acos(x);
        } else {
            *r = std::acosh(-x);
            *i = kPi;
        }
        return true;
    case VRTC_M_ATANH:
        if (!(std::fabs(x) > 1.0)) return false;
        *r = 0.5 * std::log(std::fabs((1.0 + x) / (1.0 - x)));
        *i = 0.5 * kPi;
        return true;
    case VRTC_M_ASIND:
    case VRTC_M_ACOSD:
    case VRTC_M_ASEC:
    case VRTC_M_ACSC: {
        const bool reciprocal = fn == VRTC_M_ASEC || fn == VRTC_M_ACSC;
        const double y = reciprocal ? 1.0 / x : x;
        if (!(std::fabs(y) > 1.0)) return false;
        asinBeyond(y, &ar, &ai);
        if (fn == VRTC_M_ACOSD || fn == VRTC_M_ASEC) {  // acos = pi/2 - asin
            ar = 0.5 * kPi - ar;
            ai = -ai;
        }
        const bool degrees = fn == VRTC_M_ASIND || fn == VRTC_M_ACOSD;
        *r = degrees ? deg(ar) : ar;
        *i = degrees ? deg(ai) : ai;
        return true;
    }
    default: return false;
    }
}

// The tests give real results of complex arguments; these give complex ones.
bool isTest(int fn) { return fn == VRTC_M_ISNAN || fn == VRTC_M_ISINF || fn == VRTC_M_ISFINITE; }
bool takesComplex(int fn) {
    switch (fn) {
    case VRTC_M_EXPM1:
    case VRTC_M_LOG1P:
    case VRTC_M_SINH:
    case VRTC_M_COSH:
    case VRTC_M_TANH:
    case VRTC_M_ASINH:
    case VRTC_M_ACOSH:
    case VRTC_M_ATANH:
    case VRTC_M_COT:
    case VRTC_M_SEC:
    case VRTC_M_CSC:
    case VRTC_M_DEG2RAD:
    case VRTC_M_RAD2DEG: return true;
    default: return isTest(fn);
    }
}

double complexTest(int fn, double x, double y) {
    if (fn == VRTC_M_ISNAN) return x != x || y != y;
    if (fn == VRTC_M_ISINF) return realOf(fn, x) != 0.0 || realOf(fn, y) != 0.0;
    return std::isfinite(x) && std::isfinite(y);
}

// fn of x + iy for the functions takesComplex names (not the tests).
void complexOf(int fn, double x, double y, double* r, double* i) {
    double a, b;
    switch (fn) {
    case VRTC_M_EXPM1:
        // expm1(x) cos y + (cos y - 1), with cos y - 1 = -2 sin^2(y/2)
        a = std::sin(0.5 * y);
        *r = std::expm1(x) * std::cos(y) - 2.0 * (a * a);
        *i = std::exp(x) * std::sin(y);
        break;
    case VRTC_M_LOG1P: vshLog(r, i, 1.0 + x, y); break;
    case VRTC_M_SINH: *r = std::sinh(x) * std::cos(y); *i = std::cosh(x) * std::sin(y); break;
    case VRTC_M_COSH: *r = std::cosh(x) * std::cos(y); *i = std::sinh(x) * std::sin(y); break;
    case VRTC_M_TANH: complexTanh(r, i, x, y); break;
    case VRTC_M_ASINH: {
        // log(z + sqrt(z^2 + 1)), taken for Re z >= 0 (asinh is odd), where
        // the sum does not cancel
        const double s = x < 0.0 ? -1.0 : 1.0, u = s * x, v = s * y;
        double qr, qi;
        complexSqrt(&qr, &qi, (u - v) * (u + v) + 1.0, 2.0 * u * v);
        vshLog(&a, &b, u + qr, v + qi);
        *r = s * a;
        *i = s * b;
        break;
    }
    case VRTC_M_ACOSH: {
        // log(z + sqrt(z + 1) sqrt(z - 1))
        double pr, pi, qr, qi;
        complexSqrt(&pr, &pi, x + 1.0, y);
        complexSqrt(&qr, &qi, x - 1.0, y);
        vshLog(r, i, x + (pr * qr - pi * qi), y + (pr * qi + pi * qr));
        break;
    }
    case VRTC_M_ATANH:
        // log((1 + z) / (1 - z)) / 2 in parts, without the cancellation
        // of 1 + z near -1: log1p of 4x / |1 - z|^2 and the angle
        a = 1.0 - x;
        *r = 0.25 * std::log1p(4.0 * x / (a * a + y * y));
        *i = 0.5 * std::atan2(2.0 * y, a * (1.0 + x) - y * y);
        break;
    case VRTC_M_COT:
        // 1 / tan z, with tan z = -i tanh(iz)
        complexTanh(&a, &b, -y, x);
        vshDivide(r, i, 1.0, 0.0, b, -a);
        break;
    case VRTC_M_SEC:
    case VRTC_M_CSC:
        if (fn == VRTC_M_SEC) {
            a = std::cos(x) * std::cosh(y);
            b = -(std::sin(x) * std::sinh(y));
        } else {
            a = std::sin(x) * std::cosh(y);
            b = std::cos(x) * std::sinh(y);
        }
        vshDivide(r, i, 1.0, 0.0, a, b);
        break;
    case VRTC_M_DEG2RAD: *r = rad(x); *i = rad(y); break;
    default: *r = deg(x); *i = deg(y); break;  // VRTC_M_RAD2DEG
    }
}

// ---- Two operands ------------------------------------------------------------

[[noreturn]] void pairFails(int op, const char* what) {
    static const char* const names[] = {"hypot",  "nthroot", "gcd",      "lcm",  "bitand", "bitor",
                                        "bitxor", "bitshift", "xor",     "beta", "realpow", "round", "round"};
    static_assert(sizeof names / sizeof names[0] == VRTC_ROUNDSIG - VRTC_HYPOT + 1, "a name per operation");
    vrt::Message msg;
    msg << names[op - VRTC_HYPOT] << ": " << what;
    fail(msg.text());
}

// The bit operations read a double as a 64-bit unsigned whole number.
const double kTwo64 = 18446744073709551616.0;

std::uint64_t bits(int op, double x) {
    if (!(isWhole(x) && x >= 0.0 && x < kTwo64))
        pairFails(op, "Double inputs must have integer values in the range of ASSUMEDTYPE.");
    return static_cast<std::uint64_t>(x);
}

double gcdOf(double x, double y) {
    if (!isWhole(x) || !isWhole(y)) pairFails(VRTC_GCD, "Inputs must be real integers.");
    x = std::fabs(x);
    y = std::fabs(y);
    while (y != 0.0) {
        const double t = std::fmod(x, y);
        x = y;
        y = t;
    }
    return x;
}

double lcmOf(double x, double y) {
    if (!(isWhole(x) && isWhole(y) && x >= 0.0 && y >= 0.0))
        pairFails(VRTC_LCM, "Input arguments must contain positive integers.");
    if (x == 0.0 || y == 0.0) return 0.0;
    return x * (y / gcdOf(x, y));
}

// The real n-th root, refined by one Newton step so that exact roots come
// out exact.
double nthrootOf(double x, double n) {
    if (x < 0.0 && !(isWhole(n) && std::fmod(n, 2.0) != 0.0))
        pairFails(VRTC_NTHROOT, "If X is negative, N must be an odd integer.");
    double y = std::pow(std::fabs(x), 1.0 / n);
    if (x < 0.0) y = -y;
    // (not for subnormal x, whose powers have too few digits for the step)
    if (std::isfinite(y) && y != 0.0 && std::isfinite(x) && std::fabs(x) >= 2.2250738585072014e-308) {
        const double yn = std::pow(y, n);
        y = y - (yn - x) / (n * (yn / y));
    }
    return y;
}

// round(x, n): to n digits after the point (before it for negative n).
double roundDigits(double x, double n) {
    if (!isWhole(n)) pairFails(VRTC_ROUNDN, "N must be an integer.");
    if (!std::isfinite(x)) return x;
    if (n >= 0.0) {
        const double p = std::pow(10.0, n), scaled = x * p;
        return std::isfinite(scaled) ? vshRound(scaled) / p : x;
    }
    const double p = std::pow(10.0, -n);
    return vshRound(x / p) * p;
}

double roundSignificant(double x, double n) {
    if (!(isWhole(n) && n > 0.0)) pairFails(VRTC_ROUNDSIG, "N must be a positive integer when rounding to significant digits.");
    if (x == 0.0 || !std::isfinite(x)) return x;
    return roundDigits(x, n - (std::floor(std::log10(std::fabs(x))) + 1.0));
}

}  // namespace

extern "C" {

double vrtcMathOf(int fn, double x) { return realOf(fn, x); }

void vrtcMath(Matrix* dst, Matrix* a, int fn) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    const bool cin = vrtcIsComplex(a);
    if (cin && !takesComplex(fn)) {
        vrt::Message msg;
        msg << kNames[fn] << ": complex arguments are not supported";
        fail(msg.text());
    }
    bool cout = cin && !isTest(fn);
    double r, i;
    for (int k = 0; k < count && !cin; ++k) cout = cout || complexResult(fn, a->pr[k], &r, &i);
    Result result(dst, dst == a, true, m, n, cout);
    Matrix* d = result.get();
    const double* re = a->pr;
    const double* im = cin ? a->pi : nullptr;
    for (int k = 0; k < count; ++k) {
        if (cin && !cout) {
            d->pr[k] = complexTest(fn, re[k], im[k]);
        } else if (cin) {
            complexOf(fn, re[k], im[k], &r, &i);
            d->pr[k] = r;
            d->pi[k] = i;
        } else if (cout && complexResult(fn, re[k], &r, &i)) {
            d->pr[k] = r;
            d->pi[k] = i;
        } else {
            const double x = realOf(fn, re[k]);
            d->pr[k] = x;
            if (cout) d->pi[k] = 0.0;
        }
    }
    result.finish();
}

double vrtcMathPair(int op, double a, double b) {
    switch (op) {
    case VRTC_HYPOT:
        if (a == kInf || a == -kInf || b == kInf || b == -kInf) return kInf;
        return a != a || b != b ? NAN : vshHypot(a, b);
    case VRTC_NTHROOT: return nthrootOf(a, b);
    case VRTC_GCD: return gcdOf(a, b);
    case VRTC_LCM: return lcmOf(a, b);
    case VRTC_BITAND: return static_cast<double>(bits(op, a) & bits(op, b));
    case VRTC_BITOR: return static_cast<double>(bits(op, a) | bits(op, b));
    case VRTC_BITXOR: return static_cast<double>(bits(op, a) ^ bits(op, b));
    case VRTC_BITSHIFT: {
        const std::uint64_t x = bits(op, a);
        if (!isWhole(b)) pairFails(op, "N must be an integer.");
        if (b >= 64.0 || b <= -64.0) return 0.0;
        const int k = static_cast<int>(b);
        // bits shifted beyond the 64 are dropped
        return static_cast<double>(k >= 0 ? x << k : x >> -k);
    }
    case VRTC_XOR:
        if (a != a || b != b) vrtcNanLogical();
        return (a != 0.0) != (b != 0.0);
    case VRTC_BETA:
        if (a < 0.0 || b < 0.0) pairFails(op, "Input arguments must be real and nonnegative.");
        return std::exp(std::lgamma(a) + std::lgamma(b) - std::lgamma(a + b));
    case VRTC_REALPOW:
        if (a < 0.0 && b == b && b != std::floor(b)) fail("Realpow produced complex result.");
        return std::pow(a, b);
    case VRTC_ROUNDN: return roundDigits(a, b);
    case VRTC_ROUNDSIG: return roundSignificant(a, b);
    default: fail("vrtcMathPair: unknown operation");
    }
}

double vrtcMathPairComplex(int op, double ar, double ai, double br, double bi) {
    if (op == VRTC_HYPOT) return vrtcMathPair(op, magnitude(ar, ai), magnitude(br, bi));
    if (op == VRTC_XOR) {
        if (ar != ar || ai != ai || br != br || bi != bi) vrtcNanLogical();
        return truth(ar, ai) != truth(br, bi);
    }
    pairFails(op, "complex arguments are not supported");
}

int vrtcRoundHow(Matrix* how) {
    if (textIs(how, "significant", true)) return VRTC_ROUNDSIG;
    if (textIs(how, "decimals", true)) return VRTC_ROUNDN;
    fail("round: the third argument must be 'significant' or 'decimals'");
}

void vrtcFactor(Matrix* dst, Matrix* a) {
    if (vrtcIsComplex(a) || countOf(a) != 1 || !isWhole(a->pr[0]) || a->pr[0] < 0.0)
        fail("factor: N must be a real nonnegative integer scalar.");
    if (a->pr[0] > 9007199254740992.0) fail("factor: N must be less than flintmax.");
    // The factors of n in increasing order, by trial division: at most 53.
    double n = a->pr[0], found[64];
    int count = 0;
    for (double d = 2.0; d * d <= n; d = d + 1.0)
        while (std::fmod(n, d) == 0.0) {
            found[count++] = d;
            n = n / d;
        }
    if (n > 1.0 || count == 0) found[count++] = n;  // factor(0) is 0, factor(1) is 1
    Result r(dst, dst == a, false, 1, count, 0);
    for (int k = 0; k < count; ++k) r.get()->pr[k] = found[k];
    r.finish();
}

void vrtcLog2Parts(Matrix* f, Matrix* e, Matrix* a) {
    if (vrtcIsComplex(a)) fail("log2: complex arguments are not supported");
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    // The output that is not the operand is written first (the other one
    // may be written in place).
    for (int pass = 0; pass < 2; ++pass) {
        const bool fractions = (pass == 0) == (e == a);
        Matrix* out = fractions ? f : e;
        Result result(out, out == a, true, m, n, 0);
        for (int k = 0; k < count; ++k) {
            int x = 0;
            const double v = a->pr[k];
            const double p = std::isfinite(v) ? std::frexp(v, &x) : v;
            result.get()->pr[k] = fractions ? p : x;
        }
        result.finish();
    }
}

}  // extern "C"
