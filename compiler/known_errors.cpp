// Known functions, family errors: errors as values, what a catch part
// does with the error it caught (try statements themselves are the
// emitter's; error() is in the output family).
#include "known.hpp"

namespace vrtc {

namespace {

// ME = MException(id, format, ...): an error as a value, not raised.
Val mexception(const Call& c, const Dest* hint) {
    Dest d = c.g.destFor(c.e, hint);
    for (const Val& a : c.a)
        if (a.c == d.ptr) d = c.g.destFor(c.e, nullptr);  // the value is built in dst from the arguments
    c.g.line("vrtcMException(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.formatted(1) + ");");
    return Val{false, d.ptr, false, true};
}

Type errorValue(const std::vector<Type>&, int, int) { return Type{false, false, true, true}; }

// rethrow(err), throw(ME): the error raised again, its identifier with it.
Val rethrow(const Call& c, const Dest*) {
    c.g.line("vrtcRethrow(" + (c.a[0].scalar ? "vrtTempMatrix(" + c.a[0].c + ", 0.0, 0)" : c.a[0].c) + ");");
    return Val{};
}

// lasterr: the message of the last error a catch caught.
Val lasterr(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcLastError(" + d.ptr + ");");
    return recordVal(d, true);
}

const KnownFunction kFunctions[] = {
    {"rethrow", 1, 1, 0, rule::realMatrix, rethrow},
    {"throw", 1, 1, 0, rule::realMatrix, rethrow},
    {"MException", 2, kManyArgs, 1, errorValue, mexception},
    {"lasterr", 0, 0, 1, rule::text, lasterr},
};

}  // namespace

extern const Family kErrorsFamily{"errors", kFunctions};

}  // namespace vrtc
