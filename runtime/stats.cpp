// Statistics, construction and rearrangement (vrtcStat): mean, median,
// mode, var, std, cumprod, cummax and cummin along a dimension; linspace, logspace, magic,
// repmat, meshgrid's grids; the flips, rot90, circshift, diag, triu, tril;
// cat; histc; logical and double; nnz (vrtcNnz).
//
// Sums run left to right in double, as sum does: mean is that sum over n,
// var the sum of squared deviations from the mean (one pass each) over n
// or n - 1. Results have the language's empty shapes (1x0, 0xn), set on the
// record after the allocation that makes every empty 0x0.
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crt.hpp"

using namespace vrtc;

namespace {

const double kNaN = std::nan("");

// The shape and elements of an operand after the NEVER_SET rule.
struct In {
    int m, n;
    const double* re;
    const double* im;  // null when real
    bool text;
    int count() const { return m * n; }
};

In in(Matrix* a) {
    In r{};
    vrtGetMatrixSize(&r.m, &r.n, a);
    r.re = a->pr;
    r.im = vrtcIsComplex(a) ? a->pi : nullptr;
    r.text = a->string_flag == 1;
    return r;
}

void refuseComplex(const In& a, const char* what) {
    if (a.im) {
        char text[96];
        std::snprintf(text, sizeof text, "%s of complex values is not supported", what);
        fail(text);
    }
}

// A number argument: one real element.
double number(Matrix* a, const char* what) {
    const In x = in(a);
    if (x.count() != 1 || x.im) {
        char text[96];
        std::snprintf(text, sizeof text, "%s must be a real scalar.", what);
        fail(text);
    }
    return x.re[0];
}

// The first dimension whose size is not 1.
int firstNonSingleton(const In& a) { return a.m != 1 ? 1 : a.n != 1 ? 2 : 1; }

// A count from a size argument: whole, negatives as 0.
int sizeFrom(double v) {
    if (v != v) fail("Size arguments must be real integers.");
    return v < 0.0 ? 0 : vrtcSize(v);
}

// dst(i, j) = a(source(i, j)) over a rows x cols result, 0 where source
// gives -1; a text stays a text when keepText.
template <class F>
void gather(Matrix* dst, Matrix* a, int rows, int cols, bool keepText, F source) {
    checkSize(rows, cols);
    Result r(dst, dst == a, false, rows, cols, vrtcIsComplex(a));
    const In x = in(a);
    Matrix* d = r.get();
    for (int j = 0; j < cols; ++j)
        for (int i = 0; i < rows; ++i) {
            const long k = source(i, j);
            const std::size_t t = static_cast<std::size_t>(j) * rows + i;
            d->pr[t] = k < 0 ? 0.0 : x.re[k];
            if (x.im) d->pi[t] = k < 0 ? 0.0 : x.im[k];
        }
    r.finish();
    vrtcEmptyShape(dst, rows, cols);
    dst->string_flag = keepText && x.text ? 1 : 0;
}

int wrap(long k, int n) { return n == 0 ? 0 : static_cast<int>(((k % n) + n) % n); }

// ---- Along a dimension -----------------------------------------------------

// One group of len elements at stride step, its result into (re, im).
struct Group {
    const double* re;
    const double* im;
    int len;
    long step;
    double at(int k) const { return re[k * step]; }
    double imAt(int k) const { return im ? im[k * step] : 0.0; }
};

double sumOf(const Group& g, bool imaginary) {
    double s = 0.0;
    for (int k = 0; k < g.len; ++k) s += imaginary ? g.imAt(k) : g.at(k);
    return s;
}

// The values of a group sorted ascending, NaN last, in the scratch record
// (std::sort: in place, without the C++ run time a stable sort allocates from).
double* sorted(const Group& g) {
    Matrix* s = scratch(0);
    vrtAllocateMatrix(s, g.len, 1);
    for (int k = 0; k < g.len; ++k) s->pr[k] = g.at(k);
    std::sort(s->pr, s->pr + g.len, [](double x, double y) { return x < y || (y != y && x == x); });
    return s->pr;
}

double median(const Group& g) {
    if (g.len == 0) return kNaN;
    beginScratch();
    const double* v = sorted(g);
    double r;
    if (v[g.len - 1] != v[g.len - 1])
        r = kNaN;
    else if (g.len % 2)
        r = v[g.len / 2];
    else {
        // The mean of the two middle values, halved first where the sum overflows.
        const double a = v[g.len / 2 - 1], b = v[g.len / 2], s = a + b;
        r = std::isinf(s) && std::isfinite(a) && std::isfinite(b) ? a / 2.0 + b / 2.0 : s / 2.0;
    }
    releaseScratch();
    return r;
}

// The most frequent value, the smallest of those as frequent; every NaN
// counts alone.
double mode(const Group& g) {
    if (g.len == 0) return kNaN;
    beginScratch();
    const double* v = sorted(g);
    double best = v[0];
    int bestRun = 0;
    for (int k = 0; k < g.len;) {
        int e = k + 1;
        while (e < g.len && v[e] == v[k]) ++e;
        if (e - k > bestRun) {
            bestRun = e - k;
            best = v[k];
        }
        k = e;
    }
    releaseScratch();
    return best;
}

// Normalised by n - 1 (weight 0; by n when n is 1) or n (weight 1).
double variance(const Group& g, bool byN) {
    if (g.len == 0) return kNaN;
    const double mr = sumOf(g, false) / g.len, mi = g.im ? sumOf(g, true) / g.len : 0.0;
    double s = 0.0;
    for (int k = 0; k < g.len; ++k) {
        const double dr = g.at(k) - mr, di = g.imAt(k) - mi;
        s += g.im ? dr * dr + di * di : dr * dr;
    }
    return s / (byN || g.len == 1 ? g.len : g.len - 1);
}

bool cumulative(int fn) { return fn == VRTC_ST_CUMPROD || fn == VRTC_ST_CUMMAX || fn == VRTC_ST_CUMMIN; }

// fn over each group along dim (groupsAlong: 0 the first non-singleton
// one, with 0x0 giving one NaN; 'all'); the cumulative ones keep the shape.
void alongDim(Matrix* dst, Matrix* a, int fn, int dim, bool byN) {
    In x = in(a);
    if (fn == VRTC_ST_MEDIAN) refuseComplex(x, "median");
    if (fn == VRTC_ST_MODE) refuseComplex(x, "mode");
    if (fn == VRTC_ST_CUMMAX) refuseComplex(x, "cummax");
    if (fn == VRTC_ST_CUMMIN) refuseComplex(x, "cummin");
    const Groups gr = groupsAlong(x.m, x.n, dim, cumulative(fn), false);
    const int len = gr.len, groups = gr.count, rows = gr.rows, cols = gr.cols;
    const long step = gr.step, gstep = gr.stride;
    const bool complexResult = x.im && (fn == VRTC_ST_MEAN || fn == VRTC_ST_CUMPROD);
    Result r(dst, dst == a, false, rows, cols, complexResult);
    x = in(a);  // read after the result is made
    Matrix* d = r.get();
    for (int g = 0; g < groups && rows * cols > 0; ++g) {
        const Group grp{x.re + g * gstep, x.im ? x.im + g * gstep : nullptr, len, step};
        double re = 0.0, im = 0.0;
        switch (fn) {
        case VRTC_ST_MEAN:
            re = sumOf(grp, false) / len;
            if (grp.im) im = sumOf(grp, true) / len;
            break;
        case VRTC_ST_MEDIAN: re = median(grp); break;
        case VRTC_ST_MODE: re = mode(grp); break;
        case VRTC_ST_VAR: re = variance(grp, byN); break;
        case VRTC_ST_STD: re = std::sqrt(variance(grp, byN)); break;
        case VRTC_ST_CUMPROD: {
            double pr = 1.0, pi = 0.0;
            for (int k = 0; k < len; ++k) {
                const double xr = grp.at(k), xi = grp.imAt(k), t = pr * xr - pi * xi;
                pi = pi * xr + pr * xi;
                pr = t;
                const std::size_t at = static_cast<std::size_t>(g * gstep + k * step);
                d->pr[at] = pr;
                if (complexResult) d->pi[at] = pi;
            }
            continue;
        }
        case VRTC_ST_CUMMAX:
        case VRTC_ST_CUMMIN: {
            // The extreme so far; NaN until the first number, which then wins.
            double top = kNaN;
            for (int k = 0; k < len; ++k) {
                const double v = grp.at(k);
                if (top != top || (fn == VRTC_ST_CUMMAX ? v > top : v < top)) top = v;
                d->pr[static_cast<std::size_t>(g * gstep + k * step)] = top;
            }
            continue;
        }
        default: break;
        }
        d->pr[g] = re;
        if (complexResult) d->pi[g] = im;
    }
    r.finish();
    vrtcEmptyShape(dst, rows, cols);
    dst->string_flag = 0;
}

// var(x, w, dim) and std: w 0, 1 or [].
bool weightByN(Matrix* w) {
    const In x = in(w);
    if (x.count() == 0) return false;
    if (x.count() != 1 || x.im || (x.re[0] != 0.0 && x.re[0] != 1.0))
        fail("The weight must be 0, 1 or []; weight vectors are not supported");
    return x.re[0] == 1.0;
}

// ---- Construction ----------------------------------------------------------

void spaced(Matrix* dst, double a, double b, int n, bool powers) {
    Result r(dst, false, false, 1, n, 0);
    double* y = r.get()->pr;
    for (int k = 0; k < n; ++k) {
        const double v = k == n - 1 ? b : a + k * (b - a) / (n - 1);
        y[k] = powers ? std::pow(10.0, v) : v;
    }
    r.finish();
    vrtcEmptyShape(dst, 1, n);
    dst->string_flag = 0;
}

// Odd orders by the diagonal steps, orders divisible by 4 by the
// complement of the marked cells, other even orders from four copies of
// the half order's square with columns exchanged.
void magic(Matrix* dst, int n) {
    Result r(dst, false, false, n, n, 0);
    double* d = r.get()->pr;
    auto at = [&](int i, int j) -> double& { return d[static_cast<std::size_t>(j) * n + i]; };
    if (n % 2 == 1) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const int a = wrap(i + j + 2 - (n + 3) / 2, n), b = wrap(i + 2 * j + 1, n);
                at(i, j) = static_cast<double>(n) * a + b + 1;
            }
    } else if (n % 4 == 0) {
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double v = static_cast<double>(i) * n + j + 1;
                const bool marked = ((i + 1) % 4) / 2 == ((j + 1) % 4) / 2;
                at(i, j) = marked ? static_cast<double>(n) * n + 1 - v : v;
            }
    } else if (n > 0) {
        const int p = n / 2, k = (n - 2) / 4;
        const double q = static_cast<double>(p) * p;
        for (int i = 0; i < p; ++i)
            for (int j = 0; j < p; ++j) {
                const int a = wrap(i + j + 2 - (p + 3) / 2, p), b = wrap(i + 2 * j + 1, p);
                const double v = static_cast<double>(p) * a + b + 1;
                at(i, j) = v;
                at(i, j + p) = v + 2 * q;
                at(i + p, j) = v + 3 * q;
                at(i + p, j + p) = v + q;
            }
        auto exchange = [&](int i, int j) { std::swap(at(i, j), at(i + p, j)); };
        for (int i = 0; i < p; ++i) {
            for (int j = 0; j < k; ++j) exchange(i, j);
            for (int j = n - k + 1; j < n; ++j) exchange(i, j);
        }
        exchange(k, 0);
        if (k > 0) exchange(k, k);
    }
    r.finish();
    dst->string_flag = 0;
}

// ---- Catenation ------------------------------------------------------------

// cat along rows (dim 1) or columns (dim 2); 0x0 parts take no part, and
// neither do other empty parts whose extent across differs. A text among
// the parts makes the result a text.
void catenate(Matrix* dst, int dim, int count, Matrix* parts[]) {
    if (dim > 2) fail("cat along the third dimension or beyond is not supported");
    // The extent across: the first part's with elements, else the first
    // part's that is not 0x0.
    int across = -1, along = 0;
    bool complex = false, text = false;
    for (int p = 0; p < count; ++p) {
        const In x = in(parts[p]);
        if (x.m == 0 && x.n == 0) continue;
        if (across < 0 || x.count() > 0) across = dim == 1 ? x.n : x.m;
        if (x.count() > 0) break;
    }
    for (int p = 0; p < count; ++p) {
        const In x = in(parts[p]);
        text = text || x.text;
        if ((dim == 1 ? x.n : x.m) != across) {
            if (x.count() == 0) continue;
            fail("Dimensions of arrays being concatenated are not consistent.");
        }
        along += dim == 1 ? x.m : x.n;
        complex = complex || x.im;
    }
    if (across < 0) across = 0;
    const int rows = dim == 1 ? along : across, cols = dim == 1 ? across : along;
    checkSize(rows, cols);
    bool alias = false;
    for (int p = 0; p < count; ++p) alias = alias || parts[p] == dst;
    Result r(dst, alias, false, rows, cols, complex);
    Matrix* d = r.get();
    int offset = 0;
    for (int p = 0; p < count; ++p) {
        const In x = in(parts[p]);
        if ((dim == 1 ? x.n : x.m) != across || x.count() == 0) continue;
        for (int j = 0; j < x.n; ++j)
            for (int i = 0; i < x.m; ++i) {
                const std::size_t t = dim == 1 ? static_cast<std::size_t>(j) * rows + offset + i
                                               : static_cast<std::size_t>(offset + j) * rows + i;
                const std::size_t s = static_cast<std::size_t>(j) * x.m + i;
                d->pr[t] = x.re[s];
                if (complex) d->pi[t] = x.im ? x.im[s] : 0.0;
            }
        offset += dim == 1 ? x.m : x.n;
    }
    r.finish();
    vrtcEmptyShape(dst, rows, cols);
    dst->string_flag = text ? 1 : 0;
}

// ---- Counting --------------------------------------------------------------

// histc(x, edges): count k holds the x with edges(k) <= x < edges(k+1),
// the last the x equal to edges(end); others (NaN too) are not counted. A
// vector gives counts in its own orientation, a matrix a column of counts
// per column.
void histc(Matrix* dst, Matrix* a, Matrix* edges) {
    const In x = in(a), e = in(edges);
    refuseComplex(x, "histc");
    refuseComplex(e, "histc");
    const int bins = e.count();
    for (int k = 1; k < bins; ++k)
        if (!(e.re[k - 1] <= e.re[k])) fail("Edge vector must be monotonically non-decreasing.");
    const bool vector = x.m == 1 || x.n == 1;
    const int len = vector ? x.count() : x.m, groups = vector ? 1 : x.n;
    const int rows = vector && x.m == 1 ? 1 : bins, cols = vector ? (x.m == 1 ? bins : 1) : x.n;
    Result r(dst, dst == a || dst == edges, false, rows, cols, 0);
    const In y = in(a), f = in(edges);
    double* d = r.get()->pr;
    for (int k = 0; k < rows * cols; ++k) d[k] = 0.0;
    for (int g = 0; g < groups; ++g)
        for (int k = 0; k < len; ++k) {
            const double v = y.re[static_cast<std::size_t>(g) * len + k];
            if (bins == 0 || !(v >= f.re[0]) || v > f.re[bins - 1]) continue;
            // the last edge not above v
            const int bin = static_cast<int>(std::upper_bound(f.re, f.re + bins, v) - f.re) - 1;
            d[static_cast<std::size_t>(g) * bins + bin] += 1.0;
        }
    r.finish();
    vrtcEmptyShape(dst, rows, cols);
    dst->string_flag = 0;
}

}  // namespace

extern "C" {

double vrtcNnz(Matrix* a) {
    const In x = in(a);
    double n = 0.0;
    for (int k = 0; k < x.count(); ++k) n += truth(x.re[k], x.im ? x.im[k] : 0.0);
    return n;
}

void vrtcStat(Matrix* dst, int fn, int count, Matrix* args[]) {
    Matrix* a = count > 0 ? args[0] : nullptr;
    auto arg = [&](int k) { return k < count ? args[k] : nullptr; };
    switch (fn) {
    case VRTC_ST_MEAN:
    case VRTC_ST_MEDIAN:
    case VRTC_ST_MODE:
    case VRTC_ST_CUMPROD:
    case VRTC_ST_CUMMAX:
    case VRTC_ST_CUMMIN:
        alongDim(dst, a, fn, arg(1) ? dimensionArg(arg(1), !cumulative(fn)) : 0, false);
        return;
    case VRTC_ST_VAR:
    case VRTC_ST_STD:
        alongDim(dst, a, fn, arg(2) ? dimensionArg(arg(2), true) : 0, arg(1) && weightByN(arg(1)));
        return;
    case VRTC_ST_LINSPACE:
    case VRTC_ST_LOGSPACE: {
        const bool powers = fn == VRTC_ST_LOGSPACE;
        const double lo = number(a, "The start"), hi = number(arg(1), "The end");
        const double n = arg(2) ? number(arg(2), "The number of points") : powers ? 50.0 : 100.0;
        spaced(dst, lo, hi, n != n ? 0 : sizeFrom(std::floor(n)), powers);
        return;
    }
    case VRTC_ST_MAGIC: magic(dst, sizeFrom(std::floor(number(a, "The order")))); return;
    case VRTC_ST_REPMAT: {
        int rm, rn;
        if (count == 3) {
            rm = sizeFrom(number(arg(1), "The row count"));
            rn = sizeFrom(number(arg(2), "The column count"));
        } else {
            const In s = in(arg(1));
            if (s.im || s.count() < 1 || s.count() > 2) fail("The replication factors must be a scalar or a pair [m n].");
            rm = sizeFrom(s.re[0]);
            rn = s.count() == 2 ? sizeFrom(s.re[1]) : rm;
        }
        const In x = in(a);
        checkSize(static_cast<std::int64_t>(x.m) * rm, static_cast<std::int64_t>(x.n) * rn);
        gather(dst, a, x.m * rm, x.n * rn, true,
               [&](int i, int j) { return static_cast<long>(j % x.n) * x.m + i % x.m; });
        return;
    }
    case VRTC_ST_MESHX:
    case VRTC_ST_MESHY: {
        // X repeats x as rows, one per element of y; Y repeats y as columns.
        Matrix* y = arg(1) ? arg(1) : a;
        const int nx = in(a).count(), ny = in(y).count();
        if (fn == VRTC_ST_MESHX)
            gather(dst, a, ny, nx, false, [](int, int j) { return static_cast<long>(j); });
        else
            gather(dst, y, ny, nx, false, [](int i, int) { return static_cast<long>(i); });
        return;
    }
    case VRTC_ST_NDGRIDX:
    case VRTC_ST_NDGRIDY: {
        // X repeats x as columns, one per element of y; Y repeats y as
        // rows. One argument alone is the one-dimensional grid x(:).
        Matrix* y = arg(1) ? arg(1) : a;
        const int nx = in(a).count(), ny = arg(1) ? in(y).count() : 1;
        if (fn == VRTC_ST_NDGRIDX)
            gather(dst, a, nx, ny, false, [](int i, int) { return static_cast<long>(i); });
        else
            gather(dst, y, nx, ny, false, [](int, int j) { return static_cast<long>(j); });
        return;
    }
    case VRTC_ST_FLIPLR:
    case VRTC_ST_FLIPUD: {
        const In x = in(a);
        const bool lr = fn == VRTC_ST_FLIPLR;
        gather(dst, a, x.m, x.n, true, [&](int i, int j) {
            return static_cast<long>(lr ? x.n - 1 - j : j) * x.m + (lr ? i : x.m - 1 - i);
        });
        return;
    }
    case VRTC_ST_ROT90: {
        const In x = in(a);
        const double turns = arg(1) ? number(arg(1), "The number of turns") : 1.0;
        if (turns != std::floor(turns) || !std::isfinite(turns)) fail("The number of turns must be a whole number.");
        const int k = static_cast<int>(std::fmod(std::fmod(turns, 4.0) + 4.0, 4.0));
        const int rows = k % 2 ? x.n : x.m, cols = k % 2 ? x.m : x.n;
        gather(dst, a, rows, cols, true, [&](int i, int j) -> long {
            switch (k) {
            case 1: return static_cast<long>(x.n - 1 - i) * x.m + j;
            case 2: return static_cast<long>(x.n - 1 - j) * x.m + (x.m - 1 - i);
            case 3: return static_cast<long>(i) * x.m + (x.m - 1 - j);
            default: return static_cast<long>(j) * x.m + i;
            }
        });
        return;
    }
    case VRTC_ST_CIRCSHIFT: {
        const In x = in(a), s = in(arg(1));
        long r = 0, c = 0;
        if (s.im || s.count() < 1 || s.count() > 2) fail("The shift must be a scalar or a pair [rows columns].");
        for (int k = 0; k < s.count(); ++k)
            if (s.re[k] != std::floor(s.re[k]) || !std::isfinite(s.re[k])) fail("The shift must be whole numbers.");
        if (s.count() == 2) {
            if (arg(2)) fail("A shift of two elements takes no dimension.");
            r = static_cast<long>(s.re[0]);
            c = static_cast<long>(s.re[1]);
        } else {
            const int dim = arg(2) ? dimensionArg(arg(2), false) : firstNonSingleton(x);
            (dim == 1 ? r : c) = dim <= 2 ? static_cast<long>(s.re[0]) : 0;
        }
        gather(dst, a, x.m, x.n, true, [&](int i, int j) {
            return static_cast<long>(wrap(j - c, x.n)) * x.m + wrap(i - r, x.m);
        });
        return;
    }
    case VRTC_ST_DIAG: {
        const In x = in(a);
        const double kv = arg(1) ? number(arg(1), "The diagonal") : 0.0;
        if (kv != std::floor(kv) || !std::isfinite(kv)) fail("The diagonal must be a whole number.");
        const long k = static_cast<long>(kv);
        if (x.m == 0 && x.n == 0) {
            gather(dst, a, 0, 0, false, [](int, int) { return -1L; });
        } else if (x.m == 1 || x.n == 1) {
            // A vector on the k-th diagonal of a square matrix.
            const long size = x.count() + (k < 0 ? -k : k);
            checkSize(size, size);
            gather(dst, a, static_cast<int>(size), static_cast<int>(size), false, [&](int i, int j) -> long {
                if (j - i != k) return -1;
                return k >= 0 ? i : j;
            });
        } else {
            // The k-th diagonal of a matrix as a column.
            const long first = k >= 0 ? k * x.m : -k;  // linear index of its first element
            const long len = std::max(0L, k >= 0 ? std::min<long>(x.m, x.n - k) : std::min<long>(x.m + k, x.n));
            gather(dst, a, static_cast<int>(len), 1, false,
                   [&](int i, int) { return first + static_cast<long>(i) * (x.m + 1); });
        }
        return;
    }
    case VRTC_ST_TRIU:
    case VRTC_ST_TRIL: {
        const In x = in(a);
        const double kv = arg(1) ? number(arg(1), "The diagonal") : 0.0;
        if (kv != std::floor(kv) || kv != kv) fail("The diagonal must be a whole number.");
        const bool upper = fn == VRTC_ST_TRIU;
        gather(dst, a, x.m, x.n, false, [&](int i, int j) -> long {
            const double off = static_cast<double>(j) - i;
            return (upper ? off >= kv : off <= kv) ? static_cast<long>(j) * x.m + i : -1;
        });
        return;
    }
    case VRTC_ST_HORZCAT: catenate(dst, 2, count, args); return;
    case VRTC_ST_VERTCAT: catenate(dst, 1, count, args); return;
    case VRTC_ST_CAT: catenate(dst, dimensionArg(a, false), count - 1, args + 1); return;
    case VRTC_ST_HISTC: histc(dst, a, arg(1)); return;
    case VRTC_ST_LOGICAL: {
        const In x = in(a);
        if (x.text) fail("Conversion to logical from char is not possible.");
        if (x.im) fail("Complex values cannot be converted to logicals.");
        for (int k = 0; k < x.count(); ++k)
            if (x.re[k] != x.re[k]) vrtcNanLogical();
        Result r(dst, dst == a, true, x.m, x.n, 0);
        const In y = in(a);
        for (int k = 0; k < y.count(); ++k) r.get()->pr[k] = y.re[k] != 0.0;
        r.finish();
        vrtcEmptyShape(dst, x.m, x.n);
        dst->string_flag = 0;
        return;
    }
    case VRTC_ST_DOUBLE: {
        const In x = in(a);
        gather(dst, a, x.m, x.n, false, [&](int i, int j) { return static_cast<long>(j) * x.m + i; });
        return;
    }
    default: fail("unknown statistics operation");
    }
}

}  // extern "C"
