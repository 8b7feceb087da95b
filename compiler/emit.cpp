// The emit stage: writes the C of a lowered program, one case per
// construct, reading the decisions of the earlier stages and deriving none
// (what they exclude is an internalError here).
//
// Every function of the source becomes two C functions (names by
// lower.cpp). _fn_NAME is the
// body: it takes its inputs and outputs as records (inputs it never writes
// are read through the caller's pointer; the others are copied on entry)
// and returns 1 when it set its first output. _ep_NAME is the host's entry
// point, exported as NAME: it imports the host's arguments, calls _fn_NAME
// and returns the results to the host. Names of the user's reach the C
// only behind a prefix (v_NAME, p_NAME, _fn_NAME, _ep_NAME) or as symbol
// text.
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
#include <cctype>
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

std::size_t positionOf(const Program& program, const Function& f) {
    std::size_t k = 0;
    while (program.functions[k].get() != &f) ++k;
    return k;
}

// The static record of persistent variable v of f: "_pK_V" for the
// function's position K (file-scope names start with '_', see lower.cpp).
std::string persistentRecord(const Program& program, const Function& f, int v) {
    return "_p" + std::to_string(positionOf(program, f)) + "_" + std::to_string(v);
}

// f's traceback site (VrtcSite): "_sK".
std::string siteOf(const Program& program, const Function& f) { return "_s" + std::to_string(positionOf(program, f)); }

class FunctionGen final : public Emitter {
public:
    // scalar: the function's scalar version (Function::scalarVersion), a
    // C function of its inputs in doubles that returns its output.
    // specialised: the function's specialised version (Function::specialised),
    // of the generic version's signature, its inputs of the types the
    // generic version's entry check proved.
    FunctionGen(const Program& program, const Function& f, const Lowered& names, bool scalar = false,
                bool specialised = false)
        : program_(program), f_(f), names_(names), scalar_(scalar), specialised_(specialised) {
        for (const auto& st : f.body) callsBuild_ = callsBuild_ || callsBuildFunction(*st);
    }

    std::string prototype() const {
        if (scalar_) {
            std::string params;
            for (const std::string& in : f_.inputs) params += "double i_" + in + ", ";
            // inline: GCC then unrolls a recursion a few levels into itself,
            // as it does for a hand-written static function.
            return "static inline VRTC_UNUSED double " + scalarName(&f_) + "(" + params + "int depth)";
        }
        const std::string name = specialised_ ? specialisedName(&f_) : names_.body.at(&f_);
        return "static VRTC_UNUSED int " + name + "(int nout, Matrix* out[], int nin, Matrix* in[])";
    }

    // A scalar version is lean when it has no records and no try: it
    // counts its depth in its argument `depth` alone (see directCall).
    // Known after its body was written once (by a generator of its own).
    bool lean() const { return scalar_ && records().empty() && tries_ == 0; }
    // leanVersions: the functions whose scalar versions are lean; this one
    // is when it is among them.
    void setLean(const std::set<const Function*>* leanVersions) {
        leanVersions_ = leanVersions;
        lean_ = scalar_ && leanVersions->count(&f_);
    }

    std::string body() {
        out_ = &code_;
        indent_ = 1;
        if (lean_ && !f_.body.empty()) markTailCalls(f_.body.back().get());
        pure_ = lean_ && pureBody(f_.body);
        prologue();
        const std::size_t bodyStart = code_.size();
        std::vector<std::size_t> cuts;  // where each statement of the body begins
        for (const auto& st : f_.body) {
            cuts.push_back(code_.size());
            statement(*st);
        }
        if (!scalar_ && linesIn(code_, bodyStart, code_.size()) > kSplitLines) return splitBody(bodyStart, cuts);
        if (returns_) line("done:");
        epilogue();
        std::string s = prototype() + " {\n" + specialisedDispatch() + declarations() + code_ + "}\n";
        return s;
    }

    std::string entryPoint() const {
        // varargin and varargout take up to 32 host arguments or results.
        const std::size_t nin = f_.takesVarargin() ? f_.inputs.size() + 31 : f_.inputs.size();
        const std::size_t nout = f_.givesVarargout() ? f_.outputs.size() + 31 : f_.outputs.size();
        const std::size_t outs = nout > 0 ? nout : 1, ins = nin > 0 ? nin : 1;
        std::ostringstream s;
        // The entry's symbols are the function's name, whatever C or the
        // libraries use it for, and FILE.NAME: in ELF through an asm label
        // and aliases, in a DLL through the linker's directive section.
        const std::string entry = names_.entry.at(&f_);
        const std::string signature = "void " + entry + "(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[])";
        std::vector<std::string> symbols;
        if (names_.exported.at(&f_)) symbols.push_back(f_.name);
        if (names_.qualified.count(&f_)) symbols.push_back(names_.qualified.at(&f_));
        s << "#if defined(_WIN32)\n";
        for (const std::string& sym : symbols)
            s << "__asm__(\".section .drectve\\n\\t.ascii \\\" -export:" << sym << "=" << entry << "\\\"\\n\\t.text\");\n";
        s << signature << ";\n";
        s << "#else\n";
        s << "VRTC_EXPORT " << signature << " __asm__(\"" << symbols[0] << "\");\n";
        for (std::size_t k = 1; k < symbols.size(); ++k)
            s << "__asm__(\".globl " << symbols[k] << "\\n\\t.type " << symbols[k] << ", @function\\n\\t.set "
              << symbols[k] << ", " << symbols[0] << "\");\n";
        s << "#endif\n";
        s << signature << " {\n";
        s << "    Matrix* in[" << ins << "];\n    Matrix* out[" << outs << "];\n";
        s << "    vrtcHostEntry(nlhs, plhs, nrhs, prhs, " << names_.body.at(&f_) << ", " << nin << ", in, " << nout
          << ", out, " << f_.loc.line << ", vrtcNames, (int)(sizeof vrtcNames / sizeof vrtcNames[0]));\n";
        s << "}\n";
        return s.str();
    }

private:
    const Program& program_;
    const Function& f_;
    const Lowered& names_;
    const bool scalar_;
    const bool specialised_;
    bool lean_ = false;
    const std::set<const Function*>* leanVersions_ = nullptr;
    // A lean version whose every statement is pure (pureBody) can report
    // nothing (its calls' depth is checked before they start): it keeps no
    // line number and no depth in the globals, and hands its line (line_:
    // the one the globals would hold) to each call's vrtcEnterLean.
    bool pure_ = false;
    int line_ = 0;
    std::string code_;

    // The C name of a function's scalar version: fd_ beside its body's fn_.
    std::string scalarName(const Function* f) const { return "_fd" + names_.body.at(f).substr(3); }
    // ... and of its specialised version: fs_.
    std::string specialisedName(const Function* f) const { return "_fs" + names_.body.at(f).substr(3); }

    // The generic version's first statement: every input given, and each
    // argument's record a real numeric matrix (a real scalar where the
    // specialised version keeps the input in a C double), goes to the
    // specialised version before any frame is made.
    std::string specialisedDispatch() const {
        if (scalar_ || specialised_ || !f_.specialised) return "";
        std::string test = "nin == " + std::to_string(f_.inputs.size());
        for (std::size_t k = 0; k < f_.inputs.size(); ++k)
            test += std::string(" && ") + (f_.specScalar[k] ? "vrtcPlainRealScalar" : "vrtcPlainReal") + "(in[" +
                    std::to_string(k) + "])";
        return "    if (" + test + ") return " + specialisedName(&f_) + "(nout, out, nin, in);\n";
    }

    // A call of e's function whose argument types prove the specialised
    // version's entry check: straight to that version.
    bool callsSpecialised(const Node& e) const {
        const Function& g = *e.callee;
        if (!g.specialised || e.kids.size() != g.inputs.size()) return false;
        for (std::size_t k = 0; k < e.kids.size(); ++k) {
            const Type* t = e.kids[k]->type;
            if (t == nullptr || t->boxed || t->text || !t->real || (g.specScalar[k] && !t->scalar)) return false;
        }
        return true;
    }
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
    // The function calls one of the build's functions somewhere: a call may
    // set a global, which the caller fetches again after it.
    bool callsBuild_ = false;

    static bool callsBuildFunction(const Node& n) {
        if ((n.kind == NodeKind::Name || n.kind == NodeKind::Apply) && n.ref == Ref::Function) return true;
        bool found = false;
        forEachChild(n, [&](const Node& k) { found = found || callsBuildFunction(k); });
        return found;
    }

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
    std::string newBoxTemp() override {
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
            if (!v.cScalar && !v.persistent) r.push_back("v_" + v.name);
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
    //
    // A part of a split body (splitBody) declares the same locals, but
    // only those its code names (`uses`), takes rec from its caller and
    // starts each C double variable from the caller's copy in vrtcD.
    std::string declarations(const std::set<std::string>* uses = nullptr, bool part = false) const {
        std::string d;
        const auto used = [&](const std::string& name) { return uses == nullptr || uses->count(name) > 0; };
        const std::vector<std::string> recs = records();
        // The doubles a try body writes stay in memory (volatile): longjmp
        // restores the registers of the setjmp, which may hold older values.
        std::vector<std::string> doubles, kept;
        const std::vector<std::string> shared = sharedDoubles();
        const auto initial = [&](const std::string& name) {
            if (!part) return std::string("0.0");
            const auto at = std::find(shared.begin(), shared.end(), name);
            return at == shared.end() ? std::string("0.0") : "vrtcD[" + std::to_string(at - shared.begin()) + "]";
        };
        for (std::size_t k = 0; k < f_.vars.size(); ++k)
            if (f_.vars[k].cScalar && used("v_" + f_.vars[k].name))
                (writtenInTries_.count(static_cast<int>(k)) ? kept : doubles).push_back("v_" + f_.vars[k].name);
        for (int k = 1; k <= maxDoubleTemps_; ++k)
            if (used("x" + std::to_string(k))) doubles.push_back("x" + std::to_string(k));
        std::vector<std::string> declared;  // a part casts each to void: its uses are a guess from the text
        // A scalar version has its depth as an argument: a lean one checks
        // and publishes it (the count a report or a later call reads), any
        // other one counts from its caller's as a generic version does.
        if (lean_) {
            if (!pure_) d += "    vrtcDepth = depth;\n";
        } else if (scalar_) {
            d += "    vrtcDepth = depth - 1;\n";
        }
        if (lean_) {
            // Counted by its caller (vrtcEnterLean).
        } else if (recs.empty()) {
            if (!part) d += "    vrtcEnter();\n";
        } else {
            if (!part) {
                d += "    VrtcFrame frame;\n";
                d += "    Matrix* const rec = vrtcEnterFrame(&frame, " + std::to_string(recs.size()) + ");\n";
            }
            for (std::size_t k = 0; k < recs.size(); ++k) {
                if (!used(recs[k])) continue;
                d += "    Matrix* const " + recs[k] + " = " + directOutput(recs[k]) + "&rec[" + std::to_string(k) + "];\n";
                declared.push_back(recs[k]);
            }
        }
        for (int k = 1; k <= tries_; ++k)
            if (used("try" + std::to_string(k))) d += "    VrtcTry try" + std::to_string(k) + ";\n";
        for (std::size_t v = 0; v < f_.vars.size(); ++v)
            if (f_.vars[v].persistent && used("v_" + f_.vars[v].name))
                d += "    Matrix* const v_" + f_.vars[v].name + " = &" + persistentRecord(program_, f_, static_cast<int>(v)) + ";\n";
        for (const auto& [type, names] : {std::make_pair("volatile double", &kept), std::make_pair("double", &doubles)}) {
            if (names->empty()) continue;
            d += std::string("    ") + type;
            for (std::size_t k = 0; k < names->size(); ++k) d += (k ? ", " : " ") + (*names)[k] + " = " + initial((*names)[k]);
            d += ";\n";
        }
        std::vector<std::string> ints;
        for (int k = 1; k <= maxIntTemps_; ++k) ints.push_back("k" + std::to_string(k));
        for (int k = 1; k <= heldInts_; ++k) ints.push_back("n" + std::to_string(k));
        ints.erase(std::remove_if(ints.begin(), ints.end(), [&](const std::string& n) { return !used(n); }), ints.end());
        if (!ints.empty()) {
            d += "    int";
            for (std::size_t k = 0; k < ints.size(); ++k) d += (k ? ", " : " ") + ints[k] + " = 0";
            d += ";\n";
        }
        for (const Variable& v : f_.vars)
            if (byPointer(v) && used("p_" + v.name))
                d += "    Matrix* p_" + v.name + " = nin > " + std::to_string(v.input) + " ? in[" + std::to_string(v.input) + "] : v_" + v.name + ";\n";
        for (const Variable& v : f_.vars) {
            if (byPointer(v) && used("p_" + v.name)) d += "    (void)p_" + v.name + ";\n";
            if ((v.persistent || v.cScalar) && used("v_" + v.name)) d += "    (void)v_" + v.name + ";\n";
        }
        for (int k = 1; k <= maxDoubleTemps_; ++k)
            if (used("x" + std::to_string(k))) d += "    (void)x" + std::to_string(k) + ";\n";
        if (part)
            for (const std::string& r : declared) d += "    (void)" + r + ";\n";
        if (!scalar_) d += "    (void)nout;\n    (void)nin;\n    (void)out;\n    (void)in;\n";
        if (scalar_) d += "    (void)depth;\n";
        return d;
    }

    // The C double variables, in the order of the copy (vrtcD) the parts
    // of a split body share.
    std::vector<std::string> sharedDoubles() const {
        std::vector<std::string> names;
        for (const Variable& v : f_.vars)
            if (v.cScalar) names.push_back("v_" + v.name);
        return names;
    }

    // ---- split bodies ----------------------------------------------------------
    //
    // A C compiler optimises one huge function in time and memory that grow
    // faster than its size (a few thousand statements took minutes at -O2).
    // A body beyond kSplitLines lines of C is therefore cut between its
    // statements into parts of about kPartLines lines, each a static
    // function of its own; the function keeps its frame, prologue and
    // epilogue and calls the parts in order. A part declares the locals its
    // code names, with the frame's records at the same places of rec; the
    // C double variables live across parts in the function's array vrtcD,
    // copied in at a part's start and back at its end. Statement
    // temporaries start afresh in every statement, so nothing else crosses
    // a cut. A return in a part ends the part with 1, and the function goes
    // to its epilogue. A try, a loop or a switch is one statement, so its
    // setjmp, labels and breaks stay inside one part.
    static constexpr std::size_t kSplitLines = 3000;
    static constexpr std::size_t kPartLines = 1000;

    static std::size_t linesIn(const std::string& s, std::size_t from, std::size_t to) {
        return static_cast<std::size_t>(std::count(s.begin() + static_cast<std::ptrdiff_t>(from), s.begin() + static_cast<std::ptrdiff_t>(to), '\n'));
    }

    // The C identifiers a piece of generated code names, outside its
    // string literals and comments.
    static std::set<std::string> identifiersIn(const std::string& code) {
        std::set<std::string> ids;
        for (std::size_t k = 0; k < code.size();) {
            const char ch = code[k];
            if (ch == '"' || ch == '\'') {
                for (++k; k < code.size() && code[k] != ch; ++k)
                    if (code[k] == '\\') ++k;
                ++k;
            } else if (ch == '/' && k + 1 < code.size() && code[k + 1] == '*') {
                const std::size_t end = code.find("*/", k + 2);
                k = end == std::string::npos ? code.size() : end + 2;
            } else if (std::isalpha(static_cast<unsigned char>(ch)) || ch == '_') {
                const std::size_t start = k;
                while (k < code.size() && (std::isalnum(static_cast<unsigned char>(code[k])) || code[k] == '_')) ++k;
                ids.insert(code.substr(start, k - start));
            } else {
                ++k;
            }
        }
        return ids;
    }

    // The locals a piece of code needs: those it names, and the records
    // the pointers of read-through inputs fall back to.
    std::set<std::string> usesOf(const std::string& code) const {
        std::set<std::string> uses = identifiersIn(code);
        for (const Variable& v : f_.vars)
            if (byPointer(v) && uses.count("p_" + v.name)) uses.insert("v_" + v.name);
        return uses;
    }

    std::string splitBody(std::size_t bodyStart, const std::vector<std::size_t>& cuts) {
        const std::string bodyCode = code_.substr(bodyStart);
        code_.resize(bodyStart);
        const std::vector<std::string> shared = sharedDoubles();
        const std::string sharedCount = std::to_string(shared.empty() ? 1 : shared.size());
        std::string parts;
        int count = 0;
        const auto copyShared = [&](std::string& to, bool in) {
            for (std::size_t k = 0; k < shared.size(); ++k) {
                const std::string slot = "vrtcD[" + std::to_string(k) + "]";
                to += "    " + (in ? shared[k] + " = " + slot : slot + " = " + shared[k]) + ";\n";
            }
        };
        const auto part = [&](std::size_t from, std::size_t to) {
            const std::string code = bodyCode.substr(from - bodyStart, to - from);
            const bool returns = code.find("goto done;") != std::string::npos;
            const std::set<std::string> uses = usesOf(code);
            // Named after the version cut (_fn_ generic, _fs_ specialised).
            const std::string name = std::string("_fp") + (specialised_ ? "s" : "") + names_.body.at(&f_).substr(3) + "_" + std::to_string(++count);
            std::string fn = "static int " + name +
                             "(int nout, Matrix* out[], int nin, Matrix* in[], Matrix* const rec, double* const vrtcD) {\n" +
                             declarations(&uses, true) + "    (void)rec;\n    (void)vrtcD;\n" + code;
            std::string back;
            for (std::size_t k = 0; k < shared.size(); ++k)
                if (uses.count(shared[k])) back += "    vrtcD[" + std::to_string(k) + "] = " + shared[k] + ";\n";
            fn += back + "    return 0;\n";
            if (returns) fn += "done:\n" + back + "    return 1;\n";
            parts += fn + "}\n\n";
            line("if (" + name + "(nout, out, nin, in, " + (records().empty() ? "0" : "rec") + ", vrtcD)) goto done;");
        };
        code_ += "    double vrtcD[" + sharedCount + "];\n";
        copyShared(code_, false);
        std::size_t from = cuts.front();
        const std::size_t end = bodyStart + bodyCode.size();
        for (std::size_t k = 1; k <= cuts.size(); ++k) {
            const std::size_t at = k < cuts.size() ? cuts[k] : end;
            if (at == end || linesIn(bodyCode, from - bodyStart, at - bodyStart) >= kPartLines) {
                part(from, at);
                from = at;
            }
        }
        line("done:");
        copyShared(code_, true);
        epilogue();
        const std::set<std::string> uses = usesOf(code_);
        return parts + prototype() + " {\n" + declarations(&uses) + code_ + "}\n";
    }

    // A function vrtc made for a handle is called only through
    // vrtcCallHandle, whose output records are never its arguments: it
    // writes each output the caller asked for straight into the caller's
    // record (storage of the caller's earlier value is reused), so the
    // epilogue's move is none. Not when that record holds a box or a
    // complex value, which a plain writer may not meet and which must
    // stay until the call has its result (a call may fail inside a try):
    // then the frame's own record, moved out at the end. "v_NAME" of such
    // an output gives the choice before the frame's own record, else
    // nothing.
    std::string directOutput(const std::string& record) const {
        if (!f_.lifted || scalar_) return "";
        for (const Variable& v : f_.vars)
            if (v.output >= 0 && v.input < 0 && !v.cScalar && "v_" + v.name == record)
                return "nout > " + std::to_string(v.output) + " && !(out[" + std::to_string(v.output) +
                       "]->flags & (VRTC_BOXED | COMPLEX)) ? out[" + std::to_string(v.output) + "] : ";
        return "";
    }

    void prologue() {
        // A lean version's caller counted it and noted its site.
        if (!lean_) line("vrtcTrace(&" + siteOf(program_, f_) + ");");
        // A direct call's arguments were counted by the compiler; a call
        // through a handle is counted here (a scalar version has no handle).
        if (!scalar_ && !specialised_ && !f_.takesVarargin())
            line("if (nin > " + std::to_string(f_.inputs.size()) + ") vshError(\"Too many input arguments.\");");
        for (const Variable& v : f_.vars) {
            if (v.input < 0) continue;
            if (scalar_) {
                line("v_" + v.name + " = i_" + v.name + ";");
                continue;
            }
            // The specialised version's inputs are all given and passed its
            // entry check: a C double is the 1x1 record's one element.
            if (specialised_ && v.cScalar) {
                line("v_" + v.name + " = in[" + std::to_string(v.input) + "]->pr[0];");
                continue;
            }
            const std::string k = std::to_string(v.input);
            if (f_.takesVarargin() && v.input + 1 == static_cast<int>(f_.inputs.size())) {
                line("vrtcVarargin(v_varargin, " + k + ", nin, in);");
                continue;
            }
            if (!byPointer(v)) line("if (nin > " + k + ") vrtcCopy(v_" + v.name + ", in[" + k + "]);");
            if (!f_.usesNargin && !specialised_)
                line("if (" + recordField(varRecord(static_cast<int>(&v - f_.vars.data())), "flags") +
                     " & NEVER_SET) vrtUndefVariable1(vrtTempQORStr(" + cString(v.name) + "));");
        }
        for (const Variable& v : f_.vars)
            if (v.global) fetchGlobal(v);
    }

    void fetchGlobal(const Variable& v) {
        if (v.boxed) {
            // A global that may hold a cell or a structure: the support library's.
            line("vrtcGetGlobal(v_" + v.name + ", " + cString(v.name) + ");");
            return;
        }
        line("vrtcPrepare(v_" + v.name + ", 1);");
        line("vrtGetGlobal(v_" + v.name + ", vrtTempQORStr(" + cString(v.name) + "));");
        line("vrtcSettle(v_" + v.name + ");");
    }

    void refetchGlobals() {
        for (const Variable& v : f_.vars)
            if (v.global) fetchGlobal(v);
    }

    void epilogue() {
        if (scalar_) {
            if (!lean_) line(records().empty() ? "--vrtcDepth;" : "vrtcLeaveFrame(&frame);");
            for (const Variable& v : f_.vars)
                if (v.output == 0) line("return v_" + v.name + ";");
            return;
        }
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
        setLine(s.line);
        realTemps_ = cxTemps_ = boxTemps_ = intTemps_ = doubleTemps_ = 0;
    }

    void statement(const Node& s) {
        switch (s.kind) {
        case NodeKind::Assign: statementHeader(s); assignment(s); return;
        case NodeKind::ExprStmt: statementHeader(s); expressionStatement(s); return;
        case NodeKind::If: statementHeader(s); ifChain(s, 0); return;
        case NodeKind::For:
            statementHeader(s);
            loopTries_.push_back(openTries_.size());
            forLoop(s);
            loopTries_.pop_back();
            return;
        case NodeKind::While:
            loopTries_.push_back(openTries_.size());
            whileLoop(s);
            loopTries_.pop_back();
            return;
        case NodeKind::Try: statementHeader(s); tryStatement(s); return;
        case NodeKind::Switch: statementHeader(s); switchStatement(s); return;
        case NodeKind::Break:
        case NodeKind::Continue:
            statementHeader(s);
            leaveTries(loopTries_.empty() ? openTries_.size() : loopTries_.back());
            if (s.kind == NodeKind::Continue && !untilLabels_.empty() && !untilLabels_.back().empty()) {
                // continue in do ... until goes to the test, not to the top.
                line("goto " + untilLabels_.back() + ";");
                untilUsed_.back() = true;
                return;
            }
            line(s.kind == NodeKind::Break ? "break;" : "continue;");
            return;
        case NodeKind::Return:
            statementHeader(s);
            returns_ = true;
            leaveTries(0);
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
        case NodeKind::Persistent:
            // The record is the library's from its load on: nothing to do.
            return;
        case NodeKind::DoUntil:
            loopTries_.push_back(openTries_.size());
            doUntilLoop(s);
            loopTries_.pop_back();
            return;
        default: internalError(s.loc, "an expression where a statement belongs");
        }
    }

    // ---- try statements ------------------------------------------------------------
    //
    // The try frame is a C local of the function (tryN), since setjmp must
    // be called here; the support library keeps the list of open ones. The
    // records of the function stay on the record stack below the frame's
    // mark, so a catch finds them as the failed statement left them; the
    // C doubles the body writes are volatile (declarations()), so longjmp
    // cannot lose one of their values.
    std::vector<std::string> openTries_;  // the try frames open here, outermost first
    std::vector<std::size_t> loopTries_;  // for each enclosing loop: how many were open at it
    int tries_ = 0;
    std::set<int> writtenInTries_;  // the variables some try body writes

    void noteWrites(const Node& s) {
        if (s.kind == NodeKind::Assign)
            for (const Target& t : s.targets)
                if (!t.name.empty()) writtenInTries_.insert(indexOf(t.name));
        if (s.kind == NodeKind::For) writtenInTries_.insert(s.var);
        forEachChild(s, [this](const Node& k) { noteWrites(k); });
    }

    void tryStatement(const Node& s) {
        const std::string t = "try" + std::to_string(++tries_);
        line("vrtcTryEnter(&" + t + ");");
        line("if (setjmp(" + t + ".jump) == 0) {");
        ++indent_;
        openTries_.push_back(t);
        for (const auto& k : s.body) noteWrites(*k);
        block(s.body);
        openTries_.pop_back();
        line("vrtcTryLeave(&" + t + ");");
        --indent_;
        line("} else {");
        ++indent_;
        line("vrtcCaught(" + (s.var >= 0 ? varRecord(s.var) : std::string("0")) + ");");
        if (s.var >= 0) afterWrite(s.var, false);
        // A call the error abandoned may have set a global before it failed.
        refetchGlobals();
        block(s.elseBody);
        --indent_;
        line("}");
    }

    // break, continue and return leave the try frames opened since `from`
    // (the inner ones close with the outermost).
    void leaveTries(std::size_t from) {
        if (from < openTries_.size()) line("vrtcTryLeave(&" + openTries_[from] + ");");
    }

    void afterWrite(int v, bool display) {
        const Variable& x = var(v);
        if (x.global) setGlobal(x);
        if (display) show(v);
    }

    void setGlobal(const Variable& x) {
        if (x.boxed)
            line("vrtcSetGlobal(" + cString(x.name) + ", v_" + x.name + ");");
        else
            line("vrtSetGlobal(vrtTempQORStr(" + cString(x.name) + "), " + operand(Val{false, "v_" + x.name, x.real, x.boxed}) + ");");
    }

    void show(int v) {
        const Variable& x = var(v);
        if (x.cScalar)
            line("vrtcShow(vrtTempMatrix(v_" + x.name + ", 0.0, 0), " + cString(x.name) + ");");
        else
            line("vrtcShow(" + varRecord(v) + ", " + cString(x.name) + ");");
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


    // m(key) = v for a variable that may hold a containers.Map: the map's
    // way first, the code emitted while this lives in its else branch.
    struct MapBranch {
        FunctionGen& g;
        bool on;
        MapBranch(FunctionGen& emit, bool when, const std::string& a, const std::vector<NodePtr>& args, const Val& value)
            : g(emit), on(when) {
            if (!on) return;
            g.line("if (vrtcKind(" + a + ") == VRTC_MAP) {");
            ++g.indent_;
            std::vector<std::string> subs;
            for (const auto& k : args) subs.push_back(k->kind == NodeKind::Colon ? "0" : g.ownedRecord(g.gen(*k, nullptr)));
            g.line("vrtcParenAssign(" + a + ", " + std::to_string(subs.size()) + ", " + g.recordList(subs) + ", " +
                   g.passRecord(value) + ");");
            --g.indent_;
            g.line("} else {");
            ++g.indent_;
        }
        ~MapBranch() {
            if (!on) return;
            --g.indent_;
            g.line("}");
        }
    };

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
            if (k->kind == NodeKind::Colon || !isCScalar(k->type) || isTruthValued(k.get())) scalarSubscripts = false;
        const Val value = gen(rhs, nullptr);
        // A number goes into a matrix only (into a cell or a structure it is
        // the language's error too); a value that may be a box goes by value.
        // A map takes a number too, by its key: that way is chosen at run
        // time, the rest of this function's code in the else branch.
        const MapBranch mapBranch(*this, x.boxed && !value.boxed, a, t.args, value);
        if (x.boxed && !value.boxed) numeric(Val{false, a, false, true});
        if (value.boxed) {
            std::vector<std::string> subs;
            for (const auto& k : t.args) subs.push_back(k->kind == NodeKind::Colon ? "0" : ownedRecord(gen(*k, nullptr)));
            line("vrtcParenAssign(" + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ", " +
                 passRecord(value) + ");");
            return;
        }
        if (scalarSubscripts && value.scalar) {
            // Inline: one test and a store; growth, a complex record and
            // the errors go to the slow path (which settles the record).
            std::vector<std::string> subs;
            for (const auto& k : t.args) subs.push_back(scalarOf(gen(*k, nullptr)));
            if (t.args.size() == 1)
                line("vrtcSet1(" + a + ", " + subs[0] + ", " + value.c + ");");
            else
                line("vrtcSet2(" + a + ", " + subs[0] + ", " + subs[1] + ", " + value.c + ");");
            return;
        }
        const std::string b = operand(value);
        if (spanSubscripts(t.args)) {
            // Into a run of the storage directly; the general way otherwise.
            const std::vector<Axis> axes = spanAxes(t.args);
            line("if (!vrtcAssignSpan(" + a + ", " + axisList(axes) + ", " + b + ")) {");
            ++indent_;
            const std::vector<std::string> subs = axisRecords(axes);
            if (subs.size() == 1)
                line("vrtcAssign1(" + a + ", " + subs[0] + ", " + b + ");");
            else
                line("vrtcAssign2(" + a + ", " + subs[0] + ", " + subs[1] + ", " + b + ");");
            --indent_;
            line("}");
            return;
        }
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
    void chainAssignment(const Node& s, const Target& t, int v) { chainStore(s, t, v, gen(*s.kids[0], nullptr)); }

    // The chain of target t (of statement s) takes the value.
    void chainStore(const Node& s, const Target& t, int v, const Val& value) {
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
        // The last step that names an element or a field stores as well
        // (small values go into the box's own storage).
        const std::string take = isPlainTemp(b) || isBoxTemp(b) ? "1" : "0";
        const std::string store = ", " + b + ", " + take + ");";
        for (std::size_t k = 0; k < t.steps.size(); ++k) {
            const Step& st = t.steps[k];
            if (st.kind == Step::Kind::Field) {
                stored = k + 1 == t.steps.size();
                const std::string name = fieldName(st.name, st.args);
                line(stored ? "vrtcFieldStore(w, " + name + store : "w = vrtcFieldRef(w, " + name + ");");
                continue;
            }
            std::vector<std::string> subs;
            for (const auto& a : st.args) subs.push_back(a->kind == NodeKind::Colon ? "0" : passRecord(gen(*a, nullptr)));
            const std::string list = std::to_string(subs.size()) + ", " + recordList(subs);
            if (st.kind == Step::Kind::Brace) {
                stored = k + 1 == t.steps.size();
                line(stored ? "vrtcBraceStore(w, " + list + store : "w = vrtcBraceRef(w, " + list + ");");
            } else if (k + 1 < t.steps.size()) {
                const Step& field = t.steps[++k];
                stored = k + 1 == t.steps.size();
                const std::string name = fieldName(field.name, field.args);
                line(stored ? "vrtcElementFieldStore(w, " + list + ", " + name + store
                            : "w = vrtcElementFieldRef(w, " + list + ", " + name + ");");
            } else if (isEmptyMatrix(s.kids[0].get())) {
                line("vrtcParenDelete(w, " + list + ");");  // s.a(2) = []
                stored = true;
            } else {
                line("vrtcParenAssign(w, " + list + ", " + b + ");");
                stored = true;
            }
        }
        if (!stored) internalError(s.loc, "an assignment chain without its store");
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
                outs.push_back(e.ref == Ref::Function || e.ref == Ref::Variable ? Dest{newBoxTemp(), false, true}
                                                                                : Dest{newTemp(false), false});
                vars.push_back(-1);
                continue;
            }
            const int v = indexOf(t.name);
            vars.push_back(v);
            if (!t.steps.empty())
                outs.push_back(Dest{newBoxTemp(), false, true});  // stored through the chain after the call
            else if (var(v).cScalar)
                outs.push_back(Dest{newTemp(true), true});
            else
                outs.push_back(varDest(v));
        }
        if (e.kind == NodeKind::Brace || e.kind == NodeKind::Field) {
            std::vector<std::string> outList;
            for (std::size_t k = 0; k < outs.size(); ++k) outList.push_back(vars[k] < 0 ? "0" : outs[k].ptr);
            line("vrtcDealList(" + listOf(e) + ", " + std::to_string(outs.size()) + ", " + recordList(outList) + ");");
        } else if (e.ref == Ref::Function) {
            callFunction(e, outs, static_cast<int>(outs.size()));
        } else if (e.ref == Ref::Variable) {
            callThrough(e, outs);
        } else {
            multiBuiltin(e, outs);
        }
        for (std::size_t k = 0; k < vars.size(); ++k) {
            if (vars[k] < 0) continue;
            const Variable& x = var(vars[k]);
            if (!s.targets[k].steps.empty())
                chainStore(s, s.targets[k], vars[k], Val{false, outs[k].ptr, false, true});
            else if (x.cScalar)
                line("v_" + x.name + " = vrtcScalar(" + outs[k].ptr + ");");
        }
        for (std::size_t k = 0; k < vars.size(); ++k)
            if (vars[k] >= 0) afterWrite(vars[k], s.display);
    }

    // A call that may have set ans (the int `set` says): its global copy
    // and display follow only then.
    void afterAnsSet(const std::string& set, int ans, bool display) {
        line("if (" + set + ") {");
        ++indent_;
        afterWrite(ans, display);
        --indent_;
        line("}");
    }

    void expressionStatement(const Node& s) {
        const Node& e = *s.kids[0];
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Variable && e.kind == NodeKind::Name) {
            checkDefined(e.var);
            if (s.display) show(e.var);
            return;
        }
        if (e.kind == NodeKind::Apply && e.ref == Ref::Variable && var(e.var).boxed) {
            // f(x) as a statement: a handle is called for no output, and ans
            // is set (and shown) when it gives one.
            checkDefined(e.var);
            const std::vector<std::string> args = passedArguments(e.kids);
            const int ans = indexOf("ans");
            const std::string set = newInt();
            line(set + " = vrtcCallStatement(" + varRecord(ans) + ", " + varRecord(e.var) + ", " +
                 std::to_string(args.size()) + ", " + recordList(args) + ");");
            refetchGlobals();
            afterAnsSet(set, ans, s.display);
            return;
        }
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Builtin && isStopwatch(e.text)) {
            // tic as a statement starts the stopwatch; toc and toc(t) as a
            // statement print the elapsed time; neither sets ans.
            const std::vector<std::string> args = passedArguments(e.kids);
            line(std::string("vrtcNumtext(0, ") + (e.text == "tic" ? "VRTC_NT_TIC" : "VRTC_NT_TOC") + ", " +
                 std::to_string(args.size()) + ", " + recordList(args) + ");");
            return;
        }
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Builtin &&
            (e.known->maxOut == 0 || quietStatement(*e.known))) {
            // A quiet statement's value, a C expression, is evaluated for
            // what it does.
            const Val v = genBuiltin(e, nullptr);
            if (v.scalar && !v.c.empty()) line("(void)" + v.c + ";");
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
            if (needed) afterAnsSet(set, ans, s.display);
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

    // An operand of && or ||: a logical scalar, else the language's error.
    std::string shortCircuitOperand(const Node& e) {
        if (isCScalar(e.type) || (e.kind == NodeKind::Binary && (e.op == Op::AndAnd || e.op == Op::OrOr)))
            return condition(e);
        const Val v = gen(e, nullptr);
        if (v.scalar) return "vrtcLogical(" + v.c + ")";
        return "vrtcShortCircuitOperand(" + operand(v) + ")";
    }

    // a && b, a || b: b's code runs only when a does not decide.
    std::string shortCircuit(const Node& e) {
        const std::string left = shortCircuitOperand(*e.kids[0]);
        std::string rightCode;
        std::string* saved = out_;
        out_ = &rightCode;
        ++indent_;
        const std::string right = shortCircuitOperand(*e.kids[1]);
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
            setLine(next.loc.line);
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
        loopBody(s.body, "");
        --indent_;
        line("}");
    }

    // The innermost loop's label for continue: empty for a for or while
    // loop, whose continue is C's own.
    std::vector<std::string> untilLabels_;
    std::vector<bool> untilUsed_;
    int untilCount_ = 0;

    // Returns whether the body's continue went to the label.
    bool loopBody(const Body& body, const std::string& label) {
        untilLabels_.push_back(label);
        untilUsed_.push_back(false);
        block(body);
        const bool used = untilUsed_.back();
        untilLabels_.pop_back();
        untilUsed_.pop_back();
        return used;
    }

    void doUntilLoop(const Node& s) {
        const std::string label = "until" + std::to_string(++untilCount_);
        line("for (;;) {");
        ++indent_;
        std::string body;
        std::string* saved = out_;
        out_ = &body;
        const bool used = loopBody(s.body, label);
        out_ = saved;
        *out_ += body;
        if (used) line(label + ":;");
        statementHeader(s);
        line("if (" + condition(*s.kids[0]) + ") break;");
        --indent_;
        line("}");
    }

    void forLoop(const Node& s) {
        const Node& range = *s.kids[0];
        const int v = s.var;
        const Variable& x = var(v);
        // The loop's held record is taken on the paths that read it only: a
        // frame record nothing reads would be an unused variable of the C.
        if (range.kind == NodeKind::Range) {
            rangeLoop(s);
            return;
        }
        const std::string n = newHeldInt(), count = newHeldInt();
        {  // over the columns of a value (of a C double: one pass)
            const Val a = gen(range, nullptr);
            if (a.boxed) {
                boxColumnsLoop(v, a, n, count);
            } else if (x.cScalar) {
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
        if (x.global) setGlobal(x);
        loopBody(s.body, "");
        --indent_;
        line("}");
    }

    // for x = c over a value that may be a cell or a structure array: x is
    // each column in turn, c(:, k) (a matrix's columns as vrtForCol gives them).
    void boxColumnsLoop(int v, const Val& a, const std::string& n, const std::string& count) {
        const std::string h = newHeld();
        storeInto(Dest{h, false, true}, a);
        line(count + " = vrtcColumns(" + h + ");");
        line("if (" + count + " == 0) {");
        ++indent_;
        line("vrtcFree(" + varRecord(v) + ");");
        line("vrtAllocateMatrix(" + varRecord(v) + ", 0, 0);");
        --indent_;
        line("}");
        line("for (" + n + " = 0; " + n + " < " + count + "; ++" + n + ") {");
        ++indent_;
        const std::string column = newTemp(true);
        line("vrtCreateRealScalar(" + column + ", (double)" + n + " + 1.0);");
        line("vrtcParen(" + varRecord(v) + ", " + h + ", 2, (Matrix*[]){0, " + column + "});");
    }

    // for k = a:s:b: the range's plan, not the range (vrtcRangeLoop), so
    // that the loop takes the elements libvrt's range would hold, to the
    // last bit, in any number of passes. The plan and the pass count are
    // locals of a block around the loop.
    void rangeLoop(const Node& s) {
        const Node& range = *s.kids[0];
        const int v = s.var;
        const Variable& x = var(v);
        const std::string id = std::to_string(++rangeLoops_);
        const std::string plan = "L" + id, pass = "g" + id;
        const Val start = gen(*range.kids[0], nullptr);
        const Val stop = gen(*range.kids[1], nullptr);
        const bool hasStep = range.kids.size() > 2 && range.kids[2];
        const Val step = hasStep ? gen(*range.kids[2], nullptr) : Val{true, "1.0", true};
        line("{");
        ++indent_;
        std::string planned;
        if (start.scalar && stop.scalar && step.scalar) {
            if (hasStep)
                planned = "vrtcRangeLoop(" + start.c + ", " + step.c + ", " + stop.c + ")";
            else
                planned = "vrtcUnitRangeLoop(" + start.c + ", " + stop.c + ")";
        } else {
            planned = "vrtcRecordRangeLoop(" + operand(start) + ", " + (hasStep ? operand(step) : "0") + ", " +
                      operand(stop) + ")";
        }
        line("VrtcRange " + plan + " = " + planned + ";");
        line("double " + pass + ";");
        FastLoop fast;
        const bool versioned = !hasStep && planFastLoop(s, &fast);
        if (versioned) fastLoop(s, fast, plan, id);
        if (!x.cScalar) {
            line("if (" + plan + ".count == 0.0) {");
            writeRealIndented(varDest(v), "vrtAllocateMatrix(" + varRecord(v) + ", 0, 0);");
            line("}");
        }
        line("for (" + pass + " = 0.0; " + pass + " < " + plan + ".count; " + pass + " += 1.0) {");
        ++indent_;
        const std::string value = "vrtcRangeValue(&" + plan + ", " + pass + ")";
        if (x.cScalar) {
            line("v_" + x.name + " = " + value + ";");
        } else {
            if (!x.real) line("vrtcPrepare(" + varRecord(v) + ", 0);");
            line("vrtCreateRealScalar(" + varRecord(v) + ", " + value + ");");
        }
        if (x.global) setGlobal(x);
        block(s.body);
        --indent_;
        line("}");
        if (versioned) {
            --indent_;
            line("}");
        }
        --indent_;
        line("}");
    }
    int rangeLoops_ = 0;

    // s = [s, a(k)] and s = [s, a(i, j)] with scalar subscripts, s the
    // destination: the element appended straight from a's storage while
    // s has room (vrtcAppendElement); otherwise, and for anything that
    // would fail, the read and the append as written, with the same
    // subscript doubles. An empty result when e is not of that form.
    Val appendElement(const Node& e, const Dest& d) {
        if (d.boxed || e.rows.size() != 1 || e.rows[0].size() != 2) return Val{};
        const Node& first = *e.rows[0][0];
        const Node& item = *e.rows[0][1];
        if (first.kind != NodeKind::Name || first.ref != Ref::Variable || varRecord(first.var) != d.ptr) return Val{};
        const Variable& s = var(first.var);
        if (s.cScalar || s.boxed || s.checkDefined || s.global) return Val{};
        if (item.kind != NodeKind::Apply || item.ref != Ref::Variable || item.kids.empty() || item.kids.size() > 2) return Val{};
        const Variable& a = var(item.var);
        if (a.cScalar || a.boxed || a.checkDefined || a.global) return Val{};
        for (const auto& k : item.kids)
            if (k->kind == NodeKind::Colon || !isCScalar(k->type) || isTruthValued(k.get())) return Val{};
        std::vector<std::string> subs;
        for (const auto& k : item.kids) {
            const std::string x = newDouble();
            line(x + " = " + scalarOf(gen(*k, nullptr)) + ";");
            subs.push_back(x);
        }
        const std::string rec = varRecord(item.var);
        const std::string test = subs.size() == 1 ? "vrtcAppendElement(" + d.ptr + ", " + rec + ", " + subs[0] + ", 1.0)"
                                                  : "vrtcAppendElement2(" + d.ptr + ", " + rec + ", " + subs[0] + ", " + subs[1] + ")";
        line("if (!" + test + ") {");
        ++indent_;
        std::vector<std::string> records;
        for (const std::string& x : subs) {
            const std::string t = newTemp(true);
            line("vrtCreateRealScalar(" + t + ", " + x + ");");
            records.push_back(t);
        }
        const std::string element = newTemp(a.real);
        line(subs.size() == 1 ? "vrtcIndex1(" + element + ", " + rec + ", " + records[0] + ");"
                              : "vrtcIndex2(" + element + ", " + rec + ", " + records[0] + ", " + records[1] + ");");
        std::string complex;
        if (!s.real) complex = "vrtcIsComplex(" + d.ptr + ")";
        if (!a.real) complex += (complex.empty() ? "" : " || ") + std::string("vrtcIsComplex(") + element + ")";
        catenate(d, {d.ptr, element}, "vrtcCatenateColumns", complex);
        --indent_;
        line("}");
        return Val{false, d.ptr, e.type->real};
    }

    // ---- Loops whose element accesses stay inside their records ----------------
    //
    // An innermost loop over a unit range whose body is assignments of C
    // doubles and element stores, whose subscripts are the loop variable
    // plus or minus a whole constant or doubles the loop does not change,
    // on records the loop cannot reallocate (nothing in it but in-range
    // element stores writes them): checked once at the loop's entry (the
    // range whole and in int, every subscript's first and last value inside
    // its record's extent, the records set and real), it runs as an int
    // loop over the records' data pointers held in locals, without the
    // per-access tests; otherwise the loop below runs as written. Both
    // compute the same doubles in the same order. Nothing in such a body
    // can report, so it stores no line number; after it the line is the
    // body's last statement's, as after the loop as written.

    // One subscript of a fast access: the loop variable plus `offset`, or
    // a loop-invariant double `invariant`.
    struct FastSubscript {
        bool loopVar = false;
        long offset = 0;
        const Node* invariant = nullptr;
    };
    struct FastAccess {
        int var;
        std::vector<FastSubscript> subs;
    };
    struct FastLoop {
        std::set<int> assigned;            // variables the body assigns
        std::vector<int> records;          // the records accessed, in order of first access
        std::vector<FastAccess> accesses;  // every element access
        int lastLine = 0;
    };
    // While a fast body is written: the loop variable's int, and each
    // record's data pointer and row count locals.
    const FastLoop* fastPlan_ = nullptr;
    int fastLoopVar_ = -1;
    std::string fastIndex_, fastId_;

    bool fastRecord(int v) const {
        const Variable& x = var(v);
        return !x.cScalar && !x.boxed && !x.global && !x.persistent && !x.checkDefined;
    }

    // A double the loop does not change: numbers and C doubles it never
    // assigns, under + - * and unary minus.
    bool fastInvariant(const Node& e, const FastLoop& plan, int loopVar) const {
        if (!isCScalar(e.type)) return false;
        switch (e.kind) {
        case NodeKind::Number: return true;
        case NodeKind::Name:
            return e.ref == Ref::Variable && e.var != loopVar && var(e.var).cScalar && !var(e.var).checkDefined &&
                   !plan.assigned.count(e.var);
        case NodeKind::Unary: return e.op == Op::Neg && fastInvariant(*e.kids[0], plan, loopVar);
        case NodeKind::Binary:
            return (e.op == Op::Add || e.op == Op::Sub || e.op == Op::MatMul || e.op == Op::Mul) &&
                   fastInvariant(*e.kids[0], plan, loopVar) && fastInvariant(*e.kids[1], plan, loopVar);
        default: return false;
        }
    }

    bool fastSubscript(const Node& k, const FastLoop& plan, int loopVar, FastSubscript* out) const {
        const auto isLoopVar = [&](const Node& n) { return n.kind == NodeKind::Name && n.ref == Ref::Variable && n.var == loopVar; };
        if (isLoopVar(k)) {
            out->loopVar = true;
            return true;
        }
        if (k.kind == NodeKind::Binary && (k.op == Op::Add || k.op == Op::Sub) && isLoopVar(*k.kids[0]) &&
            isWholeLiteral(k.kids[1].get()) && k.kids[1]->number < 1e6) {
            out->loopVar = true;
            out->offset = static_cast<long>(k.kids[1]->number) * (k.op == Op::Add ? 1 : -1);
            return true;
        }
        if (isTruthValued(&k) || !fastInvariant(k, plan, loopVar)) return false;
        out->invariant = &k;
        return true;
    }

    bool fastAccess(int v, const std::vector<NodePtr>& args, FastLoop* plan, int loopVar) const {
        if (!fastRecord(v) || args.empty() || args.size() > 2) return false;
        FastAccess a{v, {}};
        for (const auto& k : args) {
            FastSubscript sub;
            if (!fastSubscript(*k, *plan, loopVar, &sub)) return false;
            a.subs.push_back(sub);
        }
        if (std::find(plan->records.begin(), plan->records.end(), v) == plan->records.end()) plan->records.push_back(v);
        plan->accesses.push_back(a);
        return true;
    }

    // A C double computed without a call, a test or a report: what gen()
    // writes as one expression of doubles.
    bool fastExpr(const Node& e, FastLoop* plan, int loopVar) const {
        if (!isCScalar(e.type)) return false;
        switch (e.kind) {
        case NodeKind::Number: return true;
        case NodeKind::Name: return e.ref == Ref::Variable && var(e.var).cScalar && !var(e.var).checkDefined;
        case NodeKind::Apply: return e.ref == Ref::Variable && fastAccess(e.var, e.kids, plan, loopVar);
        case NodeKind::Unary: return e.op == Op::Neg && fastExpr(*e.kids[0], plan, loopVar);
        case NodeKind::Binary:
            switch (e.op) {
            case Op::Add: case Op::Sub: case Op::MatMul: case Op::Mul: case Op::MatDiv: case Op::Div:
                return fastExpr(*e.kids[0], plan, loopVar) && fastExpr(*e.kids[1], plan, loopVar);
            default: return false;
            }
        default: return false;
        }
    }

    bool planFastLoop(const Node& s, FastLoop* plan) const {
        const int loopVar = s.var;
        if (!var(loopVar).cScalar || var(loopVar).global || s.body.empty()) return false;
        // First the variables the body assigns, which no subscript may use
        // as an invariant.
        for (const auto& st : s.body) {
            if (st->kind != NodeKind::Assign || st->display || st->targets.size() != 1 || !st->targets[0].steps.empty())
                return false;
            const int v = indexOf(st->targets[0].name);
            if (v < 0 || v == loopVar) return false;
            plan->assigned.insert(v);
        }
        for (const auto& st : s.body) {
            const Target& t = st->targets[0];
            const int v = indexOf(t.name);
            if (t.indexed) {
                if (!fastAccess(v, t.args, plan, loopVar)) return false;
            } else if (!var(v).cScalar || std::find(plan->records.begin(), plan->records.end(), v) != plan->records.end()) {
                return false;
            }
            if (!fastExpr(*st->kids[0], plan, loopVar)) return false;
            plan->lastLine = st->line;
        }
        // A record the body assigns whole is no fast record.
        for (int r : plan->records)
            for (const auto& st : s.body)
                if (!st->targets[0].indexed && indexOf(st->targets[0].name) == r) return false;
        return !plan->accesses.empty();
    }

    // The extent subscript d of n checks against in record r.
    static std::string fastExtent(const std::string& r, std::size_t n, std::size_t d) {
        if (n == 1) return "((double)" + r + "->m * (double)" + r + "->n)";
        return "(double)" + r + (d == 0 ? "->m" : "->n");
    }

    // Writes the check, the int loop and "} else {" before the loop as written.
    void fastLoop(const Node& s, const FastLoop& plan, const std::string& rangePlan, const std::string& id) {
        const std::string lo = "qlo" + id, hi = "qhi" + id, index = "qi" + id;
        line("int " + lo + ", " + hi + ", " + index + ";");
        std::string test = "vrtcIntRange(&" + rangePlan + ", &" + lo + ", &" + hi + ")";
        for (int r : plan.records)
            test += " && !(" + varRecord(r) + "->flags & NEVER_SET) && " + varRecord(r) + "->pi == 0";
        std::set<std::string> seen;
        for (const FastAccess& a : plan.accesses)
            for (std::size_t d = 0; d < a.subs.size(); ++d) {
                const FastSubscript& sub = a.subs[d];
                const std::string extent = fastExtent(varRecord(a.var), a.subs.size(), d);
                std::string c;
                if (sub.loopVar) {
                    const std::string off = std::to_string(sub.offset) + ".0";
                    c = "(double)" + lo + " + " + off + " >= 1.0 && (double)" + hi + " + " + off + " <= " + extent;
                } else {
                    c = "vrtcWholeWithin(" + scalarOf(gen(*sub.invariant, nullptr)) + ", " + extent + ")";
                }
                if (seen.insert(c).second) test += " && " + c;
            }
        line("if (" + test + ") {");
        ++indent_;
        for (std::size_t k = 0; k < plan.records.size(); ++k) {
            const std::string r = varRecord(plan.records[k]), n = id + "_" + std::to_string(k);
            line("double* const qp" + n + " = " + r + "->pr;");
            line("const size_t qm" + n + " = (size_t)" + r + "->m;");
            line("(void)qm" + n + ";");
        }
        line("for (" + index + " = " + lo + "; " + index + " <= " + hi + "; ++" + index + ") {");
        ++indent_;
        line("v_" + var(s.var).name + " = (double)" + index + ";");
        fastPlan_ = &plan;
        fastLoopVar_ = s.var;
        fastIndex_ = index;
        fastId_ = id;
        for (const auto& st : s.body) {
            line("/* " + commentText(st->source) + " */");
            realTemps_ = cxTemps_ = boxTemps_ = intTemps_ = doubleTemps_ = 0;
            const Target& t = st->targets[0];
            const int v = indexOf(t.name);
            const std::string value = scalarOf(gen(*st->kids[0], nullptr));
            if (t.indexed)
                line(fastElement(v, t.args) + " = " + value + ";");
            else
                line("v_" + var(v).name + " = " + value + ";");
        }
        fastPlan_ = nullptr;
        --indent_;
        line("}");
        line("vshLineNumber = " + std::to_string(plan.lastLine) + ";");
        --indent_;
        line("} else {");
        ++indent_;
    }

    // Element args of record v in a fast body: a load or store of its data.
    std::string fastElement(int v, const std::vector<NodePtr>& args) {
        const auto& recs = fastPlan_->records;
        const std::string n = fastId_ + "_" + std::to_string(std::find(recs.begin(), recs.end(), v) - recs.begin());
        std::vector<std::string> at;
        for (const auto& k : args) {
            FastSubscript sub;
            fastSubscript(*k, *fastPlan_, fastLoopVar_, &sub);  // as planned
            if (sub.loopVar)
                at.push_back("(size_t)(" + fastIndex_ + " + " + std::to_string(sub.offset - 1) + ")");
            else
                at.push_back("((size_t)(" + scalarOf(gen(*k, nullptr)) + ") - 1)");
        }
        if (at.size() == 1) return "qp" + n + "[" + at[0] + "]";
        return "qp" + n + "[" + at[0] + " + " + at[1] + " * qm" + n + "]";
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
    std::string passRecord(const Val& v) override {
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
        case NodeKind::Field: return genChain(e, hint);
        case NodeKind::Subscript: return genSubscript(e, hint);
        case NodeKind::Name:
        case NodeKind::Apply:
            if (e.ref == Ref::Variable) return genVariable(e, hint);
            if (e.ref == Ref::Function) {
                if (isCScalar(e.type)) return directCall(e);
                const Dest d = destFor(e, hint);
                callFunction(e, {d}, 1);
                return Val{false, d.ptr, false, e.type->boxed};
            }
            return genBuiltin(e, hint);
        case NodeKind::FuncHandle:
        case NodeKind::Lambda: return genHandle(e, hint);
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
        // end reads its variable: x(end+1) = v with x unassigned is an error
        checkDefined(e.var);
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
        } else if (hasStep) {
            writeReal(d, "vrtMatrixColon(" + d.ptr + ", " + operand(start) + ", " + operand(step) + ", " + operand(stop) + ");");
        } else {
            writeReal(d, "vrtMatrixColon2(" + d.ptr + ", " + operand(start) + ", " + operand(stop) + ");");
        }
        line("vrtcRangeShape(" + d.ptr + ");");  // an empty range is 1x0
    }

    Val genVariable(const Node& e, const Dest* hint) {
        checkDefined(e.var);
        const Variable& x = var(e.var);
        if (e.kind == NodeKind::Name) {
            if (x.cScalar) return Val{true, "v_" + x.name, true};
            const Val value{false, varRecord(e.var), x.real, x.boxed};
            if (x.global && callsBuild_) {
                // A later call of the same statement may set the global and
                // fetch it again into its record: the value read is the one
                // of the moment it is read, as the language evaluates
                // left to right.
                const Dest d = destFor(e, hint);
                storeInto(d, value);
                return Val{false, d.ptr, x.real, x.boxed};
            }
            return value;
        }
        if (fastPlan_ != nullptr && std::find(fastPlan_->records.begin(), fastPlan_->records.end(), e.var) != fastPlan_->records.end())
            return Val{true, fastElement(e.var, e.kids), true};
        // f() and f(a, b, c) call a handle; of a matrix the support
        // library refuses them.
        if (x.boxed || e.kids.empty() || e.kids.size() > 2) return parenRead(e, hint);
        // A subscripted read.
        const std::string a = x.cScalar ? "vrtTempMatrix(v_" + x.name + ", 0.0, 0)" : varRecord(e.var);
        std::vector<const Node*> args;
        for (const auto& k : e.kids) args.push_back(k.get());
        return subscriptRead(e, a, args, hint, !x.cScalar);
    }

    // The read a(args) of record a for node e (a variable's subscript or a
    // chained one): an element as a C double when e is one, otherwise a
    // record that is neither a nor a subscript.
    // A run of a's storage may be read when a is a record (spannable).
    Val subscriptRead(const Node& e, const std::string& a, const std::vector<const Node*>& args, const Dest* hint,
                      bool spannable) {
        bool scalarSubscripts = true;
        for (const Node* k : args)
            if (k->kind == NodeKind::Colon || !isCScalar(k->type) || isTruthValued(k)) scalarSubscripts = false;
        if (isCScalar(e.type) && scalarSubscripts) {
            // Inline: one test of the subscripts and a load.
            std::vector<std::string> subs;
            for (const Node* k : args) subs.push_back(scalarOf(gen(*k, nullptr)));
            if (subs.size() == 1) return Val{true, "vrtcGet1(" + a + ", " + subs[0] + ")", true};
            return Val{true, "vrtcGet2(" + a + ", " + subs[0] + ", " + subs[1] + ")", true};
        }
        if (spannable && spanSubscripts(args)) {
            // A run of the storage is copied without an index vector.
            const std::vector<Axis> axes = spanAxes(args);
            const std::string sp = "sp" + std::to_string(++spans_);
            Dest d = destFor(e, hint);
            if (hint && hint->ptr == a) d = Dest{newTemp(e.type->real), e.type->real};
            line("{");
            ++indent_;
            line("VrtcSpan " + sp + ";");
            line("if (vrtcSpanOf(&" + sp + ", " + a + ", " + axisList(axes) + ")) {");
            line("    vrtcSpanCopy(" + d.ptr + ", &" + sp + ");");
            line("} else {");
            ++indent_;
            generalRead(a, axisRecords(axes), args, d);
            --indent_;
            line("}");
            --indent_;
            line("}");
            return Val{false, d.ptr, e.type->real};
        }
        std::vector<std::string> subs;
        for (const Node* k : args) subs.push_back(subscriptRecord(*k));
        Dest d = destFor(e, hint);
        if (hint && (hint->ptr == a || std::find(subs.begin(), subs.end(), hint->ptr) != subs.end()))
            d = Dest{newTemp(e.type->real), e.type->real};
        generalRead(a, subs, args, d);
        return Val{false, d.ptr, e.type->real};
    }

    // a(subs) into d through the index vectors (subs: records, "0" for ':').
    template <class Args>
    void generalRead(const std::string& a, const std::vector<std::string>& subs, const Args& kids, const Dest& d) {
        if (subs.size() == 1 && kids[0]->kind == NodeKind::Colon)
            line("vrtcIndex1(" + d.ptr + ", " + a + ", 0);");
        else if (subs.size() == 1)
            line("vrtcIndex1(" + d.ptr + ", " + a + ", " + subs[0] + ");");
        else
            line("vrtcIndex2(" + d.ptr + ", " + a + ", " + subs[0] + ", " + subs[1] + ");");
    }

    // ---- range subscripts without index vectors ------------------------------------
    //
    // Subscripts that are each ':', a C-double scalar or a range of C-double
    // operands, at least one of them not a scalar, are tried as a span
    // (vrtcSpanOf: one arithmetic run of the storage) and read or assigned
    // without an index vector. The operands are computed once, into doubles
    // of the statement; when the run is not one, the general way builds the
    // index vectors from those same doubles (vrtColon2, vrtColon, a scalar
    // record), as subscriptRecord would have.

    int spans_ = 0;

    struct Axis {
        const char* kind;  // VRTC_AXIS_*
        std::string start = "0.0", step = "1.0", stop = "0.0";
    };

    // Args: the subscripts as NodePtr or const Node*.
    template <class Args>
    static bool spanSubscripts(const Args& kids) {
        if (kids.empty() || kids.size() > 2) return false;
        bool run = false;
        for (const auto& k : kids) {
            if (k->kind == NodeKind::Colon || k->kind == NodeKind::Range) {
                run = true;
                for (const auto& o : k->kids)
                    if (o && !isCScalar(o->type)) return false;
            } else if (!isCScalar(k->type) || isTruthValued(&*k)) {
                return false;
            }
        }
        return run;
    }

    template <class Args>
    std::vector<Axis> spanAxes(const Args& kids) {
        std::vector<Axis> axes;
        for (const auto& k : kids) {
            Axis x;
            auto value = [&](const Node& n) {
                const std::string d = newDouble();
                line(d + " = " + scalarOf(gen(n, nullptr)) + ";");
                return d;
            };
            if (k->kind == NodeKind::Colon) {
                x.kind = "VRTC_AXIS_COLON";
            } else if (k->kind == NodeKind::Range) {
                const bool stepped = k->kids.size() > 2 && k->kids[2];
                x.kind = stepped ? "VRTC_AXIS_STEPPED" : "VRTC_AXIS_UNIT";
                x.start = value(*k->kids[0]);
                x.stop = value(*k->kids[1]);
                if (stepped) x.step = value(*k->kids[2]);
            } else {
                x.kind = "VRTC_AXIS_SCALAR";
                x.start = value(*k);
            }
            axes.push_back(x);
        }
        return axes;
    }

    static std::string axisList(const std::vector<Axis>& axes) {
        std::string list;
        for (const Axis& x : axes)
            list += std::string(list.empty() ? "" : ", ") + "{" + x.kind + ", " + x.start + ", " + x.step + ", " + x.stop + "}";
        return std::to_string(axes.size()) + ", (VrtcAxis[]){" + list + "}";
    }

    // The index vectors of the general way, from the axes' doubles.
    std::vector<std::string> axisRecords(const std::vector<Axis>& axes) {
        std::vector<std::string> subs;
        for (const Axis& x : axes) {
            const std::string kind = x.kind;
            if (kind == "VRTC_AXIS_COLON") {
                subs.push_back("0");
                continue;
            }
            const std::string t = newTemp(true);
            if (kind == "VRTC_AXIS_SCALAR")
                line("vrtCreateRealScalar(" + t + ", " + x.start + ");");
            else if (kind == "VRTC_AXIS_UNIT")
                line("vrtColon2(" + t + ", " + x.start + ", " + x.stop + ");");
            else
                line("vrtColon(" + t + ", " + x.start + ", " + x.step + ", " + x.stop + ");");
            if (kind != "VRTC_AXIS_SCALAR") line("vrtcRangeShape(" + t + ");");
            subs.push_back(t);
        }
        return subs;
    }

    // A span leaf of a fused loop: the span's name. When the run is not
    // one, the general read goes into a temporary that the span then covers.
    std::string spanLeaf(const Node& e) {
        const Variable& x = var(e.var);
        checkDefined(e.var);
        const std::vector<Axis> axes = spanAxes(e.kids);
        const std::string sp = "sp" + std::to_string(++spans_);
        const std::string a = varRecord(e.var);
        line("VrtcSpan " + sp + ";");
        line("if (!vrtcSpanOf(&" + sp + ", " + a + ", " + axisList(axes) + ")) {");
        ++indent_;
        const Dest t{newTemp(x.real), x.real};
        generalRead(a, axisRecords(axes), e.kids, t);
        line("vrtcSpanWhole(&" + sp + ", " + t.ptr + ");");
        --indent_;
        line("}");
        return sp;
    }

    // x(args) of a variable that may carry a box: the support library
    // decides by the value (a matrix's subscripts, a cell's or a structure
    // array's elements, a call of a handle).
    Val parenRead(const Node& e, const Dest* hint) {
        std::vector<const Node*> args;
        for (const auto& k : e.kids) args.push_back(k.get());
        return parenRead(e, valueRecord(e.var), args, hint, var(e.var).boxed);
    }

    // The same of record a (a variable's, or a chain's value) with the
    // subscripts args; boxed: a may carry a box.
    Val parenRead(const Node& e, const std::string& a, const std::vector<const Node*>& args, const Dest* hint,
                  bool boxed) {
        const std::vector<std::string> subs = passedArguments(args);
        Dest d = destFor(e, hint);
        if (hint && (hint->ptr == a || std::find(subs.begin(), subs.end(), hint->ptr) != subs.end()))
            d = Dest{newBoxTemp(), false, true};
        line("vrtcParen(" + d.ptr + ", " + a + ", " + std::to_string(subs.size()) + ", " + recordList(subs) + ");");
        if (boxed) refetchGlobals();  // it may have called a function
        return Val{false, d.ptr, false, boxed};
    }

    // The record of a variable for a call that reads it as it is (a C
    // double through a ring temporary).
    std::string valueRecord(int v) const {
        const Variable& x = var(v);
        return x.cScalar ? "vrtTempMatrix(v_" + x.name + ", 0.0, 0)" : varRecord(v);
    }

    // The records of a call's arguments, for a call through a value: each
    // handed on as it is.
    template <class Args>
    std::vector<std::string> passedArguments(const Args& kids) {
        std::vector<std::string> args;
        for (const auto& k : kids) args.push_back(k->kind == NodeKind::Colon ? "0" : passRecord(gen(*k, nullptr)));
        return args;
    }

    // @name and @(x) ...: a handle of the function's C body; an anonymous
    // function's box receives the values of the variables it captures.
    Val genHandle(const Node& e, const Dest* hint) {
        std::vector<Val> captured;
        for (const auto& k : e.kids) captured.push_back(gen(*k, nullptr));
        Dest d = destFor(e, hint);
        // The new box replaces d's value: a captured value is not d's.
        for (const Val& v : captured)
            if (!v.scalar && v.c == d.ptr) d = Dest{newBoxTemp(), false, true};
        const std::string make = "vrtcNewHandle(" + d.ptr + ", " + names_.body.at(e.callee) + ", " + cString(e.text) +
                                 ", " + std::to_string(captured.size()) + ")";
        if (captured.empty()) {
            line("(void)" + make + ";");
            return Val{false, d.ptr, false, true};
        }
        line("{");
        ++indent_;
        line("VrtcBox* const box = " + make + ";");
        for (std::size_t k = 0; k < captured.size(); ++k) {
            const std::string item = "&box->items[" + std::to_string(k) + "]";
            if (captured[k].scalar)
                line("vrtCreateRealScalar(" + item + ", " + captured[k].c + ");");
            else
                line("vrtcCopy(" + item + ", " + captured[k].c + ");");
        }
        --indent_;
        line("}");
        return Val{false, d.ptr, false, true};
    }

    // [a, b] = f(args) where f is a variable: a call through its value.
    void callThrough(const Node& e, const std::vector<Dest>& outs) {
        const std::vector<std::string> args = passedArguments(e.kids);
        std::vector<std::string> recs;
        for (const Dest& d : outs) recs.push_back(d.ptr);
        line("vrtcCall(" + valueRecord(e.var) + ", " + std::to_string(outs.size()) + ", " + recordList(recs) + ", " +
             std::to_string(args.size()) + ", " + recordList(args) + ");");
        line("vshLineNumber = " + std::to_string(e.loc.line) + ";");
        refetchGlobals();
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
    // Elements [from, to) of a row of a literal that may hold boxes, each a
    // record as it is or a list spread into the row.
    void buildParts(const std::vector<NodePtr>& row, std::size_t from, std::size_t to, std::vector<std::string>& parts,
                    std::vector<std::string>& spread) {
        for (std::size_t k = from; k < to; ++k) {
            const bool list = isList(*row[k]);
            parts.push_back(list ? listOf(*row[k]) : passRecord(gen(*row[k], nullptr)));
            spread.push_back(list ? "1" : "0");
        }
    }

    Val genBuild(const Node& e, const Dest* hint, bool braces) {
        std::vector<std::string> widths, parts, spread;
        for (const auto& row : e.rows) {
            if (row.empty()) continue;
            // In brackets a long row goes in groups, as genMatrix's rows do
            // (in braces a group would be a cell of its own).
            if (!braces && row.size() > kGroup) {
                std::size_t groups = 0;
                for (std::size_t from = 0; from < row.size(); from += kGroup, ++groups) {
                    const std::string group = newBoxTemp();
                    const int marks[] = {realTemps_, cxTemps_, boxTemps_, intTemps_, doubleTemps_};
                    std::vector<std::string> groupParts, groupSpread;
                    buildParts(row, from, std::min(row.size(), from + kGroup), groupParts, groupSpread);
                    line("vrtcBuild(" + group + ", 0, 1, " + intList({std::to_string(groupParts.size())}) + ", " +
                         recordList(groupParts) + ", " + intList(groupSpread) + ");");
                    realTemps_ = marks[0], cxTemps_ = marks[1], boxTemps_ = marks[2], intTemps_ = marks[3], doubleTemps_ = marks[4];
                    parts.push_back(group);
                    spread.push_back("0");
                }
                widths.push_back(std::to_string(groups));
                continue;
            }
            widths.push_back(std::to_string(row.size()));
            buildParts(row, 0, row.size(), parts, spread);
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

    // A subscript of a value (f(x)(2), c{1}(2), s.a(3)): the value into a
    // record of the statement, then the read as of a variable, whose 'end'
    // measures the value.
    Val genSubscript(const Node& e, const Dest* hint) {
        const Val base = gen(*e.kids[0], nullptr);
        std::vector<const Node*> args;
        for (std::size_t k = 1; k < e.kids.size(); ++k) args.push_back(e.kids[k].get());
        const std::string a = base.boxed ? base.c : ownedRecord(base);
        endRecords_.push_back(a);
        // A result that may be a cell or a handle goes by its value.
        const Val v = base.boxed ? parenRead(e, a, args, hint, true) : subscriptRead(e, a, args, hint, true);
        endRecords_.pop_back();
        return v;
    }

    Val genUnary(const Node& e, const Dest* hint) {
        if (fusedOps(e) >= 2) return genFused(e, hint);
        const Val a = gen(*e.kids[0], nullptr);
        if (isCScalar(e.type) && a.scalar) {
            if (e.op == Op::Trans || e.op == Op::CTrans) return a;  // x', x.' of a real scalar
            return Val{true, instantiate(form(e).formula, a.c), true};
        }
        const Dest d = destFor(e, hint);
        if (a.boxed && (e.op == Op::Trans || e.op == Op::CTrans)) {
            // c', s.' of a cell or a structure array: its elements transposed.
            line("vrtcTransposeValue(" + d.ptr + ", " + passRecord(a) + ", " + (e.op == Op::CTrans ? "1" : "0") + ");");
            return Val{false, d.ptr, e.type->real, true};
        }
        const std::string x = operand(a);
        switch (e.op) {
        case Op::Neg:
        case Op::Not:
        case Op::Plus: line("vrtcUnary(" + d.ptr + ", " + x + ", " + form(e).code + ");"); break;
        case Op::Trans:
        case Op::CTrans: {
            const std::string call = std::string(e.op == Op::Trans ? "vrtTrans(" : "vrtConjTrans(") + d.ptr + ", " + x + ");";
            // An empty operand's extents, swapped on the result (libvrt's is 0x0).
            const std::string m = newInt(), n = newInt();
            line(m + " = " + recordField(x, "m") + "; " + n + " = " + recordField(x, "n") + ";");
            if (a.real)
                writeReal(d, call);
            else
                writeComplex(d, "vrtcIsComplex(" + x + ")", call);
            line("vrtcEmptyShape(" + d.ptr + ", " + n + ", " + m + ");");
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
                writeReal(d, "vrtcMultiply(" + d.ptr + ", " + x + ", " + y + ");");
            else
                writeComplex(d, both, "vrtcMultiply(" + d.ptr + ", " + x + ", " + y + ");");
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

    // A leaf of such a tree read as a span: a subscripted record variable.
    bool isSpanRead(const Node& e) const {
        return e.kind == NodeKind::Apply && e.ref == Ref::Variable && !var(e.var).cScalar && spanSubscripts(e.kids);
    }

    // Whether some span leaf of e's tree reads the variable whose record is ptr.
    bool spanVariable(const Node& e, const std::string& ptr) const {
        if (isSpanRead(e)) return varRecord(e.var) == ptr;
        if (!fusable(e)) return false;
        for (const auto& k : e.kids)
            if (spanVariable(*k, ptr)) return true;
        return false;
    }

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
        std::string stride;          // a span leaf's stride ("" for a record read whole)
        std::vector<Formula> kids;
    };

    // The formula as C. A record is read at f_k, or, when the operand
    // records' sizes differ (implicit expansion), at element (f_i, f_j) of
    // the result through its row and column steps f_aN and f_bN.
    static std::string render(const Formula& f, bool expanded) {
        if (f.form == nullptr) {
            if (f.record == 0) return f.value;
            const std::string n = std::to_string(f.record);
            std::string k = expanded ? "f_i * f_a" + n + " + f_j * f_b" + n : "f_k";
            if (!f.stride.empty()) k = (expanded ? "(" + k + ")" : k) + " * " + f.stride;
            return "f_q" + n + "[" + k + "]";
        }
        const std::string a = render(f.kids[0], expanded);
        return instantiate(f.form, a, f.kids.size() > 1 ? render(f.kids[1], expanded) : "");
    }

    // spans: per leaf, the span it reads ("" for a whole record or a double).
    Formula fusedElement(const Node& e, std::vector<Val>& leaves, std::vector<std::string>& spans, Shape& shape) {
        if (!fusable(e) && isSpanRead(e)) {
            const std::string sp = spanLeaf(e);
            leaves.push_back(Val{false, sp + ".rec", var(e.var).real});
            spans.push_back(sp);
            shape = Shape{false, newInt(), newInt()};
            line(shape.rows + " = " + sp + ".m; " + shape.cols + " = " + sp + ".n;");
            Formula leaf;
            for (const Val& l : leaves) leaf.record += l.scalar ? 0 : 1;
            leaf.stride = sp + ".stride";
            return leaf;
        }
        if (!fusable(e)) {
            Val v = gen(e, nullptr);
            if (v.scalar) {
                // Evaluated once, before the loop.
                const std::string x = newDouble();
                line(x + " = " + v.c + ";");
                v.c = x;
                leaves.push_back(v);
                spans.emplace_back();
                shape = Shape{};
                Formula leaf;
                leaf.value = x;
                return leaf;
            }
            v.c = numeric(v);
            v.boxed = false;
            leaves.push_back(v);
            spans.emplace_back();
            shape = Shape{false, newInt(), newInt()};
            line(shape.rows + " = " + recordField(v.c, "m") + "; " + shape.cols + " = " + recordField(v.c, "n") + ";");
            Formula leaf;
            for (const Val& l : leaves) leaf.record += l.scalar ? 0 : 1;
            return leaf;
        }
        Formula f;
        f.form = form(e).formula;
        if (e.kind == NodeKind::Unary) {
            f.kids.push_back(fusedElement(*e.kids[0], leaves, spans, shape));
            return f;
        }
        Shape left, right;
        f.kids.push_back(fusedElement(*e.kids[0], leaves, spans, left));
        f.kids.push_back(fusedElement(*e.kids[1], leaves, spans, right));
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
    Val fusedFallback(const Node& e, const std::vector<Val>& leaves, const std::vector<std::string>& spans,
                      std::size_t& next, const Dest* dest) {
        if (!fusable(e)) {
            const std::size_t k = next++;
            if (spans[k].empty()) return leaves[k];
            // A span's elements in a record of their own.
            const std::string t = newTemp(false);
            line("vrtcSpanCopy(" + t + ", &" + spans[k] + ");");
            return Val{false, t, leaves[k].real};
        }
        const Dest d = dest ? *dest : Dest{newTemp(false), false};
        if (e.kind == NodeKind::Unary) {
            const Val a = fusedFallback(*e.kids[0], leaves, spans, next, nullptr);
            line("vrtcUnary(" + d.ptr + ", " + operand(a) + ", " + form(e).code + ");");
        } else {
            const Val a = fusedFallback(*e.kids[0], leaves, spans, next, nullptr);
            const Val b = fusedFallback(*e.kids[1], leaves, spans, next, nullptr);
            line("vrtcBinary(" + d.ptr + ", " + operand(a) + ", " + operand(b) + ", " + form(e).code + ");");
        }
        return Val{false, d.ptr, false};
    }

    Val genFused(const Node& e, const Dest* hint) {
        std::vector<Val> leaves;
        std::vector<std::string> spans;
        Shape shape;
        const Formula formula = fusedElement(e, leaves, spans, shape);
        std::vector<std::string> records, recordSpans;
        std::string allReal;
        for (std::size_t k = 0; k < leaves.size(); ++k) {
            const Val& l = leaves[k];
            if (l.scalar) continue;
            records.push_back(l.c);
            recordSpans.push_back(spans[k]);
            if (!l.real) allReal += (allReal.empty() ? "" : " && ") + std::string("!vrtcIsComplex(") + l.c + ")";
        }
        // With several operand records their sizes may differ: a second
        // loop reads each through its steps along the result's rows and
        // columns (a 1x1, a row or a column repeated).
        const std::string fast = render(formula, false), spread = render(formula, true);
        // The result may not go into a variable a span reads: its storage
        // is resized before the span's elements are read.
        const Dest d = destFor(e, hint && spanVariable(e, hint->ptr) ? nullptr : hint);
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
            for (std::size_t k = 0; k < records.size(); ++k) {
                const std::string n = std::to_string(k + 1);
                steps += (k ? ", f_s" : "f_s") + n + ", f_a" + n + ", f_b" + n;
            }
            line("int f_i, f_j, f_m, f_c, " + steps + ";");
        }
        line("double* f_d;");
        writeReal(d, "vrtcAllocateShaped(" + d.ptr + ", " + shape.rows + ", " + shape.cols + ");");
        line("f_n = " + recordField(d.ptr, "m") + " * " + recordField(d.ptr, "n") + ";");
        if (records.size() > 1) line("f_m = " + recordField(d.ptr, "m") + "; f_c = " + recordField(d.ptr, "n") + ";");
        // Operand arrays are read after the allocation: the destination may
        // be one of them and have moved.
        std::string allWhole;
        for (std::size_t k = 0; k < records.size(); ++k) {
            const std::string n = std::to_string(k + 1), r = records[k], sp = recordSpans[k];
            if (sp.empty())
                line("f_q" + n + " = " + recordField(r, "pr") + ";");
            else
                line("f_q" + n + " = " + sp + ".rec->pr + " + sp + ".offset;");
            if (records.size() > 1) {
                const std::string m = sp.empty() ? recordField(r, "m") : sp + ".m";
                const std::string cols = sp.empty() ? recordField(r, "n") : sp + ".n";
                line("f_s" + n + " = " + m + " * " + cols + " == f_n;");
                line("f_a" + n + " = " + m + " == f_m; f_b" + n + " = " + cols + " == f_c ? " + m + " : 0;");
                allWhole += (allWhole.empty() ? "" : " && ") + std::string("f_s") + n;
            }
        }
        line("f_d = " + recordField(d.ptr, "pr") + ";");
        if (records.size() > 1) {
            line("if (" + allWhole + ") {");
            line("    for (f_k = 0; f_k < f_n; ++f_k) f_d[f_k] = " + fast + ";");
            line("} else {");
            line("    for (f_j = 0, f_k = 0; f_j < f_c; ++f_j)");
            line("        for (f_i = 0; f_i < f_m; ++f_i, ++f_k) f_d[f_k] = " + spread + ";");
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
        fusedFallback(e, leaves, spans, next, &d);
        --indent_;
        line("}");
        return Val{false, d.ptr, e.type->real};
    }

    // Joins parts into d, left to right, with fn (vrtcCatenateColumns,
    // which appends in place to a row that is d, or vrtCatenateRows);
    // `complex` tells whether a part may be complex. More than a few parts
    // go in one call of the support library, so that the C stays small for
    // the C compiler.
    void catenate(const Dest& d, const std::vector<std::string>& parts, const char* fn, const std::string& complex) {
        if (parts.size() > 8) {
            if (!d.real && complex.empty()) line("vrtcPrepare(" + d.ptr + ", 0);");
            line("vrtcCatenate(" + d.ptr + ", " + std::to_string(parts.size()) + ", " + recordList(parts) + ", " +
                 (std::string(fn) == "vrtCatenateRows" ? "1" : "0") + ", " + (complex.empty() ? "0" : complex) + ");");
            return;
        }
        for (std::size_t c = 1; c < parts.size(); ++c) {
            const std::string call = std::string(fn) + "(" + d.ptr + ", " + (c == 1 ? parts[0] : d.ptr) + ", " + parts[c] + ");";
            if (complex.empty())
                writeReal(d, call);
            else
                writeComplex(d, complex, call);
        }
    }

    // Elements [from, to) of a literal's row into records of the statement,
    // left to right, appended to `parts`; those that may be complex also to
    // `mayBeComplex`.
    void literalElements(const std::vector<NodePtr>& row, std::size_t from, std::size_t to, std::vector<std::string>& parts,
                         std::vector<std::string>& mayBeComplex, std::set<std::string>& checked, std::set<std::string>& tested) {
        for (std::size_t k = from; k < to; ++k) {
            Val v = gen(*row[k], nullptr);
            // A record that appears again is checked once: the literal's
            // elements do not change between its parts.
            if (v.boxed && !checked.insert(v.c).second) v.boxed = false;
            const std::string r = ownedRecord(v);
            if (!v.real && tested.insert(r).second) mayBeComplex.push_back(r);
            parts.push_back(r);
        }
    }

    // Whether a part is complex, as one C condition: for more than a
    // couple of parts an int computed once, so that the C stays linear
    // in the literal's size (each catenation tests the condition).
    std::string complexCondition(const std::vector<std::string>& mayBeComplex) {
        std::string complex;
        if (mayBeComplex.size() <= 2) {
            for (const std::string& r : mayBeComplex)
                complex += (complex.empty() ? "" : " || ") + std::string("vrtcIsComplex(") + r + ")";
        } else {
            complex = newInt();
            line(complex + " = 0;");
            for (const std::string& r : mayBeComplex) line(complex + " |= vrtcIsComplex(" + r + ");");
        }
        return complex;
    }

    // A row of more than kGroup computed elements is built in groups: each
    // group's elements into records of the statement, joined into a record
    // of the group's own, after which the same records serve the next
    // group. The elements are still evaluated left to right, each once, and
    // joining the joined groups gives what joining the elements gives; the
    // function's records stay a few hundred however long the row, where one
    // record per element made the C compiler's register allocation take
    // minutes.
    static constexpr std::size_t kGroup = 64;

    std::vector<std::string> groupedRow(const std::vector<NodePtr>& row, std::vector<std::string>& mayBeComplex) {
        std::vector<std::string> groups;
        for (std::size_t from = 0; from < row.size(); from += kGroup) {
            const Dest group{newTemp(false), false};
            const int marks[] = {realTemps_, cxTemps_, boxTemps_, intTemps_, doubleTemps_};
            std::vector<std::string> parts, complexParts;
            std::set<std::string> checked, tested;
            literalElements(row, from, std::min(row.size(), from + kGroup), parts, complexParts, checked, tested);
            catenate(group, parts, "vrtcCatenateColumns", complexCondition(complexParts));
            realTemps_ = marks[0], cxTemps_ = marks[1], boxTemps_ = marks[2], intTemps_ = marks[3], doubleTemps_ = marks[4];
            groups.push_back(group.ptr);
            mayBeComplex.push_back(group.ptr);
        }
        return groups;
    }

    Val genMatrix(const Node& e, const Dest* hint) {
        if (e.type->boxed) return genBuild(e, hint, false);
        if (hint != nullptr) {
            const Val appended = appendElement(e, *hint);
            if (!appended.c.empty()) return appended;
        }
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
        // Element by element: each row with vrtcCatenateColumns, then the
        // rows with vrtCatenateRows. Elements are computed first, into
        // records of their own, so the destination may be one of them.
        std::vector<std::vector<std::string>> parts;
        std::vector<std::string> mayBeComplex;
        std::set<std::string> checked, tested;
        for (const auto& row : e.rows) {
            if (row.empty()) continue;
            parts.emplace_back();
            if (row.size() > kGroup) {
                parts.back() = groupedRow(row, mayBeComplex);
                continue;
            }
            literalElements(row, 0, row.size(), parts.back(), mayBeComplex, checked, tested);
        }
        const bool real = mayBeComplex.empty();
        const std::string complex = complexCondition(mayBeComplex);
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
            catenate(rd, p, "vrtcCatenateColumns", complex);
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
        const std::string callee = callsSpecialised(e) ? specialisedName(e.callee) : names_.body.at(e.callee);
        const std::string call = callee + "(" + std::to_string(nout) + ", " + outArg + ", " +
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

    // A call of a function's scalar version (the type stage typed the call
    // a real scalar: its arguments are): each argument in a double of the
    // statement, in order, then the call into another, and the statement's
    // line and the globals again after it, as after a call by records.
    Val directCall(const Node& e) {
        std::string args;
        for (const auto& k : e.kids) {
            const std::string x = newDouble();
            line(x + " = " + scalarOf(gen(*k, nullptr)) + ";");
            args += (args.empty() ? "" : ", ") + x;
        }
        const std::string r = newDouble();
        args += args.empty() ? "" : ", ";
        // The callee's depth is one more than the caller's. A lean callee
        // is counted, and its site and the caller's line noted, here
        // (vrtcEnterLean); any other one reads the line from the globals.
        std::string depth = "depth";
        if (!scalar_) {
            depth = newInt();
            line(depth + " = vrtcDepth;");
        }
        const std::string here = pure_ ? std::to_string(line_) : "vshLineNumber";
        if (leanVersions_ != nullptr && leanVersions_->count(e.callee))
            line("vrtcEnterLean(&" + siteOf(program_, *e.callee) + ", " + depth + " + 1, " + here + ");");
        else if (pure_)
            line("vshLineNumber = " + here + ";");
        line(r + " = " + scalarName(e.callee) + "(" + args + depth + " + 1);");
        if (pure_) {
            line_ = e.loc.line;
            return cDouble(r);
        }
        // The count the callee leaves is put back, and the line, unless
        // nothing after the call can report or call (a lean version's tail).
        if (lean_ && tailCalls_.count(&e)) return cDouble(r);
        line("vrtcDepth = " + depth + ";");
        setLine(e.loc.line);
        refetchGlobals();
        return cDouble(r);
    }

    // The line a report would name from here on: stored, unless this is a
    // pure version (which only passes it to its calls).
    void setLine(int l) {
        line_ = l;
        if (!pure_) line("vshLineNumber = " + std::to_string(l) + ";");
    }

    // Statements that compute doubles and report nothing: assignments of
    // pure doubles to C doubles, ifs on comparisons of them, returns.
    bool pureBody(const Body& body) const {
        for (const auto& st : body) {
            switch (st->kind) {
            case NodeKind::Return: break;
            case NodeKind::If:
                for (const Clause& c : st->clauses) {
                    const Node* last = nullptr;
                    if (c.cond->kind != NodeKind::Binary || !pureDoubles(*c.cond, &last)) return false;
                    switch (c.cond->op) {
                    case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge: break;
                    default: return false;
                    }
                    if (!pureBody(c.body)) return false;
                }
                if (!pureBody(st->elseBody)) return false;
                break;
            case NodeKind::Assign: {
                if (st->display || st->targets.size() != 1 || st->targets[0].indexed || !st->targets[0].steps.empty())
                    return false;
                const int v = indexOf(st->targets[0].name);
                const Node* last = nullptr;
                if (v < 0 || !var(v).cScalar || !pureDoubles(*st->kids[0], &last)) return false;
                break;
            }
            default: return false;
            }
        }
        return true;
    }

    // The calls of scalar versions after which a lean version reports and
    // calls nothing until it returns: the last call, in the order of
    // evaluation, of an assignment of doubles that ends the function (the
    // last statement of the body, or of a branch of an if that does).
    std::set<const Node*> tailCalls_;

    void markTailCalls(const Node* st) {
        if (st->kind == NodeKind::If) {
            for (const Clause& c : st->clauses)
                if (!c.body.empty()) markTailCalls(c.body.back().get());
            if (!st->elseBody.empty()) markTailCalls(st->elseBody.back().get());
            return;
        }
        if (st->kind != NodeKind::Assign || st->display || st->targets.size() != 1 || st->targets[0].indexed ||
            !st->targets[0].steps.empty())
            return;
        const int v = indexOf(st->targets[0].name);
        if (v < 0 || !var(v).cScalar) return;
        const Node* last = nullptr;
        if (pureDoubles(*st->kids[0], &last) && last != nullptr) tailCalls_.insert(last);
    }

    // Doubles computed without a report: numbers, C doubles, arithmetic and
    // comparisons of them, and calls of scalar versions on such (the last
    // call in the order of evaluation in *last).
    bool pureDoubles(const Node& e, const Node** last) const {
        if (e.type == nullptr || !isCScalar(e.type)) return false;
        switch (e.kind) {
        case NodeKind::Number: return true;
        case NodeKind::Name:
            if (e.ref == Ref::Variable) return var(e.var).cScalar && !var(e.var).checkDefined;
            return false;
        case NodeKind::Apply:
            if (e.ref != Ref::Function || !e.callee->scalarVersion || e.kids.size() != e.callee->inputs.size()) return false;
            for (const auto& k : e.kids)
                if (!pureDoubles(*k, last)) return false;
            *last = &e;
            return true;
        case NodeKind::Unary: return e.op == Op::Neg && pureDoubles(*e.kids[0], last);
        case NodeKind::Binary:
            switch (e.op) {
            case Op::Add: case Op::Sub: case Op::MatMul: case Op::Mul: case Op::MatDiv: case Op::Div:
            case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
                return pureDoubles(*e.kids[0], last) && pureDoubles(*e.kids[1], last);
            default: return false;
            }
        default: return false;
        }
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

    // The most arguments a known function takes from a list (f(c{:})).
    static constexpr int kListArguments = 32;

    // A copy of a node's own words, without its kids.
    static NodePtr shallowCopy(const Node& from) {
        auto n = std::make_unique<Node>(from.kind, from.loc);
        n->op = from.op;
        n->number = from.number;
        n->text = from.text;
        n->ref = from.ref;
        n->var = from.var;
        n->callee = from.callee;
        n->known = from.known;
        n->type = from.type;
        return n;
    }

    // f(x, c{:}, y) of a known function: the list's length is known at run
    // time only, so the call is written once for each count of arguments
    // the function takes (to kListArguments), each with the list's items in
    // the list's place, and a switch on the length picks one. Several lists
    // are joined into one list of all the arguments first.
    Val builtinWithList(const Node& e, const Dest* hint) {
        std::vector<Val> before, after;
        std::vector<const Node*> beforeNodes, afterNodes;
        const Node* listNode = nullptr;
        std::string list;
        int lists = 0;
        for (const auto& k : e.kids) lists += isList(*k);
        if (lists == 1) {
            for (const auto& k : e.kids) {
                if (isList(*k)) {
                    list = listOf(*k);
                    listNode = k.get();
                } else {
                    (list.empty() ? before : after).push_back(gen(*k, nullptr));
                    (list.empty() ? beforeNodes : afterNodes).push_back(k.get());
                }
            }
        } else {
            std::vector<std::string> parts, spread;
            for (const auto& k : e.kids) {
                const bool each = isList(*k);
                parts.push_back(each ? listOf(*k) : passRecord(gen(*k, nullptr)));
                spread.push_back(each ? "1" : "0");
                if (each) listNode = k.get();
            }
            list = newBoxTemp();
            line("vrtcBuild(" + list + ", 1, 1, (const int[]){" + std::to_string(parts.size()) + "}, " + recordList(parts) +
                 ", " + intList(spread) + ");");
        }
        const int fixed = static_cast<int>(before.size() + after.size());
        const int lo = std::max(0, e.known->minIn - fixed);
        const int hi = std::min(e.known->maxIn, kListArguments) - fixed;
        const std::string count = newInt();
        line(count + " = vrtcRows(" + list + ") * vrtcColumns(" + list + ");");
        const bool gives = e.known->maxOut > 0;
        const bool scalar = gives && isCScalar(e.type);
        const std::string r = scalar ? newDouble() : "";
        const Dest d = gives && !scalar ? destFor(e, hint) : Dest{};
        line("switch (" + count + ") {");
        for (int j = lo; j <= hi; ++j) {
            line("case " + std::to_string(j) + ": {");
            ++indent_;
            std::vector<Val> a = before;
            // The call as the entry's emitter sees it: a node with a kid per argument.
            const NodePtr call = shallowCopy(e);
            for (const Node* k : beforeNodes) call->kids.push_back(shallowCopy(*k));
            for (int i = 0; i < j; ++i) {
                a.push_back(Val{false, "&vrtcBoxOf(" + list + ")->items[" + std::to_string(i) + "]", false, true});
                call->kids.push_back(shallowCopy(*listNode));
                call->kids.back()->type = &kListItem;
            }
            a.insert(a.end(), after.begin(), after.end());
            for (const Node* k : afterNodes) call->kids.push_back(shallowCopy(*k));
            const Val v = e.known->emit(Call{*this, *e.known, *call, a}, gives && !scalar ? &d : nullptr);
            if (scalar)
                line(r + " = " + scalarOf(v) + ";");
            else if (gives)
                storeInto(d, v);
            line("break;");
            --indent_;
            line("}");
        }
        line("default: vshError(" + count + " < " + std::to_string(lo) +
             " ? \"Not enough input arguments.\" : \"Too many input arguments.\");");
        line("}");
        if (scalar) return cDouble(r);
        return Val{false, d.ptr, e.type->real, e.type->boxed};
    }
    // What an item of a list may be: anything.
    static inline const Type kListItem{false, false, true, true};

    // ---- the functions the compiler knows ------------------------------------------
    //
    // The arguments in order, then the registry entry's emitter.

    std::vector<Val> arguments(const Node& e) {
        std::vector<Val> a;
        for (const auto& k : e.kids) a.push_back(gen(*k, nullptr));
        return a;
    }

    Val genBuiltin(const Node& e, const Dest* hint) {
        if (e.known->maxIn > 1)
            for (const auto& k : e.kids)
                if (isList(*k)) return builtinWithList(e, hint);
        const std::vector<Val> a = arguments(e);
        return e.known->emit(Call{*this, *e.known, e, a}, hint);
    }

    void multiBuiltin(const Node& e, const std::vector<Dest>& outs) {
        const std::vector<Val> a = arguments(e);
        e.known->emitOutputs(Call{*this, *e.known, e, a}, outs);
    }
};

}  // namespace

std::string emitC(Program& program, const Lowered& names) {
    std::ostringstream c;
    c << "/* Generated by vrtc from";
    for (const auto& file : program.files) c << " " << commentText(file->path);
    c << ". */\n#include \"vrtcrt.h\"\n\n";
    c << "#if !defined(_WIN32)\n#  define VRTC_EXPORT __attribute__((visibility(\"default\")))\n#endif\n"
         "#if defined(__GNUC__)\n#  define VRTC_UNUSED __attribute__((unused))\n#else\n#  define VRTC_UNUSED\n#endif\n"
         "/* A function of the program that calls itself without end is the\n"
         " * program's own business: the depth count stops it with the language's error. */\n"
         "#if defined(__clang__)\n#  pragma clang diagnostic ignored \"-Winfinite-recursion\"\n"
         "#elif defined(__GNUC__) && __GNUC__ >= 12\n#  pragma GCC diagnostic ignored \"-Winfinite-recursion\"\n#endif\n\n";
    // Which scalar versions are lean (no records, no try): each written
    // once to see, before any call of one is written.
    std::set<const Function*> leanVersions;
    for (const auto& f : program.functions) {
        if (!f->scalarVersion) continue;
        typeFunction(*f, true);
        FunctionGen probe(program, *f, names, true);
        probe.body();
        if (probe.lean()) leanVersions.insert(f.get());
        typeFunction(*f, false);
    }
    std::vector<std::unique_ptr<FunctionGen>> gens;
    for (const auto& f : program.functions) {
        gens.push_back(std::make_unique<FunctionGen>(program, *f, names));
        gens.back()->setLean(&leanVersions);
    }
    for (const auto& g : gens) c << g->prototype() << ";\n";
    for (const auto& f : program.functions)
        if (f->scalarVersion) c << FunctionGen(program, *f, names, true).prototype() << ";\n";
    for (const auto& f : program.functions)
        if (f->specialised) c << FunctionGen(program, *f, names, false, true).prototype() << ";\n";
    c << "\n";
    // Each function's name and file, for the traceback of a report.
    for (const auto& f : program.functions)
        c << "static const VrtcSite " << siteOf(program, *f) << " = {" << cString(f->shownAs.empty() ? f->name : f->shownAs) << ", "
          << cString(f->file->path) << "};\n";
    c << "\n";
    // Persistent variables: one record per function and variable, zero
    // (an empty 0x0 record that owns nothing) until first assigned, kept
    // between calls and across failed calls, released when the library
    // is unloaded.
    std::vector<std::string> persistent;
    for (const auto& f : program.functions)
        for (std::size_t v = 0; v < f->vars.size(); ++v)
            if (f->vars[v].persistent) persistent.push_back(persistentRecord(program, *f, static_cast<int>(v)));
    if (!persistent.empty()) {
        for (const std::string& p : persistent) c << "static Matrix " << p << ";\n";
        c << "#if defined(__GNUC__)\n__attribute__((destructor))\n#endif\n";
        c << "static void _releasePersistent(void) {\n";
        for (const std::string& p : persistent) c << "    vrtcFree(&" << p << ");\n";
        c << "}\n\n";
    }
    {
        // The functions a name given at run time may find (a host's handle
        // "@name", feval of a text): the build's that the host may call,
        // and, when a call finds a name at run time, every known function's
        // wrapper.
        c << "static const VrtcNamed vrtcNames[] = {\n";
        for (const auto& f : program.functions) {
            if (names.exported.at(f.get())) c << "    {" << cString(f->name) << ", " << names.body.at(f.get()) << "},\n";
            if (!f->wraps.empty()) c << "    {" << cString(f->wraps) << ", " << names.body.at(f.get()) << "},\n";
        }
        c << "};\n\n";
    }
    for (std::size_t k = 0; k < gens.size(); ++k) {
        Function& f = *program.functions[k];
        c << "/* function " << f.name << " (" << commentText(f.file->path) << ":" << f.loc.line << ") */\n";
        if (f.scalarVersion) {
            typeFunction(f, true);
            FunctionGen scalar(program, f, names, true);
            scalar.setLean(&leanVersions);
            c << scalar.body() << "\n";
            typeFunction(f, false);
        }
        if (f.specialised) {
            typeSpecialised(f);
            FunctionGen specialised(program, f, names, false, true);
            specialised.setLean(&leanVersions);
            c << specialised.body() << "\n";
            typeFunction(f, false);
        }
        c << gens[k]->body() << "\n";
        if (names.exported.at(&f) || names.qualified.count(&f)) c << gens[k]->entryPoint() << "\n";
    }
    return c.str();
}

}  // namespace vrtc
