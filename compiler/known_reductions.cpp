// Known functions, family reductions: along the first non-singleton
// dimension, a given one or 'all', through the support library's
// vrtcReduce and vrtcReduceDim; max and min also element-wise between two
// operands and with the index as a second output; find with its count,
// direction and [r, c, v] outputs.
#include "known.hpp"

namespace vrtc {

namespace {

// A record of a value that must be read after the outputs are written: a
// copy when it is one of them.
std::string apart(const Call& c, const Val& v, const std::vector<Dest>& outs) {
    const std::string r = c.g.ownedRecord(v);
    for (const Dest& o : outs)
        if (r == o.ptr) {
            const Dest copy{c.g.newTemp(v.real), v.real};
            c.g.storeInto(copy, v);
            return copy.ptr;
        }
    return r;
}

// A C double dimension is checked where the operand needs no call.
void checkScalarDimension(const Call& c, std::size_t k) {
    if (c.a.size() > k && c.a[k].scalar) c.g.line("(void)vrtcDimensionArg(" + c.a[k].c + ");");
}

// A reduction of a C double is the value itself (runtime: the operation);
// (x, dim) and (x, 'all') go through vrtcReduceDim.
Val reduce(const Call& c, const Dest* hint) {
    if (c.a[0].scalar) {
        checkScalarDimension(c, 1);
        return c.a[0];
    }
    const Dest d = c.g.destFor(c.e, hint);
    if (c.a.size() > 1) {
        const std::string x = c.g.ownedRecord(c.a[0]), dim = c.g.ownedRecord(c.a[1]);
        c.g.line("vrtcReduceDim(" + d.ptr + ", " + x + ", " + c.fn.runtime + ", " + dim + ");");
    } else {
        c.g.line("vrtcReduce(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.fn.runtime + ");");
    }
    return recordVal(d, c.e.type->real);
}

Val anyAll(const Call& c, const Dest* hint) {
    // any skips NaN; all counts it as nonzero.
    if (c.a[0].scalar) checkScalarDimension(c, 1);
    if (c.a[0].scalar && c.fn.runtime == std::string("VRTC_ANY"))
        return cDouble("(double)(" + c.a[0].c + " != 0.0 && " + c.a[0].c + " == " + c.a[0].c + ")");
    if (c.a[0].scalar) return cDouble("(double)(" + c.a[0].c + " != 0.0)");
    return reduce(c, hint);
}

bool isMin(const Call& c) { return c.fn.name[1] == 'i'; }

// max(a, b) is element-wise; max(x), max(x, [], dim) reductions.
Type maxMinType(const std::vector<Type>& args, int k, int nout) {
    if (args.size() == 2) return Type{args[0].scalar && args[1].scalar, args[0].real && args[1].real, false};
    // [m, k] = max(x): the index is real.
    return Type{args[0].scalar, args[0].real || (nout > 1 && k == 1), false};
}

// max(x, [], dim) into values and positions (null).
void extremesDim(const Call& c, const std::string& values, const std::string& positions,
                 const std::vector<Dest>& outs) {
    const std::string x = apart(c, c.a[0], outs), b = apart(c, c.a[1], outs), dim = apart(c, c.a[2], outs);
    c.g.line("vrtcExtremesDim(" + values + ", " + positions + ", " + x + ", " + b + ", " + dim + ", " +
             (isMin(c) ? "1" : "0") + ");");
}

// max(a, b) element-wise (scalarC for real scalars), max(x) a reduction.
Val maxMin(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (a.size() == 1) return reduce(c, hint);
    if (a.size() == 3) {
        if (a[0].scalar) {
            checkScalarDimension(c, 2);
            return a[0];  // the value itself, along any dimension
        }
        const Dest d = c.g.destFor(c.e, hint);
        extremesDim(c, d.ptr, "0", {});
        return recordVal(d, c.e.type->real);
    }
    if (a[0].scalar && a[1].scalar && isCScalar(c.e.type))
        return cDouble(std::string(c.fn.scalarC) + "(" + a[0].c + ", " + a[1].c + ")");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcBinary(" + d.ptr + ", " + c.g.operand(a[0]) + ", " + c.g.operand(a[1]) + ", " +
             (isMin(c) ? "VRTC_MIN2" : "VRTC_MAX2") + ");");
    return recordVal(d, c.e.type->real);
}

void maxMinOutputs(const Call& c, const std::vector<Dest>& outs) {
    const Dest second = outs.size() > 1 ? outs[1] : Dest{c.g.newTemp(true), true};
    if (c.a.size() == 3) return extremesDim(c, outs[0].ptr, second.ptr, {outs[0], second});
    // The operand may be one of the outputs: it is read after both are written.
    const std::string x = apart(c, c.a[0], {outs[0], second});
    c.g.line("vrtcMaxIndex(" + outs[0].ptr + ", " + second.ptr + ", " + x + ", " + (isMin(c) ? "1" : "0") + ");");
}

void maxMinCheck(const Node& call, int) {
    if (call.kids.size() == 2)
        errorAt(call.loc, "'" + call.text + "' with two matrices to compare and two output arguments is not supported");
}

// find's positions are real; [r, c, v] = find(x): v has x's realness.
Type findType(const std::vector<Type>& args, int k, int) { return Type{false, k != 2 || args[0].real, false}; }

// vrtcFind(nout, outs, x, n, direction): the optional arguments null when absent.
void findInto(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> args;
    for (std::size_t k = 0; k < 3; ++k) args.push_back(k < c.a.size() ? apart(c, c.a[k], outs) : "0");
    std::string list;
    for (const Dest& o : outs) list += (list.empty() ? "" : ", ") + o.ptr;
    c.g.line("vrtcFind(" + std::to_string(outs.size()) + ", (Matrix*[]){" + list + "}, " + args[0] + ", " + args[1] +
             ", " + args[2] + ");");
}

Val find(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    findInto(c, {d});
    return recordVal(d, true);
}

const KnownFunction kFunctions[] = {
    {"sum", 1, 2, 1, rule::likeA, reduce, "VRTC_SUM"},
    {"prod", 1, 2, 1, rule::likeA, reduce, "VRTC_PROD"},
    {"cumsum", 1, 2, 1, rule::likeA, reduce, "VRTC_CUMSUM"},
    {"max", 1, 3, 2, maxMinType, maxMin, "VRTC_MAX", "vrtcMax", maxMinOutputs, maxMinCheck},
    {"min", 1, 3, 2, maxMinType, maxMin, "VRTC_MIN", "vrtcMin", maxMinOutputs, maxMinCheck},
    {"any", 1, 2, 1, rule::realLikeA, anyAll, "VRTC_ANY"},
    {"all", 1, 2, 1, rule::realLikeA, anyAll, "VRTC_ALL"},
    {"find", 1, 3, 3, findType, find, nullptr, nullptr, findInto},
};

}  // namespace

extern const Family kReductionsFamily{"reductions", kFunctions};

}  // namespace vrtc
