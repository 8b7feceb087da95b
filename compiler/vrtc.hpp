// vrtc: compiles functions of the matrix language to C99 on libvrt.
//
// The pipeline, one stage per file, in the order compile.cpp runs them:
//
//   source text --lex.cpp--> tokens --parse.cpp--> tree
//     --resolve.cpp--> names, variables and known functions decided, checked
//     --types.cpp--> every expression typed, every variable's storage decided
//     --lower.cpp--> the C names and entry points of the functions
//     --emit.cpp--> C --driver.cpp--> library
//
// This header declares the few structures that flow between the stages:
// Token, Node (with Target and Clause), Type, Variable and Function.
// Every diagnostic of every stage goes through errorAt(), which names the
// file, line and column and shows the line with a caret under the column.
#ifndef VRTC_HPP
#define VRTC_HPP

#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace vrtc {

// ---- diag.cpp ---------------------------------------------------------------

struct SourceFile {
    std::string path;  // as given on the command line
    std::string text;
};

// A position in a source file; line and column are 1-based, column counts
// bytes. file is null only for positions that have no source (none today).
struct Loc {
    const SourceFile* file = nullptr;
    int line = 1;
    int column = 1;
};

// A compile error: what() is the whole report, one or more of
//   FILE:LINE:COLUMN: error: MESSAGE\n
//   <the source line>\n
//   <blanks>^\n
// each of which is one of `reports`. The driver prints it and exits with
// status 1; the fuzz target catches it.
struct CompileError : std::runtime_error {
    explicit CompileError(const std::string& report) : CompileError(std::vector<std::string>{report}) {}
    explicit CompileError(std::vector<std::string> list) : std::runtime_error(joined(list)), reports(std::move(list)) {}
    std::vector<std::string> reports;

private:
    static std::string joined(const std::vector<std::string>& list) {
        std::string text;
        for (const std::string& r : list) text += r;
        return text;
    }
};

[[noreturn]] void errorAt(const Loc& loc, const std::string& message);

// The one format of every diagnostic: "FILE:LINE:COLUMN: KIND: MESSAGE",
// the source line and a caret under the column (kind "error" or
// "warning").
std::string diagnosticText(const Loc& loc, const char* kind, const std::string& message);

// The errors of several statements, files or stages, reported together
// in the order they were found, up to maxReports: the stages go on after a
// statement's error and stop when the list is full.
class ErrorList {
public:
    static constexpr int maxReports = 20;
    // Keeps e's reports while the list has room.
    void add(const CompileError& e) {
        for (const std::string& r : e.reports)
            if (!full()) reports_.push_back(r);
    }
    bool full() const { return reports_.size() >= static_cast<std::size_t>(maxReports); }
    bool empty() const { return reports_.empty(); }
    // Throws the list as one CompileError when it holds any.
    void raise() const {
        if (!reports_.empty()) throw CompileError(reports_);
    }

private:
    std::vector<std::string> reports_;
};

// What is legal but likely wrong. warningAt keeps the warning for the
// driver (which prints it, drops it for -w or makes it an error for
// -Werror); compileToC starts with none.
struct Warning {
    Loc loc;
    std::string message;
};
void warningAt(const Loc& loc, const std::string& message);

// A state an earlier stage excludes (an assertion): throws std::logic_error,
// which the driver reports as an internal error and the fuzz target as a
// finding.
[[noreturn]] void internalError(const Loc& loc, const std::string& message);

// ---- lex.cpp ------------------------------------------------------------------

enum class Tok {
    Number,     // 3, 1e-3, .5   (value in number)
    Imaginary,  // 2i, 3.5j      (value in number: the imaginary part)
    String,     // 'it''s'       (text in text, quotes removed)
    Ident,      // name          (text in text)
    Keyword,    // function end if elseif else for while break continue return
                // switch case otherwise global try catch persistent do until
                // (text in text); also the reserved words of refused
                // constructs: parfor classdef spmd unwind_protect
    EndValue,   // 'end' inside a subscript or brackets
    Op,         // + - * / \ ^ .* ./ .\ .^ ' .' == ~= < <= > >= & | && || ~ ! = : ( ) [ ] { } @ . (text)
    Comma,      // ,  (also inserted between elements of [ ] separated by blanks)
    Semicolon,  // ;
    Newline,    // end of a line (continuation lines ... are joined)
    Eof,
};

struct Token {
    Tok kind = Tok::Eof;
    std::string text;    // Number/Imaginary: the spelling; Newline/Eof: empty
    double number = 0.0;
    Loc loc;
    // The token's bytes are file.text[begin, end) (an inserted Comma is
    // empty); the parser takes each statement's source text from these.
    std::size_t begin = 0, end = 0;
};

// Splits a whole file into tokens. Comments (% to end of line, %{ ... %}
// blocks) vanish; "..." joins a line with the next. Reports lexical errors
// (a text without its closing quote, a character the language does not
// have) through errorAt.
std::vector<Token> lex(const SourceFile& file);

// A word the lexer reads as one name: a letter, then letters, digits and
// underscores, at most 63 in all (a script's file name must be one).
bool isName(const std::string& word);

// ---- parse.cpp --------------------------------------------------------------

enum class Op {
    None,
    // binary
    Add,       // +
    Sub,       // -
    MatMul,    // *
    MatDiv,    // /
    MatLeftDiv,// '\'
    MatPow,    // ^
    Mul,       // .*
    Div,       // ./
    LeftDiv,   // .\ (element-wise)
    Pow,       // .^
    Eq,        // ==
    Ne,        // ~=
    Lt,        // <
    Le,        // <=
    Gt,        // >
    Ge,        // >=
    And,       // &
    Or,        // |
    AndAnd,    // &&
    OrOr,      // ||
    // unary
    Neg,       // -x
    Plus,      // +x
    Not,       // ~x
    CTrans,    // x'
    Trans,     // x.'
};

enum class NodeKind {
    // ---- expressions
    Number,    // number
    Imaginary, // number * i
    String,    // text
    Name,      // name: a variable, a constant (pi, Inf, ...) or a call without ( )
    Apply,     // name(args): subscript of a variable or call of a function (resolve.cpp decides)
    Subscript, // kids[0](kids[1], ...): a subscript of a value, as in size(x)(2) or f(x)(i)
    Colon,     // ':' alone as a subscript
    End,       // 'end' inside a subscript (var -1: of the value a brace, an index or a chain's step subscripts)
    Unary,     // op kids[0]
    Binary,    // kids[0] op kids[1]
    Range,     // kids[0] : kids[1]  or  kids[0] : kids[2] : kids[1] (kids[2] is the step when present)
    Matrix,    // rows: [ a, b; c, d ]
    CellList,  // { a, b } as a switch case only: kids
    FuncHandle,// @name (text); resolve.cpp sets callee: the function of the build or the known function's wrapper
    Lambda,    // @(names) kids[0]; resolve.cpp lifts the body into a function of its own (callee) and
               // leaves in kids the captured variables (Name nodes), text the handle's text
    Cell,      // rows: { a, b; c, d }, a cell array
    Brace,     // kids[0]{kids[1..]}: the elements of a cell (a list when several)
    Field,     // kids[0].text, or kids[0].(kids[1]) for a name computed at run time
    // ---- statements
    ExprStmt,  // kids[0]; shown when display
    Assign,    // targets = kids[0]; one target, or several for [a, b] = f(...)
    If,        // clauses: (cond, body) ...; elseBody
    For,       // name = kids[0]; body
    While,     // kids[0]; body
    Break,
    Continue,
    Return,
    Switch,    // kids[0]; clauses: (case value, body) ...; elseBody (otherwise)
    Global,    // names
    Persistent,// names: kept between calls of the function
    DoUntil,   // body, then the test kids[0] (line and source: the 'until' part)
    Clear,     // clear a b: names (none: every variable of the function)
    Try,       // body; catch part elseBody (hasElse: written); text: the catch variable ("" for none)
    // ---- expressions again
};

struct Type;      // types.cpp

// What a name in an expression stands for, decided by resolve.cpp.
enum class Ref {
    None,
    Variable,  // a variable of the function (Apply: a subscript)
    Builtin,   // a function or constant the compiler knows (text: its name)
    Function,  // a function of the build (callee)
};
struct Function;
struct KnownFunction;  // known.hpp

struct Node;
using NodePtr = std::unique_ptr<Node>;
using Body = std::vector<NodePtr>;

// One step of a chain of targets, s.a{2}(3) = ...: a field (a name, or
// args[0] the expression that computes it), braces or parentheses.
struct Step {
    enum class Kind { Paren, Brace, Field };
    Kind kind = Kind::Paren;
    Loc loc;
    std::string name;  // Field: the name ("" when computed)
    std::vector<NodePtr> args;
};

// The target of an assignment: a variable, with subscripts when the
// statement is x(args) = ..., or with a chain of steps when a field or
// braces take part (x{i} = ..., s.a(2).b = ...); a lone '~' in
// [a, ~] = f() has an empty name.
struct Target {
    Loc loc;
    std::string name;
    bool indexed = false;  // x(...) = ...
    std::vector<NodePtr> args;
    std::vector<Step> steps;  // x{...} = ..., x.f = ... and longer chains (indexed is then false)
};

struct Clause {
    NodePtr cond;  // if/elseif condition, or case value
    Body body;
};

struct Node {
    NodeKind kind;
    Loc loc;                 // the token that starts the construct (the operator for Binary/Unary)
    Op op = Op::None;
    double number = 0.0;
    std::string text;        // Name/Apply: the name; String: the characters; For: the loop variable
    std::vector<NodePtr> kids;
    std::vector<std::vector<NodePtr>> rows;  // Matrix
    std::vector<Target> targets;             // Assign
    std::vector<Clause> clauses;             // If, Switch
    Body body;                               // For, While
    Body elseBody;                           // If, Switch
    bool hasElse = false;                    // If, Switch: an else/otherwise part was written
    std::vector<std::string> names;          // Global, Persistent
    std::vector<Loc> nameLocs;               // Global, Persistent: where each name stands
    bool display = false;                    // statement not ended by ';': show the result
    int line = 0;                            // statements: the source line (vshLineNumber)
    std::string source;                      // statements: the source text of the statement, for the C comment

    // Set by resolve.cpp.
    Ref ref = Ref::None;              // Name, Apply: what the name stands for
    int var = -1;                     // Ref::Variable: index into Function::vars; For: the loop variable
    const Function* callee = nullptr; // Ref::Function
    const KnownFunction* known = nullptr;  // Ref::Builtin: its registry entry
    int endPos = 0, endCount = 0;     // End: which subscript of how many (var: the subscripted variable)
    bool setsAns = false;             // ExprStmt: the value goes to ans
    // Set by types.cpp.
    const Type* type = nullptr;

    Node(NodeKind k, Loc l) : kind(k), loc(l) {}
};

// Calls f on every node directly below n, in source order: the kids (an
// absent range step is skipped), the rows, the targets' subscripts, each
// clause's condition and then its body, the body, the else body. N is Node
// or const Node. A walker that needs no other order recurses through this.
template <class N, class F>
void forEachChild(N& n, F&& f) {
    for (auto& k : n.kids)
        if (k) f(*k);
    for (auto& row : n.rows)
        for (auto& k : row) f(*k);
    for (auto& t : n.targets) {
        for (auto& a : t.args) f(*a);
        for (auto& st : t.steps)
            for (auto& a : st.args) f(*a);
    }
    for (auto& c : n.clauses) {
        if (c.cond) f(*c.cond);
        for (auto& s : c.body) f(*s);
    }
    for (auto& s : n.body) f(*s);
    for (auto& s : n.elseBody) f(*s);
}

// A variable of a function, as resolve.cpp found it and types.cpp decided
// it. A variable that is a C scalar is a real numeric 1x1 on every path
// where it is read, assigned before every read, and never subscripted on
// the left.
struct Variable {
    std::string name;
    bool cScalar = false;    // kept in a C double; otherwise a Matrix record
    bool real = true;        // provably without imaginary part
    bool text = false;       // may hold a text
    bool boxed = false;      // may hold a value that is not a matrix
    bool assigned = false;   // assigned somewhere (an input counts)
    bool written = false;    // target of an assignment, a for, or global (inputs: copied on entry)
    bool global = false;
    bool persistent = false;  // one record per function, kept between calls (starts as [])
    bool indexed = false;    // subscripted on the left: x(i) = ...
    bool loopVar = false;    // the variable of a for loop
    bool checkDefined = false;  // some read may find it unassigned: reads check
    int input = -1, output = -1;  // position in the header, or -1

    // An input the function never writes is read through the caller's
    // record; a persistent variable is a static record of the library;
    // every other variable not kept in a C double is a record of the
    // function's frame.
    bool readThroughCaller() const { return !cScalar && input >= 0 && !written; }
};

struct Function {
    Loc loc;
    std::string name;
    std::vector<std::string> inputs;
    std::vector<std::string> outputs;
    std::vector<Loc> inputLocs, outputLocs;
    Body body;
    const SourceFile* file = nullptr;
    bool isMain = false;  // first function of its file
    bool script = false;  // the statements of a script file
    // Made by resolve.cpp for a handle (lift.cpp): an anonymous function's
    // body, or the wrapper of a known function (wraps: its name). Never a
    // host entry point, and no call of the source names it.
    bool lifted = false;
    std::string wraps;
    // What a traceback names it by: an anonymous function's text, a
    // wrapper's function (empty: the name).
    std::string shownAs;

    // varargin, varargout: the last input or output of that name, which
    // takes the arguments or gives the outputs beyond the others.
    bool takesVarargin() const { return !inputs.empty() && inputs.back() == "varargin"; }
    bool givesVarargout() const { return !outputs.empty() && outputs.back() == "varargout"; }

    // Set by resolve.cpp (the decisions in them by types.cpp).
    std::vector<Variable> vars;
    bool usesNargin = false;
    bool hasAns = false;
    // Set by types.cpp: the function also has a scalar version, a C
    // function on doubles (typeFunction(f, true)), which the build's call
    // sites that pass it real scalars call; its one output is then a real
    // scalar set on every path.
    bool scalarVersion = false;
    // Set by types.cpp: the function also has a specialised version, of
    // the same records in and out, whose input k is a real scalar in a C
    // double when specScalar[k], else a real numeric matrix (not boxed,
    // not text); the generic version calls it when its arguments' records
    // pass that check (all inputs given), and the build's call sites whose
    // argument types prove it call it directly (typeSpecialised).
    bool specialised = false;
    std::vector<bool> specScalar;
};

// Parses one file's tokens: one or more functions, the first of them the
// script's when statements stand outside functions. Refuses every
// construct outside the compiled subset, with a diagnostic that names it;
// every statement that does not parse is reported (up to
// ErrorList::maxReports) in one CompileError.
std::vector<std::unique_ptr<Function>> parse(const SourceFile& file, std::vector<Token> tokens);

// ---- lift.cpp -----------------------------------------------------------------

// The functions a handle calls that the source does not write. Both take
// their names from positions the source cannot name (a leading '_'), so
// they meet no function of the build; their bodies are source trees that
// resolve, type and emit as any other function's.
//
// The body of an anonymous function: inputs the captured variables, then
// the parameters; one output, or, when the expression is a call of
// something that gives `outputs` (> 1) outputs, as many as the caller
// asks for (a chain on nargout).
std::unique_ptr<Function> liftLambda(const Node& lambda, NodePtr body, const std::vector<std::string>& captured,
                                     int outputs, int serial);
// The wrapper of a known function: its argument counts from minIn to
// maxIn (at most kWrappedArguments), each with a chain on nargout.
std::unique_ptr<Function> wrapKnown(const KnownFunction& fn, const Function& context);
// The functions the language names its operators by (plus, times, not,
// ...): a call of one is the operator's node, a handle of one calls a
// wrapper whose body is that node.
struct OperatorFunction {
    const char* name;
    Op op;
    int arity;
};
const OperatorFunction* findOperatorFunction(const std::string& name);
const std::vector<OperatorFunction>& operatorFunctions();
std::unique_ptr<Function> wrapOperator(const OperatorFunction& op, const Function& context);
// A copy of an expression tree before resolution.
NodePtr cloneExpr(const Node& e);
// The argument of feval, str2func, cellfun or arrayfun that names the
// function: whether the name may come at run time (anything but a handle
// written in place), which needs the library's table of names.
bool namedAtRunTime(const Node& function);

// ---- types.cpp ----------------------------------------------------------------

// What the generated C needs to know of a value. shape Scalar: provably
// 1x1; real: provably without imaginary part; text: may be a text (a value
// that is provably numeric has text false); boxed: may be a value that is
// not a matrix (a cell array, a structure or a function handle, which a
// record carries in a box of the support library). A boxed type is never
// scalar or real: what it says of a matrix it may be is nothing.
struct Type {
    bool scalar = false;
    bool real = false;
    bool text = false;
    bool boxed = false;
};

struct Program {
    std::vector<std::unique_ptr<SourceFile>> files;
    std::vector<std::unique_ptr<Function>> functions;
    // Set by resolve.cpp: some call finds a function by a name known at run
    // time, so the library has a table of its functions and of wrappers of
    // every known function, by name.
    bool namesAtRunTime = false;
};

// The warnings kept since the last call (diag.cpp), in the order of the
// program's files and, within a file, of the source.
std::vector<Warning> takeWarnings(const Program& program);

// [] written with no element: the right side of a deletion A(S) = [].
bool isEmptyMatrix(const Node* n);

// A whole, nonnegative number literal: an exponent that keeps a real base real.
bool isWholeLiteral(const Node* n);

// A truth value: a comparison, a logical operator or true/false. As a
// subscript it may be a mask (x(x > 10) of a one-element x is [] when the
// test fails), so a read by it is no scalar and it is no scalar subscript.
bool isTruthValued(const Node* n);

// ---- resolve.cpp --------------------------------------------------------------

// Resolves every name and collects every function's variables (Function::
// vars, Node::ref, var, callee, known). Throws one CompileError with every
// error found (up to ErrorList::maxReports).
void resolveProgram(Program& program);

// The variables a Clear statement of f clears: those it names, or every
// variable when it names none; global and persistent variables keep their
// values.
std::vector<int> clearedBy(const Node& clear, const Function& f);

// ---- types.cpp: the pass ------------------------------------------------------

// Decides every variable and sets Node::type on every expression of a
// resolved program, and which functions have a scalar version. Refuses
// nothing (what it could refuse, resolve did); warns of reads that may
// find a variable unassigned. The program is left typed as the generic
// versions.
void typeProgram(Program& program);

// Types f again, as its scalar version (its inputs real scalars in C
// doubles) or as its generic one; the emitter writes each version right
// after typing it so.
void typeFunction(Function& f, bool scalarInputs);
// Types f as its specialised version (Function::specialised).
void typeSpecialised(Function& f);

// The decisions of a typed program, for people and tests: per function
// ("function NAME (FILE:LINE)", then "  called with real scalars: a C
// function on doubles" when it has a scalar version) one line per variable,
//   "  NAME: SHAPE REALNESS CLASS -> STORAGE[, reads check]"
// SHAPE scalar|matrix, REALNESS real|complex, CLASS numeric|any (may be
// a text)|value (may also be a cell array, a structure or a handle),
// STORAGE "C double", "record" or "caller's record".
std::string describeDecisions(const Program& program);

// ---- lower.cpp ----------------------------------------------------------------

// The C shape of a typed program: each function's C body (_fn_NAME, or
// _fnK_NAME with the function's position K when two functions share the
// name) and its host entry point, the C function _ep_NAME (_epK_NAME),
// exported as the symbol NAME when `exported` and as `qualified`
// (FILE.NAME, the runner's FILE>NAME) when it has one.
struct Lowered {
    std::map<const Function*, std::string> body;
    std::map<const Function*, std::string> entry;
    std::map<const Function*, std::string> qualified;
    std::map<const Function*, bool> exported;
};

Lowered lower(const Program& program);

// ---- emit.cpp -----------------------------------------------------------------

// The C of a lowered program. A function with a scalar version is typed
// as each version in turn (typeFunction) while its C is written, and left
// typed as the generic one.
std::string emitC(Program& program, const Lowered& lowered);

// ---- known.cpp ----------------------------------------------------------------

// The registry of known functions (known.cpp), one a line: name, the
// arguments it takes (N, N-M or N+), "->" the most outputs, family.
std::string listKnownFunctions();

// Compiles a list of source files (already read) into C, stage by stage
// (compile.cpp). The driver and the fuzz target both enter here.
std::string compileToC(Program& program);

// The same stages up to the type stage, then describeDecisions (the
// driver's --decisions).
std::string decisionsOf(Program& program);

}  // namespace vrtc

#endif
