// Known functions, family numtext: small linear algebra (inv, det, trace,
// dot, cross, kron, rank), functions of numbers (log2, factorial,
// nchoosek, primes, isprime; hypot, nthroot, gcd and lcm are element-wise
// operations of vrtcBinary), of texts (mat2str,
// int2str, str2double, str2num, strrep, strtrim), the stopwatch (tic,
// toc) and random numbers (rand, randn, randi, rng, randperm). Every entry is one call
// of the support library's vrtcNumtext with the entry's operation code
// (runtime).
#include "known.hpp"

namespace vrtc {

namespace {

// "dst, OP, count, (Matrix*[]){records}" with each argument's record as
// pass gives it.
std::string callOf(const Call& c, const std::string& dst, std::string (Emitter::*pass)(const Val&)) {
    std::string list;
    for (const Val& v : c.a) list += (list.empty() ? "" : ", ") + (c.g.*pass)(v);
    return "vrtcNumtext(" + dst + ", " + c.fn.runtime + ", " + std::to_string(c.a.size()) + ", " +
           (list.empty() ? "0" : "(Matrix*[]){" + list + "}") + ");";
}

// The arguments are numbers or texts: checked as every matrix operand is.
Val numeric(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    const std::string call = callOf(c, d.ptr, &Emitter::ownedRecord);
    if (c.e.type->real)
        c.g.writeReal(d, call);
    else
        c.g.line(call);
    return recordVal(d, c.e.type->real);
}

// str2double takes a cell of texts too: its argument is handed on as it is.
Val anyValue(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, callOf(c, d.ptr, &Emitter::passRecord));
    return Val{false, d.ptr, true, false};
}

// strrep and strtrim of a cell of texts give a cell.
Type textOrCell(const std::vector<Type>& args, int k, int nout) {
    return args[0].boxed ? Type{false, false, true, true} : rule::text(args, k, nout);
}
Val texts(const Call& c, const Dest* hint) {
    if (!c.e.type->boxed) return anyValue(c, hint);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(callOf(c, d.ptr, &Emitter::passRecord));
    return Val{false, d.ptr, false, true};
}

// rng(...) sets the generator's state and gives nothing.
Val seed(const Call& c, const Dest*) {
    c.g.line(callOf(c, "0", &Emitter::ownedRecord));
    return Val{};
}

// log2 of a negative number is complex; [f, e] = log2(x) is real.
Type log2Type(const std::vector<Type>&, int, int nout) { return Type{false, nout > 1, false}; }
void log2Outputs(const Call& c, const std::vector<Dest>& outs) {
    c.g.line("vrtcLog2Parts(" + outs[0].ptr + ", " + outs[1].ptr + ", " + c.g.operand(c.a[0]) + ");");
}

// t = tic: the counter toc(t) reads; tic as a statement starts the
// stopwatch (emit.cpp).
Val ticValue(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, "vrtcNumtext(" + d.ptr + ", VRTC_NT_TIC, 0, 0);");
    return recordVal(d, true);
}
// The linear algebra is complex when an operand is.
Type realWhenAllAre(const std::vector<Type>& args, int, int) {
    bool real = true;
    for (const Type& t : args) real = real && t.real;
    return Type{false, real, false};
}

const KnownFunction kFunctions[] = {
    {"inv", 1, 1, 1, realWhenAllAre, numeric, "VRTC_NT_INV"},
    {"det", 1, 1, 1, realWhenAllAre, numeric, "VRTC_NT_DET"},
    {"trace", 1, 1, 1, realWhenAllAre, numeric, "VRTC_NT_TRACE"},
    {"dot", 2, 3, 1, realWhenAllAre, numeric, "VRTC_NT_DOT"},
    {"cross", 2, 2, 1, realWhenAllAre, numeric, "VRTC_NT_CROSS"},
    {"kron", 2, 2, 1, realWhenAllAre, numeric, "VRTC_NT_KRON"},
    {"rank", 1, 2, 1, rule::realMatrix, numeric, "VRTC_NT_RANK"},
    {"log2", 1, 1, 2, log2Type, numeric, "VRTC_NT_LOG2", nullptr, log2Outputs},
    {"factorial", 1, 1, 1, rule::realMatrix, numeric, "VRTC_NT_FACTORIAL"},
    {"nchoosek", 2, 2, 1, rule::realMatrix, numeric, "VRTC_NT_NCHOOSEK"},
    {"primes", 1, 1, 1, rule::realMatrix, numeric, "VRTC_NT_PRIMES"},
    {"isprime", 1, 1, 1, rule::realMatrix, numeric, "VRTC_NT_ISPRIME"},
    {"mat2str", 1, 2, 1, rule::text, numeric, "VRTC_NT_MAT2STR"},
    {"int2str", 1, 1, 1, rule::text, numeric, "VRTC_NT_INT2STR"},
    {"str2double", 1, 1, 1, rule::realMatrix, anyValue, "VRTC_NT_STR2DOUBLE"},
    {"str2num", 1, 1, 1, rule::realMatrix, numeric, "VRTC_NT_STR2NUM"},
    {"strrep", 3, 3, 1, textOrCell, texts, "VRTC_NT_STRREP"},
    {"strtrim", 1, 1, 1, textOrCell, texts, "VRTC_NT_STRTRIM"},
    {"tic", 0, 0, 1, rule::realMatrix, ticValue},
    {"toc", 0, 1, 1, rule::realMatrix, numeric, "VRTC_NT_TOC"},
    {"rand", 0, 2, 1, rule::realMatrix, numeric, "VRTC_NT_RAND"},
    {"randn", 0, 2, 1, rule::realMatrix, numeric, "VRTC_NT_RANDN"},
    {"randi", 1, 3, 1, rule::realMatrix, numeric, "VRTC_NT_RANDI"},
    {"rng", 1, 2, 0, rule::realMatrix, seed, "VRTC_NT_RNG"},
    {"randperm", 1, 2, 1, rule::realMatrix, numeric, "VRTC_NT_RANDPERM"},
};

}  // namespace

extern const Family kNumtextFamily{"numtext", kFunctions};

bool isStopwatch(const std::string& name) { return name == "tic" || name == "toc"; }

}  // namespace vrtc
