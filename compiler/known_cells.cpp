// Known functions, family cells: the functions that take or give cell
// arrays and structures, the text functions of cells of texts, and the
// orders, sets and indices (sets.cpp), which take cells of texts too.
//
// Their arguments may be any value: a value that may carry a box is passed
// as it is (never checked as a number), and the support library's function
// checks the kinds and raises the language's error. Results that may be
// cells or structures have boxed types, so that they go into records
// kept for boxes.
#include "known.hpp"

namespace vrtc {

namespace {

const Type kBoxed{false, false, false, true};
// A cell, a structure or any matrix or text (getfield, strcat).
const Type kAnyValue{false, false, true, true};

bool anyBoxed(const std::vector<Type>& args) {
    for (const Type& t : args)
        if (t.boxed) return true;
    return false;
}

Type boxed(const std::vector<Type>&, int, int) { return kBoxed; }
Type anyValue(const std::vector<Type>&, int, int) { return kAnyValue; }
// cell2mat: the items' matrices or texts joined.
Type joined(const std::vector<Type>&, int, int) { return Type{false, false, true}; }
// strcmp and isfield: one truth of texts, a logical array of cells.
Type truthOrTruths(const std::vector<Type>& args, int, int) {
    return anyBoxed(args) ? Type{false, true, false} : Type{true, true, false};
}
Type isfieldType(const std::vector<Type>& args, int, int) {
    return args[1].boxed ? Type{false, true, false} : Type{true, true, false};
}
Type strcatType(const std::vector<Type>& args, int k, int nout) {
    return anyBoxed(args) ? kAnyValue : rule::text(args, k, nout);
}
// sort and unique: the values as the argument holds them, then positions.
Type orderType(const std::vector<Type>& args, int k, int) {
    if (k > 0) return Type{false, true, false};
    return args[0].boxed ? kBoxed : Type{false, args[0].real, args[0].text};
}

// The set functions: the values of both operands (a cell when either may
// be one), then positions.
Type setType(const std::vector<Type>& args, int k, int) {
    if (k > 0) return Type{false, true, false};
    if (args[0].boxed || args[1].boxed) return kBoxed;
    return Type{false, args[0].real && args[1].real, args[0].text || args[1].text};
}

// An argument as the support library's box-aware functions take it.
std::string raw(const Call& c, std::size_t k) { return c.a[k].boxed ? c.a[k].c : c.g.ownedRecord(c.a[k]); }

// runtime(out0, ..., outs up to maxOut (null when not asked for), the
// arguments up to maxIn (null when not given)).
std::string runtimeCall(const Call& c, const std::vector<std::string>& outs) {
    std::string call = std::string(c.fn.runtime) + "(";
    for (int k = 0; k < c.fn.maxOut; ++k) call += (k > 0 ? ", " : "") + (k < static_cast<int>(outs.size()) ? outs[k] : "0");
    for (int k = 0; k < c.fn.maxIn; ++k) call += ", " + (k < static_cast<int>(c.a.size()) ? raw(c, k) : "0");
    return call + ");";
}

Val result(const Call& c, const Dest& d) { return Val{false, d.ptr, c.e.type->real, c.e.type->boxed}; }

Val fixed(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(runtimeCall(c, {d.ptr}));
    return result(c, d);
}

void fixedOutputs(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> ptrs;
    for (const Dest& d : outs) ptrs.push_back(d.ptr);
    c.g.line(runtimeCall(c, ptrs));
}

// runtime(dst, count, (Matrix*[]){args}) for the functions of any number
// of arguments.
Val listed(const Call& c, const Dest* hint) {
    std::string list;
    for (std::size_t k = 0; k < c.a.size(); ++k) list += (k > 0 ? ", " : "") + raw(c, k);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(std::string(c.fn.runtime) + "(" + d.ptr + ", " + std::to_string(c.a.size()) + ", " +
             (list.empty() ? "0" : "(Matrix*[]){" + list + "}") + ");");
    return result(c, d);
}

Val issorted(const Call& c, const Dest*) {
    std::string call = "((double)vrtcIssorted(";
    for (std::size_t k = 0; k < 3; ++k) call += (k > 0 ? ", " : "") + (k < c.a.size() ? raw(c, k) : "0");
    return cDouble(call + "))");
}

// [s1, ..., sN] = ind2sub(sz, ind): the count of outputs decides how the
// extents are read.
void ind2subOutputs(const Call& c, const std::vector<Dest>& outs) {
    std::string list;
    for (const Dest& d : outs) list += (list.empty() ? "" : ", ") + d.ptr;
    c.g.line("vrtcInd2sub(" + std::to_string(outs.size()) + ", (Matrix*[]){" + list + "}, " + raw(c, 0) + ", " +
             raw(c, 1) + ");");
}

Val ind2sub(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    ind2subOutputs(c, {d});
    return result(c, d);
}

Val iscellstr(const Call& c, const Dest*) {
    if (!c.a[0].boxed) return cDouble("0.0");
    return cDouble("((double)vrtcIsCellstr(" + c.a[0].c + "))");
}

Val isfield(const Call& c, const Dest* hint) {
    if (c.a[1].boxed) return fixed(c, hint);
    return cDouble("((double)vrtcIsFieldName(" + raw(c, 0) + ", " + raw(c, 1) + "))");
}

// strcmp, strcmpi (runtime "1": letters folded).
Val compare(const Call& c, const Dest* hint) {
    const std::string fold = c.fn.runtime;
    if (!c.a[0].boxed && !c.a[1].boxed)
        return cDouble("((double)vrtcSameText(" + raw(c, 0) + ", " + raw(c, 1) + ", " + fold + "))");
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcStrcmpCells(" + d.ptr + ", " + raw(c, 0) + ", " + raw(c, 1) + ", " + fold + ");");
    return result(c, d);
}

// regexp: its outputs and options are counted at run time; regexpi
// (runtime "i") is regexp with 'ignorecase' before the options, which a
// later 'matchcase' overrides.
void regexpOutputs(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> ptrs, options;
    for (const Dest& d : outs) ptrs.push_back(d.ptr);
    if (c.fn.runtime != nullptr) options.push_back("vrtTempQORStr(\"ignorecase\")");
    for (std::size_t k = 2; k < c.a.size(); ++k) options.push_back(raw(c, k));
    std::string outList, optionList;
    for (const std::string& p : ptrs) outList += (outList.empty() ? "" : ", ") + p;
    for (const std::string& o : options) optionList += (optionList.empty() ? "" : ", ") + o;
    c.g.line("vrtcRegexp(" + std::to_string(outs.size()) + ", (Matrix*[]){" + outList + "}, " + raw(c, 0) + ", " +
             raw(c, 1) + ", " + std::to_string(options.size()) + ", " +
             (options.empty() ? "0" : "(Matrix*[]){" + optionList + "}") + ");");
}

Val regexpValue(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    regexpOutputs(c, {d});
    return result(c, d);
}

Val regexprep(const Call& c, const Dest* hint) {
    std::string options;
    for (std::size_t k = 3; k < c.a.size(); ++k) options += (options.empty() ? "" : ", ") + raw(c, k);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcRegexprep(" + d.ptr + ", " + raw(c, 0) + ", " + raw(c, 1) + ", " + raw(c, 2) + ", " +
             std::to_string(c.a.size() - 3) + ", " + (options.empty() ? "0" : "(Matrix*[]){" + options + "}") + ");");
    return result(c, d);
}

// regexprep gives a text for a text, a cell for a cell.
Type regexprepType(const std::vector<Type>& args, int k, int nout) {
    return args[0].boxed ? kAnyValue : rule::text(args, k, nout);
}

const KnownFunction kFunctions[] = {
    {"cell", 0, 2, 1, boxed, listed, "vrtcCell"},
    {"iscellstr", 1, 1, 1, rule::realScalar, iscellstr},
    {"cellstr", 1, 1, 1, boxed, fixed, "vrtcCellstr"},
    {"char", 1, kManyArgs, 1, rule::text, listed, "vrtcChar"},
    {"num2cell", 1, 1, 1, boxed, fixed, "vrtcNum2cell"},
    {"cell2mat", 1, 1, 1, joined, fixed, "vrtcCell2mat"},
    {"struct", 0, kManyArgs, 1, boxed, listed, "vrtcStruct"},
    {"fieldnames", 1, 1, 1, boxed, fixed, "vrtcFieldnames"},
    {"isfield", 2, 2, 1, isfieldType, isfield, "vrtcIsField"},
    {"rmfield", 2, 2, 1, boxed, fixed, "vrtcRmfield"},
    {"getfield", 2, 2, 1, anyValue, fixed, "vrtcGetfield"},
    {"setfield", 3, 3, 1, boxed, fixed, "vrtcSetfield"},
    {"orderfields", 1, 1, 2, orderType, fixed, "vrtcOrderfields", nullptr, fixedOutputs},
    {"strsplit", 1, 4, 1, boxed, fixed, "vrtcStrsplit"},
    {"strjoin", 1, 2, 1, rule::text, fixed, "vrtcStrjoin"},
    {"strcat", 1, kManyArgs, 1, strcatType, listed, "vrtcStrcat"},
    {"strcmp", 2, 2, 1, truthOrTruths, compare, "0"},
    {"strcmpi", 2, 2, 1, truthOrTruths, compare, "1"},
    {"sort", 1, 3, 2, orderType, fixed, "vrtcSort", nullptr, fixedOutputs},
    {"sortrows", 1, 3, 2, orderType, fixed, "vrtcSortrows", nullptr, fixedOutputs},
    {"issorted", 1, 3, 1, rule::realScalar, issorted},
    {"unique", 1, 4, 3, orderType, fixed, "vrtcUnique", nullptr, fixedOutputs},
    {"ismember", 2, 3, 2, rule::realMatrix, fixed, "vrtcIsMember", nullptr, fixedOutputs},
    {"intersect", 2, 4, 3, setType, fixed, "vrtcIntersect", nullptr, fixedOutputs},
    {"union", 2, 4, 3, setType, fixed, "vrtcUnion", nullptr, fixedOutputs},
    {"setdiff", 2, 4, 2, setType, fixed, "vrtcSetdiff", nullptr, fixedOutputs},
    {"setxor", 2, 4, 3, setType, fixed, "vrtcSetxor", nullptr, fixedOutputs},
    {"sub2ind", 2, kManyArgs, 1, rule::realMatrix, listed, "vrtcSub2ind"},
    {"ind2sub", 2, 2, 32, rule::realMatrix, ind2sub, nullptr, nullptr, ind2subOutputs},
    {"regexp", 2, kManyArgs, 7, anyValue, regexpValue, nullptr, nullptr, regexpOutputs},
    {"regexpi", 2, kManyArgs, 7, anyValue, regexpValue, "i", nullptr, regexpOutputs},
    {"regexprep", 3, kManyArgs, 1, regexprepType, regexprep},
};

}  // namespace

extern const Family kCellsFamily{"cells", kFunctions};

}  // namespace vrtc
