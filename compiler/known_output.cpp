// Known functions, family output and errors: statements without a value,
// and the session commands a compiled program ignores.
#include "known.hpp"

namespace vrtc {

namespace {

Val disp(const Call& c, const Dest*) {
    // Any value: a handle shows its text, a cell or a structure its
    // elements or fields.
    c.g.line("vrtcDisp(" + (c.a[0].boxed ? c.a[0].c : c.g.operand(c.a[0])) + ");");
    return Val{};
}

// fprintf(...) as a statement writes; n = fprintf(...) is also the
// number of characters written.
Val fprintfStatement(const Call& c, const Dest*) {
    // fprintf(fid, ...) is told from fprintf(format, ...) at run time.
    return cDouble("((double)vrtcFprintf(" + c.formatted(0) + "))");
}

// error(err) of a caught error raises it again, as rethrow does; error(id,
// format, ...) is told from error(format, ...) at run time, by the text.
Val error(const Call& c, const Dest*) {
    if (c.a.size() == 1 && c.a[0].boxed)
        c.g.line("if (vrtcIsBoxed(" + c.a[0].c + ")) vrtcRethrow(" + c.a[0].c + "); else vrtError(" + c.a[0].c + ");");
    else if (c.a.size() == 1)
        c.g.line("vrtError(" + c.g.operand(c.a[0]) + ");");
    else
        c.g.line("vrtcErrorFormat(" + c.formatted(0) + ");");
    return Val{};
}

// printf(format, ...) writes where fprintf(1, format, ...) does.
Val printfStatement(const Call& c, const Dest*) {
    c.g.line("vrtcFprintf(" + c.formatted(0) + ");");
    return Val{};
}

// Commands of an interactive session that a compiled program, which has
// no figure and no terminal of its own, accepts and ignores: clc, close
// all, hold on, more off.
Val sessionCommand(const Call&, const Dest*) { return Val{}; }

// format, format short, format long: the display of the results and of
// disp that follow; libvrtcrt keeps the style and reads the word.
Val format(const Call& c, const Dest*) {
    c.g.line("vrtcFormat(" + (c.a.empty() ? std::string("0") : c.g.operand(c.a[0])) + ");");
    return Val{};
}

}  // namespace

bool quietStatement(const KnownFunction& fn) {
    return fn.emit == fprintfStatement || fn.changesHandle || isStopwatch(fn.name);
}

namespace {

const KnownFunction kFunctions[] = {
    {"error", 1, kManyArgs, 0, rule::realMatrix, error},
    {"disp", 1, 1, 0, rule::realMatrix, disp},
    {"fprintf", 1, kManyArgs, 1, rule::realScalar, fprintfStatement},
    {"printf", 1, kManyArgs, 0, rule::realMatrix, printfStatement},
    {"clc", 0, 0, 0, rule::realMatrix, sessionCommand},
    {"close", 0, kManyArgs, 0, rule::realMatrix, sessionCommand},
    {"hold", 0, 1, 0, rule::realMatrix, sessionCommand},
    {"more", 0, 1, 0, rule::realMatrix, sessionCommand},
    {"format", 0, 1, 0, rule::realMatrix, format},
};

}  // namespace

extern const Family kOutputFamily{"output", kFunctions};

}  // namespace vrtc
