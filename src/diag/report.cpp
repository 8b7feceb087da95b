// Run-time error reports and the message builders.
//
// Every failure of compiled code ends in one of the report entry points
// here, and every one of them ends in the host's error channel, which does
// not return. Texts are assembled in 256-byte buffers; a text too long for
// its buffer is cut (the line-number ending of vshError is always kept).
#include <algorithm>
#include <cstdlib>

#include "core/rules.hpp"
#include "diag/message.hpp"
#include "qornu/host/host.h"
#include "libvrt/diag.h"

namespace vrt {



// The one way into the host's error channel. The channel may leave by
// longjmp, past every destructor, so what the operation in progress holds
// goes back first.
[[noreturn]] static void enterErrorChannel(const char* text) {
    reclaimHoldings();
    hstErrMsgTxt(text);
    std::abort();  // the error channel never returns
}

// Names of features compiled programs cannot use reach the host verbatim,
// without prefix or line number.
[[noreturn]] static void notImplemented(const char* name) {
    Message msg;
    msg << name << " as it was called!\n";
    enterErrorChannel(msg.text());
}

}  // namespace vrt

using vrt::Message;

extern "C" {

VRT_DATA int vshLineNumber = 0;

VRT_API char* vshStrCpy(const char* src, char* dst) {
    while ((*dst = *src++) != '\0') ++dst;
    return dst;
}

VRT_API char* vshDecimal(int value, char* dst) { return vrt::formatDecimal(value, dst); }

VRT_API char* vshHex(int value, char* dst) { return vrt::formatHex(value, dst); }

VRT_API void vhaErrMsgTxt(const char* text) { vrt::enterErrorChannel(text); }

VRT_API void vshError(const char* text) {
    vrt::BasicMessage<64> ending;
    if (vshLineNumber != 0)
        ending << ", line " << vshLineNumber;
    else
        ending << "\n(compiling with -l may give line number)";
    Message msg;
    msg << "Runtime Error: ";
    msg.appendLeaving(text, ending.length());
    msg << ending.text();
    vhaErrMsgTxt(msg.text());
}

VRT_API void vshErrorWithLine(const char* text, int line) {
    if (line != 0) vshLineNumber = line;
    vshError(text);
}

VRT_API void vshFatal(const char* text) {
    Message msg;
    msg << "Internal Compiler Runtime Error: " << text;
    vhaErrMsgTxt(msg.text());
}

VRT_API void vshInternal(const char* text, int code) {
    Message msg;
    msg << "IL=" << code << ": " << text;
    vshFatal(msg.text());
}

VRT_API void vrtError(Matrix* message) {
    // A never-set record holds no message (its extents are garbage).
    if (message->flags & NEVER_SET) return;
    const std::size_t k = vrt::elementCount(message);
    if (k == 0) return;
    // Fixed storage, not a host block: a host whose error channel leaves by
    // longjmp runs no destructor, so a block held here would be lost on
    // every report. vshError keeps fewer characters than the buffer holds.
    static char text[sizeof(Message)];
    const std::size_t kept = std::min(k, sizeof text - 1);
    for (std::size_t i = 0; i < kept; ++i)
        text[i] = static_cast<char>(vrt::charCode(message->pr[i]));
    text[kept] = '\0';
    vshError(text);
}

VRT_API void vrtEval(...) { vshError("compiled programs cannot call eval"); }

VRT_API void vrtOpenQORFile(...) { vrt::notImplemented("'save' not implemented in standalone mode"); }
VRT_API void vrtCloseQORFile(...) { vrt::notImplemented("'save' not implemented in standalone mode"); }
VRT_API void vrtSave(...) { vrt::notImplemented("'save' not implemented in standalone mode"); }

VRT_API void vhaPrintf(const char*, ...) { vrt::notImplemented("vhaPrintf"); }

}  // extern "C"
