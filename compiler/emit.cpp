// The emit stage: writes the C of a lowered program, one case per
// construct, reading the decisions of the earlier stages and deriving none
// (what they exclude is an internalError here).
//
// Every function of the source becomes two C functions. fn_NAME is the
// body: it takes its inputs and outputs as records (inputs it never writes
// are read through the caller's pointer; the others are copied on entry)
// and returns 1 when it set its first output. NAME is the host's entry
// point: it imports the host's arguments, calls fn_NAME and returns the
// results to the host.
//
// Values are either C doubles (expressions of type scalar, real and
// numeric) or records; every record of a function is an element of its
// frame, named by a Matrix* const (v_NAME, tN, zN, hN), so a record value
// is always one of those names. A record result is written into a
// destination: the variable being assigned, or a temporary of the
// statement. Temporaries
// are kept apart by realness, so a temporary that holds real values never
// holds a complex one; destinations that may hold complex values get their
// COMPLEX flag from vrtcPrepare before a libvrt operation writes them and
// are settled (made real when no imaginary part is left) afterwards.
//
// Ring temporaries (vrtTempMatrix, vrtTempQORStr) only ever appear as the
// immediate argument of one call, never held across calls.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <sstream>

#include "known.hpp"
#include "vrtc.hpp"

namespace vrtc {

namespace {

std::string formatDouble(double v) {
    if (std::isnan(v)) return "NAN";
    if (std::isinf(v)) return v > 0 ? "HUGE_VAL" : "(-HUGE_VAL)";
    char text[64];
    std::snprintf(text, sizeof text, "%.17g", v);
    std::string s = text;
    if (s.find_first_of(".en") == std::string::npos) s += ".0";
    if (v < 0 || (v == 0 && std::signbit(v))) s = "(" + s + ")";
    return s;
}

// A C string literal holding the bytes; '?' is escaped so that no trigraph forms.
std::string cString(const std::string& text) {
    std::string out = "\"";
    for (unsigned char c : text) {
        if (c == '"' || c == '\\' || c == '?') {
            out += '\\';
            out += static_cast<char>(c);
        } else if (c >= 0x20 && c < 0x7f) {
            out += static_cast<char>(c);
        } else {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\%03o", c);
            out += esc;
        }
    }
    return out + "\"";
}

// Text from the user (a path, a statement) as the inside of a C comment:
// printable ASCII and line breaks only, and no "*/", "/*" or "??" forming
// anywhere, so that nothing the user wrote can close the comment, open one
// inside it (which -Wcomment refuses) or start a trigraph. Everything taken from the user
// reaches the C through this, through cString, or as a checked name.
std::string commentText(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '\t') c = ' ';
        if ((c < 0x20 && c != '\n') || c >= 0x7f) {
            char esc[8];
            std::snprintf(esc, sizeof esc, "\\x%02x", c);
            out += esc;
            continue;
        }
        if (!out.empty()) {
            const char p = out.back();
            if ((p == '*' && c == '/') || (p == '/' && c == '*') || (p == '?' && c == '?')) out += ' ';
        }
        out += static_cast<char>(c);
    }
    return out;
}

bool printable(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c >= 0x7f) return false;
    return true;
}

// The element-wise operators, one row each, for every path that writes
// one: the support library's operation code (vrtcBinary, vrtcUnary: the
// unfused path and the complex fallback of a fused loop), the formula on C
// doubles (the scalar path and the fused loop) and, for comparisons, the C condition (if and while on scalars);
// %a and %b stand for the operands.
// The matrix operators * / \ ^ share the element-wise row they reduce to
// when an operand is a scalar.
struct OperatorForm {
    Op op;
    const char* code;
    const char* formula;
    const char* condition;
};

constexpr OperatorForm kOperators[] = {
    {Op::Add, "VRTC_ADD", "(%a + %b)", nullptr},
    {Op::Sub, "VRTC_SUB", "(%a - %b)", nullptr},
    {Op::Mul, "VRTC_MUL", "(%a * %b)", nullptr},
    {Op::MatMul, "VRTC_MUL", "(%a * %b)", nullptr},
    {Op::Div, "VRTC_DIV", "(%a / %b)", nullptr},
    {Op::MatDiv, "VRTC_DIV", "(%a / %b)", nullptr},
    {Op::LeftDiv, "VRTC_LDIV", "(%b / %a)", nullptr},
    {Op::MatLeftDiv, "VRTC_LDIV", "(%b / %a)", nullptr},
    {Op::Pow, "VRTC_POW", "pow(%a, %b)", nullptr},
    {Op::MatPow, "VRTC_POW", "pow(%a, %b)", nullptr},
    {Op::Eq, "VRTC_EQ", "(double)(%a == %b)", "(%a == %b)"},
    {Op::Ne, "VRTC_NE", "(double)(%a != %b)", "(%a != %b)"},
    {Op::Lt, "VRTC_LT", "(double)(%a < %b)", "(%a < %b)"},
    {Op::Le, "VRTC_LE", "(double)(%a <= %b)", "(%a <= %b)"},
    {Op::Gt, "VRTC_GT", "(double)(%a > %b)", "(%a > %b)"},
    {Op::Ge, "VRTC_GE", "(double)(%a >= %b)", "(%a >= %b)"},
    {Op::And, "VRTC_AND", "(double)(vrtcLogical(%a) & vrtcLogical(%b))", nullptr},
    {Op::Or, "VRTC_OR", "(double)(vrtcLogical(%a) | vrtcLogical(%b))", nullptr},
    {Op::Neg, "VRTC_NEG", "(-%a)", nullptr},
    {Op::Not, "VRTC_NOT", "(double)!vrtcLogical(%a)", nullptr},
    {Op::Plus, "VRTC_UPLUS", "%a", nullptr},
};

const OperatorForm* operatorForm(Op op) {
    for (const OperatorForm& f : kOperators)
        if (f.op == op) return &f;
    return nullptr;
}

// A form of the table with the operands in place of %a and %b (each
// operand is put in as it is, never scanned again).
std::string instantiate(const char* form, const std::string& a, const std::string& b = "") {
    std::string out;
    for (const char* p = form; *p; ++p) {
        if (p[0] == '%' && (p[1] == 'a' || p[1] == 'b')) {
            out += *++p == 'a' ? a : b;
        } else {
            out += *p;
        }
    }
    return out;
}

class FunctionGen final : public Emitter {
public:
    FunctionGen(const Program& program, const Function& f, const Lowered& names)
        : program_(program), f_(f), names_(names) {}

    std::string prototype() const {
        return "static VRTC_UNUSED int " + names_.body.at(&f_) + "(int nout, Matrix* out[], int nin, Matrix* in[])";
    }

    std::string body() {
        out_ = &code_;
        indent_ = 1;
        prologue();
        block(f_.body);
        if (returns_) line("done:");
        epilogue();
        std::string s = prototype() + " {\n" + declarations() + code_ + "}\n";
        return s;
    }

    std::string entryPoint() const {
        // varargin and varargout take up to 32 host arguments or results.
        const std::size_t nin = f_.takesVarargin() ? f_.inputs.size() + 31 : f_.inputs.size();
        const std::size_t nout = f_.givesVarargout() ? f_.outputs.size() + 31 : f_.outputs.size();
        const std::size_t outs = nout > 0 ? nout : 1, ins = nin > 0 ? nin : 1;
        std::ostringstream s;
        s << "VRTC_EXPORT void " << f_.name << "(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {\n";
        s << "    VrtcFrame frame;\n    Matrix* a;\n    Matrix* r;\n";
        s << "    Matrix* in[" << ins << "];\n    Matrix* out[" << outs << "];\n    int k;\n";
        // The imported arguments and the results live in a frame too, so
        // that a report unwinding the call finds them; the count of
        // compiled calls is 0 inside it, as the host's call is not one.
        s << "    vrtcDepth = -1;\n";
        s << "    a = vrtcEnterFrame(&frame, " << ins + outs << ");\n    r = a + " << ins << ";\n";
        s << "    for (k = 0; k < " << ins << "; ++k) in[k] = &a[k];\n";
        s << "    for (k = 0; k < " << outs << "; ++k) out[k] = &r[k];\n";
        s << "    vshLineNumber = " << f_.loc.line << ";\n";
        s << "    if (nrhs > " << nin << ") vshError(\"Too many input arguments\");\n";
        s << "    if (nlhs > " << outs << ") vshError(\"Too many output arguments\");\n";
        s << "    for (k = 0; k < nrhs; ++k) {\n";
        s << "        if (prhs[k] == 0 || vrtcImportBox(&a[k], prhs[k])) continue;\n";
        s << "        if (vrtIsImag(prhs[k])) a[k].flags |= COMPLEX;\n";
        s << "        vrtImport(&a[k], prhs[k], 0, 0);\n";
        s << "    }\n";
        s << "    " << names_.body.at(&f_) << "(nlhs, out, nrhs, in);\n";
        s << "    for (k = 0; k < " << outs << "; ++k) vrtcCheckReturn(&r[k]);\n";
        s << "    if (!vrtcReturnBox(&plhs[0], &r[0])) vrtReturnFirstValue(&plhs[0], &r[0]);\n";
        if (outs > 1)
            s << "    for (k = 1; k < nlhs; ++k)\n        if (!vrtcReturnBox(&plhs[k], &r[k])) vrtReturnValue(&plhs[k], &r[k]);\n";
        s << "    vrtcLeaveFrame(&frame);\n";
        s << "}\n";
        return s.str();
    }

private:
    const Program& program_;
    const Function& f_;
    const Lowered& names_;
    std::string code_;
    std::string* out_ = nullptr;
    int indent_ = 1;
    bool returns_ = false;

    // Temporaries: records of the statement (real and possibly complex
    // ones apart), ints of the statement, and records and ints held by an
    // enclosing loop or switch.
    // Values that may carry a box have temporaries of their own (bN), so
    // that a plain libvrt call never writes over a record holding a box.
    int realTemps_ = 0, cxTemps_ = 0, boxTemps_ = 0, intTemps_ = 0, doubleTemps_ = 0;
    int maxRealTemps_ = 0, maxCxTemps_ = 0, maxBoxTemps_ = 0, maxIntTemps_ = 0, maxDoubleTemps_ = 0;
    int held_ = 0, heldInts_ = 0;
    bool usesDouble_ = false;

    void line(const std::string& s) override {
        out_->append(static_cast<std::size_t>(indent_) * 4, ' ');
        *out_ += s;
        *out_ += '\n';
    }

    std::string newTemp(bool real) override {
        if (real) {
            maxRealTemps_ = std::max(maxRealTemps_, ++realTemps_);
            return "t" + std::to_string(realTemps_);
        }
        maxCxTemps_ = std::max(maxCxTemps_, ++cxTemps_);
        return "z" + std::to_string(cxTemps_);
    }
    std::string newBoxTemp() {
        maxBoxTemps_ = std::max(maxBoxTemps_, ++boxTemps_);
        return "b" + std::to_string(boxTemps_);
    }
    // A statement temporary of a plain value, whose record may be moved.
    static bool isPlainTemp(const std::string& c) {
        return c.size() > 1 && (c[0] == 't' || c[0] == 'z') && c.find_first_not_of("0123456789", 1) == std::string::npos;
    }
    std::string newDouble() {
        maxDoubleTemps_ = std::max(maxDoubleTemps_, ++doubleTemps_);
        return "x" + std::to_string(doubleTemps_);
    }
    std::string newInt() override {
        maxIntTemps_ = std::max(maxIntTemps_, ++intTemps_);
        return "k" + std::to_string(intTemps_);
    }
    std::string newHeld() { return "h" + std::to_string(++held_); }
    std::string newHeldInt() { return "n" + std::to_string(++heldInts_); }

    // ---- variables ---------------------------------------------------------------

    const Variable& var(int v) const { return f_.vars[static_cast<std::size_t>(v)]; }

    bool byPointer(const Variable& v) const { return v.readThroughCaller(); }

    std::string varRecord(int v) const {
        const Variable& x = var(v);
        return byPointer(x) ? "p_" + x.name : "v_" + x.name;
    }
    Dest varDest(int v) const { return Dest{varRecord(v), var(v).real, var(v).boxed}; }

    void checkDefined(int v) {
        const Variable& x = var(v);
        if (!x.checkDefined) return;
        line("if (" + recordField(varRecord(v), "flags") + " & NEVER_SET) vrtcUndefined(" + cString(x.name) + ");");
    }


    // The function's records in frame order: the variables kept in
    // records, then the statement temporaries (real, possibly complex) and
    // the records held by loops and switches. Each name is a Matrix* const.
    std::vector<std::string> records() const {
        std::vector<std::string> r;
        for (const Variable& v : f_.vars)
            if (!v.cScalar) r.push_back("v_" + v.name);
        for (int k = 1; k <= maxRealTemps_; ++k) r.push_back("t" + std::to_string(k));
        for (int k = 1; k <= maxCxTemps_; ++k) r.push_back("z" + std::to_string(k));
        for (int k = 1; k <= maxBoxTemps_; ++k) r.push_back("b" + std::to_string(k));
        for (int k = 1; k <= held_; ++k) r.push_back("h" + std::to_string(k));
        return r;
    }

    // A function with records keeps them all in one frame of the support
    // library, released when the function leaves, and reachable from the
    // support library's list of frames when a report unwinds the call; one
    // whose values are all C doubles is a plain C call that only counts its
    // depth.
    std::string declarations() const {
        std::string d;
        const std::vector<std::string> recs = records();
        std::vector<std::string> doubles;
        for (const Variable& v : f_.vars)
            if (v.cScalar) doubles.push_back("v_" + v.name);
        for (int k = 1; k <= maxDoubleTemps_; ++k) doubles.push_back("x" + std::to_string(k));
        if (recs.empty()) {
            d += "    vrtcEnter();\n";
        } else {
            d += "    VrtcFrame frame;\n";
            d += "    Matrix* const rec = vrtcEnterFrame(&frame, " + std::to_string(recs.size()) + ");\n";
            for (std::size_t k = 0; k < recs.size(); ++k)
                d += "    Matrix* const " + recs[k] + " = &rec[" + std::to_string(k) + "];\n";
        }
        if (!doubles.empty()) {
            d += "    double";
            for (std::size_t k = 0; k < doubles.size(); ++k) d += (k ? ", " : " ") + doubles[k] + " = 0.0";
            d += ";\n";
        }
        std::vector<std::string> ints;
        for (int k = 1; k <= maxIntTemps_; ++k) ints.push_back("k" + std::to_string(k));
        for (int k = 1; k <= heldInts_; ++k) ints.push_back("n" + std::to_string(k));
        if (!ints.empty()) {
            d += "    int";
            for (std::size_t k = 0; k < ints.size(); ++k) d += (k ? ", " : " ") + ints[k] + " = 0";
            d += ";\n";
        }
        for (const Variable& v : f_.vars)
            if (byPointer(v)) d += "    Matrix* p_" + v.name + " = nin > " + std::to_string(v.input) + " ? in[" + std::to_string(v.input) + "] : v_" + v.name + ";\n";
        for (const Variable& v : f_.vars) {
            if (byPointer(v)) d += "    (void)p_" + v.name + ";\n";
            if (v.cScalar) d += "    (void)v_" + v.name + ";\n";
        }
        for (int k = 1; k <= maxDoubleTemps_; ++k) d += "    (void)x" + std::to_string(k) + ";\n";
        d += "    (void)nout;\n    (void)nin;\n    (void)out;\n    (void)in;\n";
        return d;
    }

    void prologue() {
        for (const Variable& v : f_.vars) {
            if (v.input < 0) continue;
            const std::string k = std::to_string(v.input);
            if (f_.takesVarargin() && v.input + 1 == static_cast<int>(f_.inputs.size())) {
                line("vrtcVarargin(v_varargin, " + k + ", nin, in);");
                continue;
            }
            if (!byPointer(v)) line("if (nin > " + k + ") vrtcCopy(v_" + v.name + ", in[" + k + "]);");
            if (!f_.usesNargin)
                line("if (" + recordField(varRecord(static_cast<int>(&v - f_.vars.data())), "flags") +
                     " & NEVER_SET) vrtUndefVariable1(vrtTempQORStr(" + cString(v.name) + "));");
        }
        for (const Variable& v : f_.vars)
            if (v.global) fetchGlobal(v);
    }

    void fetchGlobal(const Variable& v) {
        line("vrtcPrepare(v_" + v.name + ", 1);");
        line("vrtGetGlobal(v_" + v.name + ", vrtTempQORStr(" + cString(v.name) + "));");
        line("vrtcSettle(v_" + v.name + ");");
    }

    void refetchGlobals() {
        for (const Variable& v : f_.vars)
            if (v.global) fetchGlobal(v);
    }

    void epilogue() {
        // An output that is an input read through the caller's record is
        // copied into the function's own record first, before any output
        // moves: an output's record of the caller may be an input's too
        // ([a, b] = swap(a, b)), which an earlier move would overwrite.
        for (const Variable& v : f_.vars) {
            if (v.output < 0 || v.cScalar || !byPointer(v)) continue;
            const std::string k = std::to_string(v.output);
            const std::string take = v.output == 0 ? "1" : "nout > " + k;
            line("if (" + take + " && !(p_" + v.name + "->flags & NEVER_SET) && p_" + v.name + " != v_" + v.name +
                 ") vrtcCopy(v_" + v.name + ", p_" + v.name + ");");
        }
        // Outputs move into the caller's records; an output the caller
        // asked for that was never set is an error.
        for (const Variable& v : f_.vars) {
            if (v.output < 0) continue;
            const std::string k = std::to_string(v.output);
            const std::string need = v.output == 0 ? "nout >= 1" : "nout > " + k;
            const std::string take = v.output == 0 ? "1" : "nout > " + k;
            if (v.cScalar) {
                const std::string store = "vrtcPrepare(out[" + k + "], 0); vrtCreateRealScalar(out[" + k + "], v_" + v.name + ");";
                line(v.output == 0 ? store : "if (" + take + ") { " + store + " }");
                continue;
            }
            const std::string rec = varRecord(static_cast<int>(&v - f_.vars.data()));
            if (f_.givesVarargout() && v.output + 1 == static_cast<int>(f_.outputs.size())) {
                // The outputs the caller asks for beyond the others, from its items.
                line("vrtcVarargout(" + rec + ", " + k + ", nout, out);");
                continue;
            }
            line("if (" + recordField(rec, "flags") + " & NEVER_SET) {");
            line("    if (" + need + ") vshError(" + cString("Output argument '" + v.name + "' was not set by '" + f_.name + "'") + ");");
            line("} else" + std::string(v.output == 0 ? "" : " if (" + take + ")") + " vrtcMove(out[" + k + "], v_" + v.name + ");");
        }
        // The outputs have moved out: the frame's records go.
        line(records().empty() ? "--vrtcDepth;" : "vrtcLeaveFrame(&frame);");
        const Variable* first = nullptr;
        for (const Variable& v : f_.vars)
            if (v.output == 0) first = &v;
        if (first == nullptr)
            line("return 0;");
        else if (first->cScalar)
            line("return 1;");
        else
            line("return !(out[0]->flags & NEVER_SET);");
    }

    // ---- statements --------------------------------------------------------------

    void block(const Body& body) {
        for (const auto& s : body) statement(*s);
    }

    void statementHeader(const Node& s) {
        line("/* " + commentText(s.source) + " */");
        line("vshLineNumber = " + std::to_string(s.line) + ";");
        realTemps_ = cxTemps_ = boxTemps_ = intTemps_ = doubleTemps_ = 0;
    }

    void statement(const Node& s) {
        switch (s.kind) {
        case NodeKind::Assign: statementHeader(s); assignment(s); return;
        case NodeKind::ExprStmt: statementHeader(s); expressionStatement(s); return;
        case NodeKind::If: statementHeader(s); ifChain(s, 0); return;
        case NodeKind::For: statementHeader(s); forLoop(s); return;
        case NodeKind::While: whileLoop(s); return;
        case NodeKind::Switch: statementHeader(s); switchStatement(s); return;
        case NodeKind::Break:
        case NodeKind::Continue:
            statementHeader(s);
            line(s.kind == NodeKind::Break ? "break;" : "continue;");
            return;
        case NodeKind::Return:
            statementHeader(s);
            returns_ = true;
            line("goto done;");
            return;
        case NodeKind::Clear:
            // A C double needs nothing: a read after the clear made the
            // variable a record whose reads check.
            statementHeader(s);
            for (int v : clearedBy(s, f_))
                if (!var(v).cScalar) line("vrtcFree(v_" + var(v).name + ");");
            return;
        case NodeKind::Global:
            statementHeader(s);
            for (const std::string& name : s.names)
                for (const Variable& v : f_.vars)
                    if (v.name == name) fetchGlobal(v);
            return;
        default: internalError(s.loc, "an expression where a statement belongs");
        }
    }

    void afterWrite(int v, bool display) {
        const Variable& x = var(v);
        if (x.global) line("vrtSetGlobal(vrtTempQORStr(" + cString(x.name) + "), " + operand(Val{false, "v_" + x.name, x.real, x.boxed}) + ");");
        if (display) show(v);
    }

    void show(int v) {
        const Variable& x = var(v);
        if (x.cScalar)
            line("vrtPrint(vrtTempMatrix(v_" + x.name + ", 0.0, 0), " + cString(x.name) + ");");
        else
            line(std::string(x.boxed ? "vrtcShow(" : "vrtPrint(") + varRecord(v) + ", " + cString(x.name) + ");");
    }

    void assignment(const Node& s) {
        if (s.targets.size() > 1) {
            multipleAssignment(s);
            return;
        }
        const Target& t = s.targets[0];
        const int v = indexOf(t.name);
        if (!t.steps.empty()) {
            chainAssignment(s, t, v);
        } else if (t.indexed) {
            indexedAssignment(s, t, v);
        } else {
            assignValue(v, *s.kids[0]);
        }
        afterWrite(v, s.display);
    }

    int indexOf(const std::string& name) const {
        for (std::size_t k = 0; k < f_.vars.size(); ++k)
            if (f_.vars[k].name == name) return static_cast<int>(k);
        return -1;
    }

    void assignValue(int v, const Node& e) {
        const Variable& x = var(v);
        if (x.cScalar) {
            const Val val = gen(e, nullptr);
            line("v_" + x.name + " = " + scalarOf(val) + ";");
            return;
        }
        const Dest d = varDest(v);
        const Val val = gen(e, &d);
        storeInto(d, val);
    }

    // Puts a value into a destination record unless it is already there.
    void storeInto(const Dest& d, const Val& val) override {
        if (val.scalar) {
            if (!d.real) line("vrtcPrepare(" + d.ptr + ", 0);");
            line("vrtCreateRealScalar(" + d.ptr + ", " + val.c + ");");
            return;
        }
        if (val.c == d.ptr) return;
        if (d.boxed) {
            // A statement's temporary moves in; a variable's value is shared
            // (a box) or copied.
            line(std::string(!val.boxed && isPlainTemp(val.c) ? "vrtcMove(" : "vrtcCopy(") + d.ptr + ", " + val.c + ");");
            return;
        }
        if (val.boxed) {
            const std::string x = operand(val);
            writeComplex(d, "vrtcIsComplex(" + x + ")", "vrtCopy(" + d.ptr + ", " + x + ");");
            return;
        }
        if (val.real)
            writeReal(d, "vrtCopy(" + d.ptr + ", " + val.c + ");");
        else
            writeComplex(d, "vrtcIsComplex(" + val.c + ")", "vrtCopy(" + d.ptr + ", " + val.c + ");");
    }

    // A libvrt operation with a real result.
    void writeReal(const Dest& d, const std::string& call) override {
        if (!d.real) line("vrtcPrepare(" + d.ptr + ", 0);");
        line(call);
    }
    // A libvrt operation whose result is complex when `complex` is.
    void writeComplex(const Dest& d, const std::string& complex, const std::string& call) override {
        line("vrtcPrepare(" + d.ptr + ", " + complex + ");");
        line(call);
        line("vrtcSettle(" + d.ptr + ");");
    }

    void indexedAssignment(const Node& s, const Target& t, int v) {
        const Variable& x = var(v);
        const std::string a = varRecord(v);
        const Node& rhs = *s.kids[0];
        if (isEmptyMatrix(&rhs)) {
            // Deletion: A(S) = [], A(S, :) = [], A(:, S) = [].
            checkDefined(v);
            if (x.boxed) {
                // A cell's or a structure array's elements go too.
                std::vector<std::string> subs;
                for (const auto& k : t.args) subs.push_back(subscriptRecord(*k));
                line("vrtcParenDelete(" + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ");");
                return;
            }
            if (t.args.size() == 1) {
                line("vrtcDelete(" + a + ", " + subscriptRecord(*t.args[0]) + ", 0);");
            } else if (t.args[1]->kind == NodeKind::Colon) {
                line("vrtcDelete(" + a + ", " + subscriptRecord(*t.args[0]) + ", 1);");
            } else if (t.args[0]->kind == NodeKind::Colon) {
                line("vrtcDelete(" + a + ", " + subscriptRecord(*t.args[1]) + ", 2);");
            } else {
                internalError(t.loc, "a deletion without ':'");
            }
            return;
        }
        bool scalarSubscripts = true;
        for (const auto& k : t.args)
            if (k->kind == NodeKind::Colon || !isCScalar(k->type)) scalarSubscripts = false;
        const Val value = gen(rhs, nullptr);
        // A number goes into a matrix only (into a cell or a structure it is
        // the language's error too); a value that may be a box goes by value.
        if (x.boxed && !value.boxed) numeric(Val{false, a, false, true});
        if (value.boxed) {
            std::vector<std::string> subs;
            for (const auto& k : t.args) subs.push_back(k->kind == NodeKind::Colon ? "0" : ownedRecord(gen(*k, nullptr)));
            line("vrtcParenAssign(" + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ", " +
                 passRecord(value) + ");");
            return;
        }
        if (scalarSubscripts && value.scalar) {
            std::vector<std::string> subs;
            for (const auto& k : t.args) subs.push_back("vrtcSubscript(" + scalarOf(gen(*k, nullptr)) + ")");
            if (t.args.size() == 1)
                line("vrtSetRealVectorElement(" + a + ", " + subs[0] + ", " + value.c + ");");
            else
                line("vrtSetRealMatrixElement(" + a + ", " + subs[0] + ", " + subs[1] + ", " + value.c + ");");
            if (!x.real) line("vrtcSettle(" + a + ");");
            return;
        }
        const std::string b = operand(value);
        if (t.args.size() == 1)
            line("vrtcAssign1(" + a + ", " + subscriptRecord(*t.args[0]) + ", " + b + ");");
        else
            line("vrtcAssign2(" + a + ", " + subscriptRecord(*t.args[0]) + ", " + subscriptRecord(*t.args[1]) + ", " + b + ");");
    }

    // x{i} = v, s.a.b(2) = v, s(i).a = v: the right side first, then a
    // pointer w walks the chain, each step giving the record of the element
    // or field it names inside the value reached (made its own, created or
    // grown); the last step stores. Parentheses lead only to a field
    // (s(i).a) or end the chain (s.a(2) = v).
    void chainAssignment(const Node& s, const Target& t, int v) {
        const Val value = gen(*s.kids[0], nullptr);
        std::string b = passRecord(value);
        if (b == varRecord(v)) {
            // s.self = s: the value as it was, not a box that holds itself.
            const std::string c = newBoxTemp();
            line("vrtcCopy(" + c + ", " + b + ");");
            b = c;
        }
        line("{");
        ++indent_;
        line("Matrix* w = " + varRecord(v) + ";");
        endRecords_.push_back("w");
        bool stored = false;
        for (std::size_t k = 0; k < t.steps.size(); ++k) {
            const Step& st = t.steps[k];
            if (st.kind == Step::Kind::Field) {
                line("w = vrtcFieldRef(w, " + fieldName(st.name, st.args) + ");");
                continue;
            }
            std::vector<std::string> subs;
            for (const auto& a : st.args) subs.push_back(a->kind == NodeKind::Colon ? "0" : passRecord(gen(*a, nullptr)));
            const std::string list = std::to_string(subs.size()) + ", " + recordList(subs);
            if (st.kind == Step::Kind::Brace) {
                line("w = vrtcBraceRef(w, " + list + ");");
            } else if (k + 1 < t.steps.size()) {
                const Step& field = t.steps[++k];
                line("w = vrtcElementFieldRef(w, " + list + ", " + fieldName(field.name, field.args) + ");");
            } else if (isEmptyMatrix(s.kids[0].get())) {
                line("vrtcParenDelete(w, " + list + ");");  // s.a(2) = []
                stored = true;
            } else {
                line("vrtcParenAssign(w, " + list + ", " + b + ");");
                stored = true;
            }
        }
        if (!stored) line(std::string(isPlainTemp(b) || isBoxTemp(b) ? "vrtcMove(w, " : "vrtcCopy(w, ") + b + ");");
        endRecords_.pop_back();
        --indent_;
        line("}");
    }

    // A field's name as a C string: the literal, or the text computed (s.(e)).
    std::string fieldName(const std::string& name, const std::vector<NodePtr>& computed) {
        if (computed.empty()) return cString(name);
        return "vrtcName(" + ownedRecord(gen(*computed[0], nullptr)) + ")";
    }

    static bool isBoxTemp(const std::string& c) {
        return c.size() > 1 && c[0] == 'b' && c.find_first_not_of("0123456789", 1) == std::string::npos;
    }

    // The records whose shape an 'end' of var -1 reads, innermost last.
    std::vector<std::string> endRecords_;

    // A subscript as a record argument: null for ':'. Scalars go through a
    // temporary of the statement (the operation may itself use the ring).
    std::string subscriptRecord(const Node& k) {
        if (k.kind == NodeKind::Colon) return "0";
        const Val v = gen(k, nullptr);
        return ownedRecord(v);
    }

    void multipleAssignment(const Node& s) {
        const Node& e = *s.kids[0];
        std::vector<Dest> outs;
        std::vector<int> vars;
        for (const Target& t : s.targets) {
            if (t.name.empty()) {
                outs.push_back(e.ref == Ref::Function ? Dest{newBoxTemp(), false, true} : Dest{newTemp(false), false});
                vars.push_back(-1);
                continue;
            }
            const int v = indexOf(t.name);
            vars.push_back(v);
            if (var(v).cScalar)
                outs.push_back(Dest{newTemp(true), true});
            else
                outs.push_back(varDest(v));
        }
        if (e.kind == NodeKind::Brace || e.kind == NodeKind::Field) {
            std::vector<std::string> outList;
            for (std::size_t k = 0; k < outs.size(); ++k) outList.push_back(vars[k] < 0 ? "0" : outs[k].ptr);
            line("vrtcDeal(" + listOf(e) + ", " + std::to_string(outs.size()) + ", " + recordList(outList) + ");");
        } else if (e.ref == Ref::Function) {
            callFunction(e, outs, static_cast<int>(outs.size()));
        } else {
            multiBuiltin(e, outs);
        }
        for (std::size_t k = 0; k < vars.size(); ++k) {
            if (vars[k] < 0) continue;
            const Variable& x = var(vars[k]);
            if (x.cScalar) line("v_" + x.name + " = vrtcScalar(" + outs[k].ptr + ");");
        }
        for (std::size_t k = 0; k < vars.size(); ++k)
            if (vars[k] >= 0) afterWrite(vars[k], s.display);
    }

    void expressionStatement(const Node& s) {
        const Node& e = *s.kids[0];
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Variable && e.kind == NodeKind::Name) {
            checkDefined(e.var);
            if (s.display) show(e.var);
            return;
        }
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Builtin && e.known->maxOut == 0) {
            genBuiltin(e, nullptr);
            return;
        }
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Function) {
            if (e.callee->outputs.empty()) {
                callFunction(e, {}, 0);
                return;
            }
            const int ans = indexOf("ans");
            const bool needed = var(ans).global || s.display;
            const std::string set = callFunction(e, {varDest(ans)}, 0, needed);
            if (needed) {
                line("if (" + set + ") {");
                ++indent_;
                afterWrite(ans, s.display);
                --indent_;
                line("}");
            }
            return;
        }
        const int ans = indexOf("ans");
        assignValue(ans, e);
        afterWrite(ans, s.display);
    }

    // Conditions of if, elseif and while: a C int expression, true when e
    // is (or, negated, when it is not). Scalar comparisons and negations
    // are written as C's own; a negation of a negation is the condition.
    std::string condition(const Node& e, bool negated = false) {
        if (e.kind == NodeKind::Unary && e.op == Op::Not && isCScalar(e.kids[0]->type))
            return condition(*e.kids[0], !negated);
        if (negated) return "!" + condition(e);
        if (e.kind == NodeKind::Binary && (e.op == Op::AndAnd || e.op == Op::OrOr)) return shortCircuit(e);
        if (e.kind == NodeKind::Binary && isCScalar(e.kids[0]->type) && isCScalar(e.kids[1]->type)) {
            const OperatorForm* f = operatorForm(e.op);
            if (f && f->condition) {
                const Val a = gen(*e.kids[0], nullptr);
                const Val b = gen(*e.kids[1], nullptr);
                return instantiate(f->condition, a.c, b.c);
            }
        }
        const Val v = gen(e, nullptr);
        if (v.scalar) return "vrtcLogical(" + v.c + ")";
        return "vrtcIfCondition(" + operand(v) + ")";
    }

    // a && b, a || b: b's code runs only when a does not decide.
    std::string shortCircuit(const Node& e) {
        const std::string left = condition(*e.kids[0]);
        std::string rightCode;
        std::string* saved = out_;
        out_ = &rightCode;
        ++indent_;
        const std::string right = condition(*e.kids[1]);
        --indent_;
        out_ = saved;
        const char* op = e.op == Op::AndAnd ? " && " : " || ";
        if (rightCode.empty()) return "(" + left + op + right + ")";
        const std::string c = newInt();
        line(c + " = " + left + ";");
        line(std::string("if (") + (e.op == Op::AndAnd ? "" : "!") + c + ") {");
        *out_ += rightCode;
        line("    " + c + " = " + right + ";");
        line("}");
        return c;
    }

    void ifChain(const Node& s, std::size_t k) {
        const std::string c = condition(*s.clauses[k].cond);
        line("if (" + c + ") {");
        ++indent_;
        block(s.clauses[k].body);
        --indent_;
        if (k + 1 < s.clauses.size()) {
            line("} else {");
            ++indent_;
            const Node& next = *s.clauses[k + 1].cond;
            line("vshLineNumber = " + std::to_string(next.loc.line) + ";");
            realTemps_ = cxTemps_ = boxTemps_ = intTemps_ = doubleTemps_ = 0;
            ifChain(s, k + 1);
            --indent_;
            line("}");
            return;
        }
        if (!s.elseBody.empty()) {
            line("} else {");
            ++indent_;
            block(s.elseBody);
            --indent_;
        }
        line("}");
    }

    void whileLoop(const Node& s) {
        line("for (;;) {");
        ++indent_;
        statementHeader(s);
        line("if (" + condition(*s.kids[0], true) + ") break;");
        block(s.body);
        --indent_;
        line("}");
    }

    void forLoop(const Node& s) {
        const Node& range = *s.kids[0];
        const int v = s.var;
        const Variable& x = var(v);
        // The loop's held record is taken on the paths that read it only: a
        // frame record nothing reads would be an unused variable of the C.
        const std::string n = newHeldInt(), count = newHeldInt();
        if (range.kind == NodeKind::Range) {
            const std::string h = newHeld();
            // The loop takes the elements libvrt's range holds, so a loop
            // and a range of the same operands agree to the last bit.
            genRange(range, Dest{h, true});
            line(count + " = " + recordField(h, "m") + " * " + recordField(h, "n") + ";");
            if (!x.cScalar) {
                line("if (" + count + " == 0) {");
                writeRealIndented(varDest(v), "vrtAllocateMatrix(" + varRecord(v) + ", 0, 0);");
                line("}");
            }
            line("for (" + n + " = 0; " + n + " < " + count + "; ++" + n + ") {");
            ++indent_;
            if (x.cScalar) {
                line("v_" + x.name + " = " + recordField(h, "pr") + "[" + n + "];");
            } else {
                if (!x.real) line("vrtcPrepare(" + varRecord(v) + ", 0);");
                line("vrtCreateRealScalar(" + varRecord(v) + ", " + recordField(h, "pr") + "[" + n + "]);");
            }
        } else {
            const Val a = gen(range, nullptr);
            if (x.cScalar) {
                // A scalar: one pass with that value.
                line(count + " = 1;");
                line("for (" + n + " = 0; " + n + " < " + count + "; ++" + n + ") {");
                ++indent_;
                line("v_" + x.name + " = " + scalarOf(a) + ";");
            } else {
                const std::string h = newHeld();
                storeInto(Dest{h, false}, a);
                line(count + " = vrtGetDimensionSize(" + h + ", 2);");
                line("if (" + count + " == 0) {");
                writeRealIndented(varDest(v), "vrtAllocateMatrix(" + varRecord(v) + ", 0, 0);");
                line("}");
                line("for (" + n + " = 0; " + n + " < " + count + "; ++" + n + ") {");
                ++indent_;
                line("vrtcPrepare(" + varRecord(v) + ", vrtcIsComplex(" + h + "));");
                line("vrtForCol(" + varRecord(v) + ", " + h + ", " + n + ");");
                // A column of a complex matrix is complex only while one of
                // its own imaginary parts is nonzero.
                if (!a.real) line("vrtcSettle(" + varRecord(v) + ");");
            }
        }
        if (x.global) line("vrtSetGlobal(vrtTempQORStr(" + cString(x.name) + "), v_" + x.name + ");");
        block(s.body);
        --indent_;
        line("}");
    }

    void writeRealIndented(const Dest& d, const std::string& call) {
        ++indent_;
        writeReal(d, call);
        --indent_;
    }

    void switchStatement(const Node& s) {
        const std::string h = newHeld();
        storeInto(Dest{h, false}, gen(*s.kids[0], nullptr));
        caseChain(s, 0, h);
    }

    void caseChain(const Node& s, std::size_t k, const std::string& value) {
        if (k == s.clauses.size()) {
            block(s.elseBody);
            return;
        }
        const Node& c = *s.clauses[k].cond;
        realTemps_ = cxTemps_ = boxTemps_ = intTemps_ = doubleTemps_ = 0;
        line("vshLineNumber = " + std::to_string(c.loc.line) + ";");
        std::string test;
        if (c.kind == NodeKind::CellList) {
            for (const auto& alt : c.kids) {
                const std::string r = ownedRecord(gen(*alt, nullptr));
                test += (test.empty() ? "" : " || ") + std::string("vrtcCaseMatch(") + value + ", " + r + ")";
            }
            if (test.empty()) test = "0";
        } else {
            test = "vrtcCaseMatch(" + value + ", " + ownedRecord(gen(c, nullptr)) + ")";
        }
        line("if (" + test + ") {");
        ++indent_;
        block(s.clauses[k].body);
        --indent_;
        if (k + 1 < s.clauses.size() || !s.elseBody.empty()) {
            line("} else {");
            ++indent_;
            caseChain(s, k + 1, value);
            --indent_;
        }
        line("}");
    }

    // ---- expressions --------------------------------------------------------------

    std::string scalarOf(const Val& v) override {
        if (v.scalar) return v.c;
        return "vrtcScalar(" + v.c + ")";
    }

    // A record pointer for a value, for the immediate use of one call.
    std::string operand(const Val& v) override {
        if (!v.scalar) return numeric(v);
        return "vrtTempMatrix(" + v.c + ", 0.0, 0)";
    }

    // A record of the statement for a value that must outlive other calls.
    std::string ownedRecord(const Val& v) override {
        if (!v.scalar) return numeric(v);
        return passRecord(v);
    }

    // A record for a value handed on as it is, whatever it holds (an
    // argument of a function of the build, a subscript of a value that
    // may be a handle).
    std::string passRecord(const Val& v) {
        if (!v.scalar) return v.c;
        const std::string t = newTemp(true);
        line("vrtCreateRealScalar(" + t + ", " + v.c + ");");
        return t;
    }

    std::string variableExists(int v, const std::string& name) override {
        if (v >= 0) return "!(" + recordField(varRecord(v), "flags") + " & NEVER_SET)";
        std::string any;
        for (std::size_t k = 0; k < f_.vars.size(); ++k)
            any += (any.empty() ? "" : " || ") + std::string("(vrtStrcmp(") + name + ", vrtTempQORStr(" +
                   cString(f_.vars[k].name) + ")) && " + variableExists(static_cast<int>(k), "") + ")";
        return any.empty() ? "0" : "(" + any + ")";
    }

    // A record that may carry a box, before a matrix operation reads it:
    // the check raises the language's error for a cell, a structure or a
    // handle where a number belongs.
    std::string numeric(const Val& v) {
        if (v.boxed) line("(void)vrtcNumeric(" + v.c + ");");
        return v.c;
    }

    Dest destFor(const Node& e, const Dest* hint) override {
        if (hint) return *hint;
        if (e.type->boxed) return Dest{newBoxTemp(), false, true};
        return Dest{newTemp(e.type->real), e.type->real};
    }


    // Generates e. A C-scalar type gives a C double; any other a record,
    // written into *hint when given (the caller must still compare: a
    // variable read returns the variable itself).
    Val gen(const Node& e, const Dest* hint) {
        // A record that may carry a box is written only by the writers that
        // release one, and a plain one only by matrix operations: a value
        // of the other sort is made apart and then stored.
        if (hint && hint->boxed != e.type->boxed) hint = nullptr;
        Val v = genNode(e, hint);
        if (isCScalar(e.type) && !v.scalar) v = Val{true, "vrtcScalar(" + v.c + ")", true};
        return v;
    }

    Val genNode(const Node& e, const Dest* hint) {
        switch (e.kind) {
        case NodeKind::Number: return Val{true, formatDouble(e.number), true};
        case NodeKind::Imaginary: {
            const Dest d = destFor(e, hint);
            writeComplex(d, "1", "vrtCreateScalar(" + d.ptr + ", 0.0, " + formatDouble(e.number) + ");");
            return recordVal(d, false);
        }
        case NodeKind::String: {
            const Dest d = destFor(e, hint);
            if (printable(e.text)) {
                writeReal(d, "vrtCreateString(" + d.ptr + ", " + cString(e.text) + ");");
            } else {
                std::string codes;
                for (unsigned char c : e.text) codes += (codes.empty() ? "" : ", ") + std::to_string(c) + ".0";
                const std::string arr = "s" + std::to_string(++constants_);
                line("{ static double " + arr + "[] = {" + codes + "};");
                writeRealIndented(d, "vrtMr(" + d.ptr + ", 1, " + std::to_string(e.text.size()) + ", " + arr + ");");
                line("  " + recordField(d.ptr, "string_flag") + " = 1; }");
            }
            return recordVal(d, true);
        }
        case NodeKind::End: return Val{true, endValue(e), true};
        case NodeKind::Unary: return genUnary(e, hint);
        case NodeKind::Binary: return genBinary(e, hint);
        case NodeKind::Range: {
            const Dest d = destFor(e, hint);
            genRange(e, d);
            return recordVal(d, true);
        }
        case NodeKind::Matrix: return genMatrix(e, hint);
        case NodeKind::Cell: return genBuild(e, hint, true);
        case NodeKind::Brace:
        case NodeKind::Index:
        case NodeKind::Field: return genChain(e, hint);
        case NodeKind::Name:
        case NodeKind::Apply:
            if (e.ref == Ref::Variable) return genVariable(e, hint);
            if (e.ref == Ref::Function) {
                const Dest d = destFor(e, hint);
                callFunction(e, {d}, 1);
                return Val{false, d.ptr, false, e.type->boxed};
            }
            return genBuiltin(e, hint);
        default: internalError(e.loc, "a statement, ':' or a cell list where a value belongs");
        }
    }

    int constants_ = 0;

    std::string endValue(const Node& e) {
        if (e.var < 0) {
            const std::string a = endRecords_.back();
            if (e.endCount == 1) return "((double)vrtcRows(" + a + ") * (double)vrtcColumns(" + a + "))";
            return "((double)" + std::string(e.endPos == 0 ? "vrtcRows(" : "vrtcColumns(") + a + "))";
        }
        const Variable& x = var(e.var);
        if (x.cScalar) return "1.0";
        const std::string a = varRecord(e.var);
        if (x.boxed) {
            if (e.endCount == 1) return "((double)vrtcRows(" + a + ") * (double)vrtcColumns(" + a + "))";
            return "((double)" + std::string(e.endPos == 0 ? "vrtcRows(" : "vrtcColumns(") + a + "))";
        }
        if (e.endCount == 1) return "((double)" + recordField(a, "m") + " * (double)" + recordField(a, "n") + ")";
        return "((double)" + recordField(a, e.endPos == 0 ? "m" : "n") + ")";
    }

    void genRange(const Node& e, const Dest& d) {
        const Val start = gen(*e.kids[0], nullptr);
        const Val stop = gen(*e.kids[1], nullptr);
        const bool hasStep = e.kids.size() > 2 && e.kids[2];
        const Val step = hasStep ? gen(*e.kids[2], nullptr) : Val{true, "1.0", true};
        if (start.scalar && stop.scalar && step.scalar) {
            if (hasStep)
                writeReal(d, "vrtColon(" + d.ptr + ", " + start.c + ", " + step.c + ", " + stop.c + ");");
            else
                writeReal(d, "vrtColon2(" + d.ptr + ", " + start.c + ", " + stop.c + ");");
            return;
        }
        if (hasStep)
            writeReal(d, "vrtMatrixColon(" + d.ptr + ", " + operand(start) + ", " + operand(step) + ", " + operand(stop) + ");");
        else
            writeReal(d, "vrtMatrixColon2(" + d.ptr + ", " + operand(start) + ", " + operand(stop) + ");");
    }

    Val genVariable(const Node& e, const Dest* hint) {
        checkDefined(e.var);
        const Variable& x = var(e.var);
        if (e.kind == NodeKind::Name) {
            if (x.cScalar) return Val{true, "v_" + x.name, true};
            return Val{false, varRecord(e.var), x.real, x.boxed};
        }
        if (x.boxed) return parenRead(e, hint);
        // A subscripted read.
        const std::string a = x.cScalar ? "vrtTempMatrix(v_" + x.name + ", 0.0, 0)" : varRecord(e.var);
        bool scalarSubscripts = true;
        for (const auto& k : e.kids)
            if (k->kind == NodeKind::Colon || !isCScalar(k->type)) scalarSubscripts = false;
        if (isCScalar(e.type) && scalarSubscripts) {
            std::vector<std::string> subs;
            for (const auto& k : e.kids) subs.push_back("vrtcSubscript(" + scalarOf(gen(*k, nullptr)) + ")");
            if (subs.size() == 1) return Val{true, "vrtGetRealVectorElement(" + a + ", " + subs[0] + ")", true};
            return Val{true, "vrtGetRealMatrixElement(" + a + ", " + subs[0] + ", " + subs[1] + ")", true};
        }
        std::vector<std::string> subs;
        for (const auto& k : e.kids) subs.push_back(subscriptRecord(*k));
        // The read may not write into the variable or a subscript.
        Dest d = destFor(e, hint);
        if (hint && (hint->ptr == a || std::find(subs.begin(), subs.end(), hint->ptr) != subs.end()))
            d = Dest{newTemp(e.type->real), e.type->real};
        if (subs.size() == 1 && e.kids[0]->kind == NodeKind::Colon)
            line("vrtcIndex1(" + d.ptr + ", " + a + ", 0);");
        else if (subs.size() == 1)
            line("vrtcIndex1(" + d.ptr + ", " + a + ", " + subs[0] + ");");
        else
            line("vrtcIndex2(" + d.ptr + ", " + a + ", " + subs[0] + ", " + subs[1] + ");");
        return Val{false, d.ptr, e.type->real};
    }

    // x(args) of a variable that may carry a box: the support library
    // decides by the value (a matrix's subscripts, a cell's or a structure
    // array's elements, a call of a handle).
    Val parenRead(const Node& e, const Dest* hint) {
        const std::string a = varRecord(e.var);
        std::vector<std::string> subs;
        for (const auto& k : e.kids) subs.push_back(k->kind == NodeKind::Colon ? "0" : passRecord(gen(*k, nullptr)));
        Dest d = destFor(e, hint);
        if (hint && (hint->ptr == a || std::find(subs.begin(), subs.end(), hint->ptr) != subs.end()))
            d = Dest{newBoxTemp(), false, true};
        line("vrtcParen(" + d.ptr + ", " + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ");");
        return Val{false, d.ptr, false, true};
    }

    // c{subs}, x(subs) of a brace or a field, s.name and s.(e): one value.
    Val genChain(const Node& e, const Dest* hint) {
        const Val base = gen(*e.kids[0], nullptr);
        const std::string a = passRecord(base);
        std::vector<std::string> subs;
        std::string name;
        if (e.kind == NodeKind::Field) {
            name = fieldName(e.text, std::vector<NodePtr>());
            if (e.kids.size() > 1) name = "vrtcName(" + ownedRecord(gen(*e.kids[1], nullptr)) + ")";
        } else {
            subs = chainSubscripts(e, a);
        }
        Dest d = destFor(e, hint);
        if (hint && (hint->ptr == a || std::find(subs.begin(), subs.end(), hint->ptr) != subs.end()))
            d = Dest{newBoxTemp(), false, true};
        const std::string list = std::to_string(subs.size()) + ", " + recordList(subs);
        if (e.kind == NodeKind::Field)
            line("vrtcField(" + d.ptr + ", " + a + ", " + name + ");");
        else if (e.kind == NodeKind::Brace)
            line("vrtcBrace(" + d.ptr + ", " + a + ", " + list + ");");
        else
            line("vrtcParen(" + d.ptr + ", " + a + ", " + list + ");");
        return Val{false, d.ptr, false, true};
    }

    // The subscripts of a brace or an index, whose 'end' reads the value a.
    std::vector<std::string> chainSubscripts(const Node& e, const std::string& a) {
        std::vector<std::string> subs;
        endRecords_.push_back(a);
        for (std::size_t k = 1; k < e.kids.size(); ++k)
            subs.push_back(e.kids[k]->kind == NodeKind::Colon ? "0" : passRecord(gen(*e.kids[k], nullptr)));
        endRecords_.pop_back();
        return subs;
    }

    // A brace or a field as a list of values (c{:}, s.f of an array), in a
    // box temporary of the statement.
    std::string listOf(const Node& e) {
        const std::string a = passRecord(gen(*e.kids[0], nullptr));
        const std::string l = newBoxTemp();
        if (e.kind == NodeKind::Field) {
            std::string name = cString(e.text);
            if (e.kids.size() > 1) name = "vrtcName(" + ownedRecord(gen(*e.kids[1], nullptr)) + ")";
            line("vrtcFieldList(" + l + ", " + a + ", " + name + ");");
        } else {
            const std::vector<std::string> subs = chainSubscripts(e, a);
            line("vrtcBraceList(" + l + ", " + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ");");
        }
        return l;
    }

    static bool isList(const Node& e) { return e.kind == NodeKind::Brace || e.kind == NodeKind::Field; }

    // [ ... ] with lists or values that may be cells in it, and { ... }:
    // the support library joins them (cells with cells, lists spread).
    Val genBuild(const Node& e, const Dest* hint, bool braces) {
        std::vector<std::string> widths, parts, spread;
        for (const auto& row : e.rows) {
            if (row.empty()) continue;
            widths.push_back(std::to_string(row.size()));
            for (const auto& k : row) {
                const bool list = isList(*k);
                parts.push_back(list ? listOf(*k) : passRecord(gen(*k, nullptr)));
                spread.push_back(list ? "1" : "0");
            }
        }
        const Dest d = destFor(e, hint);
        line("vrtcBuild(" + d.ptr + ", " + (braces ? "1" : "0") + ", " + std::to_string(widths.size()) + ", " +
             intList(widths) + ", " + recordList(parts) + ", " + intList(spread) + ");");
        return Val{false, d.ptr, false, true};
    }

    static std::string intList(const std::vector<std::string>& values) {
        std::string list;
        for (const std::string& v : values) list += (list.empty() ? "" : ", ") + v;
        return values.empty() ? "0" : "(const int[]){" + list + "}";
    }

    // A C array of records for a call, null when there is none.
    static std::string recordList(const std::vector<std::string>& recs) {
        std::string list;
        for (const std::string& r : recs) list += (list.empty() ? "" : ", ") + r;
        return recs.empty() ? "0" : "(Matrix*[]){" + list + "}";
    }

    Val genUnary(const Node& e, const Dest* hint) {
        if (fusedOps(e) >= 2) return genFused(e, hint);
        const Val a = gen(*e.kids[0], nullptr);
        if (isCScalar(e.type) && a.scalar) {
            if (e.op == Op::Trans || e.op == Op::CTrans) return a;  // x', x.' of a real scalar
            return Val{true, instantiate(form(e).formula, a.c), true};
        }
        const Dest d = destFor(e, hint);
        const std::string x = operand(a);
        switch (e.op) {
        case Op::Neg:
        case Op::Not:
        case Op::Plus: line("vrtcUnary(" + d.ptr + ", " + x + ", " + form(e).code + ");"); break;
        case Op::Trans:
        case Op::CTrans: {
            const std::string call = std::string(e.op == Op::Trans ? "vrtTrans(" : "vrtConjTrans(") + d.ptr + ", " + x + ");";
            if (a.real)
                writeReal(d, call);
            else
                writeComplex(d, "vrtcIsComplex(" + x + ")", call);
            break;
        }
        default: internalError(e.loc, "a binary operator in a unary node");
        }
        return Val{false, d.ptr, e.type->real};
    }

    // The operator's row; the earlier stages give only operators it has.
    static const OperatorForm& form(const Node& e) {
        const OperatorForm* f = operatorForm(e.op);
        if (!f) internalError(e.loc, "an operator without a row in the operator table");
        return *f;
    }

    Val genBinary(const Node& e, const Dest* hint) {
        if (e.op == Op::AndAnd || e.op == Op::OrOr) return Val{true, "(double)" + shortCircuit(e), true};
        if (fusedOps(e) >= 2) return genFused(e, hint);
        const Val a = gen(*e.kids[0], nullptr);
        const Val b = gen(*e.kids[1], nullptr);
        if (isCScalar(e.type) && a.scalar && b.scalar) return Val{true, instantiate(form(e).formula, a.c, b.c), true};
        const Dest d = destFor(e, hint);
        const bool as = e.kids[0]->type->scalar, bs = e.kids[1]->type->scalar;
        const std::string x = operand(a), y = operand(b);
        const std::string both = "vrtcIsComplex(" + x + ") || vrtcIsComplex(" + y + ")";
        const bool real = a.real && b.real && e.type->real;
        switch (e.op) {
        case Op::MatMul:
            if (as || bs) break;
            if (real)
                writeReal(d, "vrtMultiply(" + d.ptr + ", " + x + ", " + y + ");");
            else
                writeComplex(d, both, "vrtMultiply(" + d.ptr + ", " + x + ", " + y + ");");
            return Val{false, d.ptr, e.type->real};
        case Op::MatDiv:
        case Op::MatLeftDiv:
        case Op::MatPow: {
            if ((e.op == Op::MatDiv && bs) || (e.op == Op::MatLeftDiv && as) || (e.op == Op::MatPow && as && bs)) break;
            // The host's division and power: the result may be complex.
            const char* f = e.op == Op::MatDiv ? "vrtRightDivide(" : e.op == Op::MatLeftDiv ? "vrtLeftDivide(" : "vrtPower(";
            writeComplex(d, "1", std::string(f) + d.ptr + ", " + x + ", " + y + ");");
            return Val{false, d.ptr, e.type->real};
        }
        default: break;
        }
        line("vrtcBinary(" + d.ptr + ", " + x + ", " + y + ", " + form(e).code + ");");
        return Val{false, d.ptr, e.type->real};
    }

    // ---- element-wise expressions in one loop ---------------------------------------
    //
    // A tree of element-wise operators whose result is a record is computed
    // in one loop over the elements, as a C programmer writes it, instead of
    // one support call and one temporary per operator, whenever its operand
    // records are real: provably, or else by a test at run time, with the
    // operator-by-operator calls for complex operands. The element formulas
    // are those of vrtcBinary's real paths and the shapes come from
    // vrtcShape, so values and errors are the same either way.

    // An operator of such a tree.
    bool fusable(const Node& e) const {
        if (isCScalar(e.type)) return false;
        if (e.kind == NodeKind::Unary) return e.op == Op::Neg || e.op == Op::Plus || e.op == Op::Not;
        if (e.kind != NodeKind::Binary) return false;
        const bool as = e.kids[0]->type->scalar, bs = e.kids[1]->type->scalar;
        switch (e.op) {
        case Op::Add: case Op::Sub: case Op::Mul: case Op::Div: case Op::LeftDiv:
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
        case Op::And: case Op::Or: return true;
        case Op::MatMul: return as || bs;
        case Op::MatDiv: return bs;
        case Op::MatLeftDiv: return as;
        // A real base stays real under a whole exponent only.
        case Op::Pow: return isWholeLiteral(e.kids[1].get());
        case Op::MatPow: return as && bs && isWholeLiteral(e.kids[1].get());
        default: return false;
        }
    }

    // The number of operators the loop would take in place of calls.
    int fusedOps(const Node& e) const {
        if (!fusable(e)) return 0;
        int n = 1;
        for (const auto& k : e.kids) n += fusedOps(*k);
        return n;
    }

    struct Shape {
        bool scalar = true;
        std::string rows, cols;
    };

    // Computes the operands of e's tree, in the order of the tree, into
    // `leaves`, combines their shapes, and returns the element formula for
    // element f_k (operand record N read as f_qN[f_k]).
    // The element formula of a fused tree: an operator's row over its
    // operands, or a leaf: a C double computed before the loop, or operand
    // record N (1-based), read element by element.
    struct Formula {
        const char* form = nullptr;  // null: a leaf
        std::string value;           // a scalar leaf's double
        int record = 0;              // a record leaf's number
        std::vector<Formula> kids;
    };

    // The formula as C. A record is read at f_k, or, when one of several
    // operand records may be a 1x1 spread over the others, through its step.
    static std::string render(const Formula& f, bool stepped) {
        if (f.form == nullptr) {
            if (f.record == 0) return f.value;
            const std::string n = std::to_string(f.record);
            return stepped ? "f_q" + n + "[f_s" + n + " ? f_k : 0]" : "f_q" + n + "[f_k]";
        }
        const std::string a = render(f.kids[0], stepped);
        return instantiate(f.form, a, f.kids.size() > 1 ? render(f.kids[1], stepped) : "");
    }

    Formula fusedElement(const Node& e, std::vector<Val>& leaves, Shape& shape) {
        if (!fusable(e)) {
            Val v = gen(e, nullptr);
            if (v.scalar) {
                // Evaluated once, before the loop.
                const std::string x = newDouble();
                line(x + " = " + v.c + ";");
                v.c = x;
                leaves.push_back(v);
                shape = Shape{};
                Formula leaf;
                leaf.value = x;
                return leaf;
            }
            v.c = numeric(v);
            v.boxed = false;
            leaves.push_back(v);
            shape = Shape{false, newInt(), newInt()};
            line(shape.rows + " = " + recordField(v.c, "m") + "; " + shape.cols + " = " + recordField(v.c, "n") + ";");
            Formula leaf;
            for (const Val& l : leaves) leaf.record += l.scalar ? 0 : 1;
            return leaf;
        }
        Formula f;
        f.form = form(e).formula;
        if (e.kind == NodeKind::Unary) {
            f.kids.push_back(fusedElement(*e.kids[0], leaves, shape));
            return f;
        }
        Shape left, right;
        f.kids.push_back(fusedElement(*e.kids[0], leaves, left));
        f.kids.push_back(fusedElement(*e.kids[1], leaves, right));
        if (left.scalar) {
            shape = right;
        } else if (right.scalar) {
            shape = left;
        } else {
            shape = Shape{false, newInt(), newInt()};
            line(shape.rows + " = vrtcShape(&" + shape.cols + ", " + left.rows + ", " + left.cols + ", " + right.rows + ", " +
                 right.cols + ");");
        }
        return f;
    }

    // The same tree operator by operator on the computed operands, for
    // operands that turn out complex.
    Val fusedFallback(const Node& e, const std::vector<Val>& leaves, std::size_t& next, const Dest* dest) {
        if (!fusable(e)) return leaves[next++];
        const Dest d = dest ? *dest : Dest{newTemp(false), false};
        if (e.kind == NodeKind::Unary) {
            const Val a = fusedFallback(*e.kids[0], leaves, next, nullptr);
            line("vrtcUnary(" + d.ptr + ", " + operand(a) + ", " + form(e).code + ");");
        } else {
            const Val a = fusedFallback(*e.kids[0], leaves, next, nullptr);
            const Val b = fusedFallback(*e.kids[1], leaves, next, nullptr);
            line("vrtcBinary(" + d.ptr + ", " + operand(a) + ", " + operand(b) + ", " + form(e).code + ");");
        }
        return Val{false, d.ptr, false};
    }

    Val genFused(const Node& e, const Dest* hint) {
        std::vector<Val> leaves;
        Shape shape;
        const Formula formula = fusedElement(e, leaves, shape);
        std::vector<std::string> records;
        std::string allReal;
        for (const Val& l : leaves) {
            if (l.scalar) continue;
            records.push_back(l.c);
            if (!l.real) allReal += (allReal.empty() ? "" : " && ") + std::string("!vrtcIsComplex(") + l.c + ")";
        }
        // With several operand records one of them may be a 1x1 spread over
        // the others: a second loop reads each through its step.
        const std::string fast = render(formula, false), spread = render(formula, true);
        const Dest d = destFor(e, hint);
        if (!allReal.empty()) {
            line("if (" + allReal + ") {");
            ++indent_;
        } else {
            line("{");
            ++indent_;
        }
        line("int f_k, f_n;");
        std::string declared;
        for (std::size_t k = 0; k < records.size(); ++k) declared += ", *f_q" + std::to_string(k + 1);
        line("const double" + declared.substr(1) + ";");
        if (records.size() > 1) {
            std::string steps;
            for (std::size_t k = 0; k < records.size(); ++k) steps += (k ? ", f_s" : "f_s") + std::to_string(k + 1);
            line("int " + steps + ";");
        }
        line("double* f_d;");
        writeReal(d, "vrtAllocateMatrix(" + d.ptr + ", " + shape.rows + ", " + shape.cols + ");");
        line("f_n = " + recordField(d.ptr, "m") + " * " + recordField(d.ptr, "n") + ";");
        // Operand arrays are read after the allocation: the destination may
        // be one of them and have moved.
        std::string allWhole;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const std::string n = std::to_string(k + 1), r = records[k];
            line("f_q" + n + " = " + recordField(r, "pr") + ";");
            if (records.size() > 1) {
                line("f_s" + n + " = " + recordField(r, "m") + " * " + recordField(r, "n") + " == f_n;");
                allWhole += (allWhole.empty() ? "" : " && ") + std::string("f_s") + n;
            }
        }
        line("f_d = " + recordField(d.ptr, "pr") + ";");
        if (records.size() > 1) {
            line("if (" + allWhole + ") {");
            line("    for (f_k = 0; f_k < f_n; ++f_k) f_d[f_k] = " + fast + ";");
            line("} else {");
            line("    for (f_k = 0; f_k < f_n; ++f_k) f_d[f_k] = " + spread + ";");
            line("}");
        } else {
            line("for (f_k = 0; f_k < f_n; ++f_k) f_d[f_k] = " + fast + ";");
        }
        --indent_;
        if (allReal.empty()) {
            line("}");
            return Val{false, d.ptr, true};
        }
        line("} else {");
        ++indent_;
        std::size_t next = 0;
        fusedFallback(e, leaves, next, &d);
        --indent_;
        line("}");
        return Val{false, d.ptr, e.type->real};
    }

    // Joins parts into d, left to right, with fn (vrtCatenateColumns or
    // vrtCatenateRows); `complex` tells whether a part may be complex.
    void catenate(const Dest& d, const std::vector<std::string>& parts, const char* fn, const std::string& complex) {
        for (std::size_t c = 1; c < parts.size(); ++c) {
            const std::string call = std::string(fn) + "(" + d.ptr + ", " + (c == 1 ? parts[0] : d.ptr) + ", " + parts[c] + ");";
            if (complex.empty())
                writeReal(d, call);
            else
                writeComplex(d, complex, call);
        }
    }

    Val genMatrix(const Node& e, const Dest* hint) {
        if (e.type->boxed) return genBuild(e, hint, false);
        std::size_t count = 0;
        bool constant = true;
        std::size_t width = 0;
        bool rectangular = true;
        for (const auto& row : e.rows) {
            if (row.empty()) continue;
            if (width == 0) width = row.size();
            if (row.size() != width) rectangular = false;
            for (const auto& k : row) {
                ++count;
                const Node* n = k.get();
                if (n->kind == NodeKind::Unary && n->op == Op::Neg) n = n->kids[0].get();
                if (n->kind != NodeKind::Number) constant = false;
            }
        }
        if (count == 0) {
            const Dest d = destFor(e, hint);
            writeReal(d, "vrtAllocateMatrix(" + d.ptr + ", 0, 0);");
            return recordVal(d, true);
        }
        if (count == 1) {
            for (const auto& row : e.rows)
                if (!row.empty()) return gen(*row[0], hint);
        }
        if (constant && rectangular && count > 1) {
            // A literal of numbers: one static array, column-major.
            std::size_t rows = 0;
            for (const auto& row : e.rows)
                if (!row.empty()) ++rows;
            std::vector<std::string> cells(count);
            std::size_t r = 0;
            for (const auto& row : e.rows) {
                if (row.empty()) continue;
                for (std::size_t c = 0; c < row.size(); ++c) {
                    const Node* n = row[c].get();
                    double v = n->kind == NodeKind::Number ? n->number : -n->kids[0]->number;
                    cells[c * rows + r] = formatDouble(v);
                }
                ++r;
            }
            std::string list;
            for (const std::string& c : cells) list += (list.empty() ? "" : ", ") + c;
            const std::string arr = "c" + std::to_string(++constants_);
            const Dest d = destFor(e, hint);
            line("{");
            ++indent_;
            line("static double " + arr + "[] = {" + list + "};");
            writeReal(d, "vrtMr(" + d.ptr + ", " + std::to_string(rows) + ", " + std::to_string(width) + ", " + arr + ");");
            --indent_;
            line("}");
            return recordVal(d, true);
        }
        // Element by element: each row with vrtCatenateColumns, then the
        // rows with vrtCatenateRows. Elements are computed first, into
        // records of their own, so the destination may be one of them.
        std::vector<std::vector<std::string>> parts;
        std::string complex;
        for (const auto& row : e.rows) {
            if (row.empty()) continue;
            parts.emplace_back();
            for (const auto& k : row) {
                const Val v = gen(*k, nullptr);
                const std::string r = ownedRecord(v);
                if (!v.real) complex += (complex.empty() ? "" : " || ") + std::string("vrtcIsComplex(") + r + ")";
                parts.back().push_back(r);
            }
        }
        const bool real = complex.empty();
        // Built step by step, the result may not be written where an
        // element still to be read lives ([x, a, x] into x): one row may
        // start with the destination, and of several rows (each built apart
        // first) only the first may be it.
        if (hint) {
            bool clash = false;
            if (parts.size() == 1) {
                clash = std::find(parts[0].begin() + 1, parts[0].end(), hint->ptr) != parts[0].end();
            } else {
                for (std::size_t r = 1; r < parts.size(); ++r)
                    if (parts[r].size() == 1 && parts[r][0] == hint->ptr) clash = true;
            }
            if (clash) hint = nullptr;
        }
        std::vector<std::string> rowRecords;
        for (std::size_t r = 0; r < parts.size(); ++r) {
            const std::vector<std::string>& p = parts[r];
            if (p.size() == 1) {
                rowRecords.push_back(p[0]);
                continue;
            }
            const Dest rd = parts.size() == 1 ? destFor(e, hint) : Dest{newTemp(real), real};
            catenate(rd, p, "vrtCatenateColumns", complex);
            rowRecords.push_back(rd.ptr);
        }
        if (rowRecords.size() == 1) return Val{false, rowRecords[0], real};
        const Dest d = destFor(e, hint);
        // The first row may be the destination itself only when it was built there.
        catenate(d, rowRecords, "vrtCatenateRows", complex);
        return Val{false, d.ptr, real};
    }

    // ---- calls of the build's functions ---------------------------------------------

    // Calls e's function with the given output records. With `flag`, the
    // call's result (1: it set its first output) goes into an int of the
    // statement, whose name is returned.
    std::string callFunction(const Node& e, const std::vector<Dest>& outs, int nout, bool flag = false) {
        for (const auto& k : e.kids)
            if (isList(*k)) return callWithList(e, outs, nout, flag);
        std::vector<std::string> args;
        for (const auto& k : e.kids) {
            const Val v = gen(*k, nullptr);
            // A record of this call (never a ring temporary): the callee may
            // read it while it makes other calls.
            args.push_back(passRecord(v));
        }
        std::string outList, inList;
        for (const Dest& d : outs) outList += (outList.empty() ? "" : ", ") + d.ptr;
        for (const std::string& a : args) inList += (inList.empty() ? "" : ", ") + a;
        const std::string outArg = outs.empty() ? "0" : "(Matrix*[]){" + outList + "}";
        const std::string inArg = args.empty() ? "0" : "(Matrix*[]){" + inList + "}";
        const std::string call = names_.body.at(e.callee) + "(" + std::to_string(nout) + ", " + outArg + ", " +
                                 std::to_string(args.size()) + ", " + inArg + ")";
        return finishCall(e, call, flag);
    }

    // The call's statement (its result into an int with `flag`), then the
    // caller's line and globals again.
    std::string finishCall(const Node& e, const std::string& call, bool flag) {
        std::string k;
        if (flag) {
            k = newInt();
            line(k + " = " + call + ";");
        } else {
            line(call + ";");
        }
        line("vshLineNumber = " + std::to_string(e.loc.line) + ";");
        refetchGlobals();
        return k;
    }

    // f(c{:}, x): the arguments as one list, whose length the call finds
    // at run time (a function without varargin takes at most its inputs).
    std::string callWithList(const Node& e, const std::vector<Dest>& outs, int nout, bool flag) {
        std::vector<std::string> parts, spread;
        for (const auto& k : e.kids) {
            const bool list = isList(*k);
            parts.push_back(list ? listOf(*k) : passRecord(gen(*k, nullptr)));
            spread.push_back(list ? "1" : "0");
        }
        const std::string l = newBoxTemp();
        line("vrtcBuild(" + l + ", 1, 1, (const int[]){" + std::to_string(parts.size()) + "}, " + recordList(parts) + ", " +
             intList(spread) + ");");
        std::vector<std::string> outList;
        for (const Dest& d : outs) outList.push_back(d.ptr);
        const std::string most = e.callee->takesVarargin() ? "-1" : std::to_string(e.callee->inputs.size());
        const std::string call = "vrtcCallList(" + names_.body.at(e.callee) + ", " + most + ", " + std::to_string(nout) + ", " +
                                 recordList(outList) + ", " + l + ")";
        return finishCall(e, call, flag);
    }

    // ---- the functions the compiler knows ------------------------------------------
    //
    // The arguments in order, then the registry entry's emitter.

    std::vector<Val> arguments(const Node& e) {
        std::vector<Val> a;
        for (const auto& k : e.kids) a.push_back(gen(*k, nullptr));
        return a;
    }

    Val genBuiltin(const Node& e, const Dest* hint) {
        const std::vector<Val> a = arguments(e);
        return e.known->emit(Call{*this, *e.known, e, a}, hint);
    }

    void multiBuiltin(const Node& e, const std::vector<Dest>& outs) {
        const std::vector<Val> a = arguments(e);
        e.known->emitOutputs(Call{*this, *e.known, e, a}, outs);
    }
};

}  // namespace

std::string emitC(const Program& program, const Lowered& names) {
    std::ostringstream c;
    c << "/* Generated by vrtc from";
    for (const auto& file : program.files) c << " " << commentText(file->path);
    c << ". */\n#include \"vrtcrt.h\"\n\n";
    c << "#if defined(_WIN32)\n#  define VRTC_EXPORT __declspec(dllexport)\n#else\n"
         "#  define VRTC_EXPORT __attribute__((visibility(\"default\")))\n#endif\n"
         "#if defined(__GNUC__)\n#  define VRTC_UNUSED __attribute__((unused))\n#else\n#  define VRTC_UNUSED\n#endif\n"
         "/* A function of the program that calls itself without end is the\n"
         " * program's own business: the depth count stops it with the language's error. */\n"
         "#if defined(__clang__)\n#  pragma clang diagnostic ignored \"-Winfinite-recursion\"\n"
         "#elif defined(__GNUC__) && __GNUC__ >= 12\n#  pragma GCC diagnostic ignored \"-Winfinite-recursion\"\n#endif\n\n";
    std::vector<std::unique_ptr<FunctionGen>> gens;
    for (const auto& f : program.functions) gens.push_back(std::make_unique<FunctionGen>(program, *f, names));
    for (const auto& g : gens) c << g->prototype() << ";\n";
    c << "\n";
    for (std::size_t k = 0; k < gens.size(); ++k) {
        const Function& f = *program.functions[k];
        c << "/* function " << f.name << " (" << commentText(f.file->path) << ":" << f.loc.line << ") */\n";
        c << gens[k]->body() << "\n";
        if (names.exported.at(&f)) c << gens[k]->entryPoint() << "\n";
    }
    return c.str();
}

}  // namespace vrtc
