// Known functions, family output and errors: statements without a value.
#include "known.hpp"

namespace vrtc {

namespace {

Val disp(const Call& c, const Dest*) {
    c.g.line("vrtcDisp(" + c.g.operand(c.a[0]) + ");");
    return Val{};
}

Val fprintfStatement(const Call& c, const Dest*) {
    // fprintf(1, ...) and fprintf(2, ...) name an output stream: both go to
    // the host's output.
    const std::size_t first = c.a.size() > 1 && c.e.kids[0]->kind == NodeKind::Number ? 1 : 0;
    c.g.line("vrtcFprintf(" + c.formatted(first) + ");");
    return Val{};
}

Val error(const Call& c, const Dest*) {
    if (c.a.size() == 1)
        c.g.line("vrtError(" + c.g.operand(c.a[0]) + ");");
    else
        c.g.line("vrtcErrorFormat(" + c.formatted(0) + ");");
    return Val{};
}

const KnownFunction kFunctions[] = {
    {"error", 1, kManyArgs, 0, rule::realMatrix, error},
    {"disp", 1, 1, 0, rule::realMatrix, disp},
    {"fprintf", 1, kManyArgs, 0, rule::realMatrix, fprintfStatement},
};

}  // namespace

extern const Family kOutputFamily{"output", kFunctions};

}  // namespace vrtc
