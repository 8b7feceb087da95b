// Reductions and construction: sums, products, cumulative sums, extremes
// with and without their positions, any and all (vrtcReduce,
// vrtcMaxIndex), column by column for a matrix and over all elements of a
// vector; the identity matrix (vrtcEye), the catenation of a long
// literal's parts (vrtcCatenate) and vector norms (vrtcNorm). Real
// sums, any and all are libvrt's.
#include <cmath>
#include <limits>

#include "crt.hpp"

using namespace vrtc;
using std::pow;
using std::sqrt;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// [values, positions] of max (isMin 0) or min, column by column for a
// matrix; positions may be null. NaN loses to any number; complex elements
// compare by magnitude.
void extremes(Matrix* values, Matrix* positionsOut, Matrix* a, int isMin) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    const int c = vrtcIsComplex(a);
    const int len = (m > 1 && n > 1) ? m : count;
    const int groups = count == 0 ? 0 : count / len;
    Result v(values, values == a, false, 1, groups, c);
    // At most one of values and positions is a, so at most one of the two
    // results takes the held record.
    std::optional<Result> p;
    if (positionsOut) p.emplace(positionsOut, positionsOut == a, false, 1, groups, 0);
    for (int g = 0; g < groups; ++g) {
        const double* re = a->pr + static_cast<std::size_t>(g) * len;
        const double* im = c ? a->pi + static_cast<std::size_t>(g) * len : nullptr;
        int best = -1;
        double top = 0.0;
        for (int k = 0; k < len; ++k) {
            const double x = c ? magnitude(re[k], im[k]) : re[k];
            if (x != x) continue;
            if (best < 0 || (isMin ? x < top : x > top)) {
                best = k;
                top = x;
            }
        }
        if (best < 0) best = 0;
        v.get()->pr[g] = re[best];
        if (c) v.get()->pi[g] = im[best];
        if (p) p->get()->pr[g] = best + 1;
    }
    v.finish();
    if (p) p->finish();
}

}  // namespace

extern "C" {

void vrtcReduce(Matrix* dst, Matrix* a, int fn) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    const int c = vrtcIsComplex(a);
    switch (fn) {
    case VRTC_SUM:
        if (c) break;
        if (dst != a) discard(dst, 0);
        vrtSum(dst, a);
        dst->string_flag = 0;  // kept in place
        return;
    case VRTC_ANY:
    case VRTC_ALL: {
        Result result(dst, dst == a, false, 0, 0, 0);  // a record other than a
        (fn == VRTC_ANY ? vrtAny : vrtAll)(result.get(), a);
        result.finish();
        return;
    }
    case VRTC_MAX:
    case VRTC_MIN: extremes(dst, nullptr, a, fn == VRTC_MIN); return;
    default: break;
    }
    int len, rows, cols;
    if (fn == VRTC_CUMSUM) {
        len = m == 1 ? n : m;
        rows = m;
        cols = n;
    } else {
        len = (m > 1 && n > 1) ? m : count;
        rows = 1;
        cols = count == 0 ? 1 : count / len;
    }
    const int groups = count == 0 ? (fn == VRTC_CUMSUM ? 0 : 1) : count / len;
    Result result(dst, dst == a, false, rows, cols, c);
    Matrix* d = result.get();
    for (int g = 0; g < groups; ++g) {
        const double* re = a->pr + static_cast<std::size_t>(g) * len;
        const double* im = c ? a->pi + static_cast<std::size_t>(g) * len : nullptr;
        double sr = fn == VRTC_PROD ? 1.0 : 0.0, si = 0.0;
        for (int k = 0; k < len; ++k) {
            if (fn == VRTC_PROD) {
                const double xi = c ? im[k] : 0.0, r = sr * re[k] - si * xi;
                si = si * re[k] + sr * xi;
                sr = r;
            } else {
                sr += re[k];
                if (c) si += im[k];
            }
            if (fn == VRTC_CUMSUM) {
                d->pr[static_cast<std::size_t>(g) * len + k] = sr;
                if (c) d->pi[static_cast<std::size_t>(g) * len + k] = si;
            }
        }
        if (fn != VRTC_CUMSUM) {
            d->pr[g] = sr;
            if (c) d->pi[g] = si;
        }
    }
    result.finish();
}

void vrtcMaxIndex(Matrix* values, Matrix* positions, Matrix* a, int isMin) {
    extremes(values, positions, a, isMin);
}

void vrtcEye(Matrix* dst, int m, int n) {
    int k, rows;
    discard(dst, 0);
    vrtZerosMN(dst, m, n);
    rows = dst->m;
    for (k = 0; k < rows && k < dst->n; ++k) dst->pr[(std::size_t)k * rows + k] = 1.0;
}

void vrtcCatenate(Matrix* dst, int count, Matrix* parts[], int vertical, int complex) {
    for (int k = 1; k < count; ++k) {
        vrtcPrepare(dst, complex);
        if (vertical)
            vrtCatenateRows(dst, k == 1 ? parts[0] : dst, parts[k]);
        else
            vrtCatenateColumns(dst, k == 1 ? parts[0] : dst, parts[k]);
        if (complex) vrtcSettle(dst);
    }
}

double vrtcNorm(Matrix* a, double p) {
    int m, n, count, k;
    const double *re, *im;
    double top = 0.0, sum = 0.0;
    vrtGetMatrixSize(&m, &n, a);
    if (m > 1 && n > 1) fail("norm is only supported for vectors");
    count = m * n;
    re = a->pr;
    im = vrtcIsComplex(a) ? a->pi : nullptr;
    for (k = 0; k < count; ++k) {
        const double x = magnitude(re[k], im ? im[k] : 0.0);
        if (x != x) return x;
        if (x > top) top = x;
    }
    if (count == 0 || top == 0.0) return 0.0;
    if (p == kInf || top == kInf) return top;
    if (p == -kInf) {
        top = kInf;
        for (k = 0; k < count; ++k) {
            const double x = magnitude(re[k], im ? im[k] : 0.0);
            if (x < top) top = x;
        }
        return top;
    }
    if (p == 2.0) {
        // The plain sum of squares where no square can overflow or vanish;
        // scaled by the largest magnitude otherwise.
        const double scale = (top > 1e-140 && top < 1e140) ? 1.0 : top;
        if (scale == 1.0 && !im) {
            // The common case in one pass without divisions (x / 1.0 and
            // x*x + 0*0 are x and x*x: the same sum).
            for (k = 0; k < count; ++k) sum += re[k] * re[k];
            return sqrt(sum);
        }
        for (k = 0; k < count; ++k) {
            const double x = re[k] / scale, y = im ? im[k] / scale : 0.0;
            sum += x * x + y * y;
        }
        return scale * sqrt(sum);
    }
    for (k = 0; k < count; ++k) {
        const double x = magnitude(re[k], im ? im[k] : 0.0);
        sum += p == 1.0 ? x : pow(x / top, p);
    }
    return p == 1.0 ? sum : top * pow(sum, 1.0 / p);
}

}  // extern "C"
