// Known functions, family text: conversions and searches of texts, and
// formatting into a text (comparisons, which take cells too, are the
// cells family's).
#include "known.hpp"

namespace vrtc {

namespace {

// A libvrt function of one operand with a real result (runtime).
Val ofOne(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, std::string(c.fn.runtime) + "(" + d.ptr + ", " + c.g.operand(c.a[0]) + ");");
    return recordVal(d, true);
}

Val findstr(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, "vrtFindstr(" + d.ptr + ", " + c.g.operand(c.a[0]) + ", " + c.g.operand(c.a[1]) + ");");
    return recordVal(d, true);
}

// num2str(x), num2str(x, precision), num2str(x, format).
Val num2str(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    const std::string how = c.a.size() > 1 ? c.g.ownedRecord(c.a[1]) : "0";
    c.g.writeReal(d, "vrtcNum2str(" + d.ptr + ", " + c.g.ownedRecord(c.a[0]) + ", " + how + ");");
    return recordVal(d, true);
}

Val sprintfValue(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    c.g.writeReal(d, "vrtcSprintf(" + d.ptr + ", " + c.formatted(0) + ");");
    return recordVal(d, true);
}

Val isChar(const Call& c, const Dest*) {
    return cDouble(c.a[0].scalar ? "0.0" : "((double)vrtIsString(" + c.a[0].c + "))");
}

// upper and lower keep a text a text, and give a cell of texts for a cell.
Type caseType(const std::vector<Type>& args, int, int) {
    return args[0].boxed ? Type{false, false, true, true} : Type{false, true, args[0].text};
}
Val changeCase(const Call& c, const Dest* hint) {
    if (!c.a[0].boxed) return ofOne(c, hint);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line(std::string("vrtcStrings(1, (Matrix*[]){") + d.ptr + "}, " +
             (c.fn.runtime == std::string("vrtUpper") ? "VRTC_SG_UPPER" : "VRTC_SG_LOWER") + ", 1, (Matrix*[]){" +
             c.a[0].c + "});");
    return Val{false, d.ptr, false, true};
}

const KnownFunction kFunctions[] = {
    {"upper", 1, 1, 1, caseType, changeCase, "vrtUpper"},
    {"lower", 1, 1, 1, caseType, changeCase, "vrtLower"},
    {"isletter", 1, 1, 1, rule::realLikeA, ofOne, "vrtIsLetter"},
    {"findstr", 2, 2, 1, rule::realMatrix, findstr},
    {"num2str", 1, 2, 1, rule::text, num2str},
    {"sprintf", 1, kManyArgs, 1, rule::text, sprintfValue},
    {"ischar", 1, 1, 1, rule::realScalar, isChar},
};

}  // namespace

extern const Family kTextFamily{"text", kFunctions};

}  // namespace vrtc
