// The library functions that take or give cell arrays and structures:
// making them (cell, num2cell, cellstr, struct), taking them apart
// (cell2mat, char, fieldnames, getfield), changing a copy (rmfield,
// setfield, orderfields), their tests (iscellstr, isfield), and the text functions of
// cells of texts (strsplit, strjoin, strcat, strcmp/strcmpi); their
// orders and sets are sets.cpp's.
//
// Arguments may be any value (a record that carries a box or not); each
// function checks the kinds itself and raises the language's error.
// Every result is built in records of a frame of the function's own and
// moved into its destination at the end: a destination may be an argument,
// and a report on the way (a wrong element, out of memory) releases the
// frame with everything built so far, so nothing leaks under a throwing or
// a longjmp host. Scratch arrays (sort orders, texts) live in records of
// the same frame.
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

// A character array: never a box, and set.
bool isText(const Matrix* a) { return !vrtcIsBoxed(a) && !(a->flags & NEVER_SET) && a->string_flag == 1; }

}  // namespace

namespace vrtc {

bool isRowText(const Matrix* a) { return isText(a) && (a->m <= 1 || a->m * a->n == 0); }

bool textIs(const Matrix* a, const char* s, bool fold) {
    const int n = static_cast<int>(std::strlen(s));
    if (!isRowText(a) || a->m * a->n != n) return false;
    for (int k = 0; k < n; ++k) {
        double c = a->pr[k], t = static_cast<unsigned char>(s[k]);
        if (fold && c >= 'A' && c <= 'Z') c += 'a' - 'A';
        if (fold && t >= 'A' && t <= 'Z') t += 'a' - 'A';
        if (c != t) return false;
    }
    return true;
}

// The language's empty pieces are 1x0 texts.
void rowText(Matrix* dst, const double* codes, int n) {
    vrtcFree(dst);
    if (n == 0) {
        *dst = vrtInitialMatrix;
        dst->m = 1;
        dst->string_flag = 1;
        return;
    }
    vrtAllocateMatrix(dst, 1, n);
    std::memcpy(dst->pr, codes, static_cast<std::size_t>(n) * sizeof(double));
    dst->string_flag = 1;
}

}  // namespace vrtc

namespace {

// ---- Kinds and texts --------------------------------------------------------

bool isCell(const Matrix* a) { return vrtcKind(a) == VRTC_CELL; }
bool isStruct(const Matrix* a) { return vrtcKind(a) == VRTC_STRUCT; }


int cellCount(const Matrix* c) { return vrtcBoxOf(c)->m * vrtcBoxOf(c)->n; }
Matrix* item(const Matrix* c, int k) { return &vrtcBoxOf(c)->items[k]; }

bool isCellOfTexts(const Matrix* c) {
    if (!isCell(c)) return false;
    for (int k = 0; k < cellCount(c); ++k)
        if (!isText(item(c, k))) return false;
    return true;
}

// The trailing whitespace cellstr and strcat drop from a row of a text.
bool isBlank(double code) {
    return code == ' ' || code == '\t' || code == '\n' || code == '\v' || code == '\f' || code == '\r' || code == 0.0;
}

// Row i of the text a (its codes gathered into the scratch row w) without
// its trailing whitespace; returns the length kept.
int trimmedRow(Matrix* a, int i, Matrix* w) {
    const int m = a->m, n = a->n;
    vrtZerosMN(w, 1, n > 0 ? n : 1);
    int kept = 0;
    for (int j = 0; j < n; ++j) {
        w->pr[j] = a->pr[static_cast<std::size_t>(j) * m + i];
        if (!isBlank(w->pr[j])) kept = j + 1;
    }
    return kept;
}

// Two values equal as texts: both character arrays of the same shape
// and codes (letters folded to lower case with fold).
double folded(double c, bool fold) { return fold && c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
bool sameText(Matrix* a, Matrix* b, bool fold) {
    if (!isText(a) || !isText(b) || a->m != b->m || a->n != b->n) return false;
    const int n = countOf(a);
    for (int k = 0; k < n; ++k)
        if (folded(a->pr[k], fold) != folded(b->pr[k], fold)) return false;
    return true;
}

// A field name of a text: copied into name (the language's names have at
// most 63 characters), checked as a name. Raises the language's errors.
void fieldName(Matrix* a, char (&name)[64]) {
    if (!isRowText(a)) fail("Field names must be texts");
    const int n = countOf(a);
    bool valid = n > 0 && n < 64;
    for (int k = 0; valid && k < n; ++k) {
        const char c = charOf(a->pr[k]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        valid = letter || (k > 0 && ((c >= '0' && c <= '9') || c == '_'));
        name[k] = c;
    }
    if (!valid) {
        vrt::Message msg;
        msg << "Invalid field name '";
        for (int k = 0; k < n && k < 63; ++k) msg << charOf(a->pr[k]);
        msg << "'";
        fail(msg.text());
    }
    name[n] = '\0';
}

// Whether the name a sorts after b by character codes.
bool after(const char* a, const char* b) {
    while (*a != '\0' && *a == *b) ++a, ++b;
    return static_cast<unsigned char>(*a) > static_cast<unsigned char>(*b);
}


// The escapes \n \t \r \f \v \0 and \\ of a delimiter as strsplit and
// strjoin read it, into the row w; returns its length.
int unescaped(Matrix* a, Matrix* w) {
    const int n = countOf(a);
    vrtZerosMN(w, 1, n > 0 ? n : 1);
    int out = 0;
    for (int k = 0; k < n; ++k) {
        double c = a->pr[k];
        if (c == '\\' && k + 1 < n) {
            const char e = charOf(a->pr[k + 1]);
            const char* from = "ntrfv0\\";
            const char* to = "\n\t\r\f\v\0\\";
            const char* at = std::strchr(from, e);
            if (at != nullptr && e != '\0') {
                c = static_cast<unsigned char>(to[at - from]);
                ++k;
            }
        }
        w->pr[out++] = c;
    }
    return out;
}

// The result of a function: the frame's record moved into dst (null: not
// asked for).
void deliver(Matrix* dst, Matrix* built) {
    if (dst != nullptr) vrtcMove(dst, built);
}

// A logical result of the given shape, all false.
void falses(Matrix* dst, int m, int n) { vrtZerosMN(dst, m, n); }

// ---- Cells from texts -------------------------------------------------------

// The texts an argument of strcat stands for as a cell: a cell as it is,
// a character array as cellstr gives it.
void asCellOfTexts(Matrix* dst, Matrix* a, Matrix* w);

// dst = the column cell of a character array's rows, trailing whitespace
// dropped ('' gives {''}).
void rowsOf(Matrix* dst, Matrix* a, Matrix* w) {
    const int m = countOf(a) == 0 ? 1 : a->m;
    VrtcBox* box = vrtcNewBox(dst, VRTC_CELL, m, 1, 0);
    for (int i = 0; i < m; ++i) {
        const int kept = countOf(a) == 0 ? 0 : trimmedRow(a, i, w);
        rowText(&box->items[i], w->pr, kept);
    }
}

void asCellOfTexts(Matrix* dst, Matrix* a, Matrix* w) {
    if (isCell(a)) {
        vrtcCopy(dst, a);
        return;
    }
    if (vrtcIsBoxed(a)) {
        vrt::Message msg;
        msg << "strcat: a value of class " << vrtcKindName(a) << " is not a text";
        fail(msg.text());
    }
    rowsOf(dst, a, w);
}

// The rows of one source of char(): a text or numbers (each row a row,
// an empty one a blank row) or a cell of texts (each element's rows).
struct Rows {
    int count = 0, width = 0;
};
void measure(Matrix* a, Rows& rows) {
    if (isCell(a)) {
        for (int k = 0; k < cellCount(a); ++k) {
            if (!isText(item(a, k))) fail("Cell elements must be character arrays.");
            measure(item(a, k), rows);
        }
        return;
    }
    if (vrtcIsBoxed(a)) {
        vrt::Message msg;
        msg << "char: a value of class " << vrtcKindName(a) << " cannot be converted to a text";
        fail(msg.text());
    }
    if (vrtcIsComplex(a)) fail("char: complex values cannot be converted to a text");
    if (countOf(a) == 0) {
        rows.count += 1;
        return;
    }
    rows.count += a->m;
    if (a->n > rows.width) rows.width = a->n;
}
void place(Matrix* dst, Matrix* a, int& row) {
    if (isCell(a)) {
        for (int k = 0; k < cellCount(a); ++k) place(dst, item(a, k), row);
        return;
    }
    if (countOf(a) == 0) {
        ++row;
        return;
    }
    for (int i = 0; i < a->m; ++i, ++row)
        for (int j = 0; j < a->n; ++j)
            dst->pr[static_cast<std::size_t>(j) * dst->m + row] = vrt::charCode(a->pr[static_cast<std::size_t>(j) * a->m + i]);
}

// The field values struct() takes: a cell gives one value per element
// (a 1x1 cell its one value to every element), any other value itself.
bool spreads(Matrix* v) { return isCell(v) && cellCount(v) != 1; }
Matrix* valueAt(Matrix* v, int k) {
    if (!isCell(v)) return v;
    return item(v, cellCount(v) == 1 ? 0 : k);
}

// The shape a cell of texts' result takes from two operands, one of which
// may be 1x1 (strcmp, strcat).
void pairShape(int& m, int& n, int ma, int na, int mb, int nb, const char* fn) {
    if (ma * na == 1) {
        m = mb, n = nb;
    } else if (mb * nb == 1 || (ma == mb && na == nb)) {
        m = ma, n = na;
    } else {
        vrt::Message msg;
        msg << fn << ": the cell arrays must have the same size, or one of them must be 1x1";
        fail(msg.text());
    }
}

}  // namespace

extern "C" {

// ---- Making cells and structures -----------------------------------------------

void vrtcCell(Matrix* dst, int count, Matrix* args[]) {
    int m = 0, n = 0;
    if (count == 0) {
        m = n = 0;
    } else if (count == 1) {
        Matrix* s = vrtcNumeric(args[0]);
        const int k = countOf(s);
        if (k == 0) {
            m = n = 0;
        } else {
            m = vrtcSize(s->pr[0]);
            n = k >= 2 ? vrtcSize(s->pr[1]) : m;
        }
    } else {
        m = vrtcSize(vrtcScalar(vrtcNumeric(args[0])));
        n = vrtcSize(vrtcScalar(vrtcNumeric(args[1])));
    }
    checkSize(m, n);
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    vrtcNewBox(&r[0], VRTC_CELL, m, n, 0);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcNum2cell(Matrix* dst, Matrix* a) {
    if (isStruct(a) || vrtcKind(a) == VRTC_HANDLE) {
        vrt::Message msg;
        msg << "num2cell: a value of class " << vrtcKindName(a) << " is not supported";
        fail(msg.text());
    }
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    const int m = vrtcRows(a), n = vrtcColumns(a);
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_CELL, m, n, 0);
    for (int k = 0; k < m * n; ++k) {
        Matrix* it = &box->items[k];
        if (isCell(a)) {
            vrtcCopy(&vrtcNewBox(it, VRTC_CELL, 1, 1, 0)->items[0], item(a, k));
            continue;
        }
        const bool complex = vrtcIsComplex(a);
        vrtcPrepare(it, complex);
        vrtAllocateMatrix(it, 1, 1);
        it->pr[0] = a->pr[k];
        if (complex) it->pi[0] = a->pi[k];
        it->string_flag = isText(a);
        vrtcSettle(it);
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcCellstr(Matrix* dst, Matrix* a) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    if (isCell(a)) {
        if (!isCellOfTexts(a)) fail("cellstr: the cell array must hold texts only");
        vrtcCopy(&r[0], a);
    } else if (isText(a)) {
        rowsOf(&r[0], a, &r[1]);
    } else {
        fail("cellstr: the argument must be a text or a cell array of texts");
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcChar(Matrix* dst, int count, Matrix* args[]) {
    Rows rows;
    for (int k = 0; k < count; ++k) measure(args[k], rows);
    // One empty argument alone is an empty text, not a blank row.
    if (count == 1 && !isCell(args[0]) && countOf(args[0]) == 0) rows.count = 0;
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    checkSize(rows.count, rows.width);
    vrtZerosMN(&r[0], rows.count, rows.width);
    for (int k = 0; k < rows.count * rows.width; ++k) r[0].pr[k] = ' ';
    int row = 0;
    for (int k = 0; k < count; ++k) place(&r[0], args[k], row);
    r[0].string_flag = 1;
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcCell2mat(Matrix* dst, Matrix* c) {
    if (!isCell(c)) fail("cell2mat: the argument must be a cell array");
    const VrtcBox* box = vrtcBoxOf(c);
    for (int k = 0; k < cellCount(c); ++k)
        if (vrtcIsBoxed(item(c, k)))
            fail("cell2mat: cell arrays of cell arrays, structures or handles cannot be joined");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    // Each row of blocks side by side, then the rows one under another,
    // as [c{1,1}, c{1,2}; c{2,1}, c{2,2}] joins them.
    vrtZerosMN(&r[0], 0, 0);
    for (int i = 0; i < box->m; ++i) {
        vrtZerosMN(&r[1], 0, 0);
        for (int j = 0; j < box->n; ++j) vrtCatenateColumns(&r[1], &r[1], item(c, j * box->m + i));
        vrtCatenateRows(&r[0], &r[0], &r[1]);
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcStruct(Matrix* dst, int count, Matrix* args[]) {
    if (count % 2 != 0) fail("struct: field names and values must come in pairs");
    const int fields = count / 2;
    char name[64];
    int m = 1, n = 1;
    bool shaped = false;
    for (int f = 0; f < fields; ++f) {
        fieldName(args[2 * f], name);
        Matrix* v = args[2 * f + 1];
        if (!spreads(v)) continue;
        const int vm = vrtcRows(v), vn = vrtcColumns(v);
        if (shaped && (vm != m || vn != n)) fail("struct: the cell arrays of values must have the same size");
        m = vm, n = vn, shaped = true;
    }
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_STRUCT, m, n, fields);
    for (int f = 0; f < fields; ++f) {
        fieldName(args[2 * f], name);
        if (vrtcFieldIndex(box, name) >= 0) {
            vrt::Message msg;
            msg << "struct: duplicate field name '" << name << "'";
            fail(msg.text());
        }
        vrtcNameField(box, f, name);
        for (int k = 0; k < m * n; ++k) vrtcCopy(&box->items[k * fields + f], valueAt(args[2 * f + 1], k));
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

// ---- Structures' fields ----------------------------------------------------------

void vrtcFieldnames(Matrix* dst, Matrix* s) {
    if (!isStruct(s)) {
        vrt::Message msg;
        msg << "fieldnames: the argument must be a structure, not a value of class " << className(s);
        fail(msg.text());
    }
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    const VrtcBox* from = vrtcBoxOf(s);
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_CELL, from->fields, 1, 0);
    for (int f = 0; f < from->fields; ++f) vrtCreateString(&box->items[f], from->names[f]);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

int vrtcIsFieldName(Matrix* s, Matrix* name) {
    if (!isStruct(s) || !isRowText(name)) return 0;
    const VrtcBox* box = vrtcBoxOf(s);
    for (int f = 0; f < box->fields; ++f)
        if (textIs(name, box->names[f], false)) return 1;
    return 0;
}

void vrtcIsField(Matrix* dst, Matrix* s, Matrix* names) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    if (isCell(names)) {
        falses(&r[0], vrtcRows(names), vrtcColumns(names));
        for (int k = 0; k < cellCount(names); ++k) r[0].pr[k] = vrtcIsFieldName(s, item(names, k));
    } else {
        falses(&r[0], 1, 1);
        r[0].pr[0] = vrtcIsFieldName(s, names);
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcRmfield(Matrix* dst, Matrix* s, Matrix* names) {
    if (!isStruct(s)) fail("rmfield: the first argument must be a structure");
    if (!isRowText(names) && !isCellOfTexts(names)) fail("rmfield: the field names must be a text or a cell array of texts");
    const VrtcBox* from = vrtcBoxOf(s);
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    // r[1]: 1 for each field that goes.
    falses(&r[1], 1, from->fields > 0 ? from->fields : 1);
    const int count = isCell(names) ? cellCount(names) : 1;
    char name[64];
    for (int k = 0; k < count; ++k) {
        Matrix* text = isCell(names) ? item(names, k) : names;
        const int n = countOf(text);
        for (int j = 0; j < n && j < 63; ++j) name[j] = charOf(text->pr[j]);
        name[n < 63 ? n : 63] = '\0';
        const int f = vrtcFieldIndex(from, name);
        if (f < 0 || n > 63) noSuchField(name);
        r[1].pr[f] = 1.0;
    }
    int kept = 0;
    for (int f = 0; f < from->fields; ++f) kept += r[1].pr[f] == 0.0;
    const int elements = from->m * from->n;
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_STRUCT, from->m, from->n, kept);
    for (int f = 0, g = 0; f < from->fields; ++f) {
        if (r[1].pr[f] != 0.0) continue;
        vrtcNameField(box, g, from->names[f]);
        for (int k = 0; k < elements; ++k) vrtcCopy(&box->items[k * kept + g], &from->items[k * from->fields + f]);
        ++g;
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcGetfield(Matrix* dst, Matrix* s, Matrix* name) {
    if (!isStruct(s)) fail("getfield: the first argument must be a structure");
    char text[64];
    fieldName(name, text);
    const VrtcBox* box = vrtcBoxOf(s);
    const int f = vrtcFieldIndex(box, text);
    if (f < 0) noSuchField(text);
    if (box->m * box->n == 0) fail("Index exceeds matrix dimensions.");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    vrtcCopy(&r[0], &box->items[f]);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcSetfield(Matrix* dst, Matrix* s, Matrix* name, Matrix* value) {
    char text[64];
    fieldName(name, text);
    if (!isStruct(s) && !(vrtcRows(s) * vrtcColumns(s) == 0 && !vrtcIsBoxed(s)))
        fail("setfield: the first argument must be a structure");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    // A copy of s (shared until the field is written), or a new 1x1
    // structure for [].
    if (isStruct(s))
        vrtcCopy(&r[0], s);
    else
        vrtcNewBox(&r[0], VRTC_STRUCT, 1, 1, 0);
    if (vrtcBoxOf(&r[0])->m * vrtcBoxOf(&r[0])->n == 0) vrtcResizeBox(&r[0], 1, 1);
    const int f = vrtcAddField(&r[0], text);
    VrtcBox* box = vrtcUnshare(&r[0]);
    vrtcCopy(&box->items[f], value);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcOrderfields(Matrix* dst, Matrix* positions, Matrix* s) {
    if (!isStruct(s)) fail("orderfields: the argument must be a structure");
    const VrtcBox* from = vrtcBoxOf(s);
    const int fields = from->fields, elements = from->m * from->n;
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    // r[1]: the old positions in the names' order (an insertion sort by
    // character codes: structures have few fields).
    vrtZerosMN(&r[1], fields, fields > 0 ? 1 : 0);
    for (int f = 0; f < fields; ++f) {
        int k = f;
        while (k > 0 && after(from->names[static_cast<int>(r[1].pr[k - 1])], from->names[f])) {
            r[1].pr[k] = r[1].pr[k - 1];
            --k;
        }
        r[1].pr[k] = f;
    }
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_STRUCT, from->m, from->n, fields);
    for (int g = 0; g < fields; ++g) {
        const int f = static_cast<int>(r[1].pr[g]);
        vrtcNameField(box, g, from->names[f]);
        for (int k = 0; k < elements; ++k) vrtcCopy(&box->items[k * fields + g], &from->items[k * fields + f]);
    }
    for (int g = 0; g < fields; ++g) r[1].pr[g] += 1.0;
    deliver(dst, &r[0]);
    deliver(positions, &r[1]);
    vrtcLeaveFrame(&frame);
}

// ---- Tests of kinds ---------------------------------------------------------------

int vrtcIsCellstr(Matrix* a) { return isCellOfTexts(a) ? 1 : 0; }

// ---- Texts and cells of texts ----------------------------------------------------

void vrtcStrsplit(Matrix* dst, Matrix* s, Matrix* delimiters, Matrix* option, Matrix* value) {
    if (!isRowText(s)) fail("strsplit: the first argument must be a text");
    bool collapse = true;
    if (option != nullptr) {
        if (!textIs(option, "collapsedelimiters", true)) fail("strsplit: the only option is 'CollapseDelimiters'");
        if (value == nullptr) fail("strsplit: the option 'CollapseDelimiters' needs its value");
        collapse = vrtcScalar(vrtcNumeric(value)) != 0.0;
    }
    VrtcFrame frame;
    // r[0] the result, r[1] the delimiters as a cell, r[2] their codes
    // after escapes, r[3] a scratch row.
    Matrix* r = vrtcEnterFrame(&frame, 4);
    if (delimiters == nullptr) {
        // The default: any whitespace.
        VrtcBox* d = vrtcNewBox(&r[1], VRTC_CELL, 1, 6, 0);
        const char* blanks = " \f\n\r\t\v";
        for (int k = 0; k < 6; ++k) {
            const double code = static_cast<unsigned char>(blanks[k]);
            rowText(&d->items[k], &code, 1);
        }
    } else if (isRowText(delimiters)) {
        VrtcBox* d = vrtcNewBox(&r[1], VRTC_CELL, 1, 1, 0);
        const int n = unescaped(delimiters, &r[3]);
        rowText(&d->items[0], r[3].pr, n);
    } else if (isCellOfTexts(delimiters)) {
        const int count = cellCount(delimiters);
        VrtcBox* d = vrtcNewBox(&r[1], VRTC_CELL, 1, count, 0);
        for (int k = 0; k < count; ++k) {
            const int n = unescaped(item(delimiters, k), &r[3]);
            rowText(&d->items[k], r[3].pr, n);
        }
    } else {
        fail("strsplit: the delimiter must be a text or a cell array of texts");
    }
    const int n = countOf(s), ds = cellCount(&r[1]);
    for (int k = 0; k < ds; ++k)
        if (countOf(item(&r[1], k)) == 0) fail("strsplit: a delimiter may not be empty");
    // The longest delimiter that matches at position p, 0 for none.
    const auto matchAt = [&](int p) {
        int best = 0;
        for (int k = 0; k < ds; ++k) {
            Matrix* d = item(&r[1], k);
            const int len = countOf(d);
            if (len <= best || p + len > n) continue;
            int same = 0;
            while (same < len && s->pr[p + same] == d->pr[same]) ++same;
            if (same == len) best = len;
        }
        return best;
    };
    // Pieces between delimiters, a run of them counting as one unless
    // collapse is off: a first pass counts them, the second writes them.
    const auto cut = [&](VrtcBox* out) {
        int start = 0, piece = 0;
        for (int p = 0; p < n;) {
            int len = matchAt(p);
            if (len == 0) {
                ++p;
                continue;
            }
            if (out != nullptr) rowText(&out->items[piece], s->pr + start, p - start);
            ++piece;
            p += len;
            while (collapse && (len = matchAt(p)) > 0) p += len;
            start = p;
        }
        if (out != nullptr) rowText(&out->items[piece], n > start ? s->pr + start : nullptr, n - start);
        return piece + 1;
    };
    cut(vrtcNewBox(&r[0], VRTC_CELL, 1, cut(nullptr), 0));
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcStrjoin(Matrix* dst, Matrix* c, Matrix* delimiter) {
    if (!isCellOfTexts(c)) fail("strjoin: the first argument must be a cell array of texts");
    if (delimiter != nullptr && !isRowText(delimiter)) fail("strjoin: the delimiter must be a text");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 3);
    int dn = 1;
    if (delimiter == nullptr) {
        vrtZerosMN(&r[1], 1, 1);
        r[1].pr[0] = ' ';
    } else {
        dn = unescaped(delimiter, &r[1]);
    }
    const int count = cellCount(c);
    std::int64_t total = 0;
    for (int k = 0; k < count; ++k) total += countOf(item(c, k)) + (k > 0 ? dn : 0);
    checkSize(1, total);
    vrtZerosMN(&r[2], 1, total > 0 ? static_cast<int>(total) : 1);
    int at = 0;
    for (int k = 0; k < count; ++k) {
        if (k > 0) {
            std::memcpy(r[2].pr + at, r[1].pr, static_cast<std::size_t>(dn) * sizeof(double));
            at += dn;
        }
        Matrix* t = item(c, k);
        const int n = countOf(t);
        if (n > 0) std::memcpy(r[2].pr + at, t->pr, static_cast<std::size_t>(n) * sizeof(double));
        at += n;
    }
    rowText(&r[0], r[2].pr, at);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcStrcat(Matrix* dst, int count, Matrix* args[]) {
    bool cells = false;
    for (int k = 0; k < count; ++k) cells = cells || isCell(args[k]);
    VrtcFrame frame;
    // r[0] the result, r[1] an argument as a cell, r[2] a scratch row,
    // r[3] the result's texts so far (cells) or its rows (texts).
    Matrix* r = vrtcEnterFrame(&frame, 4);
    if (cells) {
        // Element by element, a 1x1 operand reaching every element; texts
        // lose their trailing whitespace (as cellstr gives them), the
        // elements of cells keep theirs.
        vrtcNewBox(&r[3], VRTC_CELL, 1, 1, 0);
        rowText(&vrtcBoxOf(&r[3])->items[0], nullptr, 0);
        for (int k = 0; k < count; ++k) {
            asCellOfTexts(&r[1], args[k], &r[2]);
            if (!isCellOfTexts(&r[1])) fail("strcat: the cell arrays must hold texts only");
            int m, n;
            pairShape(m, n, vrtcRows(&r[3]), vrtcColumns(&r[3]), vrtcRows(&r[1]), vrtcColumns(&r[1]), "strcat");
            VrtcBox* out = vrtcNewBox(&r[0], VRTC_CELL, m, n, 0);
            for (int e = 0; e < m * n; ++e) {
                Matrix* a = item(&r[3], cellCount(&r[3]) == 1 ? 0 : e);
                Matrix* b = item(&r[1], cellCount(&r[1]) == 1 ? 0 : e);
                vrtCatenateColumns(&out->items[e], a, b);
                out->items[e].string_flag = 1;
            }
            vrtcMove(&r[3], &r[0]);
        }
        deliver(dst, &r[3]);
        vrtcLeaveFrame(&frame);
        return;
    }
    // Texts: row by row, each argument's rows without their trailing
    // whitespace; rows that end shorter are padded with blanks.
    int rows = -1;
    for (int k = 0; k < count; ++k) {
        Matrix* a = vrtcNumeric(args[k]);
        if (countOf(a) == 0) continue;
        if (rows >= 0 && a->m != rows) fail("strcat: the texts must have the same number of rows");
        rows = a->m;
    }
    if (rows < 0) rows = 0;
    // r[3]: the rows as a column cell, grown argument by argument.
    VrtcBox* acc = vrtcNewBox(&r[3], VRTC_CELL, rows, 1, 0);
    for (int i = 0; i < rows; ++i) rowText(&acc->items[i], nullptr, 0);
    for (int k = 0; k < count; ++k) {
        Matrix* a = args[k];
        if (countOf(a) == 0) continue;
        for (int i = 0; i < rows; ++i) {
            const int kept = trimmedRow(a, i, &r[2]);
            rowText(&r[1], r[2].pr, kept);
            vrtCatenateColumns(&acc->items[i], &acc->items[i], &r[1]);
        }
    }
    Matrix* only[] = {&r[3]};
    vrtcChar(&r[0], rows > 0 ? 1 : 0, only);
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

int vrtcSameText(Matrix* a, Matrix* b, int fold) { return sameText(a, b, fold != 0) ? 1 : 0; }

void vrtcStrcmpCells(Matrix* dst, Matrix* a, Matrix* b, int fold) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    const bool ca = isCell(a), cb = isCell(b);
    int m = 1, n = 1;
    if (ca && cb)
        pairShape(m, n, vrtcRows(a), vrtcColumns(a), vrtcRows(b), vrtcColumns(b), fold ? "strcmpi" : "strcmp");
    else if (ca || cb)
        m = vrtcRows(ca ? a : b), n = vrtcColumns(ca ? a : b);
    falses(&r[0], m, n);
    for (int k = 0; k < m * n; ++k) {
        Matrix* x = ca ? item(a, cellCount(a) == 1 ? 0 : k) : a;
        Matrix* y = cb ? item(b, cellCount(b) == 1 ? 0 : k) : b;
        r[0].pr[k] = sameText(x, y, fold != 0);
    }
    deliver(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
