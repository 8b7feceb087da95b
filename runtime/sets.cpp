// Orders, sets and indices: sort, sortrows, issorted, unique, ismember,
// intersect, union, setdiff, setxor, sub2ind and ind2sub.
//
// Every ordering function sees its operands as one list of elements
// (Elements): the numbers of one or two matrices by linear index, their
// rows, or texts (the items of cells of texts, a text as one element). The
// language's order is total on them: numbers ascending with NaN last,
// complex numbers by magnitude, then angle (then parts, so that equal
// numbers always sit together), texts by character codes with a prefix
// first. Every sort is a stable merge sort, so that ties keep their order
// of appearance and the first of equal elements is the lowest index.
//
// Results are built in records of a frame of the function's own and moved
// into their destinations at the end: a destination may be an argument,
// and a report on the way releases the frame with everything built so far.
#include <cmath>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

bool isCell(const Matrix* a) { return vrtcKind(a) == VRTC_CELL; }
Matrix* itemOf(const Matrix* c, int k) { return &vrtcBoxOf(c)->items[k]; }
bool isTextValue(const Matrix* a) { return !vrtcIsBoxed(a) && a->string_flag == 1; }
void hand(Matrix* dst, Matrix* built) {
    if (dst != nullptr) vrtcMove(dst, built);
}

[[noreturn]] void failOf(const char* fn, const char* text) {
    vrt::Message msg;
    msg << fn << ": " << text;
    fail(msg.text());
}

// dst = an m x n real matrix of zeros, keeping the extents of an empty one
// (libvrt makes every empty 0x0).
void zerosOf(Matrix* dst, int m, int n) {
    if (m > 0 && n > 0) {
        vrtZerosMN(dst, m, n);
        return;
    }
    vrtcFree(dst);
    *dst = vrtInitialMatrix;
    dst->m = m;
    dst->n = n;
}

// ---- The order of elements -------------------------------------------------

// Numbers ascending, NaN after every number.
int compareReal(double x, double y) {
    if (x != x) return y != y ? 0 : 1;
    if (y != y) return -1;
    return x < y ? -1 : x > y ? 1 : 0;
}

int compareComplex(double xr, double xi, double yr, double yi) {
    if (xi == 0.0 && yi == 0.0 && xr >= 0.0 && yr >= 0.0) return compareReal(xr, yr);
    int c = compareReal(magnitude(xr, xi), magnitude(yr, yi));
    if (c == 0) c = compareReal(std::atan2(xi, xr), std::atan2(yi, yr));
    if (c == 0) c = compareReal(xr, yr);
    if (c == 0) c = compareReal(xi, yi);
    return c;
}

int compareCodes(Matrix* a, Matrix* b) {
    const int na = countOf(a), nb = countOf(b);
    for (int k = 0; k < na && k < nb; ++k)
        if (a->pr[k] != b->pr[k]) return a->pr[k] < b->pr[k] ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

enum class Kind { Real, Complex, Rows, Texts };

// The elements of one or two operands: element p < count[0] is the first
// operand's, the others the second's (p - count[0] in it).
struct Elements {
    Kind kind = Kind::Real;
    Matrix* v[2] = {nullptr, nullptr};
    int count[2] = {0, 0};
    bool complex = false;  // Rows: some operand has imaginary parts
    int columns = 0;       // Rows: the row length
    // Rows: the columns compared, in order (0-based), and their directions.
    const int* keys = nullptr;
    const int* dirs = nullptr;
    int keyCount = 0;

    int total() const { return count[0] + count[1]; }
    Matrix* source(int& p) const {
        if (p < count[0]) return v[0];
        p -= count[0];
        return v[1];
    }
    static double imagOf(const Matrix* a, int k) { return vrtcIsComplex(a) ? a->pi[k] : 0.0; }
    Matrix* text(int p) const {
        Matrix* a = source(p);
        return isCell(a) ? itemOf(a, p) : a;
    }
    double real(int p) const {
        Matrix* a = source(p);
        return a->pr[p];
    }

    int compare(int p, int q) const {
        switch (kind) {
            case Kind::Real: return compareReal(real(p), real(q));
            case Kind::Complex: {
                Matrix* a = source(p);
                Matrix* b = source(q);
                return compareComplex(a->pr[p], imagOf(a, p), b->pr[q], imagOf(b, q));
            }
            case Kind::Texts: return compareCodes(text(p), text(q));
            case Kind::Rows: break;
        }
        Matrix* a = source(p);
        Matrix* b = source(q);
        for (int k = 0; k < (keys != nullptr ? keyCount : columns); ++k) {
            const int j = keys != nullptr ? keys[k] : k;
            const std::size_t x = static_cast<std::size_t>(j) * a->m + p, y = static_cast<std::size_t>(j) * b->m + q;
            const int c = complex ? compareComplex(a->pr[x], imagOf(a, x), b->pr[y], imagOf(b, y))
                                  : compareReal(a->pr[x], b->pr[y]);
            if (c != 0) return dirs != nullptr ? c * dirs[k] : c;
        }
        return 0;
    }

    // Equal as members of a set: the same value, and never NaN.
    bool same(int p, int q) const {
        if (compare(p, q) != 0) return false;
        if (kind == Kind::Texts) return true;
        if (kind != Kind::Rows) {
            Matrix* a = source(p);
            return a->pr[p] == a->pr[p] && imagOf(a, p) == imagOf(a, p);
        }
        Matrix* a = source(p);
        for (int j = 0; j < columns; ++j) {
            const std::size_t x = static_cast<std::size_t>(j) * a->m + p;
            if (a->pr[x] != a->pr[x] || imagOf(a, x) != imagOf(a, x)) return false;
        }
        return true;
    }
};

// The operand of an order as elements of one kind; rows with `rows`.
void addOperand(Elements& e, int slot, Matrix* a, bool texts, bool rows, const char* fn) {
    e.v[slot] = a;
    if (texts) {
        if (isCell(a)) {
            if (!vrtcIsCellstr(a)) failOf(fn, "the arguments must be texts or cell arrays of texts");
            e.count[slot] = vrtcRows(a) * vrtcColumns(a);
        } else {
            if (!isTextValue(a) || (a->m > 1 && a->n > 0))
                failOf(fn, "the arguments must be texts or cell arrays of texts");
            e.count[slot] = 1;
        }
        e.kind = Kind::Texts;
        return;
    }
    if (vrtcIsBoxed(a)) {
        vrt::Message msg;
        msg << fn << ": a value of class " << vrtcKindName(a) << " cannot be ordered";
        fail(msg.text());
    }
    if (vrtcIsComplex(a)) e.complex = true;
    if (rows) {
        if (slot == 1 && a->n != e.columns && countOf(a) + countOf(e.v[0]) > 0)
            failOf(fn, "the inputs must have the same number of columns with 'rows'");
        if (slot == 0) e.columns = a->n;
        e.count[slot] = countOf(a) == 0 ? 0 : a->m;
        e.kind = Kind::Rows;
        return;
    }
    e.count[slot] = countOf(a);
    e.kind = e.complex ? Kind::Complex : Kind::Real;
}

// Elements of one operand, or of two (b may be null).
Elements elementsOf(Matrix* a, Matrix* b, bool rows, const char* fn) {
    Elements e;
    const bool texts = isCell(a) || (b != nullptr && isCell(b));
    addOperand(e, 0, a, texts, rows && !texts, fn);
    if (b != nullptr) addOperand(e, 1, b, texts, rows && !texts, fn);
    if (e.kind == Kind::Complex || (e.kind == Kind::Real && e.complex)) e.kind = Kind::Complex;
    return e;
}

// ---- Stable merge sort --------------------------------------------------------

// Sorts a[0..n-1] so that no element is before() an earlier one, keeping
// ties in order; tmp has room for n. Runs of 16 by insertion, then merges
// that go back and forth between a and tmp.
template <class T, class Before>
void mergeSort(T* a, T* tmp, int n, Before before) {
    constexpr int kRun = 16;
    for (int lo = 0; lo < n; lo += kRun) {
        const int hi = lo + kRun < n ? lo + kRun : n;
        for (int i = lo + 1; i < hi; ++i) {
            const T x = a[i];
            int j = i;
            for (; j > lo && before(x, a[j - 1]); --j) a[j] = a[j - 1];
            a[j] = x;
        }
    }
    T* src = a;
    T* dst = tmp;
    for (int width = kRun; width < n; width *= 2) {
        for (int lo = 0; lo < n; lo += 2 * width) {
            const int mid = lo + width < n ? lo + width : n, hi = lo + 2 * width < n ? lo + 2 * width : n;
            int i = lo, j = mid, k = lo;
            while (i < mid && j < hi) dst[k++] = before(src[j], src[i]) ? src[j++] : src[i++];
            while (i < mid) dst[k++] = src[i++];
            while (j < hi) dst[k++] = src[j++];
        }
        T* t = src;
        src = dst;
        dst = t;
    }
    if (src != a) std::memcpy(a, src, static_cast<std::size_t>(n) * sizeof(T));
}

// A number with where it came from.
struct Pair {
    double v, at;
};
double valueOf(double x) { return x; }
double valueOf(const Pair& p) { return p.v; }

// Real numbers: a[0..n-1] sorted, NaNs (moved out first, in order) last
// ascending and first descending. tmp has room for n.
template <class T>
void sortNumbers(T* a, T* tmp, int n, int dir) {
    int kept = 0, nans = 0;
    for (int k = 0; k < n; ++k) {
        if (valueOf(a[k]) != valueOf(a[k]))
            tmp[nans++] = a[k];
        else
            a[kept++] = a[k];
    }
    T* nan = a + (dir > 0 ? kept : 0);
    if (nans > 0) {
        if (dir < 0) std::memmove(a + nans, a, static_cast<std::size_t>(kept) * sizeof(T));
        std::memcpy(nan, tmp, static_cast<std::size_t>(nans) * sizeof(T));
    }
    T* numbers = a + (dir > 0 ? 0 : nans);
    if (dir > 0)
        mergeSort(numbers, tmp, kept, [](const T& x, const T& y) { return valueOf(x) < valueOf(y); });
    else
        mergeSort(numbers, tmp, kept, [](const T& x, const T& y) { return valueOf(x) > valueOf(y); });
}

// The stable order (element numbers, as doubles) of the n elements of e
// from `first`, ascending (descending with dir -1), into order->pr; the
// records order, s1 and s2 are sized here (s1, s2 scratch).
void sortedOrder(const Elements& e, int first, int n, int dir, Matrix* order, Matrix* s1, Matrix* s2) {
    const int room = n > 0 ? n : 1;
    vrtZerosMN(order, 1, room);
    if (e.kind == Kind::Real) {
        vrtZerosMN(s1, 2, room);
        vrtZerosMN(s2, 2, room);
        Pair* pairs = reinterpret_cast<Pair*>(s1->pr);
        for (int k = 0; k < n; ++k) pairs[k] = Pair{e.real(first + k), static_cast<double>(first + k)};
        sortNumbers(pairs, reinterpret_cast<Pair*>(s2->pr), n, dir);
        for (int k = 0; k < n; ++k) order->pr[k] = pairs[k].at;
        return;
    }
    vrtZerosMN(s1, 1, room);
    for (int k = 0; k < n; ++k) order->pr[k] = first + k;
    mergeSort(order->pr, s1->pr, n, [&e, dir](double x, double y) {
        return dir * e.compare(static_cast<int>(x), static_cast<int>(y)) < 0;
    });
}

// ---- Arguments ------------------------------------------------------------------

bool isOption(Matrix* a) { return a != nullptr && isTextValue(a) && a->m <= 1; }

// 'ascend' (1) or 'descend' (-1).
int directionOf(Matrix* mode, const char* fn) {
    if (textIs(mode, "ascend", true)) return 1;
    if (textIs(mode, "descend", true)) return -1;
    failOf(fn, "the mode must be 'ascend' or 'descend'");
}

int dimensionOf(Matrix* d) {
    if (vrtcIsBoxed(d) || countOf(d) != 1 || vrtcIsComplex(d) || !(d->pr[0] >= 1.0) || d->pr[0] != std::floor(d->pr[0]) ||
        d->pr[0] > 2147483647.0)
        fail("Dimension argument must be a positive integer scalar within indexing range.");
    return static_cast<int>(d->pr[0]);
}

// The dimension and direction of sort and issorted: (), (dim), (mode),
// (dim, mode); the dimension defaults to the first that is not 1.
void orderArguments(Matrix* a, Matrix* o1, Matrix* o2, const char* fn, int* dim, int* dir) {
    *dim = vrtcRows(a) != 1 ? 1 : 2;
    *dir = 1;
    if (o1 != nullptr && isOption(o1)) {
        if (o2 != nullptr) failOf(fn, "the mode must be the last argument");
        *dir = directionOf(o1, fn);
        return;
    }
    if (o1 != nullptr) *dim = dimensionOf(o1);
    if (o2 != nullptr) *dir = directionOf(o2, fn);
}

// The runs an order along dim of an m x n array goes through: `runs` runs
// of `len` elements, element j of run r at start(r) + j * step.
struct Runs {
    int runs, len, step, m;
    bool down;
    Runs(int rows, int cols, int dim) : m(rows), down(dim == 1) {
        if (dim == 1) {
            runs = cols, len = rows, step = 1;
        } else if (dim == 2) {
            runs = rows, len = cols, step = rows;
        } else {
            runs = rows * cols, len = 1, step = 1;
        }
    }
    int start(int r) const { return down || len == 1 ? r * len : r; }
};

// dst = the elements of a (a cell, a text or numbers) at the linear
// positions at[0..count-1], shaped m x n.
void gatherValues(Matrix* dst, Matrix* a, const double* at, int count, int m, int n) {
    if (isCell(a)) {
        VrtcBox* box = vrtcNewBox(dst, VRTC_CELL, m, n, 0);
        for (int k = 0; k < count; ++k) vrtcCopy(&box->items[k], itemOf(a, static_cast<int>(at[k])));
        return;
    }
    const bool complex = vrtcIsComplex(a);
    if (count == 0) {
        zerosOf(dst, m, n);
    } else if (complex) {
        discard(dst, 1);
        vrtAllocateMatrix(dst, m, n);
    } else {
        vrtZerosMN(dst, m, n);
    }
    for (int k = 0; k < count; ++k) {
        dst->pr[k] = a->pr[static_cast<int>(at[k])];
        if (complex) dst->pi[k] = a->pi[static_cast<int>(at[k])];
    }
    dst->string_flag = a->string_flag;
}

// The column of 1-based positions at[0..count-1] + 1 - base.
void positionsOf(Matrix* dst, const double* at, int count, int base) {
    zerosOf(dst, count, 1);
    for (int k = 0; k < count; ++k) dst->pr[k] = at[k] + 1.0 - base;
}


// ---- Groups of equal elements ------------------------------------------------------

// The elements in the stable order `order` (n of them) cut into runs of
// equal ones: run g holds order positions start[g] .. start[g+1]-1, its
// elements in the order of their numbers (the first operand's first).
// start needs room for n + 1; returns the count of runs.
int groupsOf(const Elements& e, const double* order, int n, double* start) {
    int groups = 0;
    for (int k = 0; k < n; ++k)
        if (k == 0 || !e.same(static_cast<int>(order[k - 1]), static_cast<int>(order[k]))) start[groups++] = k;
    start[groups] = n;
    return groups;
}

// Puts the runs picked (picked[0..count-1], run numbers) in the order of
// their first elements: the language's 'stable'. tmp has room for count.
void byAppearance(double* picked, double* tmp, int count, const double* order, const double* start) {
    mergeSort(picked, tmp, count, [order, start](double x, double y) {
        return order[static_cast<int>(start[static_cast<int>(x)])] < order[static_cast<int>(start[static_cast<int>(y)])];
    });
}

// dst = the elements at[0..count-1] of e, as a cell, numbers or rows of
// shape m x n (rows: count x columns).
void gatherElements(Matrix* dst, const Elements& e, const double* at, int count, int m, int n) {
    if (e.kind == Kind::Texts) {
        VrtcBox* box = vrtcNewBox(dst, VRTC_CELL, m, n, 0);
        for (int k = 0; k < count; ++k) vrtcCopy(&box->items[k], e.text(static_cast<int>(at[k])));
        return;
    }
    const bool rows = e.kind == Kind::Rows;
    if (rows) m = count, n = e.columns;
    if (m * n == 0) {
        zerosOf(dst, m, n);
    } else if (e.complex) {
        discard(dst, 1);
        vrtAllocateMatrix(dst, m, n);
    } else {
        vrtZerosMN(dst, m, n);
    }
    for (int k = 0; k < count; ++k) {
        int p = static_cast<int>(at[k]);
        Matrix* a = e.source(p);
        for (int j = 0; j < (rows ? n : 1); ++j) {
            const std::size_t from = rows ? static_cast<std::size_t>(j) * a->m + p : p;
            const std::size_t to = rows ? static_cast<std::size_t>(j) * m + k : k;
            dst->pr[to] = a->pr[from];
            if (e.complex) dst->pi[to] = Elements::imagOf(a, from);
        }
    }
    dst->string_flag = isTextValue(e.v[0]) || (e.v[1] != nullptr && isTextValue(e.v[1])) ? 1 : 0;
}

bool isRowLike(Matrix* a) { return vrtcRows(a) == 1 || (vrtcRows(a) == 0 && vrtcColumns(a) == 0); }
bool isEmpty00(Matrix* a) { return vrtcRows(a) == 0 && vrtcColumns(a) == 0; }

// The options of unique and the set functions: 'rows', 'stable' or
// 'sorted', and for unique 'first' or 'last'.
struct SetOptions {
    bool rows = false, stable = false, last = false;
};
SetOptions setOptions(int count, Matrix* const options[], bool occurrence, const char* fn) {
    SetOptions o;
    for (int k = 0; k < count; ++k) {
        Matrix* a = options[k];
        if (a == nullptr) continue;
        if (textIs(a, "rows", true))
            o.rows = true;
        else if (textIs(a, "stable", true))
            o.stable = true;
        else if (textIs(a, "sorted", true))
            o.stable = false;
        else if (occurrence && textIs(a, "first", true))
            o.last = false;
        else if (occurrence && textIs(a, "last", true))
            o.last = true;
        else
            failOf(fn, occurrence ? "the options are 'rows', 'sorted', 'stable', 'first' and 'last'"
                                  : "the options are 'rows', 'sorted' and 'stable'");
    }
    return o;
}

}  // namespace

extern "C" {

// ---- sort, sortrows, issorted ------------------------------------------------------

void vrtcSort(Matrix* dst, Matrix* positions, Matrix* a, Matrix* o1, Matrix* o2) {
    if (isCell(a) && !vrtcIsCellstr(a)) fail("sort: only cell arrays of texts can be ordered");
    int dim, dir;
    orderArguments(a, o1, o2, "sort", &dim, &dir);
    const Elements e = elementsOf(a, nullptr, false, "sort");
    const int m = vrtcRows(a), n = vrtcColumns(a), count = m * n;
    const Runs runs(m, n, dim);
    VrtcFrame frame;
    // r[0] the values, r[1] the positions, r[2] one run's order, r[3..4]
    // scratch, r[5] the order of every element.
    Matrix* r = vrtcEnterFrame(&frame, 6);
    if (e.kind == Kind::Real && positions == nullptr && runs.step == 1 && !isCell(a)) {
        // Numbers alone, each run in place in the result.
        vrtcCopy(&r[0], a);
        if (count > 0) {
            vrtZerosMN(&r[3], 1, runs.len > 0 ? runs.len : 1);
            for (int k = 0; k < runs.runs; ++k) sortNumbers(r[0].pr + runs.start(k), r[3].pr, runs.len, dir);
        }
        hand(dst, &r[0]);
        vrtcLeaveFrame(&frame);
        return;
    }
    vrtZerosMN(&r[5], 1, count > 0 ? count : 1);
    if (positions != nullptr) zerosOf(&r[1], m, n);
    for (int k = 0; k < runs.runs; ++k) {
        const int base = runs.start(k);
        if (runs.step == 1) {
            sortedOrder(e, base, runs.len, dir, &r[2], &r[3], &r[4]);
            for (int j = 0; j < runs.len; ++j) r[5].pr[base + j] = r[2].pr[j];
        } else {
            // Along rows: the order of the run's positions by the run's elements.
            vrtZerosMN(&r[2], 1, runs.len > 0 ? runs.len : 1);
            vrtZerosMN(&r[3], 1, runs.len > 0 ? runs.len : 1);
            for (int j = 0; j < runs.len; ++j) r[2].pr[j] = base + static_cast<double>(j) * runs.step;
            mergeSort(r[2].pr, r[3].pr, runs.len, [&e, dir](double x, double y) {
                return dir * e.compare(static_cast<int>(x), static_cast<int>(y)) < 0;
            });
            for (int j = 0; j < runs.len; ++j) r[5].pr[base + j * runs.step] = r[2].pr[j];
        }
    }
    gatherValues(&r[0], a, r[5].pr, count, m, n);
    if (positions != nullptr)
        for (int k = 0; k < count; ++k) {
            const int from = static_cast<int>(r[5].pr[k]);
            r[1].pr[k] = (runs.down ? from % (m > 0 ? m : 1) : from / (m > 0 ? m : 1)) + 1.0;
            if (runs.len == 1) r[1].pr[k] = 1.0;
        }
    hand(dst, &r[0]);
    hand(positions, &r[1]);
    vrtcLeaveFrame(&frame);
}


void vrtcSortrows(Matrix* dst, Matrix* positions, Matrix* a, Matrix* o1, Matrix* o2) {
    Matrix* columnList = o1 != nullptr && !isOption(o1) ? o1 : nullptr;
    Matrix* mode = columnList != nullptr ? o2 : o1;
    if (columnList == nullptr && o2 != nullptr) fail("sortrows: the mode must be the last argument");
    const int dir = mode != nullptr ? directionOf(mode, "sortrows") : 1;
    const bool cell = isCell(a);
    if (cell && (!vrtcIsCellstr(a) || vrtcColumns(a) > 1))
        fail("sortrows: only a column cell of texts can be sorted");
    const int m = vrtcRows(a), n = vrtcColumns(a);
    VrtcFrame frame;
    // r[0] the rows, r[1] the positions, r[2] the order, r[3..4] scratch,
    // r[5] the columns compared and their directions.
    Matrix* r = vrtcEnterFrame(&frame, 6);
    Elements e = elementsOf(a, nullptr, !cell, "sortrows");
    int keys = cell ? 0 : n;
    if (columnList != nullptr) {
        if (cell || vrtcIsBoxed(columnList) || vrtcIsComplex(columnList))
            fail("sortrows: the columns must be a vector of column numbers");
        keys = countOf(columnList);
    }
    vrtZerosMN(&r[5], 2, keys > 0 ? keys : 1);
    int* const cols = reinterpret_cast<int*>(r[5].pr);
    int* const dirs = cols + keys;
    for (int k = 0; k < keys; ++k) {
        const double c = columnList != nullptr ? columnList->pr[k] : k + 1.0;
        if (c != std::floor(c) || c == 0.0 || std::fabs(c) > n)
            fail("Column sorting vector must contain integers with absolute value between 1 and the number of "
                 "columns in the first argument.");
        cols[k] = static_cast<int>(std::fabs(c)) - 1;
        dirs[k] = (c < 0 ? -1 : 1) * dir;
    }
    if (!cell) {
        e.keys = cols;
        e.dirs = dirs;
        e.keyCount = keys;
    }
    const int rows = e.total();
    sortedOrder(e, 0, rows, cell ? dir : 1, &r[2], &r[3], &r[4]);
    if (cell) {
        gatherValues(&r[0], a, r[2].pr, rows, m, n);
    } else {
        // Row k of the result is row order[k] of a.
        vrtZerosMN(&r[3], 1, m * n > 0 ? m * n : 1);
        for (int k = 0; k < m * n; ++k)
            r[3].pr[k] = r[2].pr[k % m] + static_cast<double>(k / m) * m;
        gatherValues(&r[0], a, r[3].pr, m * n, m, n);
    }
    if (positions != nullptr) positionsOf(&r[1], r[2].pr, rows, 0);
    hand(dst, &r[0]);
    hand(positions, &r[1]);
    vrtcLeaveFrame(&frame);
}

int vrtcIssorted(Matrix* a, Matrix* o1, Matrix* o2) {
    if (o1 != nullptr && textIs(o1, "rows", true)) {
        if (o2 != nullptr) fail("issorted: 'rows' takes no further argument");
        VrtcFrame frame;
        Matrix* r = vrtcEnterFrame(&frame, 1);
        vrtcSortrows(&r[0], nullptr, a, nullptr, nullptr);
        const Elements e = elementsOf(a, &r[0], false, "issorted");
        bool sorted = true;
        for (int k = 0; sorted && k < e.count[0]; ++k) sorted = e.compare(k, e.count[0] + k) == 0;
        vrtcLeaveFrame(&frame);
        return sorted ? 1 : 0;
    }
    if (isCell(a) && !vrtcIsCellstr(a)) fail("issorted: only cell arrays of texts can be ordered");
    int dim, dir;
    orderArguments(a, o1, o2, "issorted", &dim, &dir);
    const Elements e = elementsOf(a, nullptr, false, "issorted");
    const Runs runs(vrtcRows(a), vrtcColumns(a), dim);
    for (int k = 0; k < runs.runs; ++k)
        for (int j = 1; j < runs.len; ++j) {
            const int p = runs.start(k) + (j - 1) * runs.step;
            if (dir * e.compare(p, p + runs.step) > 0) return 0;
        }
    return 1;
}


// ---- unique ---------------------------------------------------------------------

void vrtcUnique(Matrix* dst, Matrix* first, Matrix* which, Matrix* a, Matrix* o1, Matrix* o2, Matrix* o3) {
    Matrix* const given[] = {o1, o2, o3};
    const SetOptions o = setOptions(3, given, true, "unique");
    const Elements e = elementsOf(a, nullptr, o.rows, "unique");
    const int count = e.total();
    VrtcFrame frame;
    // r[0] the values, r[1] where each was taken from, r[2] where each
    // element went, r[3] the sorted order, r[4..5] scratch, r[6] the runs'
    // starts, r[7] the runs picked.
    Matrix* r = vrtcEnterFrame(&frame, 8);
    if (e.kind == Kind::Real && first == nullptr && which == nullptr && !o.stable) {
        // Values alone: sorted, then each run of equal numbers kept once
        // (NaNs are never equal, so each stays).
        vrtcCopy(&r[3], a);
        vrtZerosMN(&r[4], 1, count > 0 ? count : 1);
        sortNumbers(r[3].pr, r[4].pr, count, 1);
        int kept = 0;
        double* v = r[3].pr;
        for (int k = 0; k < count; ++k)
            if (k == 0 || !(v[k] == v[kept - 1])) v[kept++] = v[k];
        const bool row = vrtcRows(a) == 1;
        zerosOf(&r[0], isEmpty00(a) ? 0 : row ? 1 : kept, isEmpty00(a) ? 0 : row ? kept : 1);
        if (kept > 0) std::memcpy(r[0].pr, v, static_cast<std::size_t>(kept) * sizeof(double));
        r[0].string_flag = a->string_flag;
        hand(dst, &r[0]);
        vrtcLeaveFrame(&frame);
        return;
    }
    sortedOrder(e, 0, count, 1, &r[3], &r[4], &r[5]);
    vrtZerosMN(&r[6], 1, count + 1);
    const int groups = groupsOf(e, r[3].pr, count, r[6].pr);
    vrtZerosMN(&r[7], 1, groups > 0 ? groups : 1);
    for (int g = 0; g < groups; ++g) r[7].pr[g] = g;
    if (o.stable) {
        vrtZerosMN(&r[4], 1, groups > 0 ? groups : 1);
        byAppearance(r[7].pr, r[4].pr, groups, r[3].pr, r[6].pr);
    }
    // r[4]: the element taken for each value; r[2]: each element's value.
    vrtZerosMN(&r[4], 1, groups > 0 ? groups : 1);
    zerosOf(&r[2], count, 1);
    for (int k = 0; k < groups; ++k) {
        const int g = static_cast<int>(r[7].pr[k]);
        const int lo = static_cast<int>(r[6].pr[g]), hi = static_cast<int>(r[6].pr[g + 1]);
        r[4].pr[k] = r[3].pr[o.last ? hi - 1 : lo];
        for (int q = lo; q < hi; ++q) r[2].pr[static_cast<int>(r[3].pr[q])] = k + 1.0;
    }
    const bool row = !o.rows && vrtcRows(a) == 1;
    const bool none = isEmpty00(a) && !o.rows;
    gatherElements(&r[0], e, r[4].pr, groups, none ? 0 : row ? 1 : groups, none ? 0 : row ? groups : 1);
    positionsOf(&r[1], r[4].pr, groups, 0);
    hand(dst, &r[0]);
    hand(first, &r[1]);
    hand(which, &r[2]);
    vrtcLeaveFrame(&frame);
}

// ---- ismember -------------------------------------------------------------------

void vrtcIsMember(Matrix* found, Matrix* where, Matrix* a, Matrix* set, Matrix* option) {
    if (option != nullptr && !textIs(option, "rows", true)) fail("ismember: the option must be 'rows'");
    const Elements e = elementsOf(a, set, option != nullptr, "ismember");
    const int na = e.count[0], ns = e.count[1];
    VrtcFrame frame;
    // r[0] the truths, r[1] the places, r[2] the set's order, r[3..4] scratch.
    Matrix* r = vrtcEnterFrame(&frame, 5);
    sortedOrder(e, na, ns, 1, &r[2], &r[3], &r[4]);
    int m = vrtcRows(a), n = vrtcColumns(a);
    if (e.kind == Kind::Rows) m = na, n = 1;
    if (e.kind == Kind::Texts && !isCell(a)) m = n = 1;
    zerosOf(&r[0], m, n);
    zerosOf(&r[1], m, n);
    const double* order = r[2].pr;
    for (int k = 0; k < na; ++k) {
        // The first of the set's elements not before element k: the lowest
        // place of an equal one, since the order is stable.
        int lo = 0, hi = ns;
        while (lo < hi) {
            const int mid = lo + (hi - lo) / 2;
            if (e.compare(static_cast<int>(order[mid]), k) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        if (lo < ns && e.same(k, static_cast<int>(order[lo]))) {
            r[0].pr[k] = 1.0;
            r[1].pr[k] = order[lo] - na + 1.0;
        }
    }
    hand(found, &r[0]);
    hand(where, &r[1]);
    vrtcLeaveFrame(&frame);
}

// ---- intersect, union, setdiff, setxor -----------------------------------------

enum SetOperation { kIntersect, kUnion, kSetdiff, kSetxor };

// c = the values of the operation on a and b, ia and ib where they were
// taken from (either may be null).
void setOperation(SetOperation op, Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2,
                  const char* fn) {
    Matrix* const given[] = {o1, o2};
    const SetOptions o = setOptions(2, given, false, fn);
    const Elements e = elementsOf(a, b, o.rows, fn);
    const int na = e.count[0], count = e.total();
    VrtcFrame frame;
    // r[0] the values, r[1..2] the places in a and b, r[3] the order,
    // r[4..5] scratch, r[6] the runs' starts, r[7] the runs kept, r[8] the
    // element taken for each, r[9..10] the places in a and b, 0-based.
    Matrix* r = vrtcEnterFrame(&frame, 11);
    sortedOrder(e, 0, count, 1, &r[3], &r[4], &r[5]);
    vrtZerosMN(&r[6], 1, count + 1);
    const int groups = groupsOf(e, r[3].pr, count, r[6].pr);
    const double* order = r[3].pr;
    const double* start = r[6].pr;
    vrtZerosMN(&r[7], 1, groups > 0 ? groups : 1);
    int kept = 0;
    for (int g = 0; g < groups; ++g) {
        const bool inA = order[static_cast<int>(start[g])] < na;
        const bool inB = order[static_cast<int>(start[g + 1]) - 1] >= na;
        const bool keep = op == kIntersect ? inA && inB : op == kUnion ? true : op == kSetdiff ? inA && !inB : inA != inB;
        if (keep) r[7].pr[kept++] = g;
    }
    if (o.stable) {
        vrtZerosMN(&r[4], 1, kept > 0 ? kept : 1);
        byAppearance(r[7].pr, r[4].pr, kept, order, start);
    }
    vrtZerosMN(&r[8], 1, kept > 0 ? kept : 1);
    vrtZerosMN(&r[9], 1, kept > 0 ? kept : 1);
    vrtZerosMN(&r[10], 1, kept > 0 ? kept : 1);
    int fromA = 0, fromB = 0;
    for (int k = 0; k < kept; ++k) {
        const int g = static_cast<int>(r[7].pr[k]);
        const int lo = static_cast<int>(start[g]), hi = static_cast<int>(start[g + 1]);
        const double firstA = order[lo], lastB = order[hi - 1];
        // The value comes from a when a holds it; intersect says where it
        // is in both, the others which operand it was taken from.
        r[8].pr[k] = firstA < na ? firstA : lastB;
        int firstB = lo;
        while (firstB < hi && order[firstB] < na) ++firstB;
        if (op == kIntersect) {
            r[9].pr[fromA++] = firstA;
            r[10].pr[fromB++] = order[firstB] - na;
        } else if (firstA < na) {
            r[9].pr[fromA++] = firstA;
        } else {
            r[10].pr[fromB++] = order[firstB] - na;
        }
    }
    int m, n;
    if (e.kind == Kind::Rows) {
        m = kept, n = 1;
    } else {
        const bool row = op == kSetdiff ? vrtcRows(a) == 1 || (isEmpty00(a) && isRowLike(b))
                                        : isRowLike(a) && isRowLike(b) && !(isEmpty00(a) && isEmpty00(b));
        const bool none = isEmpty00(a) && (op == kSetdiff || isEmpty00(b)) && kept == 0;
        m = none ? 0 : row ? 1 : kept;
        n = none ? 0 : row ? kept : 1;
    }
    gatherElements(&r[0], e, r[8].pr, kept, m, n);
    positionsOf(&r[1], r[9].pr, fromA, 0);
    positionsOf(&r[2], r[10].pr, fromB, 0);
    hand(c, &r[0]);
    hand(ia, &r[1]);
    hand(ib, &r[2]);
    vrtcLeaveFrame(&frame);
}

void vrtcIntersect(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2) {
    setOperation(kIntersect, c, ia, ib, a, b, o1, o2, "intersect");
}
void vrtcUnion(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2) {
    setOperation(kUnion, c, ia, ib, a, b, o1, o2, "union");
}
void vrtcSetdiff(Matrix* c, Matrix* ia, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2) {
    setOperation(kSetdiff, c, ia, nullptr, a, b, o1, o2, "setdiff");
}
void vrtcSetxor(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2) {
    setOperation(kSetxor, c, ia, ib, a, b, o1, o2, "setxor");
}


// ---- sub2ind, ind2sub ---------------------------------------------------------------

namespace {

// The extents of a size vector, at most 32 of them.
int extentsOf(Matrix* sz, double* extents, const char* fn) {
    const int count = vrtcIsBoxed(sz) ? -1 : countOf(sz);
    if (count < 1 || count > 32 || vrtcIsComplex(sz)) failOf(fn, "the size must be a vector of at most 32 extents");
    for (int k = 0; k < count; ++k) {
        const double x = sz->pr[k];
        if (!(x >= 0.0) || x != std::floor(x) || std::isinf(x)) failOf(fn, "the size must hold nonnegative integers");
        extents[k] = x;
    }
    return count;
}

}  // namespace

void vrtcSub2ind(Matrix* dst, int count, Matrix* args[]) {
    if (count < 2) fail("sub2ind: the size and at least one subscript are needed");
    double extents[32];
    const int dims = extentsOf(args[0], extents, "sub2ind");
    const int subs = count - 1;
    Matrix* first = args[1];
    for (int k = 1; k < count; ++k) {
        if (vrtcIsBoxed(args[k]) || vrtcIsComplex(args[k]))
            fail("Subscript indices must either be real positive integers or logicals.");
        if (vrtcRows(args[k]) != vrtcRows(first) || vrtcColumns(args[k]) != vrtcColumns(first))
            fail("The subscript vectors must all be of the same size.");
    }
    // The extent each subscript is checked against: the last given
    // subscript reaches over every extent after it, those beyond the size
    // are 1.
    double bound[33];
    for (int k = 0; k < subs; ++k) bound[k] = k < dims ? extents[k] : 1.0;
    for (int k = subs; k < dims; ++k) bound[subs - 1] *= extents[k];
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    const int m = vrtcRows(first), n = vrtcColumns(first);
    zerosOf(&r[0], m, n);
    for (int e = 0; e < m * n; ++e) {
        double index = 0.0, stride = 1.0;
        for (int k = 0; k < subs; ++k) {
            const double s = args[k + 1]->pr[e];
            if (!(s >= 1.0) || s != std::floor(s))
                fail("Subscript indices must either be real positive integers or logicals.");
            if (s > bound[k]) fail("Out of range subscript.");
            index += (s - 1.0) * stride;
            stride *= bound[k];
        }
        r[0].pr[e] = index + 1.0;
    }
    hand(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcInd2sub(int nout, Matrix* out[], Matrix* sz, Matrix* ind) {
    double extents[32];
    const int dims = extentsOf(sz, extents, "ind2sub");
    if (vrtcIsBoxed(ind) || vrtcIsComplex(ind)) fail("ind2sub: the indices must be real numbers");
    if (nout < 1) nout = 1;
    // Output k counts extent k; the last output reaches over every extent
    // after it, outputs beyond the size are 1.
    double bound[33];
    double total = 1.0;
    for (int k = 0; k < dims; ++k) total *= extents[k];
    for (int k = 0; k < nout; ++k) bound[k] = k < dims ? extents[k] : 1.0;
    for (int k = nout; k < dims; ++k) bound[nout - 1] *= extents[k];
    const int m = vrtcRows(ind), n = vrtcColumns(ind);
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, nout);
    for (int k = 0; k < nout; ++k) zerosOf(&r[k], m, n);
    for (int e = 0; e < m * n; ++e) {
        double rest = ind->pr[e];
        if (!(rest >= 1.0) || rest != std::floor(rest))
            fail("Subscript indices must either be real positive integers or logicals.");
        if (rest > total) fail("Index exceeds number of array elements.");
        rest -= 1.0;
        for (int k = 0; k < nout; ++k) {
            const double q = k + 1 < nout ? std::floor(rest / bound[k]) : 0.0;
            r[k].pr[e] = (k + 1 < nout ? rest - q * bound[k] : rest) + 1.0;
            rest = q;
        }
    }
    for (int k = 0; k < nout; ++k) hand(out[k], &r[k]);
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
