// Known functions, family errors: what a catch part does with the error it
// caught (try statements themselves are the emitter's; error() is in the
// output family).
#include "known.hpp"

namespace vrtc {

namespace {

// rethrow(err): the caught error raised again, its identifier with it.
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
    {"lasterr", 0, 0, 1, rule::text, lasterr},
};

}  // namespace

extern const Family kErrorsFamily{"errors", kFunctions};

}  // namespace vrtc
