// Known functions, family construction and shape: the shape queries and
// the functions that make a matrix of a given shape or rearrange one
// (reshape, colon, and diff, range, flip, histcounts, accumarray through
// the support library's vrtcShapes).
#include "known.hpp"

namespace vrtc {

namespace {

// size(x) is [m n]; size(x, d) one size; [m, n] = size(x) two scalars.
Type sizeType(const std::vector<Type>& args, int, int nout) {
    return Type{nout > 1 || args.size() == 2, true, false};
}

Val size(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (a.size() == 2) {
        if (a[0].scalar) return cDouble("1.0");
        // Any value's extent, 1 beyond the second dimension.
        return cDouble("((double)vrtcDimension(" + a[0].c + ", vrtcDimensionArg(" + c.g.scalarOf(a[1]) + ")))");
    }
    const Dest d = c.g.destFor(c.e, hint);
    if (a[0].boxed) {
        // Any value's shape, a cell's or a structure array's too.
        const std::string m = c.g.newInt(), n = c.g.newInt();
        c.g.line(m + " = vrtcRows(" + a[0].c + "); " + n + " = vrtcColumns(" + a[0].c + ");");
        c.g.writeReal(d, "vrtAllocateMatrix(" + d.ptr + ", 1, 2);");
        c.g.line(recordField(d.ptr, "pr") + "[0] = (double)" + m + "; " + recordField(d.ptr, "pr") + "[1] = (double)" + n + ";");
        return recordVal(d, true);
    }
    c.g.writeReal(d, "vrtSize(" + d.ptr + ", " + c.g.operand(a[0]) + ");");
    return recordVal(d, true);
}

void sizeOutputs(const Call& c, const std::vector<Dest>& outs) {
    const std::string m = c.g.newInt(), n = c.g.newInt();
    if (c.a[0].scalar)
        c.g.line(m + " = 1; " + n + " = 1;");
    else if (c.a[0].boxed)
        c.g.line(m + " = vrtcRows(" + c.a[0].c + "); " + n + " = vrtcColumns(" + c.a[0].c + ");");
    else
        c.g.line("vrtGetMatrixSize(&" + m + ", &" + n + ", " + c.a[0].c + ");");
    c.g.writeReal(outs[0], "vrtCreateRealScalar(" + outs[0].ptr + ", (double)" + m + ");");
    if (outs.size() > 1) c.g.writeReal(outs[1], "vrtCreateRealScalar(" + outs[1].ptr + ", (double)" + n + ");");
    // Every value has two dimensions: the third extent is 1.
    if (outs.size() > 2) c.g.writeReal(outs[2], "vrtCreateRealScalar(" + outs[2].ptr + ", 1.0);");
}

void sizeCheck(const Node& call, int) {
    if (call.kids.size() != 1) errorAt(call.loc, "size with a dimension has one output");
}

// length, numel and isempty of a C double are constants (scalarC); of a
// record, the query (runtime; numel reads the record's sizes).
Val query(const Call& c, const Dest*) {
    const Val& x = c.a[0];
    if (x.scalar) return cDouble(c.fn.scalarC);
    if (x.boxed) {
        // Any value's shape, a cell's or a structure array's too.
        const std::string numel = "((double)vrtcRows(" + x.c + ") * (double)vrtcColumns(" + x.c + "))";
        const std::string name = c.fn.name;
        if (name == "numel") return cDouble(numel);
        if (name == "isempty") return cDouble("((double)(" + numel + " == 0.0))");
        return cDouble("((double)vrtcLength(" + x.c + "))");
    }
    if (c.fn.runtime == nullptr)
        return cDouble("((double)" + recordField(x.c, "m") + " * (double)" + recordField(x.c, "n") + ")");
    return cDouble("((double)" + std::string(c.fn.runtime) + "(" + x.c + "))");
}

Type filledType(const std::vector<Type>& args, int, int) { return Type{args.empty(), true, false}; }

// zeros, ones, eye, nan, inf, true, false: with no argument the scalar
// (scalarC); with (n), (m, n) or a size vector ([m n], size(A)) the m x n
// matrix, eye's through vrtcEye (runtime), the others' through vrtcFill.
Val filled(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    if (a.empty()) return cDouble(c.fn.scalarC);
    const Dest d = c.g.destFor(c.e, hint);
    const std::string m = c.g.newInt(), n = c.g.newInt();
    if (a.size() == 1 && !a[0].scalar) {
        c.g.line("vrtcSizeVector(&" + m + ", &" + n + ", " + c.g.operand(a[0]) + ");");
    } else {
        c.g.line(m + " = vrtcSize(" + c.g.scalarOf(a[0]) + ");");
        c.g.line(n + " = " + (a.size() > 1 ? "vrtcSize(" + c.g.scalarOf(a[1]) + ")" : m) + ";");
    }
    if (c.fn.runtime != nullptr)
        c.g.writeReal(d, std::string(c.fn.runtime) + "(" + d.ptr + ", " + m + ", " + n + ");");
    else
        c.g.writeReal(d, "vrtcFill(" + d.ptr + ", " + m + ", " + n + ", " + c.fn.scalarC + ");");
    return recordVal(d, true);
}

// issquare and ndims of any value; of a C double, constants.
Val extent(const Call& c, const Dest*) {
    const Val& x = c.a[0];
    const std::string name = c.fn.name;
    if (x.scalar || name == "ndims") return cDouble(c.fn.scalarC);
    const std::string m = x.boxed ? "vrtcRows(" + x.c + ")" : "vrtGetDimensionSize(" + x.c + ", 1)";
    const std::string n = x.boxed ? "vrtcColumns(" + x.c + ")" : "vrtGetDimensionSize(" + x.c + ", 2)";
    return cDouble("((double)(" + m + " == " + n + "))");
}

// colon(a, b) and colon(a, s, b) are a:b and a:s:b (first elements).
Val colon(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    std::string list;
    for (const Val& v : c.a) list += ", " + c.g.scalarOf(v);
    c.g.writeReal(d, std::string(c.a.size() == 2 ? "vrtColon2(" : "vrtColon(") + d.ptr + list + ");");
    return recordVal(d, true);
}

Type reshapeType(const std::vector<Type>& args, int, int) { return Type{false, args[0].real, args[0].text}; }

Val reshape(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    const Dest d = c.g.destFor(c.e, hint);
    const std::string m = c.g.newInt(), n = c.g.newInt();
    if (a.size() == 3 && a[1].scalar && a[2].scalar) {
        c.g.line(m + " = vrtcSize(" + a[1].c + ");");
        c.g.line(n + " = vrtcSize(" + a[2].c + ");");
    } else {
        // A size vector, or sizes of which one may be [].
        const std::string x = c.g.ownedRecord(a[0]), s1 = c.g.ownedRecord(a[1]);
        const std::string s2 = a.size() == 3 ? c.g.ownedRecord(a[2]) : "0";
        c.g.line("vrtcReshapeSizes(&" + m + ", &" + n + ", " + x + ", " + s1 + ", " + s2 + ");");
    }
    const std::string x = c.g.operand(a[0]);
    const std::string call = "vrtReshape(" + d.ptr + ", " + x + ", " + m + ", " + n + ");";
    if (a[0].real)
        c.g.writeReal(d, call);
    else
        c.g.writeComplex(d, "vrtcIsComplex(" + x + ")", call);
    c.g.line("vrtcEmptyShape(" + d.ptr + ", " + m + ", " + n + ");");
    return recordVal(d, c.e.type->real);
}

// diff, range, flip, histcounts, accumarray: vrtcShapes (runtime: the operation).
Val shapes(const Call& c, const Dest* hint) {
    const std::string args = c.formatted(0);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcShapes(" + d.ptr + ", " + c.fn.runtime + ", " + args + ");");
    return recordVal(d, c.e.type->real);
}

// [n, edges] = histcounts(x, edges): the edges as given.
void histcountsOutputs(const Call& c, const std::vector<Dest>& outs) {
    const std::string args = c.formatted(0);
    const Dest counts{c.g.newTemp(true), true};
    c.g.line("vrtcShapes(" + counts.ptr + ", VRTC_SH_HISTCOUNTS, " + args + ");");
    c.g.storeInto(outs[1], c.a[1]);
    c.g.storeInto(outs[0], recordVal(counts, true));
}

Type flipType(const std::vector<Type>& args, int, int) { return Type{false, args[0].real, args[0].text}; }

const KnownFunction kFunctions[] = {
    {"size", 1, 2, 3, sizeType, size, nullptr, nullptr, sizeOutputs, sizeCheck},
    {"length", 1, 1, 1, rule::realScalar, query, "vrtGetLength", "1.0"},
    {"numel", 1, 1, 1, rule::realScalar, query, nullptr, "1.0"},
    {"isempty", 1, 1, 1, rule::realScalar, query, "vrtIsEmpty", "0.0"},
    {"ndims", 1, 1, 1, rule::realScalar, extent, nullptr, "2.0"},
    {"issquare", 1, 1, 1, rule::realScalar, extent, nullptr, "1.0"},
    {"zeros", 0, 2, 1, filledType, filled, nullptr, "0.0"},
    {"ones", 0, 2, 1, filledType, filled, nullptr, "1.0"},
    {"eye", 0, 2, 1, filledType, filled, "vrtcEye", "1.0"},
    {"Inf", 0, 2, 1, filledType, filled, nullptr, "HUGE_VAL"},
    {"inf", 0, 2, 1, filledType, filled, nullptr, "HUGE_VAL"},
    {"NaN", 0, 2, 1, filledType, filled, nullptr, "NAN"},
    {"nan", 0, 2, 1, filledType, filled, nullptr, "NAN"},
    {"true", 0, 2, 1, filledType, filled, nullptr, "1.0"},
    {"false", 0, 2, 1, filledType, filled, nullptr, "0.0"},
    {"reshape", 2, 3, 1, reshapeType, reshape},
    {"colon", 2, 3, 1, rule::realMatrix, colon},
    {"diff", 1, 3, 1, rule::realMatrix, shapes, "VRTC_SH_DIFF"},
    {"range", 1, 2, 1, rule::realMatrix, shapes, "VRTC_SH_RANGE"},
    {"flip", 1, 2, 1, flipType, shapes, "VRTC_SH_FLIP"},
    {"histcounts", 2, 2, 2, rule::realMatrix, shapes, "VRTC_SH_HISTCOUNTS", nullptr, histcountsOutputs},
    {"accumarray", 2, 3, 1, rule::realMatrix, shapes, "VRTC_SH_ACCUMARRAY"},
};

}  // namespace

extern const Family kShapeFamily{"shape", kFunctions};

}  // namespace vrtc
