// Known functions, family reductions: along the first non-singleton
// dimension, through the support library's vrtcReduce; max and min also
// element-wise between two operands and with the index as a second output.
#include "known.hpp"

namespace vrtc {

namespace {

// A reduction of a C double is the value itself (runtime: the operation).
Val reduce(const Call& c, const Dest* hint) {
    if (c.a[0].scalar) return c.a[0];
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcReduce(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.fn.runtime + ");");
    return recordVal(d, c.e.type->real);
}

Val anyAll(const Call& c, const Dest* hint) {
    if (c.a[0].scalar) return cDouble("(double)(" + c.a[0].c + " != 0.0)");
    return reduce(c, hint);
}

bool isMin(const Call& c) { return c.fn.name[1] == 'i'; }

Type maxMinType(const std::vector<Type>& args, int k, int nout) {
    if (args.size() == 2) return Type{args[0].scalar && args[1].scalar, args[0].real && args[1].real, false};
    // [m, k] = max(x): the index is real.
    return Type{args[0].scalar, args[0].real || (nout > 1 && k == 1), false};
}

// max(a, b) element-wise (scalarC for real scalars), max(x) a reduction.
Val maxMin(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (a.size() == 1) return reduce(c, hint);
    if (a[0].scalar && a[1].scalar && isCScalar(c.e.type))
        return cDouble(std::string(c.fn.scalarC) + "(" + a[0].c + ", " + a[1].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcBinary(" + d.ptr + ", " + c.g.operand(a[0]) + ", " + c.g.operand(a[1]) + ", " +
             (isMin(c) ? "VRTC_MIN2" : "VRTC_MAX2") + ");");
    return recordVal(d, c.e.type->real);
}

void maxMinOutputs(const Call& c, const std::vector<Dest>& outs) {
    const Dest second = outs.size() > 1 ? outs[1] : Dest{c.g.newTemp(true), true};
    std::string x = c.g.operand(c.a[0]);
    // The operand may be one of the outputs: it is read after both are written.
    if (x == outs[0].ptr || x == second.ptr) {
        const Dest copy{c.g.newTemp(c.a[0].real), c.a[0].real};
        c.g.storeInto(copy, c.a[0]);
        x = copy.ptr;
    }
    c.g.line("vrtcMaxIndex(" + outs[0].ptr + ", " + second.ptr + ", " + x + ", " + (isMin(c) ? "1" : "0") + ");");
}

void maxMinCheck(const Node& call, int) {
    if (call.kids.size() != 1) errorAt(call.loc, "two outputs need the one-operand form of '" + call.text + "'");
}

Val find(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, "vrtFind(" + d.ptr + ", " + c.g.operand(c.a[0]) + ");");
    return recordVal(d, true);
}

const KnownFunction kFunctions[] = {
    {"sum", 1, 1, 1, rule::likeA, reduce, "VRTC_SUM"},
    {"prod", 1, 1, 1, rule::likeA, reduce, "VRTC_PROD"},
    {"cumsum", 1, 1, 1, rule::likeA, reduce, "VRTC_CUMSUM"},
    {"max", 1, 2, 2, maxMinType, maxMin, "VRTC_MAX", "vrtcMax", maxMinOutputs, maxMinCheck},
    {"min", 1, 2, 2, maxMinType, maxMin, "VRTC_MIN", "vrtcMin", maxMinOutputs, maxMinCheck},
    {"any", 1, 1, 1, rule::realLikeA, anyAll, "VRTC_ANY"},
    {"all", 1, 1, 1, rule::realLikeA, anyAll, "VRTC_ALL"},
    {"find", 1, 1, 1, rule::realMatrix, find},
};

}  // namespace

extern const Family kReductionsFamily{"reductions", kFunctions};

}  // namespace vrtc
