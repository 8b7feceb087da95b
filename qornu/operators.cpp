// Delegated operators of the stand-in host: division and powers.
#include <cstdio>
#include <cstdlib>

#include "qornu.h"

namespace {

[[noreturn]] Matrix* unavailable(const char* name) {
    char text[96];
    std::snprintf(text, sizeof text, "%s: not available in this host", name);
    hstErrMsgTxt(text);
    std::abort();
}

}  // namespace

extern "C" {

HST_API Matrix* hqoPower(Matrix*, Matrix*) { unavailable("hqoPower"); }
HST_API Matrix* hqoMpower(Matrix*, Matrix*) { unavailable("hqoMpower"); }
HST_API Matrix* hqoRdivide(Matrix*, Matrix*) { unavailable("hqoRdivide"); }
HST_API Matrix* hqoMrdivide(Matrix*, Matrix*) { unavailable("hqoMrdivide"); }
HST_API Matrix* hqoLdivide(Matrix*, Matrix*) { unavailable("hqoLdivide"); }
HST_API Matrix* hqoMldivide(Matrix*, Matrix*) { unavailable("hqoMldivide"); }

}  // extern "C"
