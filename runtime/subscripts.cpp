// Subscripts and subscripted assignment: reads with one or two subscripts
// (vrtcIndex1, vrtcIndex2), assignment with growth and scalar expansion
// (vrtcAssign1, vrtcAssign2) and deletion (vrtcDelete). A subscript is a
// list of positive whole numbers or a 0/1 mask (vrtFindIndex's rule); a
// null one stands for ':'. The lists live in the scratch records
// (crt.hpp), given back before every report.
#include <climits>

#include "crt.hpp"

using namespace vrtc;

namespace {

// The list of positions s names (a mask becomes one, vrtFindIndex's
// dimension selector) in *list; each must be a whole number from 1 up.
// Returns the largest (0 for none).
int positions(Matrix* list, Matrix* s, Matrix* a, int selector) {
    double largest = 0.0;
    vrtFindIndex(list, s, a, selector);
    const int count = list->m * list->n;
    for (int k = 0; k < count; ++k) {
        const double v = list->pr[k];
        if (!vrtcIsSubscript(v)) vrtcBadSubscript(v);
        if (v > largest) largest = v;
    }
    return static_cast<int>(largest);
}

// The positions one of two subscripts selects (selector 1 rows, 2
// columns), in a scratch record: their count and the largest.
Matrix* axisPositions(Matrix* s, Matrix* a, int selector, int* count, int* largest) {
    Matrix* list = scratch(0);
    *largest = positions(list, s, a, selector);
    *count = list->m * list->n;
    return list;
}

// The text mark an assignment leaves: a text stays a text whatever goes
// into it (c(2) = c(2) + 1 stores a character); a text into an empty
// variable makes one; into numbers it gives numbers.
int assignedText(Matrix* a, int count, Matrix* b) {
    return a->string_flag == 1 || (b->string_flag == 1 && count == 0);
}

// Stores b's elements (one repeated when b is a scalar) at the storage
// positions at(0) .. at(k - 1) of a, asked for in that order, then leaves a complex exactly when an
// imaginary part remains.
template <class At>
void store(Matrix* a, At at, int k, Matrix* b, int bcount, int text) {
    const int imaginary = anyImag(b, bcount), bc = vrtcIsComplex(b);
    if (imaginary) vrtcPrepare(a, 1);
    const int ac = vrtcIsComplex(a);
    for (int j = 0; j < k; ++j) {
        const std::size_t p = at(j);
        const int kb = bcount == 1 ? 0 : j;
        a->pr[p] = b->pr[kb];
        if (ac) a->pi[p] = bc ? b->pi[kb] : 0.0;
    }
    a->string_flag = text;
    if (!imaginary) vrtcSettle(a);
}

// A copy of b in a scratch record, for an assignment whose destination is b.
Matrix* privateCopy(Matrix* b) {
    Matrix* c = scratch(vrtcIsComplex(b) ? COMPLEX : 0);
    vrtCopy(c, b);
    return c;
}

// The extent ':' stands for in A(:, J) = B or A(I, :) = B on an empty A
// (other: the count of the given subscript; own: B's extent in the
// dimension of ':'): a vector B fills one row or column whatever its
// orientation.
int colonExtent(int other, int own, int bm, int bn) {
    if (bm * bn == 1) return 1;
    if (other == 1 && (bm == 1 || bn == 1)) return bm * bn;
    return own;
}

// The language's extents of an empty read a(s) of an m x n a: a vector's
// orientation under a vector subscript (x(1:0) of a row is 1x0, of a
// column 0x1), a(:) a column, else the subscript's shape.
void emptyRead(Matrix* dst, int m, int n, Matrix* s) {
    if (s == nullptr) return vrtcEmptyShape(dst, m * n, 1);
    const int sm = s->m, sn = s->n;
    const bool vector = sm == 1 || sn == 1;
    if (vector && m == 1 && n != 1)
        vrtcEmptyShape(dst, 1, 0);
    else if (vector && n == 1 && m != 1)
        vrtcEmptyShape(dst, 0, 1);
    else
        vrtcEmptyShape(dst, sm, sn);
}

}  // namespace

extern "C" {

void vrtcIndex1(Matrix* dst, Matrix* a, Matrix* s) {
    Matrix* list = nullptr;
    int m, n, rows, cols;
    beginScratch();
    vrtGetMatrixSize(&m, &n, a);
    const int count = m * n;
    // One whole-number subscript inside a (a text's character, say): one
    // element without the list. As a mask it would name the same element.
    int single = -1;
    if (s && !(s->flags & NEVER_SET) && s->m == 1 && s->n == 1 && s->pi == nullptr && s->pr[0] <= count &&
        vrtcIsSubscript(s->pr[0]))
        single = static_cast<int>(s->pr[0]) - 1;
    if (single >= 0) {
        rows = cols = 1;
    } else if (s) {
        list = scratch(0);
        const int largest = positions(list, s, a, 0);
        if (largest > count) {
            releaseScratch();
            vrtBounds(a, 1, largest, 0);
        }
        cols = 1;
        rows = vrtCalcSubscriptDimensions(1, &cols, list->m, list->n, a);
    } else {
        rows = count;
        cols = 1;
    }
    const int c = vrtcIsComplex(a);
    Result result(dst, dst == a || dst == s, false, rows, cols, c);
    Matrix* d = result.get();
    d->string_flag = a->string_flag == 1;
    const int total = d->m * d->n;
    for (int k = 0; k < total; ++k) {
        const int p = single >= 0 ? single : list ? static_cast<int>(list->pr[k]) - 1 : k;
        d->pr[k] = a->pr[p];
        if (c) d->pi[k] = a->pi[p];
    }
    releaseScratch();
    result.finish();
    if (rows * cols == 0) emptyRead(dst, m, n, s);
}

void vrtcIndex2(Matrix* dst, Matrix* a, Matrix* rows, Matrix* cols) {
    Matrix *rl = nullptr, *cl = nullptr;
    int m, n, maxr = 0, maxc = 0;
    beginScratch();
    vrtGetMatrixSize(&m, &n, a);
    int p = m, q = n;
    if (rows) rl = axisPositions(rows, a, 1, &p, &maxr);
    if (cols) cl = axisPositions(cols, a, 2, &q, &maxc);
    if (maxr > m || maxc > n) {
        // name an element the read reaches: 1 stands in for ':'
        releaseScratch();
        vrtBounds(a, 2, rows ? maxr : 1, cols ? maxc : 1);
    }
    checkSize(p, q);
    const int c = vrtcIsComplex(a);
    Result result(dst, dst == a || dst == rows || dst == cols, false, p, q, c);
    Matrix* d = result.get();
    d->string_flag = a->string_flag == 1;
    if (d->m * d->n > 0)
        for (int j = 0; j < q; ++j) {
            const std::size_t from = static_cast<std::size_t>(cl ? static_cast<int>(cl->pr[j]) - 1 : j) * m;
            const std::size_t to = static_cast<std::size_t>(j) * p;
            for (int i = 0; i < p; ++i) {
                const std::size_t at = from + static_cast<std::size_t>(rl ? static_cast<int>(rl->pr[i]) - 1 : i);
                d->pr[to + i] = a->pr[at];
                if (c) d->pi[to + i] = a->pi[at];
            }
        }
    releaseScratch();
    result.finish();
    vrtcEmptyShape(dst, p, q);  // A(i, 1:0) is 1x0
}

void vrtcAssign1(Matrix* a, Matrix* s, Matrix* b) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    int count = m * n;
    const int bcount = countOf(b);
    const int text = assignedText(a, count, b);
    if (!s) {
        // A(:) = B: every element, or B's elements into an empty A
        if (count > 0 && bcount != 1) vshCheck(count, bcount);
        if (count == 0) {
            if (bcount == 0) return;
            if (anyImag(b, bcount)) vrtcPrepare(a, 1);
            vrtColonOnLhs(a, bcount);
            count = bcount;
        }
        store(a, [](int j) { return static_cast<std::size_t>(j); }, count, b, bcount, text);
        return;
    }
    beginScratch();
    if (b == a) b = privateCopy(b);
    Matrix* list = scratch(0);
    const int largest = positions(list, s, a, 0);
    const int k = list->m * list->n;
    if (bcount != 1 && bcount != k) {
        releaseScratch();
        vshCheck(k, bcount);
    }
    if (k == 0) {
        releaseScratch();
        return;
    }
    if (largest > count && m > 1 && n > 1) {
        releaseScratch();
        vrtGrowVector(a, largest);  // raises: a matrix cannot grow by one subscript
        return;
    }
    if (largest > count) vrtGrowVector(a, largest);
    const double* at = list->pr;
    store(a, [at](int j) { return static_cast<std::size_t>(at[j]) - 1; }, k, b, bcount, text);
    releaseScratch();
}

void vrtcAssign2(Matrix* a, Matrix* rows, Matrix* cols, Matrix* b) {
    Matrix *rl = nullptr, *cl = nullptr;
    int m, n, bm, bn;
    vrtGetMatrixSize(&m, &n, a);
    vrtGetMatrixSize(&bm, &bn, b);
    const int bcount = bm * bn;
    const bool empty = m * n == 0;
    const int text = assignedText(a, m * n, b);
    beginScratch();
    if (b == a) b = privateCopy(b);
    int p = 0, maxr = 0, q = 0, maxc = 0;
    if (rows) rl = axisPositions(rows, a, 1, &p, &maxr);
    if (cols) cl = axisPositions(cols, a, 2, &q, &maxc);
    if (!rows) p = maxr = empty ? (cols ? colonExtent(q, bm, bm, bn) : bm) : m;
    if (!cols) q = maxc = empty ? (rows ? colonExtent(p, bn, bm, bn) : bn) : n;
    const double total = static_cast<double>(p) * static_cast<double>(q);
    if (bcount != 1 && total != static_cast<double>(bcount)) {
        releaseScratch();
        vshCheck(total > 2147483647.0 ? INT_MAX : static_cast<int>(total), bcount);
    }
    if (total == 0.0) {
        releaseScratch();
        return;
    }
    if (maxr > m || maxc > n) {
        checkSize(maxr > m ? maxr : m, maxc > n ? maxc : n);
        vrtGrowMatrix(a, maxr, maxc);
        m = a->m;
    }
    const double* rp = rl ? rl->pr : nullptr;
    const double* cp = cl ? cl->pr : nullptr;
    // store() asks for the positions in order: row i of column j, rows first.
    int i = 0, j = 0;
    const auto at = [&](int) {
        const std::size_t col = static_cast<std::size_t>(cp ? static_cast<int>(cp[j]) - 1 : j) * m;
        const std::size_t pos = col + static_cast<std::size_t>(rp ? static_cast<int>(rp[i]) - 1 : i);
        if (++i == p) {
            i = 0;
            ++j;
        }
        return pos;
    };
    store(a, at, static_cast<int>(total), b, bcount, text);
    releaseScratch();
}

void vrtcDelete(Matrix* a, Matrix* s, int which) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    if (!s) {
        // A(:) = [], A(:, :) = []: nothing is left
        vrtAllocateMatrix(a, 0, 0);
        vrtcSettle(a);
        return;
    }
    beginScratch();
    const int extent = which == 0 ? m * n : which == 1 ? m : n;
    Matrix* list = scratch(0);
    const int largest = positions(list, s, a, which);
    if (largest > extent) fail("Index exceeds matrix dimensions");
    if (list->m * list->n == 0) {
        releaseScratch();
        return;
    }
    if (which == 0 && m != 1 && n != 1) {
        releaseScratch();
        vrtZapElements(a, a, s);  // raises: a matrix has no single-subscript deletion
        return;
    }
    if (which == 0)
        vrtZapElements(a, a, list);
    else if (which == 1)
        vrtZapRows(a, a, list);
    else
        vrtZapColumns(a, a, list);
    releaseScratch();
    vrtcSettle(a);
}

}  // extern "C"
