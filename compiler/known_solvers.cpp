// Known functions, family solvers: the functions that take functions
// (fzero, fminbnd, fminsearch, integral, quad, ode45, ode23), the
// trapezoid sums, the options structures they read, and deal.
//
// Each is one call of libvrtcrt's function of the same role, which has a
// compiled body's form (outputs, inputs), so every entry shares one
// emitter: the arguments go as they are (a handle, a structure or a
// number), since the support library checks each for its role.
#include "known.hpp"

namespace vrtc {

namespace {

Type arg(const std::vector<Type>& args, std::size_t k) { return k < args.size() ? args[k] : Type{}; }

Type boxedType() {
    Type t;
    t.boxed = true;
    return t;
}

// [x, fval, exitflag, output]: scalars and a structure; fminsearch's
// point has its start's shape.
Type pointType(const std::vector<Type>&, int k, int) {
    if (k == 3) return boxedType();
    return Type{true, true, false};
}
Type searchType(const std::vector<Type>& args, int k, int nout) {
    if (k == 0) return Type{arg(args, 1).scalar, true, false};
    return pointType(args, k, nout);
}

// trapz and cumtrapz follow the values (the last argument) in realness.
Type trapezoidType(const std::vector<Type>& args, int, int) {
    return Type{false, args.empty() || args.back().real, false};
}

// [t, y] = ode45(...) are matrices; sol = ode45(...) a structure.
Type odeType(const std::vector<Type>&, int, int nout) {
    if (nout <= 1) return boxedType();
    return Type{false, true, false};
}

Type optionsType(const std::vector<Type>&, int, int) { return boxedType(); }

// deal(x) gives x to every output, deal(x, y, ...) one each.
Type dealType(const std::vector<Type>& args, int k, int) {
    return args.size() == 1 ? args[0] : arg(args, static_cast<std::size_t>(k));
}

// "runtime(nout, outs, nin, ins)".
std::string callOf(const Call& c, const std::vector<std::string>& outs) {
    std::string in, out;
    for (std::size_t k = 0; k < c.a.size(); ++k)
        in += (k ? ", " : "") + c.g.passRecord(c.a[k]);
    for (const std::string& o : outs) out += (out.empty() ? "" : ", ") + o;
    return std::string(c.fn.runtime) + "(" + std::to_string(outs.size()) + ", (Matrix*[]){" + out + "}, " +
           std::to_string(c.a.size()) + ", " + (in.empty() ? "0" : "(Matrix*[]){" + in + "}") + ");";
}

Val one(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(callOf(c, {d.ptr}));
    return Val{false, d.ptr, c.e.type->real, c.e.type->boxed};
}

void several(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> ptrs;
    for (const Dest& d : outs) ptrs.push_back(d.ptr);
    c.g.line(callOf(c, ptrs));
    // A value that may be a box, in a destination that may not hold one,
    // is a '~' of deal's: it goes at once, before a matrix operation
    // reuses the record.
    std::vector<Type> types;
    for (const auto& k : c.e.kids) types.push_back(*k->type);
    for (std::size_t k = 0; k < outs.size(); ++k)
        if (!outs[k].boxed && c.fn.type(types, static_cast<int>(k), static_cast<int>(outs.size())).boxed)
            c.g.line("vrtcFree(" + outs[k].ptr + ");");
}

const KnownFunction kFunctions[] = {
    {"fzero", 2, 3, 4, pointType, one, "vrtcFzero", nullptr, several},
    {"fminbnd", 3, 4, 4, pointType, one, "vrtcFminbnd", nullptr, several},
    {"fminsearch", 2, 3, 4, searchType, one, "vrtcFminsearch", nullptr, several},
    {"integral", 3, kManyArgs, 1, rule::realScalar, one, "vrtcIntegral"},
    {"quad", 3, 4, 2, rule::realScalar, one, "vrtcQuad", nullptr, several},
    {"trapz", 1, 2, 1, trapezoidType, one, "vrtcTrapz"},
    {"cumtrapz", 1, 2, 1, trapezoidType, one, "vrtcCumtrapz"},
    {"ode45", 3, 4, 2, odeType, one, "vrtcOde45", nullptr, several},
    {"ode23", 3, 4, 2, odeType, one, "vrtcOde23", nullptr, several},
    {"optimset", 0, kManyArgs, 1, optionsType, one, "vrtcOptimset"},
    {"odeset", 0, kManyArgs, 1, optionsType, one, "vrtcOdeset"},
    {"deal", 1, kManyArgs, 64, dealType, one, "vrtcDeal", nullptr, several},
};

}  // namespace

extern const Family kSolversFamily{"solvers", kFunctions};

bool takesFunctionFirst(const std::string& name) {
    static const char* const kTakers[] = {"fzero", "fminbnd", "fminsearch", "integral", "quad", "ode45", "ode23"};
    for (const char* taker : kTakers)
        if (name == taker) return true;
    return false;
}

}  // namespace vrtc
