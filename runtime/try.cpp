// try/catch of compiled code: the stack of try frames, the end of a
// report at the innermost one, the caught error as a value, and the
// reports with an identifier (error(id, format, ...), rethrow).
//
// A try frame lives in the C frame of the function that runs the try
// statement, which called setjmp on it; this file keeps only the list of
// the open ones. The list, the record stack and the depth change together
// on every catch: the frames opened after the try go (frames.cpp), the
// try frame is closed, and only then does longjmp leave, so that a report
// raised in the catch body goes to the next try frame out, or to the
// host's channel when none is open.
//
// What a catch keeps (the message, the identifier) is in fixed storage,
// not in the try frame: after longjmp the function reads it through
// vrtcCaught, and lasterr reads the last one.
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

VrtcTry* innermostTry = nullptr;

char caughtMessage[256];
char caughtIdentifier[kIdentifierSize];
// The identifier of the report being raised, while a try frame may take it.
char pendingIdentifier[kIdentifierSize];

void copyText(char* dst, std::size_t room, const char* text, std::size_t length) {
    if (length > room - 1) length = room - 1;
    std::memmove(dst, text, length);
    dst[length] = '\0';
}

bool startsWith(const char* text, const char* opening) { return std::strncmp(text, opening, std::strlen(opening)) == 0; }

// The message of a report as the host's channel gets it: libvrt's
// "Runtime Error: TEXT, line N" (or its ending without a line) gives TEXT;
// the host's own texts stay whole.
void keepMessage(const char* text, bool fromHost) {
    std::size_t length = std::strlen(text);
    const char opening[] = "Runtime Error: ";
    if (fromHost && startsWith(text, opening)) {
        text += sizeof opening - 1;
        length -= sizeof opening - 1;
        vrt::BasicMessage<64> ending;
        if (vshLineNumber != 0)
            ending << ", line " << vshLineNumber;
        else
            ending << "\n(compiling with -l may give line number)";
        const std::size_t n = ending.length();
        if (length >= n && std::memcmp(text + length - n, ending.text(), n) == 0) length -= n;
    }
    copyText(caughtMessage, sizeof caughtMessage, text, length);
}

// A structure's field names, in order, into a box vrtcNewBox made.
void nameFields(VrtcBox* box, const char* const names[]) {
    for (int f = 0; f < box->fields; ++f) vrtcNameField(box, f, names[f]);
}

// The record of a's field `name` when a is a 1x1 structure, else null.
Matrix* fieldOf(Matrix* a, const char* name) {
    if (vrtcKind(a) != VRTC_STRUCT) return nullptr;
    VrtcBox* box = vrtcBoxOf(a);
    const int f = box->m * box->n == 1 ? vrtcFieldIndex(box, name) : -1;
    return f >= 0 ? &box->items[f] : nullptr;
}

// A text record's characters into dst (cut to room).
void textOf(Matrix* a, char* dst, std::size_t room) {
    std::size_t k = 0;
    if (a != nullptr && !(a->flags & (NEVER_SET | VRTC_BOXED)))
        for (const int count = countOf(a); k + 1 < room && static_cast<int>(k) < count; ++k) dst[k] = charOf(a->pr[k]);
    dst[k] = '\0';
}

// dst = the structure of an error: message, identifier and an empty
// stack. Each part goes into its record as soon as it exists, so that a
// report on the way (out of memory) finds it reachable from the frame.
void errorValue(Matrix* dst, const char* message, const char* identifier) {
    static const char* const errorFields[] = {"message", "identifier", "stack"};
    static const char* const stackFields[] = {"file", "name", "line"};
    VrtcBox* box = vrtcNewBox(dst, VRTC_STRUCT, 1, 1, 3);
    nameFields(box, errorFields);
    vrtCreateString(&box->items[0], message);
    vrtCreateString(&box->items[1], identifier);
    nameFields(vrtcNewBox(&box->items[2], VRTC_STRUCT, 0, 1, 3), stackFields);
}

bool isIdentifierChar(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

}  // namespace

namespace vrtc {

bool tryOpen() { return innermostTry != nullptr; }

void dropTries() { innermostTry = nullptr; }

void catchReport(const char* text, bool fromHost) {
    VrtcTry* t = innermostTry;
    innermostTry = t->prev;
    reclaim();
    keepMessage(text, fromHost);
    std::memcpy(caughtIdentifier, pendingIdentifier, sizeof caughtIdentifier);
    pendingIdentifier[0] = '\0';
    unwindFrames(t);
    longjmp(t->jump, 1);
}

void raise(const char* text, const char* identifier) {
    if (tryOpen()) {
        copyText(pendingIdentifier, sizeof pendingIdentifier, identifier ? identifier : "",
                 identifier ? std::strlen(identifier) : 0);
        // Under a host without the hook, this library's own reports are
        // the ones a try can still catch.
        if (!reportsHooked()) catchReport(text, false);
    }
    vshError(text);
    std::abort();  // the error channel never returns
}

bool identifierOf(Matrix* a, char (&id)[kIdentifierSize]) {
    id[0] = '\0';
    if ((a->flags & (NEVER_SET | VRTC_BOXED)) || a->string_flag != 1 || a->m != 1) return false;
    const int count = countOf(a);
    if (count >= kIdentifierSize) return false;
    char text[kIdentifierSize];
    int colons = 0;
    for (int k = 0; k < count; ++k) {
        const char c = charOf(a->pr[k]);
        const char before = k > 0 ? text[k - 1] : ':';
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        if (c == ':' ? before == ':' : !isIdentifierChar(c) || (k == 0 && !letter)) return false;
        colons += c == ':';
        text[k] = c;
    }
    if (colons == 0 || text[count - 1] == ':') return false;
    std::memcpy(id, text, static_cast<std::size_t>(count));
    id[count] = '\0';
    return true;
}

}  // namespace vrtc

extern "C" {

void vrtcTryEnter(VrtcTry* t) {
    hookReports();
    markFrames(t);
    t->prev = innermostTry;
    innermostTry = t;
}

void vrtcTryLeave(VrtcTry* t) { innermostTry = t->prev; }

void vrtcCaught(Matrix* err) {
    if (err != nullptr) errorValue(err, caughtMessage, caughtIdentifier);
}

void vrtcMException(Matrix* dst, Matrix* id, Matrix* format, int count, Matrix* args[]) {
    char identifier[kIdentifierSize];
    if (!identifierOf(id, identifier)) fail("MException needs an identifier such as 'component:mnemonic'");
    errorValue(dst, formatMessage(format, count, args), identifier);
}

void vrtcRethrow(Matrix* err) {
    Matrix* message = fieldOf(err, "message");
    if (message == nullptr) fail("rethrow needs a structure with a field 'message'");
    static char text[256];
    char id[kIdentifierSize];
    textOf(message, text, sizeof text);
    textOf(fieldOf(err, "identifier"), id, sizeof id);
    if (text[0] == '\0') return;  // an empty message raises nothing
    reclaim();
    raise(text, id[0] != '\0' ? id : nullptr);
}

void vrtcLastError(Matrix* dst) {
    if (dst->flags & VRTC_BOXED) vrtcFree(dst);
    vrtCreateString(dst, caughtMessage);
}

}  // extern "C"
