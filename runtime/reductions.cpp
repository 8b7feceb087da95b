// Reductions and construction: sums, products, cumulative sums, extremes
// with and without their positions, any and all (vrtcReduce,
// vrtcReduceDim, vrtcMaxIndex, vrtcExtremesDim) along the first
// non-singleton dimension, a given one or all elements, and the groups
// every function along a dimension runs over (groupsAlong); the identity
// matrix (vrtcEye), the catenation of a long literal's parts
// (vrtcCatenate) and vector norms (vrtcNorm).
#include <cmath>
#include <limits>

#include "crt.hpp"

using namespace vrtc;
using std::pow;
using std::sqrt;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// Whether an element counts for any: nonzero and not NaN (any skips NaN;
// all, which asks whether every element is nonzero, counts NaN as one).
bool anyCounts(double re, double im) { return truth(re, im) && re == re && im == im; }

// sum, prod, cumsum, any and all along dim. Each group folds from its
// first element in storage order (one element is itself, so a dimension
// beyond the second gives the elements back); an empty group gives 0, 1,
// false or true.
void reduceAlong(Matrix* dst, Matrix* a, int fn, int dim) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const bool truthValued = fn == VRTC_ANY || fn == VRTC_ALL;
    const int c = truthValued ? 0 : vrtcIsComplex(a);
    const Groups gr = groupsAlong(m, n, dim, fn == VRTC_CUMSUM, false);
    Result result(dst, dst == a, false, gr.rows, gr.cols, c);
    Matrix* d = result.get();
    const double* re = a->pr;
    const double* im = vrtcIsComplex(a) ? a->pi : nullptr;
    if (gr.rows > 0 && gr.cols > 0)
        for (int g = 0; g < gr.count; ++g) {
            const long base = g * gr.stride;
            if (truthValued) {
                bool seen = fn == VRTC_ALL;
                for (int k = 0; k < gr.len; ++k) {
                    const long at = base + k * gr.step;
                    const double xi = im ? im[at] : 0.0;
                    if (fn == VRTC_ANY ? anyCounts(re[at], xi) : !truth(re[at], xi)) {
                        seen = !seen;
                        break;
                    }
                }
                d->pr[g] = seen ? 1.0 : 0.0;
                continue;
            }
            double sr = fn == VRTC_PROD ? 1.0 : 0.0, si = 0.0;
            for (int k = 0; k < gr.len; ++k) {
                const long at = base + k * gr.step;
                const double xr = re[at], xi = im ? im[at] : 0.0;
                if (k == 0) {
                    sr = xr;
                    si = xi;
                } else if (fn == VRTC_PROD) {
                    const double r = sr * xr - si * xi;
                    si = si * xr + sr * xi;
                    sr = r;
                } else {
                    sr += xr;
                    si += xi;
                }
                if (fn == VRTC_CUMSUM) {
                    d->pr[at] = sr;
                    if (c) d->pi[at] = si;
                }
            }
            if (fn != VRTC_CUMSUM) {
                d->pr[g] = sr;
                if (c) d->pi[g] = si;
            }
        }
    result.finish();
    vrtcEmptyShape(dst, gr.rows, gr.cols);
    dst->string_flag = 0;
}

// [values, positions] of max (isMin 0) or min along dim; positions (1-based
// along the dimension, linear for 'all') may be null. NaN loses to any
// number and is the answer only of a group of NaN; complex elements
// compare by magnitude; the first of equal values wins.
void extremes(Matrix* values, Matrix* positionsOut, Matrix* a, int isMin, int dim) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const int c = vrtcIsComplex(a);
    const Groups gr = groupsAlong(m, n, dim, false, true);
    Result v(values, values == a, false, gr.rows, gr.cols, c);
    // At most one of values and positions is a, so at most one of the two
    // results takes the held record.
    std::optional<Result> p;
    if (positionsOut) p.emplace(positionsOut, positionsOut == a, false, gr.rows, gr.cols, 0);
    const double* re = a->pr;
    const double* im = c ? a->pi : nullptr;
    if (gr.rows > 0 && gr.cols > 0)
        for (int g = 0; g < gr.count; ++g) {
            const long base = g * gr.stride;
            int best = -1;
            double top = 0.0;
            for (int k = 0; k < gr.len; ++k) {
                const long at = base + k * gr.step;
                const double x = c ? magnitude(re[at], im[at]) : re[at];
                if (x != x) continue;
                if (best < 0 || (isMin ? x < top : x > top)) {
                    best = k;
                    top = x;
                }
            }
            if (best < 0) best = 0;
            const long at = base + best * gr.step;
            v.get()->pr[g] = re[at];
            if (c) v.get()->pi[g] = im[at];
            if (p) p->get()->pr[g] = best + 1;
        }
    v.finish();
    vrtcEmptyShape(values, gr.rows, gr.cols);
    values->string_flag = 0;
    if (p) {
        p->finish();
        vrtcEmptyShape(positionsOut, gr.rows, gr.cols);
    }
}

// A dimension argument record, or the default (null).
int dimensionOrDefault(Matrix* dim) { return dim ? dimensionArg(dim, true) : 0; }

// max(x, [], dim): the second operand must be empty.
void checkEmptySecond(Matrix* b, int isMin) {
    if (countOf(b) != 0)
        fail(isMin ? "MIN with two matrices to compare and a working dimension is not supported."
                   : "MAX with two matrices to compare and a working dimension is not supported.");
}

}  // namespace

namespace vrtc {

int dimensionArg(Matrix* d, bool allowAll) {
    if (allowAll && textIs(d, "all", true)) return kAllElements;
    if (countOf(d) != 1 || vrtcIsComplex(d) || d->string_flag == 1) vrtcDimensionArg(0.0);
    return vrtcDimensionArg(d->pr[0]);
}

Groups groupsAlong(int m, int n, int dim, bool keepShape, bool emptyStaysEmpty) {
    if (dim == 0) dim = m == 0 && n == 0 && !keepShape ? kAllElements : m != 1 ? 1 : n != 1 ? 2 : 1;
    // The result's extent along a reduced dimension of extent e.
    auto reduced = [&](int e) { return keepShape ? e : e == 0 && emptyStaysEmpty ? 0 : 1; };
    if (dim == kAllElements) {
        const int one = reduced(m * n);
        return Groups{m * n, 1, 1, 0, keepShape ? m : one, keepShape ? n : one};
    }
    if (dim == 1) return Groups{m, n, 1, m, reduced(m), n};
    if (dim == 2) return Groups{n, m, m, 1, m, reduced(n)};
    return Groups{1, m * n, 1, 1, m, n};
}

}  // namespace vrtc

extern "C" {

int vrtcDimensionArg(double d) {
    if (!(d >= 1.0) || d != std::floor(d) || d > 2147483647.0) fail("Dimension argument must be a positive integer scalar.");
    return static_cast<int>(d);
}

void vrtcReduce(Matrix* dst, Matrix* a, int fn) {
    if (fn == VRTC_MAX || fn == VRTC_MIN)
        extremes(dst, nullptr, a, fn == VRTC_MIN, 0);
    else
        reduceAlong(dst, a, fn, 0);
}

void vrtcReduceDim(Matrix* dst, Matrix* a, int fn, Matrix* dim) {
    const int d = dim ? dimensionArg(dim, fn != VRTC_CUMSUM) : 0;
    if (fn == VRTC_MAX || fn == VRTC_MIN)
        extremes(dst, nullptr, a, fn == VRTC_MIN, d);
    else
        reduceAlong(dst, a, fn, d);
}

void vrtcMaxIndex(Matrix* values, Matrix* positions, Matrix* a, int isMin) {
    extremes(values, positions, a, isMin, 0);
}

void vrtcExtremesDim(Matrix* values, Matrix* positions, Matrix* a, Matrix* b, Matrix* dim, int isMin) {
    checkEmptySecond(b, isMin);
    extremes(values, positions, a, isMin, dimensionOrDefault(dim));
}

void vrtcEye(Matrix* dst, int m, int n) {
    int k, rows;
    discard(dst, 0);
    vrtZerosMN(dst, m, n);
    rows = dst->m;
    for (k = 0; k < rows && k < dst->n; ++k) dst->pr[(std::size_t)k * rows + k] = 1.0;
    vrtcEmptyShape(dst, m, n);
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
