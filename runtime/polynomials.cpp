// Polynomials and signals (vrtcPolynomial): polyval, polyfit, polyder,
// polyint, roots, conv, deconv, filter, interp1 and spline, of real
// vectors (complex operands are refused by name).
//
// Every sum runs in one fixed order in double: conv adds its products in
// the order of the first operand's index, filter is the transposed direct
// form II the language documents (each state z(i) = b(i+1) x + z(i+1) -
// a(i+1) y, after dividing by a(1) when it is not 1), roots takes the
// eigenvalues of the companion matrix (linalg.cpp) and polyfit the
// Householder least squares of the Vandermonde matrix. interp1's cubic
// methods and spline evaluate the Hermite form of each interval from the
// slopes at its ends: pchip's shape-preserving ones (the weighted harmonic
// mean of the neighbouring slopes inside, the three-point formula limited
// at the ends), spline's not-a-knot ones from a tridiagonal system.
#include <cmath>
#include <cstddef>
#include <cstring>
#include <limits>
#include <optional>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kNames[] = {"polyval", "polyfit", "polyder", "polyint", "roots",
                              "conv",    "deconv",  "filter",  "interp1", "spline"};
static_assert(sizeof kNames / sizeof kNames[0] == VRTC_PL_COUNT, "a name per operation");

[[noreturn]] void report(int op, const char* what) {
    vrt::Message msg;
    msg << kNames[op] << ": " << what;
    fail(msg.text());
}

// A real numeric operand: its elements, count and shape.
struct Vec {
    const double* v;
    int count, m, n;
    bool row() const { return m == 1; }
};

Vec realVec(int op, Matrix* a) {
    if (vrtcIsComplex(a)) report(op, "complex arguments are not supported");
    const int m = vrtcRows(a), n = vrtcColumns(a);
    return Vec{a->pr, m * n, m, n};
}

Vec vectorArg(int op, Matrix* a, const char* message) {
    const Vec v = realVec(op, a);
    if (v.m != 1 && v.n != 1 && v.count > 0) fail(message);
    return v;
}

// The results go into working storage first: an output may be an operand.
double* copyOf(const Vec& a, std::size_t extra) {
    double* w = workBlock(a.count + extra + 1);
    for (int k = 0; k < a.count; ++k) w[k] = a.v[k];
    return w;
}

// An element-by-element result of m x n: written straight into dst's
// storage unless dst is an operand (then into the held record), so that
// a long signal is not copied once more. Empty shapes are kept as they are.
struct Output {
    std::optional<Result> r;
    double* v = nullptr;
    Matrix* dst;
    int m, n;
    Output(Matrix* d, bool alias, int rows, int cols) : dst(d), m(rows), n(cols) {
        if (m > 0 && n > 0) {
            r.emplace(dst, alias, false, m, n, 0);
            v = r->get()->pr;
        }
    }
    void finish() {
        if (r)
            r->finish();
        else
            writeValues(dst, m, n, nullptr, nullptr);
    }
};

void writeRow(Matrix* dst, int count, const double* v) { writeValues(dst, count == 0 ? 0 : 1, count, v, nullptr); }

// ---- Polynomials -------------------------------------------------------------------

// y = p(1) x^(n-1) + ... + p(n) by Horner's rule, in x's shape; in
// complex arithmetic when p or x is complex (a polynomial at its roots).
void polyval(Matrix* dst, Matrix* pa, Matrix* xa) {
    const int pm = vrtcRows(pa), pn = vrtcColumns(pa), m = vrtcRows(xa), n = vrtcColumns(xa);
    if (pm != 1 && pn != 1 && pm * pn > 0) fail("Input argument P must be a vector.");
    if (!vrtcIsComplex(pa) && !vrtcIsComplex(xa)) {
        const Vec p = realVec(VRTC_PL_POLYVAL, pa), x = realVec(VRTC_PL_POLYVAL, xa);
        Output y(dst, dst == pa || dst == xa, m, n);
        for (int k = 0; k < x.count; ++k) {
            double s = p.count > 0 ? p.v[0] : 0.0;
            for (int j = 1; j < p.count; ++j) s = s * x.v[k] + p.v[j];
            y.v[k] = s;
        }
        y.finish();
        return;
    }
    const int pc = pm * pn, count = m * n;
    auto at = [](Matrix* a, int k) { return Cx{a->pr[k], vrtcIsComplex(a) ? a->pi[k] : 0.0}; };
    beginScratch();
    double* re = workBlock(2 * static_cast<std::size_t>(count) + 1);
    double* im = re + count;
    for (int k = 0; k < count; ++k) {
        Cx s = pc > 0 ? at(pa, 0) : Cx{0.0, 0.0};
        const Cx x = at(xa, k);
        for (int j = 1; j < pc; ++j) s = s * x + at(pa, j);
        re[k] = s.re;
        im[k] = s.im;
    }
    writeValues(dst, m, n, re, im);
    releaseScratch();
}

// The least-squares polynomial of degree n through (x, y), a row.
void polyfit(Matrix* dst, Matrix* xa, Matrix* ya, Matrix* na) {
    beginScratch();
    const Vec x = realVec(VRTC_PL_POLYFIT, xa), y = realVec(VRTC_PL_POLYFIT, ya);
    if (x.count != y.count) fail("The first two inputs must have the same number of elements.");
    const double nd = vrtcScalar(na);
    if (!(nd >= 0.0 && nd == std::floor(nd))) report(VRTC_PL_POLYFIT, "N must be a nonnegative integer.");
    const int n = static_cast<int>(nd) + 1, m = x.count;
    if (m < n) report(VRTC_PL_POLYFIT, "fewer points than coefficients: the polynomial is not unique");
    double* a = workBlock(static_cast<std::size_t>(m) * n + m + n + 1);
    double* b = a + static_cast<std::size_t>(m) * n;
    double* tau = b + m;
    // Column j holds x.^(n-1-j), the last column ones.
    for (int i = 0; i < m; ++i) {
        double power = 1.0;
        for (int j = n - 1; j >= 0; --j) {
            a[i + static_cast<std::size_t>(j) * m] = power;
            power *= x.v[i];
        }
        b[i] = y.v[i];
    }
    leastSquares(a, m, n, b, tau);
    writeRow(dst, n, b);
    releaseScratch();
}

// The first nonzero of p (count when all are zero).
int leading(const double* p, int count) {
    int k = 0;
    while (k < count && p[k] == 0.0) ++k;
    return k;
}

// c (na + nb - 1) = the full convolution of a and b, each term summed in a's order.
void convolve(const double* a, int na, const double* b, int nb, double* c) {
    for (int k = 0; k < na + nb - 1; ++k) {
        double s = 0.0;
        const int lo = k - nb + 1 > 0 ? k - nb + 1 : 0, hi = k < na - 1 ? k : na - 1;
        for (int j = lo; j <= hi; ++j) s += a[j] * b[k - j];
        c[k] = s;
    }
}

// d (count - 1) = the derivative of p (count >= 1).
void derivative(const double* p, int count, double* d) {
    for (int k = 0; k + 1 < count; ++k) d[k] = p[k] * (count - 1 - k);
}

// polyder(p) and polyder(a, b) (the derivative of the product), a row
// without leading zeros (0 when nothing is left).
void polyder(Matrix* dst, int count, Matrix* args[]) {
    beginScratch();
    const Vec a = vectorArg(VRTC_PL_POLYDER, args[0], "Inputs must be vectors.");
    double* w;
    int len;
    if (count == 1) {
        w = workBlock(a.count + 1);
        len = a.count > 0 ? a.count - 1 : 0;
        derivative(a.v, a.count, w);
    } else {
        const Vec b = vectorArg(VRTC_PL_POLYDER, args[1], "Inputs must be vectors.");
        // (a b)' = a' b + a b', aligned at the constant terms.
        const int na = a.count > 0 ? a.count : 1, nb = b.count > 0 ? b.count : 1;
        w = workBlock(4 * static_cast<std::size_t>(na + nb) + 4);
        double* da = w + (na + nb);
        double* db = da + na;
        double* t = db + nb;
        const double zero = 0.0;
        const double* av = a.count > 0 ? a.v : &zero;
        const double* bv = b.count > 0 ? b.v : &zero;
        derivative(av, na, da);
        derivative(bv, nb, db);
        len = na + nb - 2;
        for (int k = 0; k < len; ++k) w[k] = 0.0;
        if (na > 1) {
            convolve(da, na - 1, bv, nb, t);
            for (int k = 0; k < na + nb - 2; ++k) w[len - (na + nb - 2) + k] += t[k];
        }
        if (nb > 1) {
            convolve(av, na, db, nb - 1, t);
            for (int k = 0; k < na + nb - 2; ++k) w[len - (na + nb - 2) + k] += t[k];
        }
    }
    const int first = leading(w, len);
    if (first == len) {
        w[0] = 0.0;
        writeRow(dst, 1, w);
    } else
        writeRow(dst, len - first, w + first);
    releaseScratch();
}

// polyint(p[, k]): [p ./ (n:-1:1), k].
void polyint(Matrix* dst, Matrix* pa, Matrix* ka) {
    beginScratch();
    const Vec p = vectorArg(VRTC_PL_POLYINT, pa, "Input argument P must be a vector.");
    const double k = ka ? vrtcScalar(ka) : 0.0;
    double* w = workBlock(p.count + 2);
    for (int j = 0; j < p.count; ++j) w[j] = p.v[j] / (p.count - j);
    w[p.count] = k;
    writeRow(dst, p.count + 1, w);
    releaseScratch();
}

// The roots of p, a column: the companion matrix's eigenvalues of the
// polynomial without its leading zeros, then one zero per trailing zero.
void roots(Matrix* dst, Matrix* pa) {
    beginScratch();
    const Vec p = vectorArg(VRTC_PL_ROOTS, pa, "Input must be a vector.");
    for (int k = 0; k < p.count; ++k)
        if (!std::isfinite(p.v[k])) fail("Input to ROOTS must not contain NaN or Inf.");
    int first = leading(p.v, p.count), last = p.count;
    while (last > first && p.v[last - 1] == 0.0) --last;
    const int zeros = first == p.count ? 0 : p.count - last, n = last - first - 1;
    if (n < 1) {
        double* w = workBlock(zeros + 1);
        for (int k = 0; k < zeros; ++k) w[k] = 0.0;
        writeValues(dst, zeros, 1, w, nullptr);
        releaseScratch();
        return;
    }
    const std::size_t nn = static_cast<std::size_t>(n) * n;
    double* a = workBlock(2 * nn + 3 * static_cast<std::size_t>(n) + 2 * zeros + 2);
    double* wr = a + nn;
    double* wi = wr + n + zeros;
    double* work = wi + n + zeros;
    for (std::size_t k = 0; k < nn; ++k) a[k] = 0.0;
    for (int j = 0; j < n; ++j) a[static_cast<std::size_t>(j) * n] = -p.v[first + 1 + j] / p.v[first];
    for (int i = 1; i < n; ++i) a[i + static_cast<std::size_t>(i - 1) * n] = 1.0;
    if (!realEigenvalues(a, n, wr, wi, work)) report(VRTC_PL_ROOTS, "the QR iteration did not converge");
    bool complex = false;
    for (int k = 0; k < n; ++k) complex = complex || wi[k] != 0.0;
    for (int k = n; k < n + zeros; ++k) wr[k] = wi[k] = 0.0;
    writeValues(dst, n + zeros, 1, wr, complex ? wi : nullptr);
    releaseScratch();
}

// conv(a, b[, shape]): 'full' in the orientation of the longer vector
// (b's when they are as long), 'same' (a's length, the middle) and
// 'valid' (the part computed without zeros, in a's orientation).
void conv(Matrix* dst, Matrix* aa, Matrix* ba, Matrix* shape) {
    beginScratch();
    const Vec a = vectorArg(VRTC_PL_CONV, aa, "A and B must be vectors.");
    const Vec b = vectorArg(VRTC_PL_CONV, ba, "A and B must be vectors.");
    int kind = 0;
    if (shape) {
        if (optionIs(shape, "same"))
            kind = 1;
        else if (optionIs(shape, "valid"))
            kind = 2;
        else if (!optionIs(shape, "full"))
            fail("SHAPE must be 'full', 'same', or 'valid'.");
    }
    if (a.count == 0 || b.count == 0) {
        const bool row = kind == 0 ? (a.count > b.count ? a.row() : b.row()) : a.row();
        const int len = kind == 1 ? a.count : 0;
        double* w = workBlock(len + 1);
        for (int k = 0; k < len; ++k) w[k] = 0.0;
        writeValues(dst, row ? (len ? 1 : a.m) : len, row ? len : (len ? 1 : a.n), w, nullptr);
        releaseScratch();
        return;
    }
    const int full = a.count + b.count - 1;
    double* w = workBlock(full + 1);
    convolve(a.v, a.count, b.v, b.count, w);
    int from = 0, len = full;
    bool row = a.count > b.count ? a.row() : b.row();
    if (kind == 1) {
        from = b.count / 2;
        len = a.count;
        row = a.row();
    } else if (kind == 2) {
        from = b.count - 1;
        len = a.count - b.count + 1 > 0 ? a.count - b.count + 1 : 0;
        row = a.row();
    }
    if (len == 0)
        writeValues(dst, row ? 1 : 0, row ? 0 : 1, w, nullptr);
    else
        writeValues(dst, row ? 1 : len, row ? len : 1, w + from, nullptr);
    releaseScratch();
}

// ---- filter --------------------------------------------------------------------------

// y (count) = the filter b / a of x (count, with stride 1), a(1) = 1,
// both of length order + 1, from the states z (order), which it leaves
// as the final ones.
void runFilter(const double* b, const double* a, int order, const double* x, double* y, int count, double* z) {
    if (order == 0) {
        for (int k = 0; k < count; ++k) y[k] = b[0] * x[k];
        return;
    }
    for (int k = 0; k < count; ++k) {
        const double xk = x[k];
        const double yk = b[0] * xk + z[0];
        for (int i = 0; i + 1 < order; ++i) z[i] = b[i + 1] * xk + z[i + 1] - a[i + 1] * yk;
        z[order - 1] = b[order] * xk - a[order] * yk;
        y[k] = yk;
    }
}

// b and a into room of 2 * (order + 1) doubles, both of length order + 1
// and divided by a(1).
int normalise(int op, const Vec& b, const Vec& a, double* w) {
    if (a.count == 0 || b.count == 0) report(op, "the filter coefficients must not be empty");
    if (a.v[0] == 0.0) fail("First denominator filter coefficient must be non-zero.");
    const int len = a.count > b.count ? a.count : b.count;
    double* nb = w;
    double* na = w + len;
    const double a0 = a.v[0];
    for (int k = 0; k < len; ++k) {
        nb[k] = k < b.count ? (a0 == 1.0 ? b.v[k] : b.v[k] / a0) : 0.0;
        na[k] = k < a.count ? (a0 == 1.0 ? a.v[k] : a.v[k] / a0) : 0.0;
    }
    return len - 1;
}

// [y, zf] = filter(b, a, x[, zi]): along a vector, or down each column
// of a matrix, from the states zi (zeros when not given or []; a column
// of states per column of x), zf the final states (order x columns).
void filter(int nout, Matrix* outs[], int count, Matrix* args[]) {
    beginScratch();
    const Vec b = vectorArg(VRTC_PL_FILTER, args[0], "The filter coefficients must be vectors.");
    const Vec a = vectorArg(VRTC_PL_FILTER, args[1], "The filter coefficients must be vectors.");
    const Vec x = realVec(VRTC_PL_FILTER, args[2]);
    const int len = (a.count > b.count ? a.count : b.count);
    const bool vector = x.m == 1 || x.n == 1;
    const int columns = vector ? 1 : x.n, rows = vector ? x.count : x.m;
    const std::size_t states = static_cast<std::size_t>(len - 1 > 0 ? len - 1 : 0) * columns;
    double* w = workBlock(2 * static_cast<std::size_t>(len) + states + 1);
    const int order = normalise(VRTC_PL_FILTER, b, a, w);
    double* z = w + 2 * len;
    for (std::size_t k = 0; k < states; ++k) z[k] = 0.0;
    if (count > 3 && vrtcRows(args[3]) * vrtcColumns(args[3]) > 0) {
        const Vec zi = realVec(VRTC_PL_FILTER, args[3]);
        if (static_cast<std::size_t>(zi.count) != states || (zi.m != 1 && zi.n != 1 && zi.m != order))
            fail("Initial conditions must be a vector of length max(length(a),length(b))-1.");
        for (std::size_t k = 0; k < states; ++k) z[k] = zi.v[k];
    }
    bool alias = false;
    for (int k = 0; k < count; ++k) alias = alias || outs[0] == args[k] || (nout > 1 && outs[1] == args[k]);
    Output y(outs[0], alias, x.m, x.n);
    for (int j = 0; j < columns && y.v; ++j)
        runFilter(w, w + len, order, x.v + static_cast<std::size_t>(j) * rows, y.v + static_cast<std::size_t>(j) * rows, rows,
                  z + static_cast<std::size_t>(j) * order);
    y.finish();
    if (nout > 1) writeValues(outs[1], order, columns, z, nullptr);
    releaseScratch();
}

// [q, r] = deconv(y, a): q is the filter a \ y of the impulse, r = y - conv(a, q).
void deconv(int nout, Matrix* outs[], Matrix* ya, Matrix* aa) {
    beginScratch();
    const Vec y = vectorArg(VRTC_PL_DECONV, ya, "Inputs must be vectors.");
    const Vec a = vectorArg(VRTC_PL_DECONV, aa, "Inputs must be vectors.");
    if (a.count == 0 || a.v[0] == 0.0) fail("First coefficient of A must be non-zero.");
    if (a.count > y.count) {
        double zero = 0.0;
        double* r = copyOf(y, 0);
        writeValues(outs[0], 1, 1, &zero, nullptr);
        if (nout > 1) writeValues(outs[1], y.m, y.n, r, nullptr);
        releaseScratch();
        return;
    }
    const int nq = y.count - a.count + 1;
    const int len = a.count > y.count ? a.count : y.count;
    double* w = workBlock(3 * static_cast<std::size_t>(len) + 2 * static_cast<std::size_t>(nq) + y.count + 1);
    const int order = normalise(VRTC_PL_DECONV, y, a, w);
    double* impulse = w + 3 * len;
    double* q = impulse + nq;
    double* r = q + nq;
    for (int k = 0; k < nq; ++k) impulse[k] = k == 0 ? 1.0 : 0.0;
    for (int k = 0; k < order; ++k) w[2 * len + k] = 0.0;
    runFilter(w, w + len, order, impulse, q, nq, w + 2 * len);
    // r = y - conv(a, q): conv's terms, y's shape.
    double* c = workBlock(y.count + 1);
    convolve(a.v, a.count, q, nq, c);
    for (int k = 0; k < y.count; ++k) r[k] = y.v[k] - c[k];
    writeValues(outs[0], y.row() ? 1 : nq, y.row() ? nq : 1, q, nullptr);
    if (nout > 1) writeValues(outs[1], y.m, y.n, r, nullptr);
    releaseScratch();
}

// ---- interp1 and spline ----------------------------------------------------------------

enum Method { kLinear, kNearest, kPrevious, kNext, kSpline, kPchip };

// The interval k (0 .. n-2) with x[k] <= t < x[k+1], the last one for t
// at or beyond x[n-1], the first below x[0]; `hint` (the last answer)
// is tried first, so that sorted points cost one step each.
int intervalOf(const double* x, int n, double t, int hint) {
    if (hint >= 0 && hint < n - 1 && x[hint] <= t && t < x[hint + 1]) return hint;
    if (hint + 1 < n - 1 && hint >= 0 && x[hint + 1] <= t && t < x[hint + 2]) return hint + 1;
    int lo = 0, hi = n - 1;  // x[lo] <= t < x[hi] when inside
    if (t < x[0]) return 0;
    if (t >= x[n - 1]) return n - 2;
    while (hi - lo > 1) {
        const int mid = lo + (hi - lo) / 2;
        if (x[mid] <= t)
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

// The widths h and slopes delta of the n - 1 intervals; true (with both
// end slopes that of the line) when there are two points.
bool line(const double* x, const double* v, int n, double* d, double* h, double* delta) {
    for (int k = 0; k < n - 1; ++k) {
        h[k] = x[k + 1] - x[k];
        delta[k] = (v[k + 1] - v[k]) / h[k];
    }
    if (n != 2) return false;
    d[0] = d[1] = delta[0];
    return true;
}

// The slopes of the shape-preserving cubic through (x, v), n >= 2, into d;
// h and delta (n - 1 each) are room.
void pchipSlopes(const double* x, const double* v, int n, double* d, double* h, double* delta) {
    if (line(x, v, n, d, h, delta)) return;
    for (int k = 1; k < n - 1; ++k) {
        const double a = delta[k - 1], b = delta[k];
        if (a == 0.0 || b == 0.0 || (a > 0.0) != (b > 0.0)) {
            d[k] = 0.0;
        } else {
            const double w1 = 2.0 * h[k] + h[k - 1], w2 = h[k] + 2.0 * h[k - 1];
            d[k] = (w1 + w2) / (w1 / a + w2 / b);
        }
    }
    // The ends: the three-point formula, kept of the interval's sign and
    // at most three times its slope where the data turn.
    auto end = [](double h0, double h1, double del0, double del1) {
        double e = ((2.0 * h0 + h1) * del0 - h0 * del1) / (h0 + h1);
        if ((e > 0.0) != (del0 > 0.0) || e == 0.0 || del0 == 0.0)
            e = 0.0;
        else if ((del0 > 0.0) != (del1 > 0.0) && std::fabs(e) > std::fabs(3.0 * del0))
            e = 3.0 * del0;
        return e;
    };
    d[0] = end(h[0], h[1], delta[0], delta[1]);
    d[n - 1] = end(h[n - 2], h[n - 3], delta[n - 2], delta[n - 3]);
}

// The not-a-knot cubic spline's slopes at x (n >= 2) into d; h, delta and
// c (n each) are room. Two points: the line; three: the parabola.
void splineSlopes(const double* x, const double* v, int n, double* d, double* h, double* delta, double* c) {
    if (line(x, v, n, d, h, delta)) return;
    if (n == 3) {
        // The parabola's slopes: its second difference is constant.
        const double c2 = (delta[1] - delta[0]) / (h[0] + h[1]);
        d[0] = delta[0] - c2 * h[0];
        d[1] = delta[0] + c2 * h[0];
        d[2] = delta[1] + c2 * h[1];
        return;
    }
    // The tridiagonal system sub(k) d(k-1) + diag(k) d(k) + sup(k) d(k+1) = r(k),
    // solved by elimination from the top: sup in c, the right sides in d.
    const double diag0 = h[1], sup0 = h[0] + h[1];
    const double r0 = ((h[0] + 2.0 * sup0) * h[1] * delta[0] + h[0] * h[0] * delta[1]) / sup0;
    // Forward elimination: c[k] the modified superdiagonal, d[k] the right side.
    c[0] = sup0 / diag0;
    d[0] = r0 / diag0;
    for (int k = 1; k < n - 1; ++k) {
        const double sk = h[k], dk = 2.0 * (h[k - 1] + h[k]), uk = h[k - 1];
        const double rk = 3.0 * (h[k] * delta[k - 1] + h[k - 1] * delta[k]);
        const double m = dk - sk * c[k - 1];
        c[k] = uk / m;
        d[k] = (rk - sk * d[k - 1]) / m;
    }
    const double hl = h[n - 2], hp = h[n - 3], last = hl + hp;
    const double sn = last, dn = hp;
    const double rn = (hl * hl * delta[n - 3] + (2.0 * last + hl) * hp * delta[n - 2]) / last;
    const double m = dn - sn * c[n - 2];
    d[n - 1] = (rn - sn * d[n - 2]) / m;
    for (int k = n - 2; k >= 0; --k) d[k] = d[k] - c[k] * d[k + 1];
}

// The Hermite cubic on [x0, x0 + h] with values v0, v1 and slopes d0, d1 at s = t - x0.
double hermite(double s, double h, double v0, double v1, double d0, double d1) {
    const double delta = (v1 - v0) / h;
    const double c2 = (3.0 * delta - 2.0 * d0 - d1) / h, c3 = (d0 - 2.0 * delta + d1) / (h * h);
    return v0 + s * (d0 + s * (c2 + s * c3));
}

Method methodOf(Matrix* m) {
    static const char* const names[] = {"linear", "nearest", "previous", "next", "spline", "pchip"};
    for (int k = 0; k < 6; ++k)
        if (optionIs(m, names[k])) return static_cast<Method>(k);
    if (optionIs(m, "cubic")) return kPchip;
    fail("Invalid interpolation method.");
}

// interp1(x, v, xq[, method[, 'extrap' | value]]) and interp1(v, xq[, ...])
// of a vector v (the result in xq's shape) or of each column of a matrix
// v (a column of results per column); spline(x, v, xq) is interp1's
// 'spline' of a vector.
void interp(int op, Matrix* dst, int count, Matrix* args[]) {
    beginScratch();
    // Where the query points and the options start: interp1(v, xq) has no x.
    const bool noX = op == VRTC_PL_INTERP1 && (count == 2 || (count >= 3 && args[2]->string_flag));
    Matrix* xr = noX ? nullptr : args[0];
    Matrix* vr = noX ? args[0] : args[1];
    Matrix* qr = noX ? args[1] : args[2];
    const int rest = noX ? 2 : 3;
    Method method = op == VRTC_PL_SPLINE ? kSpline : kLinear;
    bool extrap = false;
    double outside = kNaN;
    if (op == VRTC_PL_INTERP1 && count > rest) {
        method = methodOf(args[rest]);
        extrap = method == kSpline || method == kPchip;
        if (count > rest + 1) {
            Matrix* e = args[rest + 1];
            if (optionIs(e, "extrap"))
                extrap = true;
            else if (e->string_flag)
                fail("Invalid extrapolation option; use 'extrap' or a number.");
            else {
                extrap = false;
                outside = vrtcScalar(e);
            }
        }
    } else if (op == VRTC_PL_SPLINE)
        extrap = true;
    const Vec v = realVec(op, vr);
    const Vec q = realVec(op, qr);
    // A vector of values, or a matrix of a column of values per grid point's row.
    const bool columns = v.m != 1 && v.n != 1 && v.count > 0;
    const int n = columns ? v.m : v.count, sets = columns ? v.n : 1;
    if (columns && op == VRTC_PL_SPLINE) fail("spline: the values must be a vector.");
    if (columns && q.m != 1 && q.n != 1 && q.count > 0) fail("interp1: the query points of a matrix of values must be a vector.");
    // The grid, ascending (a descending one is read backwards).
    double* w = workBlock(6 * static_cast<std::size_t>(n) + 6);
    double* x = w;
    double* y = w + n;
    double* d = y + n;
    double* h = d + n;
    double* delta = h + n;
    double* c = delta + n;
    bool down = false;
    if (xr) {
        const Vec xv = vectorArg(op, xr, "The grid must be a vector.");
        if (xv.count != n) fail("The grid vectors do not define a grid of points that match the given values.");
        down = n > 1 && xv.v[0] > xv.v[n - 1];
        for (int k = 0; k < n; ++k) x[k] = xv.v[down ? n - 1 - k : k];
    } else
        for (int k = 0; k < n; ++k) x[k] = k + 1;
    for (int k = 0; k < n; ++k)
        if (x[k] != x[k]) fail("The grid vectors must not contain NaN.");
    for (int k = 1; k < n; ++k)
        if (!(x[k] > x[k - 1])) fail("The grid vectors must be strictly monotonic increasing or decreasing.");
    if (n < 2) fail("The grid must have at least two points.");
    bool alias = dst == vr || dst == qr || dst == xr;
    for (int k = 0; k < count; ++k) alias = alias || dst == args[k];
    Output result(dst, alias, columns ? q.count : q.m, columns ? sets : q.n);
    for (int set = 0; set < sets && result.v; ++set) {
        const double* values = v.v + static_cast<std::size_t>(set) * n;
        for (int k = 0; k < n; ++k) y[k] = values[down ? n - 1 - k : k];
        if (method == kSpline) splineSlopes(x, y, n, d, h, delta, c);
        if (method == kPchip) pchipSlopes(x, y, n, d, h, delta);
        double* out = result.v + static_cast<std::size_t>(set) * q.count;
        int hint = 0;
        for (int k = 0; k < q.count; ++k) {
            const double t = q.v[k];
            if (t != t) {
                out[k] = kNaN;
                continue;
            }
            const bool inside = t >= x[0] && t <= x[n - 1];
            if (!inside && !extrap) {
                out[k] = outside;
                continue;
            }
            const int j = intervalOf(x, n, t, hint);
            hint = j;
            double r;
            switch (method) {
            case kLinear:
                if (t == x[j + 1])
                    r = y[j + 1];
                else
                    r = y[j] + (y[j + 1] - y[j]) * ((t - x[j]) / (x[j + 1] - x[j]));
                break;
            case kNearest: r = (t - x[j] < x[j + 1] - t) ? y[j] : y[j + 1]; break;
            case kPrevious: r = t >= x[j + 1] ? y[j + 1] : y[j]; break;
            case kNext: r = t <= x[j] ? y[j] : y[j + 1]; break;
            default: r = t == x[j + 1] ? y[j + 1] : hermite(t - x[j], x[j + 1] - x[j], y[j], y[j + 1], d[j], d[j + 1]);
            }
            // Outside, previous and next have no neighbour on one side.
            if (!inside && ((method == kPrevious && t < x[0]) || (method == kNext && t > x[n - 1]))) r = kNaN;
            out[k] = r;
        }
    }
    result.finish();
    releaseScratch();
}

}  // namespace

extern "C" {

void vrtcPolynomial(int op, int nout, Matrix* outs[], int count, Matrix* args[]) {
    Matrix* b = count > 1 ? args[1] : nullptr;
    Matrix* c = count > 2 ? args[2] : nullptr;
    switch (op) {
    case VRTC_PL_POLYVAL: return polyval(outs[0], args[0], b);
    case VRTC_PL_POLYFIT: return polyfit(outs[0], args[0], b, c);
    case VRTC_PL_POLYDER: return polyder(outs[0], count, args);
    case VRTC_PL_POLYINT: return polyint(outs[0], args[0], b);
    case VRTC_PL_ROOTS: return roots(outs[0], args[0]);
    case VRTC_PL_CONV: return conv(outs[0], args[0], b, c);
    case VRTC_PL_DECONV: return deconv(nout < 1 ? 1 : nout, outs, args[0], b);
    case VRTC_PL_FILTER: return filter(nout < 1 ? 1 : nout, outs, count, args);
    case VRTC_PL_INTERP1:
    case VRTC_PL_SPLINE: return interp(op, outs[0], count, args);
    default: fail("vrtcPolynomial: unknown operation");
    }
}

}  // extern "C"
