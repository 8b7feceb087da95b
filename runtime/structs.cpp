// Struct values (structures and structure arrays): field reads, lists and
// writes, s(subs) and s(subs) = t, dynamic field names, and a structure's
// display.
//
// A structure array is an array of elements (elements.cpp gives the
// positions a subscript names), each with the box's fields; a field never
// set reads as [].
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

void noSuchField(const char* name) {
    vrt::Message msg;
    msg << "Reference to non-existent field '" << name << "'.";
    fail(msg.text());
}

namespace {

VrtcBox* needStruct(Matrix* s) {
    if (vrtcKind(s) != VRTC_STRUCT) fail("Dot indexing is not supported for variables of this type.");
    return vrtcBoxOf(s);
}

int needField(const VrtcBox* box, const char* name) {
    const int f = vrtcFieldIndex(box, name);
    if (f < 0) noSuchField(name);
    return f;
}

// A value that a field write turns into a structure: never set or [].
void makeStruct(Matrix* s, int m, int n) {
    if (vrtcKind(s) == VRTC_STRUCT) return;
    if (!isEmptyMatrix(s)) fail("Unable to perform assignment because dot indexing is not supported for variables of this type.");
    vrtcNewBox(s, VRTC_STRUCT, m, n, 0);
}

}  // namespace

void structParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    VrtcBox* box = vrtcBoxOf(a);
    const int fields = box->fields;
    const int k = directPosition(box, count, subs);
    const Matrix* picked = k >= 0 ? nullptr : selectElements(box, count, subs);
    const int m = picked ? picked->m : 1, n = picked ? picked->n : 1;
    VrtcBox* out = vrtcNewBox(dst, VRTC_STRUCT, m, n, fields);
    for (int f = 0; f < fields; ++f) vrtcNameField(out, f, box->names[f]);
    for (int j = 0; j < m * n; ++j) {
        const int from = picked ? static_cast<int>(picked->pr[j]) - 1 : k;
        for (int f = 0; f < fields; ++f) readItem(&out->items[j * fields + f], &box->items[from * fields + f]);
    }
    if (picked) releasePositions();
}

void structParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b) { assignElements(a, count, subs, b, VRTC_STRUCT); }

}  // namespace vrtc

using namespace vrtc;

extern "C" {

void vrtcField(Matrix* dst, Matrix* s, const char* name) {
    if (vrtcKind(s) == VRTC_MAP) return mapProperty(dst, s, name);
    VrtcBox* box = needStruct(s);
    const int f = needField(box, name);
    if (box->m * box->n != 1) notOne(box->m * box->n);
    readItem(dst, &box->items[f]);
}

void vrtcFieldList(Matrix* dst, Matrix* s, const char* name) {
    // A list is a cell of its values: a map's property is a list of one.
    if (vrtcKind(s) == VRTC_MAP) return mapProperty(&vrtcNewBox(dst, VRTC_CELL, 1, 1, 0)->items[0], s, name);
    VrtcBox* box = needStruct(s);
    const int f = needField(box, name);
    const int n = box->m * box->n, fields = box->fields;
    VrtcBox* list = vrtcNewBox(dst, VRTC_CELL, 1, n, 0);
    for (int k = 0; k < n; ++k) borrowValue(&list->items[k], &box->items[k * fields + f]);
}

Matrix* vrtcFieldRef(Matrix* s, const char* name) {
    makeStruct(s, 1, 1);
    VrtcBox* box = vrtcUnshare(s);
    if (box->m * box->n == 0) vrtcResizeBox(s, 1, 1);
    box = vrtcBoxOf(s);
    if (box->m * box->n != 1) fail("Scalar structure required for this assignment.");
    const int f = vrtcAddField(s, name);
    return &vrtcBoxOf(s)->items[f];
}

Matrix* vrtcElementFieldRef(Matrix* s, int count, Matrix* subs[], const char* name) {
    makeStruct(s, 0, 0);
    const int f = vrtcAddField(s, name);
    const int k = writePosition(s, count, subs);
    releasePositions();
    VrtcBox* box = vrtcBoxOf(s);
    return &box->items[k * box->fields + f];
}

void vrtcFieldStore(Matrix* s, const char* name, Matrix* b, int take) {
    Matrix* item = vrtcFieldRef(s, name);
    storeItem(vrtcBoxOf(s), item, b, take != 0);
}

void vrtcElementFieldStore(Matrix* s, int count, Matrix* subs[], const char* name, Matrix* b, int take) {
    Matrix* item = vrtcElementFieldRef(s, count, subs, name);
    storeItem(vrtcBoxOf(s), item, b, take != 0);
}

const char* vrtcName(Matrix* text) {
    static char name[64];
    vrtcNumeric(text);
    const int n = (text->flags & NEVER_SET) ? 0 : text->m * text->n;
    bool valid = text->string_flag == 1 && (text->m == 1 || n == 0) && n > 0 && n < 64;
    for (int k = 0; valid && k < n; ++k) {
        const char c = charOf(text->pr[k]);
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        valid = letter || (k > 0 && ((c >= '0' && c <= '9') || c == '_'));
        name[k] = c;
    }
    if (!valid) fail("Invalid field name.");
    name[n] = '\0';
    return name;
}

}  // extern "C"

namespace vrtc {

// ---- display -----------------------------------------------------------------

void structLines(Matrix* a) {
    VrtcBox* box = vrtcBoxOf(a);
    beginTexts();
    Text* line = openText();
    int width = 0;
    for (int f = 0; f < box->fields; ++f) {
        const int w = static_cast<int>(std::strlen(box->names[f]));
        if (w > width) width = w;
    }
    const bool one = box->m * box->n == 1;
    for (int f = 0; f < box->fields; ++f) {
        line->length = 0;
        // A structure's names stand right-aligned before their values; an
        // array's are listed alone.
        const int pad = one ? width - static_cast<int>(std::strlen(box->names[f])) : 0;
        putText(line, "    ", 4);
        for (int s = 0; s < pad; ++s) putChar(line, ' ');
        putText(line, box->names[f], std::strlen(box->names[f]));
        if (one) {
            putText(line, ": ", 2);
            summarize(line, &box->items[f], false);
        }
        putChar(line, '\n');
        if (line->failed) closeTexts();
        vrtPuts(line->text);
    }
    closeTexts();
}

namespace {

// The line that heads a structure array's display ("  1×2 struct array
// with fields:" and a blank line); a 1x1 structure's names its name.
void structHead(Matrix* a, const char* name) {
    VrtcBox* box = vrtcBoxOf(a);
    beginTexts();
    Text* head = openText();
    const int count = box->m * box->n;
    if (name != nullptr) printText(head, "%s =\n\n", name);
    if (count == 1)
        printText(head, "  struct with %s\n\n", box->fields ? "fields:" : "no fields.");
    else
        printText(head, "  %d\xc3\x97%d %sstruct array with %s\n\n", box->m, box->n, count ? "" : "empty ",
                  box->fields ? "fields:" : "no fields.");
    if (head->failed) closeTexts();
    vrtPuts(head->text);
    closeTexts();
}

}  // namespace

void showStruct(Matrix* a, const char* name) {
    structHead(a, name);
    if (vrtcBoxOf(a)->fields == 0) return;
    structLines(a);
    vrtPuts("\n");
}

void dispStruct(Matrix* a) {
    // disp of a structure shows its fields alone; of an array, the head too.
    VrtcBox* box = vrtcBoxOf(a);
    if (box->m * box->n != 1) structHead(a, nullptr);
    structLines(a);
}

}  // namespace vrtc
