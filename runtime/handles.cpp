// Function handles: making one, calling through it, and what the language
// does with a handle's parentheses (a call) and display.
//
// A handle's box holds the C body of the function it calls (the form every
// compiled function has, VrtcCode), the text func2str gives, and the values
// an anonymous function captured when it was made, which the body receives
// before the call's own arguments.
#include <string>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

constexpr int kMostArguments = 64;

}  // namespace

void handleParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    (void)dst, (void)a, (void)count, (void)subs;
    fail("Calls through function handles are not supported yet");
}

void handleParenAssign(Matrix*, int, Matrix*[], Matrix*) { fail("Function handles cannot be assigned by subscripts"); }

void showHandle(Matrix*, const char*) { fail("Display of function handles is not supported yet"); }

}  // namespace vrtc

using namespace vrtc;

extern "C" {

VrtcBox* vrtcNewHandle(Matrix* dst, VrtcCode code, const char* text, int captured) {
    VrtcBox* box = vrtcNewBox(dst, VRTC_HANDLE, 1, 1, captured);
    box->code = code;
    box->text = nullptr;
    const std::size_t n = std::char_traits<char>::length(text);
    box->text = static_cast<char*>(hstCalloc(n + 1, 1));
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
    if (captured + nin > kMostArguments) fail("Too many input arguments");
    Matrix* args[kMostArguments];
    for (int k = 0; k < captured; ++k) args[k] = &box->items[k];
    for (int k = 0; k < nin; ++k) args[captured + k] = in[k];
    return box->code(nout, out, captured + nin, args);
}

}  // extern "C"
