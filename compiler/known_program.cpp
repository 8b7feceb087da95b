// Known functions, family program: what a program says about itself as
// it runs (warning, assert, the checks of its argument counts) and the
// clocks (pause, clock, date, cputime). tic and toc are in the numtext family.
#include "known.hpp"

namespace vrtc {

namespace {

// "count, (Matrix*[]){records}" of the arguments from `first` on.
std::string recordsFrom(const Call& c, std::size_t first) {
    std::string list;
    for (std::size_t k = first; k < c.a.size(); ++k) list += (list.empty() ? "" : ", ") + c.g.ownedRecord(c.a[k]);
    return std::to_string(c.a.size() - first) + ", " + (list.empty() ? "0" : "(Matrix*[]){" + list + "}");
}

// warning('off', id), warning(id, format, ...), ...: told apart at run time.
Val warning(const Call& c, const Dest*) {
    c.g.line("vrtcWarning(" + recordsFrom(c, 0) + ");");
    return Val{};
}

Val assertion(const Call& c, const Dest*) {
    c.g.line("vrtcAssert(" + c.g.ownedRecord(c.a[0]) + ", " + recordsFrom(c, 1) + ");");
    return Val{};
}

// narginchk(lo, hi) and nargoutchk(lo, hi) read the counts of the call the
// body received (nin, nout).
Val countCheck(const Call& c, const Dest*) {
    c.g.line(std::string(c.fn.runtime) + "(" + c.g.scalarOf(c.a[0]) + ", " + c.g.scalarOf(c.a[1]) + ", (double)" +
             c.fn.scalarC + ");");
    return Val{};
}

Val pause(const Call& c, const Dest*) {
    c.g.line("vrtcPause(" + recordsFrom(c, 0) + ");");
    return Val{};
}

// clock and date: a record the support library writes.
Val now(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, std::string(c.fn.runtime) + "(" + d.ptr + ");");
    return recordVal(d, true);
}

Val cputime(const Call&, const Dest*) { return cDouble("vrtcCputime()"); }

const KnownFunction kFunctions[] = {
    {"warning", 1, kManyArgs, 0, rule::realMatrix, warning},
    {"assert", 1, kManyArgs, 0, rule::realMatrix, assertion},
    {"narginchk", 2, 2, 0, rule::realMatrix, countCheck, "vrtcNarginchk", "nin"},
    {"nargoutchk", 2, 2, 0, rule::realMatrix, countCheck, "vrtcNargoutchk", "nout"},
    {"pause", 0, 1, 0, rule::realMatrix, pause},
    {"clock", 0, 0, 1, rule::realMatrix, now, "vrtcClock"},
    {"date", 0, 0, 1, rule::text, now, "vrtcDate"},
    {"cputime", 0, 0, 1, rule::realScalar, cputime},
};

}  // namespace

extern const Family kProgramFamily{"program", kFunctions};

}  // namespace vrtc
