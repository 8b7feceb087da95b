// Construction and shape: matrices of one value (vrtcFill), the size
// arguments of the constructors and of reshape (vrtcSizeVector,
// vrtcReshapeSizes), find with its count, direction and [r, c, v]
// outputs (vrtcFind), and the functions of vrtcShapes: diff, range, flip,
// histcounts over given edges and accumarray. Results keep the language's
// empty shapes (1x0, 0x3).
#include <algorithm>
#include <cmath>
#include <cstdio>

#include "crt.hpp"

using namespace vrtc;

namespace {

const double kNaN = std::nan("");

void refuseComplex(Matrix* a, const char* what) {
    if (vrtcIsComplex(a)) {
        char text[96];
        std::snprintf(text, sizeof text, "%s of complex values is not supported", what);
        fail(text);
    }
}

// A whole number of at least `least`, as a count argument.
int countArg(Matrix* a, double least, const char* message) {
    if (countOf(a) != 1 || vrtcIsComplex(a) || a->string_flag == 1) fail(message);
    const double v = a->pr[0];
    if (!(v >= least) || v != std::floor(v) || v > 2147483647.0) fail(message);
    return static_cast<int>(v);
}

// dst = an m x n real result of a's shape rules, filled by f(result).
template <class F>
void build(Matrix* dst, bool alias, int rows, int cols, int complex, F fill) {
    checkSize(rows, cols);
    Result r(dst, alias, false, rows, cols, complex);
    if (rows > 0 && cols > 0) fill(r.get());
    r.finish();
    vrtcEmptyShape(dst, rows, cols);
    dst->string_flag = 0;
}

// ---- find ------------------------------------------------------------------

// The 0-based positions of the nonzero elements of x, at most `limit`, the
// last ones when `last`, into the scratch record; their count into *found.
const double* nonzeros(Matrix* x, int limit, bool last, int* found) {
    const int count = countOf(x);
    const double* re = x->pr;
    const double* im = vrtcIsComplex(x) ? x->pi : nullptr;
    Matrix* s = scratch(0);
    int hits = 0;
    for (int k = 0; k < count; ++k) hits += truth(re[k], im ? im[k] : 0.0) != 0.0;
    hits = std::min(hits, limit);
    vrtAllocateMatrix(s, hits > 0 ? hits : 1, 1);
    int got = 0;
    if (last) {
        for (int k = count - 1; k >= 0 && got < hits; --k)
            if (truth(re[k], im ? im[k] : 0.0) != 0.0) s->pr[hits - 1 - got++] = k;
    } else {
        for (int k = 0; k < count && got < hits; ++k)
            if (truth(re[k], im ? im[k] : 0.0) != 0.0) s->pr[got++] = k;
    }
    *found = hits;
    return s->pr;
}

// ---- Along a dimension -----------------------------------------------------

// diff(x, order, dim): each pass takes the differences of neighbours
// along dim; a dimension of extent 1 or less gives an empty extent 0.
void diff(Matrix* dst, Matrix* x, int order, int dim) {
    refuseComplex(x, "diff");
    int m = vrtcRows(x), n = vrtcColumns(x);
    if (dim == 0) {
        if (m * n <= 1 && m + n <= 2) {
            // [] and a scalar give [].
            build(dst, dst == x, 0, 0, 0, [](Matrix*) {});
            return;
        }
        dim = m != 1 ? 1 : 2;
    }
    if (dim > 2) {
        // Along a dimension of extent 1: the elements for order 0, else
        // nothing (an m x n x 0 array, which compiled code keeps as []).
        const int rows = order == 0 ? m : 0, cols = order == 0 ? n : 0;
        build(dst, dst == x, rows, cols, 0, [&](Matrix* d) {
            for (int k = 0; k < m * n; ++k) d->pr[k] = x->pr[k];
        });
        return;
    }
    const int len = dim == 1 ? m : n;
    const int keep = std::max(len - order, 0);
    const int rows = dim == 1 ? keep : m, cols = dim == 1 ? n : keep;
    beginScratch();
    // The passes run in a scratch column, group by group.
    Matrix* work = scratch(0);
    vrtAllocateMatrix(work, len > 0 ? len : 1, 1);
    build(dst, dst == x, rows, cols, 0, [&](Matrix* d) {
        const int groups = dim == 1 ? n : m;
        const long step = dim == 1 ? 1 : m, stride = dim == 1 ? m : 1;
        const long outStep = dim == 1 ? 1 : rows, outStride = dim == 1 ? rows : 1;
        for (int g = 0; g < groups; ++g) {
            for (int k = 0; k < len; ++k) work->pr[k] = x->pr[g * stride + k * step];
            for (int p = 1; p <= order && p < len; ++p)
                for (int k = 0; k < len - p; ++k) work->pr[k] = work->pr[k + 1] - work->pr[k];
            for (int k = 0; k < keep; ++k) d->pr[g * outStride + k * outStep] = work->pr[k];
        }
    });
    releaseScratch();
}

// range(x, dim): the largest minus the smallest element of each group,
// NaN skipped (NaN for a group of NaN); no elements along an empty extent.
void range(Matrix* dst, Matrix* x, int dim) {
    refuseComplex(x, "range");
    const Groups gr = groupsAlong(vrtcRows(x), vrtcColumns(x), dim, false, true);
    build(dst, dst == x, gr.rows, gr.cols, 0, [&](Matrix* d) {
        for (int g = 0; g < gr.count; ++g) {
            double lo = kNaN, hi = kNaN;
            for (int k = 0; k < gr.len; ++k) {
                const double v = x->pr[g * gr.stride + k * gr.step];
                if (v != v) continue;
                if (lo != lo || v < lo) lo = v;
                if (hi != hi || v > hi) hi = v;
            }
            d->pr[g] = hi - lo;
        }
    });
}

// flip(x, dim): the order of the elements along dim reversed; a text
// stays a text.
void flip(Matrix* dst, Matrix* x, int dim) {
    const int m = vrtcRows(x), n = vrtcColumns(x), c = vrtcIsComplex(x);
    const bool text = x->string_flag == 1;
    if (dim == 0) dim = m != 1 ? 1 : 2;
    build(dst, dst == x, m, n, c, [&](Matrix* d) {
        for (int j = 0; j < n; ++j)
            for (int i = 0; i < m; ++i) {
                const int si = dim == 1 ? m - 1 - i : i, sj = dim == 2 ? n - 1 - j : j;
                const std::size_t t = static_cast<std::size_t>(j) * m + i, s = static_cast<std::size_t>(sj) * m + si;
                d->pr[t] = x->pr[s];
                if (c) d->pi[t] = x->pi[s];
            }
    });
    dst->string_flag = text ? 1 : 0;
}

// ---- Counting --------------------------------------------------------------

// histcounts(x, edges): bin k holds edges(k) <= v < edges(k+1), the last
// bin also v == edges(end); a row of counts.
void histcounts(Matrix* dst, Matrix* x, Matrix* edges) {
    refuseComplex(x, "histcounts");
    refuseComplex(edges, "histcounts");
    const int e = countOf(edges), count = countOf(x);
    if (e < 2) fail("Bin edges must be a vector with at least two elements.");
    for (int k = 1; k < e; ++k)
        if (!(edges->pr[k - 1] < edges->pr[k])) fail("Bin edges must be a real vector that is monotonically increasing.");
    build(dst, dst == x || dst == edges, 1, e - 1, 0, [&](Matrix* d) {
        const double* f = edges->pr;
        for (int k = 0; k < e - 1; ++k) d->pr[k] = 0.0;
        for (int k = 0; k < count; ++k) {
            const double v = x->pr[k];
            if (!(v >= f[0]) || v > f[e - 1]) continue;
            const int bin = v == f[e - 1] ? e - 2 : static_cast<int>(std::upper_bound(f, f + e, v) - f) - 1;
            d->pr[bin] += 1.0;
        }
    });
}

// accumarray(subs, vals[, sz]): subs a column of positions or two columns
// of (row, column) pairs, one subscript a row; vals one value per row of subs or one for all;
// each result element the sum, in the order of subs, of the values its
// position collects (0 where none does).
void accumarray(Matrix* dst, Matrix* subs, Matrix* vals, Matrix* sz) {
    refuseComplex(subs, "accumarray");
    refuseComplex(vals, "accumarray");
    const int sm = vrtcRows(subs), sn = vrtcColumns(subs), nv = countOf(vals);
    // Each row of subs is one subscript (a row of two is one pair).
    const bool pairs = sn == 2;
    const int items = sm;
    if (sn > 2) fail("Subscripts of more than two dimensions are not supported.");
    if (nv != 1 && nv != items) fail("Second input VAL must be a vector with one element for each row in SUBS, or a scalar.");
    int rows = 0, cols = 1;
    for (int k = 0; k < items; ++k) {
        const double r = subs->pr[k], c = pairs ? subs->pr[items + k] : 1.0;
        if (!vrtcIsSubscript(r) || !vrtcIsSubscript(c)) fail("First input SUBS must contain positive integer subscripts.");
        rows = std::max(rows, static_cast<int>(r));
        cols = std::max(cols, static_cast<int>(c));
    }
    if (sz && countOf(sz) > 0) {
        if (countOf(sz) != 2 || vrtcIsComplex(sz)) fail("Third input SZ must be a two-element size vector.");
        const int wantRows = vrtcSize(sz->pr[0]), wantCols = vrtcSize(sz->pr[1]);
        if (wantRows < rows || wantCols < cols || (!pairs && wantCols != 1 && items > 0 && wantCols < cols))
            fail("Third input SZ must be at least as large as the largest subscript.");
        rows = wantRows;
        cols = wantCols;
    }
    build(dst, dst == subs || dst == vals || dst == sz, rows, cols, 0, [&](Matrix* d) {
        for (int k = 0; k < rows * cols; ++k) d->pr[k] = 0.0;
        for (int k = 0; k < items; ++k) {
            const long r = static_cast<long>(subs->pr[k]) - 1, c = pairs ? static_cast<long>(subs->pr[items + k]) - 1 : 0;
            d->pr[c * rows + r] += vals->pr[nv == 1 ? 0 : k];
        }
    });
}

}  // namespace

extern "C" {

void vrtcFill(Matrix* dst, int m, int n, double value) {
    build(dst, false, m, n, 0, [&](Matrix* d) {
        const std::size_t count = static_cast<std::size_t>(m) * n;
        for (std::size_t k = 0; k < count; ++k) d->pr[k] = value;
    });
}

void vrtcSizeVector(int* m, int* n, Matrix* s) {
    const int count = countOf(s);
    if (count < 1 || vrtcIsComplex(s) || (vrtcRows(s) != 1 && vrtcColumns(s) != 1))
        fail("Size vector must be a row vector with real elements.");
    *m = vrtcSize(s->pr[0]);
    *n = count > 1 ? vrtcSize(s->pr[1]) : *m;
    for (int k = 2; k < count; ++k)
        if (vrtcSize(s->pr[k]) != 1) fail("Arrays of more than two dimensions are not supported.");
}

void vrtcReshapeSizes(int* m, int* n, Matrix* x, Matrix* a, Matrix* b) {
    const int count = countOf(x);
    if (!b) {
        if (countOf(a) < 2) fail("Size vector must have at least two elements.");
        vrtcSizeVector(m, n, a);
        return;
    }
    const bool freeRows = countOf(a) == 0, freeCols = countOf(b) == 0;
    if (freeRows && freeCols) fail("Size can only have one unknown dimension.");
    if (!freeRows && countOf(a) != 1) fail("Size arguments must be integer scalars.");
    if (!freeCols && countOf(b) != 1) fail("Size arguments must be integer scalars.");
    const int known = freeRows ? vrtcSize(b->pr[0]) : vrtcSize(a->pr[0]);
    if (freeRows || freeCols) {
        if (known == 0 ? count != 0 : count % known != 0) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "Product of known dimensions, %d, not divisible into total number of elements, %d.", known, count);
            fail(text);
        }
        const int other = known == 0 ? 0 : count / known;
        *m = freeRows ? other : known;
        *n = freeRows ? known : other;
        return;
    }
    *m = known;
    *n = vrtcSize(b->pr[0]);
}

void vrtcFind(int nout, Matrix* out[], Matrix* x, Matrix* limit, Matrix* direction) {
    const int lim = limit ? countArg(limit, 1.0, "Second argument must be a positive scalar integer.") : 2147483647;
    bool last = false;
    if (direction) {
        if (textIs(direction, "last", true))
            last = true;
        else if (!textIs(direction, "first", true))
            fail("Invalid search direction type. Specify 'first' or 'last'.");
    }
    const int m = vrtcRows(x), n = vrtcColumns(x);
    beginScratch();
    int found;
    const double* at = nonzeros(x, lim, last, &found);
    // A row for a row, a column otherwise; [] for [].
    const bool row = m == 1;
    const int rows = m == 0 && n == 0 ? 0 : row ? 1 : found, cols = m == 0 && n == 0 ? 0 : row ? found : 1;
    const int c = vrtcIsComplex(x);
    for (int o = 0; o < nout && o < 3; ++o) {
        const bool values = o == 2;
        build(out[o], false, rows, cols, values && c, [&](Matrix* d) {
            for (int k = 0; k < found; ++k) {
                const long p = static_cast<long>(at[k]);
                if (nout == 1)
                    d->pr[k] = p + 1;
                else if (o == 0)
                    d->pr[k] = p % m + 1;
                else if (o == 1)
                    d->pr[k] = p / m + 1;
                else {
                    d->pr[k] = x->pr[p];
                    if (c) d->pi[k] = x->pi[p];
                }
            }
        });
        if (values) out[o]->string_flag = x->string_flag == 1 ? 1 : 0;
    }
    releaseScratch();
}

void vrtcShapes(Matrix* dst, int fn, Matrix* x, int count, Matrix* rest[]) {
    Matrix* args[] = {x, count > 0 ? rest[0] : nullptr, count > 1 ? rest[1] : nullptr};
    auto arg = [&](int k) { return k <= count && k < 3 ? args[k] : nullptr; };
    switch (fn) {
    case VRTC_SH_DIFF: {
        const int order = arg(1) && countOf(arg(1)) > 0
                              ? countArg(arg(1), 0.0, "Difference order N must be a positive integer scalar.")
                              : 1;
        diff(dst, args[0], order, arg(2) ? dimensionArg(arg(2), false) : 0);
        return;
    }
    case VRTC_SH_RANGE: range(dst, args[0], arg(1) ? dimensionArg(arg(1), true) : 0); return;
    case VRTC_SH_FLIP: flip(dst, args[0], arg(1) ? dimensionArg(arg(1), false) : 0); return;
    case VRTC_SH_HISTCOUNTS: histcounts(dst, args[0], arg(1)); return;
    case VRTC_SH_ACCUMARRAY: accumarray(dst, args[0], arg(1), arg(2)); return;
    default: fail("unknown shape operation");
    }
}

}  // extern "C"
