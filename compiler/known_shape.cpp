// Known functions, family construction and shape: the shape queries and
// the functions that make a matrix of a given shape.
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
        return cDouble("((double)" + std::string(a[0].boxed ? "vrtcDimension(" : "vrtGetDimensionSize(") + a[0].c +
                       ", vrtcSize(" + c.g.scalarOf(a[1]) + ")))");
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

// zeros, ones, eye: with no argument the scalar (scalarC); with sizes, the
// support library's m x n form (runtime).
Val filled(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    const std::string name = c.fn.name;
    if (a.empty()) return cDouble(c.fn.scalarC);
    const Dest d = c.g.destFor(c.e, hint);
    if (a.size() == 1 && !a[0].scalar) {
        if (name == "eye") {
            // eye(n) is n x n, eye([m n]) m x n.
            const std::string m = c.g.newInt(), n = c.g.newInt();
            const std::string s = c.g.operand(a[0]);
            c.g.line(m + " = vrtcSize(vrtGetRealVectorElement(" + s + ", 1));");
            c.g.line(n + " = (double)" + recordField(s, "m") + " * (double)" + recordField(s, "n") +
                     " >= 2.0 ? vrtcSize(vrtGetRealVectorElement(" + s + ", 2)) : " + m + ";");
            c.g.writeReal(d, "vrtcEye(" + d.ptr + ", " + m + ", " + n + ");");
        } else {
            c.g.writeReal(d, std::string(name == "zeros" ? "vrtZeros(" : "vrtOnes(") + d.ptr + ", " + c.g.operand(a[0]) + ");");
        }
        return recordVal(d, true);
    }
    const std::string m = c.g.newInt();
    c.g.line(m + " = vrtcSize(" + c.g.scalarOf(a[0]) + ");");
    const std::string n = a.size() > 1 ? c.g.newInt() : m;
    if (a.size() > 1) c.g.line(n + " = vrtcSize(" + c.g.scalarOf(a[1]) + ");");
    c.g.writeReal(d, std::string(c.fn.runtime) + "(" + d.ptr + ", " + m + ", " + n + ");");
    c.g.line("vrtcEmptyShape(" + d.ptr + ", " + m + ", " + n + ");");  // zeros(1, 0) is 1x0
    return recordVal(d, true);
}

Type reshapeType(const std::vector<Type>& args, int, int) { return Type{false, args[0].real, args[0].text}; }

Val reshape(const Call& c, const Dest* hint) {
    const auto& a = c.a;
    const Dest d = c.g.destFor(c.e, hint);
    const std::string m = c.g.newInt(), n = c.g.newInt();
    if (a.size() == 3) {
        c.g.line(m + " = vrtcSize(" + c.g.scalarOf(a[1]) + ");");
        c.g.line(n + " = vrtcSize(" + c.g.scalarOf(a[2]) + ");");
    } else {
        const std::string s = c.g.operand(a[1]);
        c.g.line(m + " = vrtcSize(vrtGetRealVectorElement(" + s + ", 1));");
        c.g.line(n + " = vrtcSize(vrtGetRealVectorElement(" + c.g.operand(a[1]) + ", 2));");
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

const KnownFunction kFunctions[] = {
    {"size", 1, 2, 2, sizeType, size, nullptr, nullptr, sizeOutputs, sizeCheck},
    {"length", 1, 1, 1, rule::realScalar, query, "vrtGetLength", "1.0"},
    {"numel", 1, 1, 1, rule::realScalar, query, nullptr, "1.0"},
    {"isempty", 1, 1, 1, rule::realScalar, query, "vrtIsEmpty", "0.0"},
    {"zeros", 0, 2, 1, filledType, filled, "vrtZerosMN", "0.0"},
    {"ones", 0, 2, 1, filledType, filled, "vrtOnesMN", "1.0"},
    {"eye", 0, 2, 1, filledType, filled, "vrtcEye", "1.0"},
    {"reshape", 2, 3, 1, reshapeType, reshape},
};

}  // namespace

extern const Family kShapeFamily{"shape", kFunctions};

}  // namespace vrtc
