// Known functions, family strings: the text functions of texts and cells
// of texts beyond the text and cells families (blanks, deblank, strvcat,
// strfind, strtok, isspace, isstrprop, strncmp, strncmpi, contains,
// startsWith, endsWith, newline) and the digits of numbers in a base
// (dec2bin, dec2hex, dec2base, bin2dec, hex2dec, base2dec). Every entry is
// one call of the support library's vrtcStrings with the entry's operation
// code (runtime); the arguments are handed on as they are, since a text
// may come in a cell and the support library checks the kinds.
#include "known.hpp"

namespace vrtc {

namespace {

// A cell argument gives a cell (or a logical array of its shape): results
// that may be cells are boxed.
const Type kAnyValue{false, false, true, true};

// A text for a text, a cell for what may be a cell.
Type textOrCell(const std::vector<Type>& args, int k, int nout) {
    return args[0].boxed ? kAnyValue : rule::text(args, k, nout);
}
// strfind and isstrprop: positions or truths for a text, a cell of them
// for a cell.
Type truthsOrCell(const std::vector<Type>& args, int, int) {
    return args[0].boxed ? kAnyValue : Type{false, true, false};
}

// vrtcStrings(nout, (Matrix*[]){outs}, OP, count, (Matrix*[]){args}).
std::string stringsCall(const Call& c, const std::vector<std::string>& outs) {
    std::string outList, argList;
    for (const std::string& o : outs) outList += (outList.empty() ? "" : ", ") + o;
    for (const Val& v : c.a) argList += (argList.empty() ? "" : ", ") + (v.boxed ? v.c : c.g.ownedRecord(v));
    return "vrtcStrings(" + std::to_string(outs.size()) + ", (Matrix*[]){" + outList + "}, " + c.fn.runtime + ", " +
           std::to_string(c.a.size()) + ", " + (argList.empty() ? "0" : "(Matrix*[]){" + argList + "}") + ");";
}

Val strings(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(stringsCall(c, {d.ptr}));
    return Val{false, d.ptr, c.e.type->real, c.e.type->boxed};
}

void stringsOutputs(const Call& c, const std::vector<Dest>& outs) {
    std::vector<std::string> ptrs;
    for (const Dest& d : outs) ptrs.push_back(d.ptr);
    c.g.line(stringsCall(c, ptrs));
}

const KnownFunction kFunctions[] = {
    {"blanks", 1, 1, 1, rule::text, strings, "VRTC_SG_BLANKS"},
    {"deblank", 1, 1, 1, textOrCell, strings, "VRTC_SG_DEBLANK"},
    {"strvcat", 1, kManyArgs, 1, rule::text, strings, "VRTC_SG_STRVCAT"},
    {"strfind", 2, 2, 1, truthsOrCell, strings, "VRTC_SG_STRFIND"},
    {"strtok", 1, 2, 2, textOrCell, strings, "VRTC_SG_STRTOK", nullptr, stringsOutputs},
    {"isspace", 1, 1, 1, rule::realMatrix, strings, "VRTC_SG_ISSPACE"},
    {"isstrprop", 2, 2, 1, truthsOrCell, strings, "VRTC_SG_ISSTRPROP"},
    {"strncmp", 3, 3, 1, rule::realMatrix, strings, "VRTC_SG_STRNCMP"},
    {"strncmpi", 3, 3, 1, rule::realMatrix, strings, "VRTC_SG_STRNCMPI"},
    {"contains", 2, 4, 1, rule::realMatrix, strings, "VRTC_SG_CONTAINS"},
    {"startsWith", 2, 4, 1, rule::realMatrix, strings, "VRTC_SG_STARTSWITH"},
    {"endsWith", 2, 4, 1, rule::realMatrix, strings, "VRTC_SG_ENDSWITH"},
    {"newline", 0, 0, 1, rule::text, strings, "VRTC_SG_NEWLINE"},
    {"dec2bin", 1, 2, 1, rule::text, strings, "VRTC_SG_DEC2BIN"},
    {"dec2hex", 1, 2, 1, rule::text, strings, "VRTC_SG_DEC2HEX"},
    {"dec2base", 2, 3, 1, rule::text, strings, "VRTC_SG_DEC2BASE"},
    {"bin2dec", 1, 1, 1, rule::realMatrix, strings, "VRTC_SG_BIN2DEC"},
    {"hex2dec", 1, 1, 1, rule::realMatrix, strings, "VRTC_SG_HEX2DEC"},
    {"base2dec", 2, 2, 1, rule::realMatrix, strings, "VRTC_SG_BASE2DEC"},
};

}  // namespace

extern const Family kStringsFamily{"strings", kFunctions};

}  // namespace vrtc
