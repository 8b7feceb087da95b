// Cell values (cell arrays): c(subs) and c(subs) = ..., brace reads,
// writes and lists, the building of [ ... ] and { ... } with lists and
// cells in them, calls and multiple assignments from lists, varargin and
// varargout, and a cell's display.
//
// Every cell here is an array of elements (elements.cpp gives the
// positions a subscript names); an element never set reads as [].
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

constexpr int kMostArguments = 64;

void needCell(Matrix* c) {
    if (vrtcKind(c) != VRTC_CELL) fail("Brace indexing is not supported for variables of this type.");
}

// The items a list or a value stands for in a build: a list its items, any
// other value itself.
int partCount(Matrix* part, int spread) { return spread ? vrtcBoxOf(part)->m * vrtcBoxOf(part)->n : 1; }
Matrix* partItem(Matrix* part, int spread, int k) { return spread ? &vrtcBoxOf(part)->items[k] : part; }

[[noreturn]] void inconsistent() { fail("Dimensions of arrays being concatenated are not consistent."); }

// A row of w elements (or columns) against the width of the rows before
// (-1 before the first): false for an empty row, which joins nothing.
bool nextRow(int w, int* width) {
    if (w == 0) return false;
    if (*width >= 0 && w != *width) inconsistent();
    *width = w;
    return true;
}

// Calls f(value, top) for every value of the parts, row by row (lists
// spread), with the row's first line; a row is as high as its nonempty
// values (height(value), 0 for one that gives nothing).
template <class Height, class F>
void eachPlaced(int rows, const int widths[], Matrix* parts[], const int spread[], Height height, F f) {
    int top = 0, at = 0;
    for (int r = 0; r < rows; ++r) {
        int h = 0;
        for (int k = 0; k < widths[r]; ++k, ++at)
            for (int j = 0; j < partCount(parts[at], spread[at]); ++j) {
                Matrix* v = partItem(parts[at], spread[at], j);
                f(v, top);
                if (height(v) > 0) h = height(v);
            }
        top += h;
    }
}

// The elements a value gives a cell or a structure array being built: in
// braces the value itself, one element; in brackets a cell's (or a
// structure array's) elements, `per` records each (an empty matrix gives
// none, any other value is not of the kind).
struct Elements {
    int m, n;
    Matrix* one;
    const VrtcBox* box;
    Matrix* at(int p, int q) const {
        return one ? one : &box->items[(q * box->m + p) * (box->kind == VRTC_STRUCT ? box->fields : 1)];
    }
};

Elements elementsOf(Matrix* v, bool braces, int kind) {
    if (braces) return Elements{1, 1, v, nullptr};
    if (isEmptyMatrix(v)) return Elements{0, 0, nullptr, nullptr};
    if (vrtcKind(v) != kind) noConversion(kind == VRTC_CELL ? "cell" : "struct", v);
    const VrtcBox* b = vrtcBoxOf(v);
    return Elements{b->m, b->n, nullptr, b};
}

// Structures join when they have the same fields, in any order: the first
// one's order is the result's.
void sameFields(const VrtcBox* first, const VrtcBox* other) {
    bool same = first->fields == other->fields;
    for (int f = 0; same && f < first->fields; ++f) same = vrtcFieldIndex(other, first->names[f]) >= 0;
    if (!same) fail("Concatenation of structures requires the same field names.");
}

// { ... } (braces) or [ ... ] of cells (kind VRTC_CELL) or of structures
// (VRTC_STRUCT): elements side by side, rows on top of each other.
void catenateBoxes(Matrix* dst, bool braces, int kind, int rows, const int widths[], Matrix* parts[], const int spread[]) {
    int width = -1, height = 0, at = 0;
    const VrtcBox* first = nullptr;  // structures: the one that names the fields
    for (int r = 0; r < rows; ++r) {
        int w = 0, h = -1;
        for (int k = 0; k < widths[r]; ++k, ++at)
            for (int j = 0; j < partCount(parts[at], spread[at]); ++j) {
                const Elements e = elementsOf(partItem(parts[at], spread[at], j), braces, kind);
                if (e.m * e.n == 0) continue;
                if (kind == VRTC_STRUCT) {
                    if (first == nullptr) first = e.box;
                    sameFields(first, e.box);
                }
                if (h >= 0 && e.m != h) inconsistent();
                h = e.m;
                w += e.n;
            }
        if (nextRow(w, &width)) height += h;
    }
    if (width < 0) width = 0;
    const int fields = first != nullptr ? first->fields : 0;
    // The parts may include dst: the value is built apart, then moved in.
    Matrix* built = holdSpare();
    VrtcBox* box = vrtcNewBox(built, kind, height, width, fields);
    for (int f = 0; f < fields; ++f) vrtcNameField(box, f, first->names[f]);
    int col = 0, row = -1;
    auto rowsOf = [braces, kind](Matrix* v) {
        const Elements e = elementsOf(v, braces, kind);
        return e.m * e.n > 0 ? e.m : 0;
    };
    eachPlaced(rows, widths, parts, spread, rowsOf, [&](Matrix* v, int top) {
        if (top != row) col = 0, row = top;
        const Elements e = elementsOf(v, braces, kind);
        for (int q = 0; q < e.n; ++q, ++col)
            for (int p = 0; p < e.m; ++p) {
                const int to = col * height + top + p;
                if (kind == VRTC_CELL) {
                    readItem(&box->items[to], e.at(p, q));
                    continue;
                }
                for (int f = 0; f < fields; ++f)
                    readItem(&box->items[to * fields + f], e.at(p, q) + vrtcFieldIndex(e.box, box->names[f]));
            }
    });
    vrtcMove(dst, built);
    releasePositions();
}

// [ ... ] of matrices and texts: one allocation, columns copied.
void catenateMatrices(Matrix* dst, int rows, const int widths[], Matrix* parts[], const int spread[]) {
    int width = -1, height = 0, at = 0, complex = 0, text = 0, numbers = 0;
    for (int r = 0; r < rows; ++r) {
        int w = 0, h = -1;
        for (int k = 0; k < widths[r]; ++k, ++at)
            for (int j = 0; j < partCount(parts[at], spread[at]); ++j) {
                Matrix* v = vrtcNumeric(partItem(parts[at], spread[at], j));
                if ((v->flags & NEVER_SET) || v->m * v->n == 0) continue;
                if (h >= 0 && v->m != h) inconsistent();
                h = v->m;
                w += v->n;
                complex |= vrtcIsComplex(v);
                if (v->string_flag == 1) text = 1; else numbers = 1;
            }
        if (nextRow(w, &width)) height += h;
    }
    (void)numbers;
    if (width < 0) width = 0;
    Result result(dst, true, false, height, width, complex);
    Matrix* d = result.get();
    int col = 0, row = -1;
    auto rowsOf = [](Matrix* v) { return isEmptyMatrix(v) ? 0 : v->m; };
    eachPlaced(rows, widths, parts, spread, rowsOf, [&](Matrix* v, int top) {
        if (top != row) col = 0, row = top;
        if (isEmptyMatrix(v)) return;
        const int vc = vrtcIsComplex(v);
        for (int q = 0; q < v->n; ++q, ++col)
            for (int p = 0; p < v->m; ++p) {
                const std::size_t to = static_cast<std::size_t>(col) * height + top + p;
                d->pr[to] = v->pr[q * v->m + p];
                if (complex) d->pi[to] = vc ? v->pi[q * v->m + p] : 0.0;
            }
    });
    d->string_flag = text;
    result.finish();
}

}  // namespace

void cellParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    VrtcBox* box = vrtcBoxOf(a);
    const int k = directPosition(box, count, subs);
    if (k >= 0) {
        VrtcBox* out = vrtcNewBox(dst, VRTC_CELL, 1, 1, 0);
        readItem(&out->items[0], &vrtcBoxOf(a)->items[k]);
        return;
    }
    const Matrix* picked = selectElements(box, count, subs);
    VrtcBox* out = vrtcNewBox(dst, VRTC_CELL, picked->m, picked->n, 0);
    for (int j = 0; j < picked->m * picked->n; ++j)
        readItem(&out->items[j], &vrtcBoxOf(a)->items[static_cast<int>(picked->pr[j]) - 1]);
    releasePositions();
}

void cellParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b) { assignElements(a, count, subs, b, VRTC_CELL); }

}  // namespace vrtc

using namespace vrtc;

extern "C" {

void vrtcBrace(Matrix* dst, Matrix* c, int count, Matrix* subs[]) {
    needCell(c);
    VrtcBox* box = vrtcBoxOf(c);
    int k = directPosition(box, count, subs);
    if (k < 0) {
        const Matrix* picked = selectElements(box, count, subs);
        if (picked->m * picked->n != 1) notOne(picked->m * picked->n);
        k = static_cast<int>(picked->pr[0]) - 1;
        releasePositions();
    }
    readItem(dst, &box->items[k]);
}

void vrtcBraceList(Matrix* dst, Matrix* c, int count, Matrix* subs[]) {
    needCell(c);
    VrtcBox* box = vrtcBoxOf(c);
    if (count == 1 && subs[0] == nullptr) {
        // c{:}: every element in order, which the cell's own items are (a
        // list reads its m*n items in order, whatever its shape), unless
        // one was never set: a list's items read as values.
        bool set = true;
        for (int j = 0; set && j < box->m * box->n; ++j) set = !(box->items[j].flags & NEVER_SET);
        if (set) {
            vrtcCopy(dst, c);
            return;
        }
        const int n = box->m * box->n;
        VrtcBox* list = vrtcNewBox(dst, VRTC_CELL, 1, n, 0);
        for (int j = 0; j < n; ++j) borrowValue(&list->items[j], &vrtcBoxOf(c)->items[j]);
        return;
    }
    const int k = directPosition(box, count, subs);
    if (k >= 0) {
        VrtcBox* list = vrtcNewBox(dst, VRTC_CELL, 1, 1, 0);
        borrowValue(&list->items[0], &box->items[k]);
        return;
    }
    const Matrix* picked = selectElements(box, count, subs);
    const int n = picked->m * picked->n;
    VrtcBox* list = vrtcNewBox(dst, VRTC_CELL, 1, n, 0);
    for (int j = 0; j < n; ++j) borrowValue(&list->items[j], &box->items[static_cast<int>(picked->pr[j]) - 1]);
    releasePositions();
}

Matrix* vrtcBraceRef(Matrix* c, int count, Matrix* subs[]) {
    if (vrtcKind(c) != VRTC_CELL) {
        if (!isEmptyMatrix(c)) fail("Unable to perform assignment because brace indexing is not supported for variables of this type.");
        vrtcNewBox(c, VRTC_CELL, 0, 0, 0);
    }
    const int k = writePosition(c, count, subs);
    return &vrtcBoxOf(c)->items[k];
}

void vrtcBraceStore(Matrix* c, int count, Matrix* subs[], Matrix* b, int take) {
    Matrix* item = vrtcBraceRef(c, count, subs);
    storeItem(vrtcBoxOf(c), item, b, take != 0);
}

void vrtcBuild(Matrix* dst, int braces, int rows, const int widths[], Matrix* parts[], const int spread[]) {
    if (braces) {
        catenateBoxes(dst, true, VRTC_CELL, rows, widths, parts, spread);
        return;
    }
    // Brackets join cells when there is one, else structures when there is
    // one, else matrices.
    int total = 0;
    for (int r = 0; r < rows; ++r) total += widths[r];
    int kind = VRTC_MATRIX;
    for (int k = 0; k < total && kind != VRTC_CELL; ++k)
        for (int j = 0; j < partCount(parts[k], spread[k]); ++j) {
            const int it = vrtcKind(partItem(parts[k], spread[k], j));
            if (it == VRTC_CELL) kind = VRTC_CELL;
            if (it == VRTC_STRUCT && kind == VRTC_MATRIX) kind = VRTC_STRUCT;
        }
    if (kind != VRTC_MATRIX)
        catenateBoxes(dst, false, kind, rows, widths, parts, spread);
    else
        catenateMatrices(dst, rows, widths, parts, spread);
}

int vrtcCallList(VrtcCode code, int most, int nout, Matrix* out[], Matrix* list) {
    const VrtcBox* box = vrtcBoxOf(list);
    const int n = box->m * box->n;
    if (n > kMostArguments || (most >= 0 && n > most)) fail("Too many input arguments.");
    Matrix* args[kMostArguments];
    for (int k = 0; k < n; ++k) args[k] = &box->items[k];
    return code(nout, out, n, args);
}

void vrtcDealList(Matrix* list, int nout, Matrix* out[]) {
    const VrtcBox* box = vrtcBoxOf(list);
    if (box->m * box->n < nout) fail("Insufficient number of outputs from right hand side of equal sign to satisfy assignment.");
    for (int k = 0; k < nout; ++k)
        if (out[k] != nullptr) readItem(out[k], &box->items[k]);
}

void vrtcVarargin(Matrix* dst, int first, int nin, Matrix* in[]) {
    const int n = nin > first ? nin - first : 0;
    VrtcBox* box = vrtcNewBox(dst, VRTC_CELL, 1, n, 0);
    for (int k = 0; k < n; ++k) readItem(&box->items[k], in[first + k]);
}

void vrtcVarargout(Matrix* list, int first, int nout, Matrix* out[]) {
    if (list->flags & NEVER_SET) {
        if (nout > first) fail("Output argument \"varargout\" was not set.");
        return;
    }
    if (vrtcKind(list) != VRTC_CELL) fail("varargout must be a cell array.");
    const VrtcBox* box = vrtcBoxOf(list);
    const int want = nout > first ? nout - first : (first == 0 ? 1 : 0);
    const int n = box->m * box->n;
    if (n < want && !(first == 0 && nout == 0)) fail("Too many output arguments.");
    for (int k = 0; k < want && k < n; ++k) readItem(out[first + k], &box->items[k]);
}

}  // extern "C"

namespace vrtc {

// ---- display -----------------------------------------------------------------

namespace {

// Display width: a UTF-8 sequence is one character.
int widthOf(const Text* t) {
    int w = 0;
    for (std::size_t k = 0; k < t->length; ++k) w += (static_cast<unsigned char>(t->text[k]) & 0xC0) != 0x80;
    return w;
}

}  // namespace

void cellLines(Matrix* a) {
    VrtcBox* box = vrtcBoxOf(a);
    beginTexts();
    Text* line = openText();
    Text* item = openText();
    for (int i = 0; i < box->m; ++i) {
        line->length = 0;
        putText(line, "    ", 4);
        for (int j = 0; j < box->n; ++j) {
            // The column's width: its widest summary.
            int width = 0;
            for (int p = 0; p < box->m; ++p) {
                item->length = 0;
                summarize(item, &box->items[j * box->m + p], true);
                if (widthOf(item) > width) width = widthOf(item);
            }
            item->length = 0;
            summarize(item, &box->items[j * box->m + i], true);
            const int pad = width - widthOf(item);
            if (j > 0) putText(line, "    ", 4);
            putChar(line, '{');
            // Numbers stand right-aligned inside their brackets; the rest left.
            if (item->length > 0 && item->text[0] == '[') {
                putChar(line, '[');
                for (int s = 0; s < pad; ++s) putChar(line, ' ');
                putText(line, item->text + 1, item->length - 1);
            } else {
                putText(line, item->text, item->length);
                for (int s = 0; s < pad; ++s) putChar(line, ' ');
            }
            putChar(line, '}');
        }
        putChar(line, '\n');
        if (line->failed || item->failed) closeTexts();
        vrtPuts(line->text);
    }
    closeTexts();
}

void showCell(Matrix* a, const char* name) {
    VrtcBox* box = vrtcBoxOf(a);
    beginTexts();
    Text* head = openText();
    printText(head, "%s =\n\n  %d\xc3\x97%d %scell array\n\n", name, box->m, box->n, box->m * box->n == 0 ? "empty " : "");
    if (head->failed) closeTexts();
    vrtPuts(head->text);
    closeTexts();
    if (box->m * box->n == 0) return;
    cellLines(a);
    vrtPuts("\n");
}

}  // namespace vrtc
