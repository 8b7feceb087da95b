// Known functions, family handles: calls through function values (feval),
// what a handle says of itself (func2str, class, is_function_handle, isa),
// handles made from names (str2func), isequal, which compares handles as
// well as matrices, and the functions that call a handle per element
// (cellfun, arrayfun; runtime/maps.cpp). The support library's side is runtime/handles.cpp.
#include "known.hpp"

namespace vrtc {

namespace {

Type anyValue(const std::vector<Type>&, int, int) { return Type{false, false, true, true}; }
Type handleValue(const std::vector<Type>&, int, int) { return Type{false, false, false, true}; }

bool isUniformOutput(const std::string& text) {
    static const char kName[] = "uniformoutput";
    if (text.size() != sizeof kName - 1) return false;
    for (std::size_t k = 0; k < text.size(); ++k)
        if ((text[k] | 0x20) != kName[k]) return false;
    return true;
}

// The library's table of names, for a function named at run time.
const char kNames[] = "vrtcNames, (int)(sizeof vrtcNames / sizeof vrtcNames[0])";

// The record of the handle that argument k stands for: a handle as it is,
// a name given at run time looked up in the library's table.
std::string handleOf(const Call& c, std::size_t k) {
    if (!namedAtRunTime(*c.e.kids[k])) return c.a[k].c;
    const std::string h = c.g.newBoxTemp();
    c.g.line("vrtcFunctionOf(" + h + ", " + c.g.passRecord(c.a[k]) + ", " + kNames + ");");
    return h;
}

// feval(f, args...) into the given outputs.
void call(const Call& c, const std::vector<Dest>& outs) {
    const std::string h = handleOf(c, 0);
    std::string args, results;
    for (std::size_t k = 1; k < c.a.size(); ++k) args += (args.empty() ? "" : ", ") + c.g.passRecord(c.a[k]);
    for (const Dest& d : outs) results += (results.empty() ? "" : ", ") + d.ptr;
    c.g.line("vrtcCall(" + h + ", " + std::to_string(outs.size()) + ", (Matrix*[]){" + results + "}, " +
             std::to_string(c.a.size() - 1) + ", " + (args.empty() ? "0" : "(Matrix*[]){" + args + "}") + ");");
}

Val feval(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    call(c, {d});
    return Val{false, d.ptr, false, true};
}

void fevalOutputs(const Call& c, const std::vector<Dest>& outs) { call(c, outs); }

// cellfun and arrayfun (runtime "1" and "0": over cells or not) into
// the given outputs: the function, the data, and a 'UniformOutput' pair
// written last.
void map(const Call& c, const std::vector<Dest>& outs) {
    const std::string h = handleOf(c, 0);
    std::size_t data = c.a.size();
    std::string uniform = "1";
    if (data >= 4 && c.e.kids[data - 2]->kind == NodeKind::String && isUniformOutput(c.e.kids[data - 2]->text)) {
        uniform = "vrtcLogical(" + c.g.scalarOf(c.a[data - 1]) + ")";
        data -= 2;
    }
    std::string args, results;
    for (std::size_t k = 1; k < data; ++k) args += (args.empty() ? "" : ", ") + c.g.passRecord(c.a[k]);
    for (const Dest& d : outs) results += (results.empty() ? "" : ", ") + d.ptr;
    c.g.line("vrtcMap(" + std::string(c.fn.runtime) + ", " + h + ", " + uniform + ", " + std::to_string(outs.size()) +
             ", (Matrix*[]){" + results + "}, " + std::to_string(data - 1) + ", (Matrix*[]){" + args + "});");
}

// The results are written after every call, so any destination will do
// but one the function or the data are read from: a temporary of its own.
Val mapValue(const Call& c, const Dest*) {
    const Dest d = c.g.destFor(c.e, nullptr);
    map(c, {d});
    return Val{false, d.ptr, false, true};
}

void mapOutputs(const Call& c, const std::vector<Dest>& outs) { map(c, outs); }

Val str2func(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcFunctionOf(" + d.ptr + ", " + c.g.passRecord(c.a[0]) + ", " + kNames + ");");
    return Val{false, d.ptr, false, true};
}

// A text made from any value (func2str, class): the support library's
// function of the value as it is.
Val textOf(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(std::string(c.fn.runtime) + "(" + d.ptr + ", " + c.g.passRecord(c.a[0]) + ");");
    return recordVal(d, true);
}

Val isHandle(const Call& c, const Dest*) {
    if (!c.a[0].boxed) return cDouble("0.0");
    return cDouble("((double)(vrtcKind(" + c.a[0].c + ") == VRTC_HANDLE))");
}

// A truth of the first value as it is against each other one (isa,
// isequal(a, b, c, ...)), every one true.
Val truthOfTwo(const Call& c, const Dest*) {
    const std::string first = c.g.passRecord(c.a[0]);
    std::string all;
    for (std::size_t k = 1; k < c.a.size(); ++k)
        all += (k > 1 ? " && " : "") + std::string(c.fn.runtime) + "(" + first + ", " + c.g.passRecord(c.a[k]) + ")";
    return cDouble("((double)(" + all + "))");
}

const KnownFunction kFunctions[] = {
    {"feval", 1, kManyArgs, 64, anyValue, feval, nullptr, nullptr, fevalOutputs},
    {"str2func", 1, 1, 1, handleValue, str2func},
    {"func2str", 1, 1, 1, rule::text, textOf, "vrtcFunc2str"},
    {"is_function_handle", 1, 1, 1, rule::realScalar, isHandle},
    {"isa", 2, 2, 1, rule::realScalar, truthOfTwo, "vrtcIsa"},
    {"isequal", 2, kManyArgs, 1, rule::realScalar, truthOfTwo, "vrtcIsEqual"},
    {"arrayfun", 2, kManyArgs, 64, anyValue, mapValue, "0", nullptr, mapOutputs},
    {"cellfun", 2, kManyArgs, 64, anyValue, mapValue, "1", nullptr, mapOutputs},
};

}  // namespace

extern const Family kHandlesFamily{"handles", kFunctions};

}  // namespace vrtc
