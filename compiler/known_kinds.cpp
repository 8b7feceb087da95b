// Known functions, family kinds: what kind of value a value is (class,
// iscell, isstruct) and whether a variable of the function holds one
// (exist(name, 'var')).
#include "known.hpp"

namespace vrtc {

namespace {

// The class name as a text: 'double', 'char', 'cell', 'struct', 'function_handle'.
Val className(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    const Val& x = c.a[0];
    const std::string a = x.scalar ? "vrtTempMatrix(" + x.c + ", 0.0, 0)" : x.c;
    c.g.writeReal(d, "vrtcClass(" + d.ptr + ", " + a + ");");
    return recordVal(d, true);
}

// iscell, isstruct: only a value that may carry a box can be one.
Val isKind(const Call& c, const Dest*) {
    const Val& x = c.a[0];
    if (!x.boxed) return cDouble("0.0");
    return cDouble("((double)(vrtcKind(" + x.c + ") == " + c.fn.runtime + "))");
}

// exist(name, 'var'): the resolve stage found the variable of a name
// written as text (Node::var, -1 when the function has none of that
// name); a name computed at run time (var -2) is looked up among the
// function's variables by the text. Only 'var' is asked about.
Val exist(const Call& c, const Dest*) {
    const std::string which = "vrtStrcmp(" + c.g.operand(c.a[1]) + ", vrtTempQORStr(\"var\"))";
    if (c.e.var == -1) return cDouble("0.0");
    const std::string name = c.e.var == -2 ? c.g.ownedRecord(c.a[0]) : "";
    return cDouble("((double)(" + which + " && " + c.g.variableExists(c.e.var, name) + "))");
}

}  // namespace

bool checkExist(const Node& e) {
    const Node& kind = *e.kids[1];
    if (kind.kind == NodeKind::String && kind.text != "var")
        errorAt(kind.loc, "'exist' is supported for variables only: exist(name, 'var')");
    return e.kids[0]->kind == NodeKind::String;
}

const KnownFunction kKindFunctions[] = {
    {"class", 1, 1, 1, rule::text, className},
    {"iscell", 1, 1, 1, rule::realScalar, isKind, "VRTC_CELL"},
    {"isstruct", 1, 1, 1, rule::realScalar, isKind, "VRTC_STRUCT"},
    {"exist", 2, 2, 1, rule::realScalar, exist},
};

extern const Family kKindsFamily{"kinds", kKindFunctions};

}  // namespace vrtc
