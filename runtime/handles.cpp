// Function handles: making one, calling through it, and what the language
// does with a handle's parentheses (a call) and display.
//
// A handle's box holds the C body of the function it calls (the form every
// compiled function has, VrtcCode), the text func2str gives, and the values
// an anonymous function captured when it was made, which the body receives
// before the call's own arguments.
#include <cstring>
#include <string>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

constexpr int kMostArguments = 64;

// The arguments of a call through a handle are values: ':' is none.
void checkArguments(int count, Matrix* subs[]) {
    for (int k = 0; k < count; ++k)
        if (subs[k] == nullptr) fail("':' is not an argument of a function handle's call");
}

}  // namespace

void handleParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    checkArguments(count, subs);
    vrtcCall(a, 1, &dst, count, subs);
}

void handleParenAssign(Matrix*, int, Matrix*[], Matrix*) { fail("Function handles cannot be assigned by subscripts"); }

bool hostKeepsHandles() { return hostValues().createHandle != nullptr && hostValues().handleCode != nullptr; }

namespace {

// A handle names a function when it was made from a name (@sin,
// str2func('f')): its text is that name. An anonymous function's text
// starts with '@'.
bool named(const VrtcBox* box) { return box->text[0] != '@'; }

}  // namespace

namespace {

// A handle's text as the language shows it: a named function with its '@'.
void putHandle(Text* t, const VrtcBox* box) {
    if (box->text[0] != '@') putChar(t, '@');
    putText(t, box->text, std::strlen(box->text));
}

}  // namespace

void showHandle(Matrix* a, const char* name) {
    beginTexts();
    Text* t = openText();
    printText(t, "%s =\n\n  function_handle with value:\n\n    ", name);
    putHandle(t, vrtcBoxOf(a));
    putText(t, "\n\n", 2);
    if (t->failed) closeTexts();
    vrtPuts(t->text);
    closeTexts();
}

void dispHandle(Matrix* a) {
    beginTexts();
    Text* t = openText();
    putHandle(t, vrtcBoxOf(a));
    putChar(t, '\n');
    if (t->failed) closeTexts();
    vrtPuts(t->text);
    closeTexts();
}

}  // namespace vrtc

using namespace vrtc;

extern "C" {

VrtcBox* vrtcNewHandle(Matrix* dst, VrtcCode code, const char* text, int captured) {
    VrtcBox* box = vrtcNewBox(dst, VRTC_HANDLE, 1, 1, captured);
    box->code = code;
    box->text = nullptr;
    const std::size_t n = std::char_traits<char>::length(text);
    box->text = static_cast<char*>(hostCalloc(n + 1, 1));
    for (std::size_t k = 0; k < n; ++k) box->text[k] = text[k];
    return box;
}

int vrtcCallHandle(Matrix* h, int nout, Matrix* out[], int nin, Matrix* in[]) {
    if (vrtcKind(h) != VRTC_HANDLE) {
        vrt::Message msg;
        msg << "A value of class " << (vrtcIsBoxed(h) ? vrtcKindName(h) : "double") << " cannot be called";
        fail(msg.text());
    }
    const VrtcBox* box = vrtcBoxOf(h);
    const int captured = box->fields;
    if (captured + nin > kMostArguments) fail("Too many input arguments.");
    Matrix* args[kMostArguments];
    for (int k = 0; k < captured; ++k) args[k] = &box->items[k];
    for (int k = 0; k < nin; ++k) args[captured + k] = in[k];
    // The bodies vrtc makes for handles write their outputs straight into
    // out[]: an output record that is also an argument ([a, b] = f(a))
    // gets its value through a record of its own.
    const int outs = nout > 0 ? nout : 1;
    bool alias = false;
    for (int j = 0; j < outs && !alias; ++j)
        for (int k = 0; k < nin; ++k) alias = alias || out[j] == in[k];
    if (!alias) return box->code(nout, out, captured + nin, args);
    if (outs > kMostArguments) fail("Too many output arguments.");
    VrtcFrame frame;
    Matrix* own = vrtcEnterFrame(&frame, outs);
    Matrix* results[kMostArguments];
    for (int j = 0; j < outs; ++j) results[j] = &own[j];
    const int set = box->code(nout, results, captured + nin, args);
    for (int j = 0; j < outs; ++j)
        if (!(own[j].flags & NEVER_SET)) vrtcMove(out[j], &own[j]);
    vrtcLeaveFrame(&frame);
    return set;
}

void vrtcCall(Matrix* h, int nout, Matrix* out[], int nin, Matrix* in[]) {
    if (!vrtcCallHandle(h, nout, out, nin, in) && nout >= 1) fail("Too many output arguments.");
}

int vrtcCallStatement(Matrix* dst, Matrix* a, int nin, Matrix* in[]) {
    if (vrtcKind(a) != VRTC_HANDLE) {
        vrtcParen(dst, a, nin, in);
        return 1;
    }
    checkArguments(nin, in);
    return vrtcCallHandle(a, 0, &dst, nin, in);
}

void vrtcFunctionOf(Matrix* dst, Matrix* f, const VrtcNamed* names, int count) {
    if (vrtcKind(f) == VRTC_HANDLE) {
        vrtcCopy(dst, f);
        return;
    }
    if (vrtcIsBoxed(f) || !vrtIsString(f)) fail("Argument must contain a character vector or function handle");
    const char* name = vrtGetString(f);
    if (name[0] == '@') fail("A function's text that is an anonymous function cannot be made a handle at run time");
    for (int k = 0; k < count; ++k)
        if (std::strcmp(names[k].name, name) == 0) {
            vrtcNewHandle(dst, names[k].code, names[k].name, 0);
            return;
        }
    vrt::Message msg;
    msg << "Undefined function '" << name << "'";
    fail(msg.text());
}

void vrtcFunc2str(Matrix* dst, Matrix* h) {
    if (vrtcKind(h) != VRTC_HANDLE) fail("Argument must be a function handle");
    // dst may carry the box: a frame record keeps it until the text is made.
    VrtcFrame frame;
    Matrix* keep = vrtcEnterFrame(&frame, 1);
    vrtcCopy(keep, h);
    releaseValue(dst);
    vrtCreateString(dst, vrtcBoxOf(keep)->text);
    vrtcLeaveFrame(&frame);
}

int vrtcIsa(Matrix* a, Matrix* name) {
    if (vrtcIsBoxed(name) || !vrtIsString(name)) fail("The class name must be a text");
    const char* wanted = vrtGetString(name);
    const char* cls = className(a);
    if (std::strcmp(cls, "double") == 0 && (std::strcmp(wanted, "numeric") == 0 || std::strcmp(wanted, "float") == 0))
        return 1;
    return std::strcmp(cls, wanted) == 0;
}

int vrtcIsEqual(Matrix* a, Matrix* b) {
    const int kind = vrtcKind(a);
    if (kind != vrtcKind(b)) return 0;
    if (kind == VRTC_HANDLE) {
        const VrtcBox* x = vrtcBoxOf(a);
        const VrtcBox* y = vrtcBoxOf(b);
        // Copies share their box; two handles made apart are equal only
        // when they name the same function.
        return x == y || (named(x) && named(y) && x->code == y->code);
    }
    if (kind == VRTC_CELL || kind == VRTC_STRUCT) {
        // Same shape, the same fields in any order, and every element equal
        // in turn (an element never set is []).
        const VrtcBox* x = vrtcBoxOf(a);
        const VrtcBox* y = vrtcBoxOf(b);
        if (x == y) return 1;
        if (x->m != y->m || x->n != y->n || x->fields != y->fields) return 0;
        const int per = kind == VRTC_STRUCT ? x->fields : 1, count = x->m * x->n;
        for (int f = 0; f < per; ++f) {
            const int g = kind == VRTC_STRUCT ? vrtcFieldIndex(y, x->names[f]) : 0;
            if (g < 0) return 0;
            for (int k = 0; k < count; ++k)
                if (!vrtcIsEqual(&x->items[k * per + f], &y->items[k * per + g])) return 0;
        }
        return 1;
    }
    const int m = vrtcRows(a), n = vrtcColumns(a);
    if (m != vrtcRows(b) || n != vrtcColumns(b)) return 0;
    const int count = m * n;
    const bool ai = (a->flags & COMPLEX) != 0 && count > 0, bi = (b->flags & COMPLEX) != 0 && count > 0;
    for (int k = 0; k < count; ++k) {
        if (a->pr[k] != b->pr[k]) return 0;
        const double x = ai ? a->pi[k] : 0.0, y = bi ? b->pi[k] : 0.0;
        if (x != y) return 0;
    }
    return 1;
}

int vrtcImportHandle(Matrix* dst, Matrix* host, const VrtcNamed* names, int count) {
    if (host->storage_tag != VRTC_HOST_HANDLE) return 0;
    beginTexts();
    Text* text = openText();
    const long n = static_cast<long>(host->m) * host->n;
    for (long k = 0; k < n; ++k) putChar(text, charOf(host->pr[k]));
    if (text->failed) closeTexts();
    const char* t = text->text;
    // "@name": a function of this library first.
    if (t[0] == '@' && t[1] != '(')
        for (int k = 0; k < count; ++k)
            if (std::strcmp(names[k].name, t + 1) == 0) {
                closeTexts();
                vrtcNewHandle(dst, names[k].code, names[k].name, 0);
                return 1;
            }
    if (hostKeepsHandles())
        if (void* code = hostValues().handleCode(host)) {
            VrtcCode body;
            std::memcpy(&body, &code, sizeof body);
            vrtcNewHandle(dst, body, t[0] == '@' && t[1] != '(' ? t + 1 : t, 0);
            closeTexts();
            return 1;
        }
    vrt::Message msg;
    msg << "The function handle " << t << " has no function here";
    fail(msg.text());  // gives the text back first
}

void vrtcReturnHandle(Matrix** plhs, Matrix* a) {
    vrtcCheckReturn(a);
    const VrtcBox* box = vrtcBoxOf(a);
    beginTexts();
    Text* text = openText();
    if (named(box)) putChar(text, '@');
    putText(text, box->text, std::strlen(box->text));
    if (text->failed) closeTexts();
    // Captured values stay behind: the host gets the text alone.
    void* code = nullptr;
    if (box->fields == 0) std::memcpy(&code, &box->code, sizeof code);
    *plhs = hostValues().createHandle(text->text, code);
    closeTexts();
}

}  // extern "C"
