// Known functions, family stats: statistics along a dimension,
// construction (linspace, logspace, magic, repmat, meshgrid),
// rearrangement (flips, rot90, circshift, diag, triu, tril, cat), histc, the
// conversions logical and double, nnz, and the shape and class tests. The
// matrix functions go through the support library's vrtcStat (runtime:
// its operation); on a C double those that give the value itself give it.
#include "known.hpp"

namespace vrtc {

namespace {

Type arg0(const std::vector<Type>& args) { return args.empty() ? Type{} : args[0]; }

// The value itself for one C double argument, else a matrix of x's realness.
Type sameOnScalar(const std::vector<Type>& args, int, int) {
    const Type a = arg0(args);
    return Type{args.size() == 1 && a.scalar, a.real, false};
}
// As sameOnScalar, and a text stays a text.
Type rearranged(const std::vector<Type>& args, int, int) {
    const Type a = arg0(args);
    return Type{args.size() == 1 && a.scalar, a.real, a.text};
}
// fliplr and flipud take cells and structure arrays too.
Type flippedType(const std::vector<Type>& args, int k, int nout) {
    return arg0(args).boxed ? Type{false, false, false, true} : rearranged(args, k, nout);
}
Type realOnScalar(const std::vector<Type>& args, int, int) {
    return Type{args.size() == 1 && arg0(args).scalar, true, false};
}
Type realRows(const std::vector<Type>&, int, int) { return Type{false, true, false}; }
Type rearrangedMatrix(const std::vector<Type>& args, int, int) { return Type{false, arg0(args).real, arg0(args).text}; }
Type numericMatrix(const std::vector<Type>& args, int, int) { return Type{false, arg0(args).real, false}; }

// The parts of cat and its forms: complex when one is, a text when one is.
Type catenated(const std::vector<Type>& args, int, int) {
    Type t{false, true, false};
    for (std::size_t k = 0; k < args.size(); ++k) {
        t.real = t.real && args[k].real;
        t.text = t.text || args[k].text;
    }
    return t;
}
Type meshType(const std::vector<Type>& args, int k, int) {
    const Type a = k == 1 && args.size() > 1 ? args[1] : arg0(args);
    return Type{false, a.real, false};
}

// vrtcStat(dst, op, count, (Matrix*[]){records}): the result's
// complexity is the support library's to settle.
std::string stat(const std::vector<std::string>& records, const std::string& op, const std::string& dst) {
    std::string list;
    for (const std::string& r : records) list += (list.empty() ? "" : ", ") + r;
    return "vrtcStat(" + dst + ", " + op + ", " + std::to_string(records.size()) + ", " +
           (list.empty() ? "0" : "(Matrix*[]){" + list + "}") + ");";
}

Val onRecords(const Call& c, const Dest* hint) {
    if (c.a.size() == 1 && c.a[0].scalar && c.e.type->scalar) return c.a[0];
    std::vector<std::string> records;
    for (const Val& v : c.a) records.push_back(c.g.ownedRecord(v));
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(stat(records, c.fn.runtime, d.ptr));
    return recordVal(d, c.e.type->real);
}

// fliplr and flipud of a value that may be a cell or a structure array:
// its elements reordered by libvrtcrt, a matrix as onRecords flips it.
Val flipped(const Call& c, const Dest* hint) {
    if (!c.a[0].boxed) return onRecords(c, hint);
    const Dest d = c.g.destFor(c.e, hint);
    const std::string a = c.g.passRecord(c.a[0]);
    const std::string lr = std::string(c.fn.runtime) == "VRTC_ST_FLIPLR" ? "1" : "0";
    c.g.line("if (vrtcIsBoxed(" + a + ")) vrtcFlipElements(" + d.ptr + ", " + a + ", " + lr + ");");
    c.g.line("else " + stat({a}, c.fn.runtime, d.ptr));
    return Val{false, d.ptr, false, true};
}

// [X, Y] = meshgrid(x, y), ndgrid(x, y): both read before either is
// written; runtime names the grids' operations without their X and Y.
void meshOutputs(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> records;
    for (const Val& v : c.a) {
        std::string r = c.g.ownedRecord(v);
        for (const Dest& o : outs)
            if (r == o.ptr) {
                const Dest copy{c.g.newTemp(v.real), v.real};
                c.g.storeInto(copy, v);
                r = copy.ptr;
            }
        records.push_back(r);
    }
    // [X, Y] = grid(x) is grid(x, x); one output of one argument keeps the
    // one argument (ndgrid's is then the column x(:)).
    if (records.size() == 1 && outs.size() > 1) records.push_back(records[0]);
    for (std::size_t k = 0; k < outs.size(); ++k)
        c.g.line(stat(records, std::string(c.fn.runtime) + (k == 0 ? "X" : "Y"), outs[k].ptr));
}

Val meshgrid(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    meshOutputs(c, {d});
    return recordVal(d, c.e.type->real);
}

// logical of a C double: 0 or 1, NaN reported.
Val logical(const Call& c, const Dest* hint) {
    if (c.a[0].scalar) return cDouble("((double)vrtcLogical(" + c.a[0].c + "))");
    return onRecords(c, hint);
}

Val nnz(const Call& c, const Dest*) {
    if (c.a[0].scalar) return cDouble("((double)(" + c.a[0].c + " != 0.0))");
    return cDouble("vrtcNnz(" + c.g.operand(c.a[0]) + ")");
}

// The shape tests read any value's shape; a C double passes every one.
Val shapeTest(const Call& c, const Dest*) {
    const Val& x = c.a[0];
    const std::string name = c.fn.name;
    if (x.scalar || name == "ismatrix") return cDouble("1.0");  // every value has two dimensions
    const std::string m = "vrtcRows(" + x.c + ")", n = "vrtcColumns(" + x.c + ")";
    std::string test;
    if (name == "isscalar") test = m + " == 1 && " + n + " == 1";
    if (name == "isvector") test = m + " == 1 || " + n + " == 1";
    if (name == "isrow") test = m + " == 1";
    if (name == "iscolumn") test = n + " == 1";
    return cDouble("((double)(" + test + "))");
}

// isnumeric, isfloat: a number, not a text nor a box; islogical,
// isinteger: compiled code has neither class (runtime null).
Val classTest(const Call& c, const Dest*) {
    const Val& x = c.a[0];
    if (c.fn.runtime == nullptr) return cDouble("0.0");
    if (x.scalar) return cDouble("1.0");
    const std::string number = "(" + recordField(x.c, "string_flag") + " != 1)";
    if (!x.boxed) return cDouble("((double)" + number + ")");
    return cDouble("((double)(vrtcKind(" + x.c + ") == VRTC_MATRIX && " + number + "))");
}

const KnownFunction kFunctions[] = {
    {"mean", 1, 2, 1, sameOnScalar, onRecords, "VRTC_ST_MEAN"},
    {"median", 1, 2, 1, realOnScalar, onRecords, "VRTC_ST_MEDIAN"},
    {"mode", 1, 2, 1, realOnScalar, onRecords, "VRTC_ST_MODE"},
    {"var", 1, 3, 1, realRows, onRecords, "VRTC_ST_VAR"},
    {"std", 1, 3, 1, realRows, onRecords, "VRTC_ST_STD"},
    {"cumprod", 1, 2, 1, sameOnScalar, onRecords, "VRTC_ST_CUMPROD"},
    {"cummax", 1, 2, 1, realOnScalar, onRecords, "VRTC_ST_CUMMAX"},
    {"cummin", 1, 2, 1, realOnScalar, onRecords, "VRTC_ST_CUMMIN"},
    {"linspace", 2, 3, 1, realRows, onRecords, "VRTC_ST_LINSPACE"},
    {"logspace", 2, 3, 1, realRows, onRecords, "VRTC_ST_LOGSPACE"},
    {"magic", 1, 1, 1, realRows, onRecords, "VRTC_ST_MAGIC"},
    {"repmat", 2, 3, 1, rearrangedMatrix, onRecords, "VRTC_ST_REPMAT"},
    {"meshgrid", 1, 2, 2, meshType, meshgrid, "VRTC_ST_MESH", nullptr, meshOutputs},
    {"ndgrid", 1, 2, 2, meshType, meshgrid, "VRTC_ST_NDGRID", nullptr, meshOutputs},
    {"fliplr", 1, 1, 1, flippedType, flipped, "VRTC_ST_FLIPLR"},
    {"flipud", 1, 1, 1, flippedType, flipped, "VRTC_ST_FLIPUD"},
    {"rot90", 1, 2, 1, rearranged, onRecords, "VRTC_ST_ROT90"},
    {"circshift", 2, 3, 1, rearrangedMatrix, onRecords, "VRTC_ST_CIRCSHIFT"},
    {"diag", 1, 2, 1, sameOnScalar, onRecords, "VRTC_ST_DIAG"},
    {"triu", 1, 2, 1, numericMatrix, onRecords, "VRTC_ST_TRIU"},
    {"tril", 1, 2, 1, numericMatrix, onRecords, "VRTC_ST_TRIL"},
    {"cat", 1, kManyArgs, 1, catenated, onRecords, "VRTC_ST_CAT"},
    {"horzcat", 0, kManyArgs, 1, catenated, onRecords, "VRTC_ST_HORZCAT"},
    {"vertcat", 0, kManyArgs, 1, catenated, onRecords, "VRTC_ST_VERTCAT"},
    {"histc", 2, 2, 1, realRows, onRecords, "VRTC_ST_HISTC"},
    {"logical", 1, 1, 1, realOnScalar, logical, "VRTC_ST_LOGICAL"},
    {"double", 1, 1, 1, sameOnScalar, onRecords, "VRTC_ST_DOUBLE"},
    {"nnz", 1, 1, 1, rule::realScalar, nnz},
    {"isscalar", 1, 1, 1, rule::realScalar, shapeTest},
    {"isvector", 1, 1, 1, rule::realScalar, shapeTest},
    {"isrow", 1, 1, 1, rule::realScalar, shapeTest},
    {"iscolumn", 1, 1, 1, rule::realScalar, shapeTest},
    {"ismatrix", 1, 1, 1, rule::realScalar, shapeTest},
    {"isnumeric", 1, 1, 1, rule::realScalar, classTest, "number"},
    {"isfloat", 1, 1, 1, rule::realScalar, classTest, "number"},
    {"islogical", 1, 1, 1, rule::realScalar, classTest},
    {"isinteger", 1, 1, 1, rule::realScalar, classTest},
};

}  // namespace

extern const Family kStatsFamily{"stats", kFunctions};

}  // namespace vrtc
