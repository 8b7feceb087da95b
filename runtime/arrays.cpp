// What cell arrays and structure arrays share: the elements a subscript
// selects, reads and writes of whole elements with the growth and the
// errors of matrix subscripts, and the one-line summary of a value that
// their displays show.
//
// General subscripts (ranges, masks, ':', growth by two subscripts) go
// through a matrix of the elements' positions: the matrix subscripts of
// subscripts.cpp select, grow and delete in it, so that shapes, scalar
// expansion and errors are exactly a matrix's, and the positions left say
// where each element of the result comes from. One 1x1 subscript (or two)
// inside the array, or growing it along its own shape, takes the short
// path, which keeps c{end+1} = v amortised constant time.
//
// The position matrices are records of this file, given back by reclaim()
// before every report, like the scratch records.
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

// 0: positions, 1: what a subscript selects, 2: the markers of a right
// side; 3: a reference to a right side that is the array itself.
Matrix positionRecords[4];
bool positionsHeld = false;

void holdPositions() {
    hookReports();
    if (!positionsHeld) {
        for (Matrix& r : positionRecords) {
            r = vrtInitialMatrix;
            r.flags = NEVER_SET;
        }
        positionsHeld = true;
    }
    for (int k = 0; k < 3; ++k) vrtcFree(&positionRecords[k]);
}

// 1 .. m*n (or `sign` times them), m x n.
void fillPositions(Matrix* p, int m, int n, double sign) {
    vrtcPrepare(p, 0);
    vrtAllocateMatrix(p, m, n);
    for (int k = 0; k < m * n; ++k) p->pr[k] = sign * (k + 1);
}

Matrix* checked(Matrix* s) { return s ? vrtcNumeric(s) : nullptr; }

// a(s) = [], a(s, :) = [], a(:, s) = [] of a matrix.
void deleteBy(Matrix* a, int count, Matrix* subs[]) {
    if (count == 1) {
        vrtcDelete(a, checked(subs[0]), 0);
    } else if (count == 2 && subs[1] == nullptr) {
        vrtcDelete(a, checked(subs[0]), 1);
    } else if (count == 2 && subs[0] == nullptr) {
        vrtcDelete(a, checked(subs[1]), 2);
    } else {
        fail("A null assignment can have only one non-colon index.");
    }
}

// A 1x1 real subscript that is a whole number from 1, or 0.
int scalarSubscript(Matrix* s) {
    if (s == nullptr || (s->flags & (VRTC_BOXED | NEVER_SET)) || s->m != 1 || s->n != 1 || vrtcIsComplex(s)) return 0;
    const double v = s->pr[0];
    return vrtcIsSubscript(v) ? static_cast<int>(v) : 0;
}

}  // namespace

void releasePositions() {
    if (!positionsHeld) return;
    positionsHeld = false;
    for (Matrix& r : positionRecords) vrtcFree(&r);
}

Matrix* holdSpare() {
    holdPositions();
    vrtcFree(&positionRecords[3]);
    return &positionRecords[3];
}

void readItem(Matrix* dst, Matrix* item) {
    if (item->flags & NEVER_SET) {
        vrtcFree(dst);
        vrtAllocateMatrix(dst, 0, 0);
        return;
    }
    vrtcCopy(dst, item);
}

void notOne(int count) {
    vrt::Message msg;
    msg << "Expected one output from a curly brace or dot indexing expression, but there were " << count << " results.";
    fail(msg.text());
}

void noConversion(const char* to, const Matrix* from) {
    vrt::Message msg;
    msg << "Conversion to " << to << " from "
        << (vrtcIsBoxed(from) ? vrtcKindName(from) : from->string_flag == 1 ? "char" : "double") << " is not possible.";
    fail(msg.text());
}

bool isEmptyMatrix(Matrix* a) { return !vrtcIsBoxed(a) && ((a->flags & NEVER_SET) || a->m * a->n == 0); }

Matrix* holdRight(Matrix* b) {
    holdPositions();
    vrtcCopy(&positionRecords[3], b);
    return &positionRecords[3];
}

// The short path of a read: the one element (0-based) that 1x1 subscripts
// inside the array name, or -1.
int directPosition(VrtcBox* box, int count, Matrix* subs[]) {
    if (count == 1) {
        const int k = scalarSubscript(subs[0]);
        return k >= 1 && k <= box->m * box->n ? k - 1 : -1;
    }
    if (count != 2) return -1;
    const int i = scalarSubscript(subs[0]), j = scalarSubscript(subs[1]);
    return i >= 1 && j >= 1 && i <= box->m && j <= box->n ? (j - 1) * box->m + i - 1 : -1;
}

Matrix* selectElements(VrtcBox* box, int count, Matrix* subs[]) {
    if (count < 1 || count > 2) fail("Only one or two subscripts are supported");
    holdPositions();
    Matrix* p = &positionRecords[0];
    Matrix* picked = &positionRecords[1];
    fillPositions(p, box->m, box->n, 1.0);
    if (count == 1)
        vrtcIndex1(picked, p, checked(subs[0]));
    else
        vrtcIndex2(picked, p, checked(subs[0]), checked(subs[1]));
    return picked;
}

// The new layout of the array after a(subs) = (markers) in positions[0]:
// positive entries are old positions (1-based), negative ones -(k + 1) for
// element k of a right side of rm x rn elements (one repeated for 1x1),
// zeros new elements never set.
Matrix* assignLayout(VrtcBox* box, int count, Matrix* subs[], int rm, int rn) {
    if (count < 1 || count > 2) fail("Only one or two subscripts are supported");
    holdPositions();
    Matrix* p = &positionRecords[0];
    Matrix* marks = &positionRecords[2];
    fillPositions(p, box->m, box->n, 1.0);
    fillPositions(marks, rm, rn, -1.0);
    if (count == 1)
        vrtcAssign1(p, checked(subs[0]), marks);
    else
        vrtcAssign2(p, checked(subs[0]), checked(subs[1]), marks);
    return p;
}

Matrix* deleteLayout(VrtcBox* box, int count, Matrix* subs[]) {
    holdPositions();
    Matrix* p = &positionRecords[0];
    fillPositions(p, box->m, box->n, 1.0);
    deleteBy(p, count, subs);
    return p;
}

// Rebuilds the elements of a's box (its own) after the layout; right-side
// elements come from b's box (elements of `per` records each), copied; the
// old elements the layout keeps move. Returns the first position that
// takes a right-side element (or -1).
int relayout(Matrix* a, const Matrix* layout, Matrix* b) {
    VrtcBox* box = vrtcUnshare(a);
    const int per = box->kind == VRTC_STRUCT ? box->fields : 1;
    const int m = layout->m, n = layout->n;
    checkSize(m, n);
    const int count = m * n;
    auto* items = static_cast<Matrix*>(hostCalloc(static_cast<std::size_t>(count * per > 0 ? count * per : 1), sizeof(Matrix)));
    for (int k = 0; k < count * per; ++k) items[k].flags = NEVER_SET;
    int first = -1;
    for (int k = 0; k < count; ++k) {
        const int from = static_cast<int>(layout->pr[k]);
        if (from < 0 && first < 0) first = k;
        if (from <= 0) continue;
        for (int f = 0; f < per; ++f) {
            Matrix* old = &box->items[(from - 1) * per + f];
            items[k * per + f] = *old;
            *old = vrtInitialMatrix;
            old->flags = NEVER_SET;
        }
    }
    // Nothing allocated from here to the attachment: the box owns all of it after.
    for (int k = 0; k < box->room; ++k) releaseValue(&box->items[k]);
    hostFree(box->items);
    box->items = items;
    box->room = count * per > 0 ? count * per : 1;
    box->m = m;
    box->n = n;
    if (b == nullptr) return first;
    const VrtcBox* from = vrtcBoxOf(b);
    const int single = from->m * from->n == 1;
    for (int k = 0; k < count; ++k) {
        const int mark = static_cast<int>(layout->pr[k]);
        if (mark >= 0) continue;
        const int source = single ? 0 : -mark - 1;
        const int fromPer = from->kind == VRTC_STRUCT ? from->fields : 1;
        for (int f = 0; f < per; ++f) {
            // Structures' fields go by name: the right side may order them otherwise.
            const int g = box->kind == VRTC_STRUCT ? vrtcFieldIndex(from, box->names[f]) : f;
            if (g >= 0) vrtcCopy(&box->items[k * per + f], &from->items[source * fromPer + g]);
        }
    }
    return first;
}

// The position (0-based) of the one element a{subs} = v or a(subs).f = v
// writes, the array grown as a matrix grows; a is the array's own.
int writePosition(Matrix* a, int count, Matrix* subs[]) {
    VrtcBox* box = vrtcUnshare(a);
    const int m = box->m, n = box->n;
    if (count == 1) {
        const int k = scalarSubscript(subs[0]);
        if (k >= 1 && k <= m * n) return k - 1;
        // Past the end of a row (or of an empty array) a row grows, past
        // the end of a column a column; a matrix cannot grow by one subscript.
        if (k > m * n && (m == 1 || (m == 0 && n == 0))) {
            vrtcResizeBox(a, 1, k);
            return k - 1;
        }
        if (k > m * n && n == 1) {
            vrtcResizeBox(a, k, 1);
            return k - 1;
        }
    } else if (count == 2) {
        const int i = scalarSubscript(subs[0]), j = scalarSubscript(subs[1]);
        if (i >= 1 && j >= 1) {
            const int rows = i > m ? i : m, cols = j > n ? j : n;
            if (rows != m || cols != n) vrtcResizeBox(a, rows, cols);
            return (j - 1) * rows + i - 1;
        }
    }
    const Matrix* layout = assignLayout(box, count, subs, 1, 1);
    int marked = 0;
    for (int k = 0; k < layout->m * layout->n; ++k) marked += layout->pr[k] < 0;
    if (marked != 1) notOne(marked);
    const int k = relayout(a, layout, nullptr);
    releasePositions();
    return k;
}

namespace {

// a takes b's fields when it has none and no elements; otherwise the two
// must have the same names (in any order).
void matchFields(Matrix* a, Matrix* b) {
    const VrtcBox* right = vrtcBoxOf(b);
    VrtcBox* left = vrtcBoxOf(a);
    if (left->fields == 0 && left->m * left->n == 0) {
        for (int f = 0; f < right->fields; ++f) vrtcAddField(a, right->names[f]);
        return;
    }
    bool same = left->fields == right->fields;
    for (int f = 0; same && f < right->fields; ++f) same = vrtcFieldIndex(left, right->names[f]) >= 0;
    if (!same) fail("Subscripted assignment between dissimilar structures.");
}

bool scalarSubscripts(int count, Matrix* subs[]) {
    if (count != 1 && count != 2) return false;
    for (int k = 0; k < count; ++k)
        if (!subs[k] || vrtcIsBoxed(subs[k]) || (subs[k]->flags & NEVER_SET) || subs[k]->m != 1 || subs[k]->n != 1)
            return false;
    return true;
}

}  // namespace

void assignElements(Matrix* a, int count, Matrix* subs[], Matrix* b, int kind) {
    const char* name = kind == VRTC_CELL ? "cell" : "struct";
    if (vrtcKind(a) != kind) {
        if (!isEmptyMatrix(a)) noConversion("double", b);
        vrtcNewBox(a, kind, 0, 0, 0);
    }
    if (vrtcKind(b) != kind) {
        // a(subs) = [] deletes; any other value is not of the kind.
        if (vrtcIsBoxed(b) || !isEmptyMatrix(b)) noConversion(name, b);
        relayout(a, deleteLayout(vrtcUnshare(a), count, subs), nullptr);
        releasePositions();
        return;
    }
    if (vrtcBoxOf(b) == vrtcBoxOf(a)) b = holdRight(b);
    if (kind == VRTC_STRUCT) matchFields(a, b);
    const VrtcBox* right = vrtcBoxOf(b);
    if (right->m * right->n == 1 && scalarSubscripts(count, subs)) {
        // One element: the short path, which grows a row or a column in place.
        const int k = writePosition(a, count, subs);
        VrtcBox* box = vrtcBoxOf(a);
        const int per = kind == VRTC_STRUCT ? box->fields : 1;
        for (int f = 0; f < per; ++f)
            readItem(&box->items[k * per + f], &right->items[kind == VRTC_STRUCT ? vrtcFieldIndex(right, box->names[f]) : 0]);
        releasePositions();
        return;
    }
    relayout(a, assignLayout(vrtcUnshare(a), count, subs, right->m, right->n), b);
    releasePositions();
}

// A record that reads as the value of src without owning anything, for a
// list that lives until the statement consumes it: a box is shared.
void borrowValue(Matrix* dst, Matrix* src) {
    if ((src->flags & VRTC_BOXED) || (src->flags & NEVER_SET)) {
        if (src->flags & NEVER_SET) {
            vrtcFree(dst);
            vrtcPrepare(dst, 0);
            vrtAllocateMatrix(dst, 0, 0);
            return;
        }
        vrtcCopy(dst, src);
        return;
    }
    vrtcFree(dst);
    *dst = *src;
    dst->capacity = -1;
    dst->flags &= ~(STATIC | VRTC_POOLED);  // the slot stays its item's
}

// ---- summaries ---------------------------------------------------------------

namespace {

void putNumber(Text* t, double re, double im, bool complex) {
    auto one = [t](double v) {
        if (v != v) {
            putText(t, "NaN", 3);
        } else if (v == HUGE_VAL || v == -HUGE_VAL) {
            putText(t, v < 0 ? "-Inf" : "Inf", v < 0 ? 4 : 3);
        } else if (v == std::floor(v) && std::fabs(v) < 1e10) {
            printText(t, "%.0f", v == 0.0 ? 0.0 : v);
        } else if (std::fabs(v) >= 1e-3 && std::fabs(v) < 1e5) {
            printText(t, "%.4f", v);
        } else {
            printText(t, "%.4e", v);
        }
    };
    one(re);
    if (!complex) return;
    putChar(t, im < 0 || (im == 0.0 && std::signbit(im)) ? '-' : '+');
    one(std::fabs(im));
    putChar(t, 'i');
}

void putShape(Text* t, int m, int n, const char* what) { printText(t, "%d\xc3\x97%d %s", m, n, what); }

}  // namespace

// A value as a cell's display shows it inside its braces (inCell) or a
// structure's after its field name.
void summarize(Text* t, Matrix* v, bool inCell) {
    if (v->flags & NEVER_SET) {
        const char* none = inCell ? "0\xc3\x97" "0 double" : "[]";
        putText(t, none, std::strlen(none));
        return;
    }
    if (v->flags & VRTC_BOXED) {
        VrtcBox* box = vrtcBoxOf(v);
        if (box->kind == VRTC_HANDLE) {
            if (box->text) putText(t, box->text, std::strlen(box->text));
            return;
        }
        if (box->kind == VRTC_MAP) {
            // One handle object, whatever its count.
            if (!inCell) putChar(t, '[');
            putShape(t, 1, 1, "containers.Map");
            if (!inCell) putChar(t, ']');
            return;
        }
        const bool cell = box->kind == VRTC_CELL;
        if (!inCell) putChar(t, cell ? '{' : '[');
        putShape(t, box->m, box->n, cell ? "cell" : "struct");
        if (!inCell) putChar(t, cell ? '}' : ']');
        return;
    }
    const int m = v->m, n = v->n;
    if (v->string_flag == 1 && (m == 1 || (m * n == 0 && !inCell))) {
        putChar(t, '\'');
        for (int k = 0; k < m * n; ++k) putChar(t, charOf(v->pr[k]));
        putChar(t, '\'');
        return;
    }
    const bool complex = vrtcIsComplex(v);
    if (m * n == 0 && !inCell) {
        putText(t, "[]", 2);
        return;
    }
    if (m == 1 && n >= 1 && n <= 10 && v->string_flag != 1) {
        if (inCell || n > 1) putChar(t, '[');
        for (int k = 0; k < n; ++k) {
            if (k) putChar(t, ' ');
            putNumber(t, v->pr[k], complex ? v->pi[k] : 0.0, complex);
        }
        if (inCell || n > 1) putChar(t, ']');
        return;
    }
    if (!inCell) putChar(t, '[');
    putShape(t, m, n, v->string_flag == 1 ? "char" : "double");
    if (!inCell) putChar(t, ']');
}

}  // namespace vrtc

using namespace vrtc;

extern "C" {

void vrtcTransposeValue(Matrix* dst, Matrix* a, int conjugate) {
    const int kind = vrtcKind(a);
    if (kind != VRTC_CELL && kind != VRTC_STRUCT) {
        Matrix* x = vrtcNumeric(a);
        if (dst->flags & VRTC_BOXED) releaseValue(dst);
        vrtcPrepare(dst, vrtcIsComplex(x));
        if (conjugate)
            vrtConjTrans(dst, x);
        else
            vrtTrans(dst, x);
        vrtcSettle(dst);
        return;
    }
    // Built apart (dst may be a), then moved in.
    const VrtcBox* from = vrtcBoxOf(a);
    const int per = kind == VRTC_STRUCT ? from->fields : 1;
    Matrix* built = holdSpare();
    VrtcBox* box = vrtcNewBox(built, kind, from->n, from->m, kind == VRTC_STRUCT ? from->fields : 0);
    for (int f = 0; kind == VRTC_STRUCT && f < from->fields; ++f) vrtcNameField(box, f, from->names[f]);
    for (int i = 0; i < from->m; ++i)
        for (int j = 0; j < from->n; ++j)
            for (int f = 0; f < per; ++f)
                readItem(&box->items[(i * from->n + j) * per + f], &from->items[(j * from->m + i) * per + f]);
    vrtcMove(dst, built);
    releasePositions();
}

void vrtcFlipElements(Matrix* dst, Matrix* a, int lr) {
    if (dst != a) vrtcCopy(dst, a);
    const VrtcBox* box = vrtcBoxOf(dst);
    const int m = box->m, n = box->n;
    if (m * n == 0) return;
    // The layout of the flipped array: element (i, j) is the old (i, n-1-j)
    // or (m-1-i, j), 1-based.
    Matrix* layout = holdSpare();
    vrtAllocateMatrix(layout, m, n);
    for (int j = 0; j < n; ++j)
        for (int i = 0; i < m; ++i)
            layout->pr[j * m + i] = (lr ? (n - 1 - j) * m + i : j * m + (m - 1 - i)) + 1;
    relayout(dst, layout, nullptr);
    releasePositions();
}

void vrtcParenDelete(Matrix* a, int count, Matrix* subs[]) {
    if (vrtcIsBoxed(a)) {
        Matrix* none = holdSpare();
        vrtAllocateMatrix(none, 0, 0);
        parenAssignBox(a, count, subs, none);
        releasePositions();
        return;
    }
    deleteBy(a, count, subs);
}

}  // extern "C"
