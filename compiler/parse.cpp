// parse.cpp: tokens -> tree.
//
// Recursive descent over the token vector. Binary operators are climbed by
// one subexpr(limit) loop over a priority table; statements and blocks are
// one function each. Every construct of the language that the compiler does
// not translate is refused here, at its first token, with a message that
// names it, so the later stages see only the compiled subset.
//
// Invariants: the token vector ends with Eof and next() never moves past it;
// the nesting of blocks and the recursion of expressions are each bounded
// by maxDepth and the height of every expression tree by maxHeight, so
// neither this file nor a later stage walking the tree recurses without
// bound; every
// look-ahead scan covers tokens the statement then consumes (or fails on),
// so parsing stays linear.
#include <algorithm>
#include <cassert>
#include <set>

#include "vrtc.hpp"

namespace vrtc {
namespace {

constexpr int maxDepth = 500;
// A chain such as 1+1+...+1 is read in a loop, not by recursion, but its
// left-deep tree is as high as the chain is long, and the later stages walk
// trees recursively. The height is therefore a budget of their stack: a
// level costs 1, a unary operator or a transpose unaryCost, whose
// generation takes about three times the stack of a binary level. On an
// 8 MB stack the sanitized build overflows past about 2,750 binary levels
// or 850 transposes (the optimised build past 10,000 levels), so the
// budget allows 2000 binary levels or 500 transposes.
constexpr int maxHeight = 2000;
constexpr int unaryCost = 4;

struct BinaryOp {
    const char* text;
    Op op;  // None: ':' builds a Range
    int left, right;
};

// From low to high priority. Every binary operator of the language is
// left-associative (2^3^2 is 64), so each right priority equals its left.
const BinaryOp binaryOps[] = {
    {"||", Op::OrOr, 1, 1},     {"&&", Op::AndAnd, 2, 2},  {"|", Op::Or, 3, 3},
    {"&", Op::And, 4, 4},       {"==", Op::Eq, 5, 5},      {"~=", Op::Ne, 5, 5},
    {"<", Op::Lt, 5, 5},        {"<=", Op::Le, 5, 5},      {">", Op::Gt, 5, 5},
    {">=", Op::Ge, 5, 5},       {":", Op::None, 6, 6},     {"+", Op::Add, 7, 7},
    {"-", Op::Sub, 7, 7},       {"*", Op::MatMul, 8, 8},   {"/", Op::MatDiv, 8, 8},
    {"\\", Op::MatLeftDiv, 8, 8}, {".*", Op::Mul, 8, 8},   {"./", Op::Div, 8, 8},
    {".\\", Op::LeftDiv, 8, 8}, {"^", Op::MatPow, 10, 10}, {".^", Op::Pow, 10, 10},
};

// Between '*' and '^': -a*b is (-a)*b, -2^2 is -(2^2).
constexpr int unaryPriority = 9;

struct Refused {
    const char* word;
    const char* message;
};

// Reserved words of constructs outside the compiled subset. 'properties'
// and 'methods' are names to the lexer and refused only as block openers.
const Refused refusedWords[] = {
    {"parfor", "'parfor' is not supported"},
    {"classdef", "'classdef' is not supported"},
    {"spmd", "'spmd' is not supported"},
    {"unwind_protect", "'unwind_protect' is not supported"},
    {"properties", "'properties' is not supported"},
    {"methods", "'methods' is not supported"},
};

NodePtr makeNode(NodeKind kind, const Loc& loc) { return std::make_unique<Node>(kind, loc); }

class Parser {
public:
    Parser(const SourceFile& f, std::vector<Token> t) : file(f), toks(std::move(t)) {}

    // Every statement that does not parse is reported, up to maxReports;
    // after a report the parser resumes at the next line. All the reports
    // leave together, in the order of the source, as one CompileError.
    std::vector<std::unique_ptr<Function>> run() {
        std::vector<std::unique_ptr<Function>> functions;
        try {
            functionsOfFile(functions);
        } catch (const CompileError& e) {
            errors.add(e);  // the report that ended the parse (none after recover's stop)
        }
        errors.raise();
        return functions;
    }

private:
    ErrorList errors;

    // A statement's report is kept and parsing goes on after the line it
    // stands on; a full list ends the parse.
    // A refused block construct (try, parfor, ...) ends the parse: its body
    // and its closing words would only give reports of their own.
    void recover(const CompileError& e, std::size_t statementStart) {
        errors.add(e);
        const Token& opening = toks[statementStart];
        if (errors.full() || (opening.kind == Tok::Keyword && isRefusedWord(opening)))
            throw CompileError(std::vector<std::string>{});
        if (p == statementStart) next();
        while (cur().kind != Tok::Newline && cur().kind != Tok::Eof) next();
    }

    // A file of functions, or a script: statements outside any function
    // (before, between or after functions that end with 'end') make the
    // file a script, a function without inputs or outputs named after the
    // file, which comes first so that it is the file's main function.
    void functionsOfFile(std::vector<std::unique_ptr<Function>>& functions) {
        std::unique_ptr<Function> script;
        // Either every function of a file ends with 'end' or none does; the
        // first one decides.
        bool closedStyle = false;
        for (skipSeparators(); cur().kind != Tok::Eof; skipSeparators()) {
            if (!isKeyword(cur(), "function")) {
                if (!script) script = scriptOfFile(cur());
                block(script->body);
                if (cur().kind != Tok::Eof && !isKeyword(cur(), "function")) unexpected(cur());
                continue;
            }
            const Token& keyword = cur();
            std::unique_ptr<Function> fn = header();
            block(fn->body);
            if (!isKeyword(cur(), "end") && !isKeyword(cur(), "function") && cur().kind != Tok::Eof)
                unexpected(cur());
            bool closed = isKeyword(cur(), "end");
            if (functions.empty())
                closedStyle = closed;
            else if (closedStyle && !closed)
                errorAt(keyword.loc, "missing 'end' for 'function'");
            else if (!closedStyle && closed)
                errorAt(cur().loc, "mixed function endings: '" + functions[0]->name + "' has no 'end'");
            if (closed) {
                checkEndSpelling(cur(), "function");
                next();
                endOfStatement();
            }
            functions.push_back(std::move(fn));
        }
        if (script) functions.insert(functions.begin(), std::move(script));
        if (functions.empty()) errorAt(cur().loc, "the file holds no statement and no function");
        for (std::size_t k = 0; k < functions.size(); ++k) functions[k]->isMain = k == 0;
    }

    // The script function of this file; `first` is its first statement.
    std::unique_ptr<Function> scriptOfFile(const Token& first) const {
        std::string name = file.path.substr(file.path.find_last_of("/\\") + 1);
        if (name.size() > 3 && name.compare(name.size() - 3, 3, ".qm") == 0) name.resize(name.size() - 3);
        if (!isName(name))
            errorAt(first.loc, "a script is named after its file, and '" + name + "' is not a valid name");
        auto fn = std::make_unique<Function>();
        fn->file = &file;
        fn->name = name;
        fn->loc = first.loc;
        fn->script = true;
        return fn;
    }

    const SourceFile& file;
    std::vector<Token> toks;
    std::size_t p = 0;
    int blockDepth = 0, exprDepth = 0;

    // Bounds the recursion of blocks and of expressions, each on its own
    // count; fuzzed input nests as deep as it likes.
    struct Nest {
        int& depth;
        Nest(int& d, const Token& at, const char* message) : depth(d) {
            if (++depth > maxDepth) errorAt(at.loc, message);
        }
        ~Nest() { --depth; }
    };

    const Token& cur() const { return toks[p]; }
    const Token& ahead(std::size_t k) const { return toks[std::min(p + k, toks.size() - 1)]; }
    void next() {
        if (p + 1 < toks.size()) ++p;
    }

    static bool isOp(const Token& t, const char* text) { return t.kind == Tok::Op && t.text == text; }
    static bool isKeyword(const Token& t, const char* text) { return t.kind == Tok::Keyword && t.text == text; }
    static bool isSeparator(const Token& t) {
        return t.kind == Tok::Comma || t.kind == Tok::Semicolon || t.kind == Tok::Newline || t.kind == Tok::Eof;
    }
    // Tokens that end a block: the caller of block() decides what they mean.
    static bool blockFollows(const Token& t) {
        if (t.kind == Tok::Eof) return true;
        if (t.kind != Tok::Keyword) return false;
        return t.text == "end" || t.text == "else" || t.text == "elseif" || t.text == "case" ||
               t.text == "otherwise" || t.text == "function" || t.text == "catch" || t.text == "until";
    }

    void skipSeparators() {
        while (cur().kind == Tok::Comma || cur().kind == Tok::Semicolon || cur().kind == Tok::Newline) next();
    }

    static bool isRefusedWord(const Token& t) {
        for (const Refused& r : refusedWords)
            if (t.text == r.word) return true;
        return false;
    }

    // A word of a refused construct gets the message that names it.
    static void refuseWord(const Token& t) {
        for (const Refused& r : refusedWords)
            if (t.text == r.word) errorAt(t.loc, r.message);
    }
    static void refuse(const Token& t) {
        if (t.kind == Tok::Keyword) refuseWord(t);
    }

    [[noreturn]] static void unexpected(const Token& t) {
        refuse(t);
        std::string what;
        switch (t.kind) {
        case Tok::Eof: what = "end of file"; break;
        case Tok::Newline: what = "end of line"; break;
        case Tok::String: what = "text"; break;
        default: what = "'" + t.text + "'"; break;
        }
        errorAt(t.loc, "unexpected " + what);
    }

    // An 'end' spelled endif, endwhile, ... closes only its own construct.
    void checkEndSpelling(const Token& end, const std::string& construct) const {
        const std::string spelling = file.text.substr(end.begin, end.end - end.begin);
        if (spelling != "end" && spelling != (construct == "try" ? "end_try_catch" : "end" + construct))
            errorAt(end.loc, "'" + spelling + "' does not close '" + construct + "'");
    }

    void expectOp(const char* text) {
        if (!isOp(cur(), text)) errorAt(cur().loc, std::string("expected '") + text + "'");
        next();
    }

    // ---- functions

    // Names between an opening bracket (already read) and `closer`.
    // With `defaults` (inputs), a name may carry a default value, "n = 10":
    // it becomes the statement "if nargin < K, n = 10; end" for the K-th
    // input, appended to *defaults, the start of the function's body.
    void nameList(const char* closer, const char* listName, std::vector<std::string>& names,
                  std::vector<Loc>& locs, Body* defaults = nullptr) {
        std::set<std::string> seen;
        if (isOp(cur(), closer)) {
            next();
            return;
        }
        for (;;) {
            const Token& t = cur();
            if (t.kind != Tok::Ident) unexpected(t);
            if (!seen.insert(t.text).second)
                errorAt(t.loc, "'" + t.text + "' appears twice in the " + listName + " list");
            names.push_back(t.text);
            locs.push_back(t.loc);
            const std::size_t first = p;
            next();
            if (defaults != nullptr && isOp(cur(), "=")) defaults->push_back(defaultValue(first, names.size()));
            if (cur().kind == Tok::Comma) {
                next();
                continue;
            }
            expectOp(closer);
            return;
        }
    }

    // The default of input `position` (1-based), whose name is toks[first]
    // and whose '=' is the current token.
    NodePtr defaultValue(std::size_t first, std::size_t position) {
        const Token& name = toks[first];
        next();  // '='
        NodePtr assign = makeNode(NodeKind::Assign, name.loc);
        Target tg;
        tg.loc = name.loc;
        tg.name = name.text;
        assign->targets.push_back(std::move(tg));
        assign->kids.push_back(expr());
        place(*assign, first);
        NodePtr nargin = makeNode(NodeKind::Name, name.loc);
        nargin->text = "nargin";
        NodePtr count = makeNode(NodeKind::Number, name.loc);
        count->number = static_cast<double>(position);
        NodePtr cond = makeNode(NodeKind::Binary, name.loc);
        cond->op = Op::Lt;
        cond->kids.push_back(std::move(nargin));
        cond->kids.push_back(std::move(count));
        NodePtr node = makeNode(NodeKind::If, name.loc);
        Clause clause;
        clause.cond = std::move(cond);
        clause.body.push_back(std::move(assign));
        node->clauses.push_back(std::move(clause));
        place(*node, first);
        return node;
    }

    // function f | function f(x, y) | function y = f(x) | function [a, b] = f(x)
    std::unique_ptr<Function> header() {
        auto fn = std::make_unique<Function>();
        fn->file = &file;
        next();  // 'function'
        if (isOp(cur(), "[")) {
            next();
            nameList("]", "output", fn->outputs, fn->outputLocs);
            expectOp("=");
        } else if (cur().kind == Tok::Ident && isOp(ahead(1), "=")) {
            fn->outputs.push_back(cur().text);
            fn->outputLocs.push_back(cur().loc);
            next();
            next();
        }
        if (cur().kind != Tok::Ident) unexpected(cur());
        fn->name = cur().text;
        fn->loc = cur().loc;
        next();
        if (isOp(cur(), "(")) {
            next();
            nameList(")", "input", fn->inputs, fn->inputLocs, &fn->body);
        }
        endOfStatement();
        return fn;
    }

    // ---- statements

    void block(Body& body) {
        for (;;) {
            skipSeparators();
            if (blockFollows(cur())) return;
            const std::size_t start = p;
            try {
                body.push_back(statement());
            } catch (const CompileError& e) {
                recover(e, start);
            }
        }
    }

    // Consumes the separator that ends a statement; true when the statement
    // shows its result (it is not ended by ';'). A block keyword may follow
    // without a separator: if c, x = 1, end.
    bool endOfStatement() {
        const Token& t = cur();
        if (t.kind == Tok::Semicolon) {
            next();
            return false;
        }
        if (t.kind == Tok::Comma || t.kind == Tok::Newline) {
            next();
            return true;
        }
        if (blockFollows(t)) return true;
        unexpected(t);
    }

    // The statement's text for the C comment: its tokens from `first` to
    // the last one read, with the blanks between them as written; a comment
    // or a continuation between two tokens becomes one blank (nothing beside
    // a line break inside brackets).
    std::string sourceText(std::size_t first) const {
        const std::string& text = file.text;
        std::size_t last = p > first ? p - 1 : first;
        std::string s;
        for (std::size_t i = first; i <= last; ++i) {
            const Token& t = toks[i];
            if (i > first) {
                const Token& prev = toks[i - 1];
                std::size_t gap = t.begin - prev.end;
                bool plain = true;
                for (std::size_t k = prev.end; k < t.begin; ++k)
                    if (text[k] != ' ' && text[k] != '\t') plain = false;
                if (plain)
                    s.append(text, prev.end, gap);
                else if (prev.kind != Tok::Newline && t.kind != Tok::Newline)
                    s += ' ';
            }
            s.append(text, t.begin, t.end - t.begin);
        }
        while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r' || s.back() == '\n'))
            s.pop_back();
        return s;  // as written: the emitter makes it safe for a C comment
    }

    // line and source of a statement (or of a control statement's header)
    // whose first token is toks[first] and whose last is the one just read.
    void place(Node& node, std::size_t first) const {
        node.line = toks[first].loc.line;
        node.source = sourceText(first);
    }

    NodePtr statement() {
        const Token& t = cur();
        std::size_t first = p;
        if (t.kind == Tok::Keyword) {
            if (t.text == "if") return ifStatement();
            if (t.text == "for") return forStatement();
            if (t.text == "while") return whileStatement();
            if (t.text == "switch") return switchStatement();
            if (t.text == "global" || t.text == "persistent") return globalStatement();
            if (t.text == "try") return tryStatement();
            if (t.text == "do") return doStatement();
            if (t.text == "break" || t.text == "continue" || t.text == "return") {
                NodePtr node = makeNode(t.text == "break"      ? NodeKind::Break
                                        : t.text == "continue" ? NodeKind::Continue
                                                               : NodeKind::Return,
                                        t.loc);
                next();
                place(*node, first);
                endOfStatement();
                return node;
            }
            unexpected(t);
        }
        if (t.kind == Tok::Ident) {
            const Token& n = ahead(1);
            if ((t.text == "properties" || t.text == "methods") && isSeparator(n)) refuseWord(t);
            // hold on, format long, disp 'x': a word after a name.
            if (n.kind == Tok::Ident || n.kind == Tok::Number || n.kind == Tok::Imaginary || n.kind == Tok::String)
                return command();
        }
        if (isAssignment()) return assignment();
        NodePtr node = makeNode(NodeKind::ExprStmt, t.loc);
        node->kids.push_back(expr());
        place(*node, first);
        node->display = endOfStatement();
        return node;
    }

    // Command syntax: "name word 'two words'" calls name('word', 'two words').
    // The words are the statement's source text up to its end, split at
    // blanks outside quotes; a quoted part loses its quotes (a doubled
    // quote inside stands for one).
    NodePtr command() {
        const std::size_t first = p;
        const Token& name = cur();
        NodePtr call = makeNode(NodeKind::Apply, name.loc);
        call->text = name.text;
        next();
        const std::size_t from = cur().begin;
        std::size_t to = from;
        Loc wordLoc = cur().loc;
        while (!isSeparator(cur())) {
            to = cur().end;
            next();
        }
        const std::string& text = file.text;
        for (std::size_t i = from; i < to;) {
            if (isBlankByte(text[i])) {
                ++i;
                continue;
            }
            NodePtr word = makeNode(NodeKind::String, Loc{&file, wordLoc.line, wordLoc.column + static_cast<int>(i - from)});
            for (; i < to && !isBlankByte(text[i]); ++i) {
                if (text[i] != '\'') {
                    word->text += text[i];
                    continue;
                }
                for (++i; i < to && !(text[i] == '\'' && (i + 1 >= to || text[i + 1] != '\'')); ++i) {
                    word->text += text[i];
                    if (text[i] == '\'') ++i;
                }
            }
            call->kids.push_back(std::move(word));
        }
        NodePtr node = makeNode(NodeKind::ExprStmt, name.loc);
        node->kids.push_back(std::move(call));
        place(*node, first);
        node->display = endOfStatement();
        return node;
    }

    static bool isBlankByte(char c) { return c == ' ' || c == '\t'; }

    // x = ..., x(args) = ... and [a, b] = ... are told from expressions by
    // the '=' after the name or after the bracketed group that follows.
    bool isAssignment() const {
        std::size_t i;
        if (cur().kind == Tok::Ident) {
            if (isOp(ahead(1), "=") || compoundOp(ahead(1)) != Op::None) return true;
            if (isOp(ahead(1), "{") || isOp(ahead(1), ".")) return chainAssigned(p + 1);
            if (!isOp(ahead(1), "(")) return false;
            i = p + 1;
        } else if (isOp(cur(), "[")) {
            i = p;
        } else {
            return false;
        }
        int level = 0;
        for (; toks[i].kind != Tok::Eof; ++i) {
            const Token& k = toks[i];
            if (k.kind != Tok::Op) continue;
            if (k.text == "(" || k.text == "[" || k.text == "{") {
                ++level;
            } else if (k.text == ")" || k.text == "]" || k.text == "}") {
                if (--level == 0) {
                    if (toks[p].kind == Tok::Ident && (isOp(toks[i + 1], ".") || isOp(toks[i + 1], "{")))
                        return chainAssigned(i + 1);
                    // x(1)(2) = ... is an assignment (that target() refuses).
                    if (!isOp(toks[i + 1], "(")) return isOp(toks[i + 1], "=") || compoundOp(toks[i + 1]) != Op::None;
                }
            }
        }
        return false;
    }

    // After a name, steps of a chain (groups in ( ) or { }, .name, .(e))
    // up to an '=' that makes the statement an assignment.
    bool chainAssigned(std::size_t i) const {
        for (;;) {
            const Token& k = toks[i];
            if (isOp(k, ".") && toks[i + 1].kind == Tok::Ident) {
                i += 2;
                continue;
            }
            if (isOp(k, ".") && isOp(toks[i + 1], "(")) ++i;
            if (!isOp(toks[i], "(") && !isOp(toks[i], "{"))
                return isOp(toks[i], "=") || compoundOp(toks[i]) != Op::None;
            int level = 0;
            for (; toks[i].kind != Tok::Eof; ++i) {
                const Token& g = toks[i];
                if (g.kind != Tok::Op) continue;
                if (g.text == "(" || g.text == "[" || g.text == "{") ++level;
                else if ((g.text == ")" || g.text == "]" || g.text == "}") && --level == 0) break;
            }
            if (toks[i].kind == Tok::Eof) return false;
            ++i;
        }
    }

    // x += e, x -= e, x *= e, x /= e, x ^= e, x++ and x--: the operator
    // they apply, or Op::None for any other token.
    static Op compoundOp(const Token& t) {
        if (t.kind != Tok::Op) return Op::None;
        static const struct {
            const char* text;
            Op op;
        } ops[] = {{"+=", Op::Add}, {"-=", Op::Sub}, {"*=", Op::MatMul}, {"/=", Op::MatDiv},
                   {"^=", Op::MatPow}, {"++", Op::Add}, {"--", Op::Sub}};
        for (const auto& o : ops)
            if (t.text == o.text) return o.op;
        return Op::None;
    }

    NodePtr assignment() {
        std::size_t first = p;
        NodePtr node = makeNode(NodeKind::Assign, cur().loc);
        if (!isOp(cur(), "[")) {
            // x(i) += e is x(i) = x(i) + (e): the target's tokens are read
            // a second time as the left operand.
            Target tg = target(false);
            const Token& o = cur();
            const Op op = compoundOp(o);
            if (op != Op::None) {
                const std::size_t opAt = p;
                p = first;
                NodePtr left = primary().node;
                assert(p == opAt);  // target() and primary() read a name and its subscripts alike
                (void)opAt;
                next();
                NodePtr binary = makeNode(NodeKind::Binary, o.loc);
                binary->op = op;
                binary->kids.push_back(std::move(left));
                if (o.text == "++" || o.text == "--") {
                    NodePtr one = makeNode(NodeKind::Number, o.loc);
                    one->number = 1.0;
                    binary->kids.push_back(std::move(one));
                } else {
                    binary->kids.push_back(expr());
                }
                node->targets.push_back(std::move(tg));
                node->kids.push_back(std::move(binary));
                place(*node, first);
                node->display = endOfStatement();
                return node;
            }
            node->targets.push_back(std::move(tg));
            expectOp("=");
            node->kids.push_back(expr());
            place(*node, first);
            node->display = endOfStatement();
            return node;
        }
        next();  // '['
        for (;;) {
            node->targets.push_back(target(true));
            if (cur().kind == Tok::Comma) {
                next();
                continue;
            }
            expectOp("]");
            break;
        }
        expectOp("=");
        node->kids.push_back(expr());
        place(*node, first);
        node->display = endOfStatement();
        return node;
    }

    Target target(bool inList) {
        Target tg;
        tg.loc = cur().loc;
        if (inList && isOp(cur(), "~")) {
            next();
            return tg;
        }
        if (cur().kind != Tok::Ident) unexpected(cur());
        tg.name = cur().text;
        next();
        for (;;) {
            Step st;
            st.loc = cur().loc;
            if (isOp(cur(), "(")) {
                arguments(st.args);
            } else if (isOp(cur(), "{")) {
                st.kind = Step::Kind::Brace;
                arguments(st.args, "}");
            } else if (isOp(cur(), ".") && (ahead(1).kind == Tok::Ident || isOp(ahead(1), "("))) {
                st.kind = Step::Kind::Field;
                next();
                if (cur().kind == Tok::Ident) {
                    st.name = cur().text;
                    next();
                } else {
                    next();
                    st.args.push_back(expr());
                    expectOp(")");
                }
            } else {
                break;
            }
            // Parentheses lead on only to a field: x(1)(2) = ... is refused.
            if (!tg.steps.empty() && tg.steps.back().kind == Step::Kind::Paren && st.kind != Step::Kind::Field)
                errorAt(st.loc, "chained subscripts are not supported");
            tg.steps.push_back(std::move(st));
        }
        if (!tg.steps.empty() && tg.steps.back().kind == Step::Kind::Paren && tg.steps.size() == 1) {
            tg.indexed = true;
            tg.args = std::move(tg.steps[0].args);
            tg.steps.clear();
        }
        refuseSuffix("an assignment to a chained subscript is not supported");
        return tg;
    }

    // After the keyword of a block statement: the body up to its 'end'.
    void closeBlock(const Token& keyword) {
        if (isKeyword(cur(), "end")) {
            checkEndSpelling(cur(), keyword.text);
            next();
            endOfStatement();
            return;
        }
        if (cur().kind == Tok::Eof || isKeyword(cur(), "function"))
            errorAt(keyword.loc, "missing 'end' for '" + keyword.text + "'");
        unexpected(cur());
    }

    NodePtr ifStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        std::size_t first = p;
        NodePtr node = makeNode(NodeKind::If, keyword.loc);
        next();
        Clause clause;
        clause.cond = expr();
        place(*node, first);
        block(clause.body);
        node->clauses.push_back(std::move(clause));
        while (isKeyword(cur(), "elseif")) {
            next();
            Clause c;
            c.cond = expr();
            block(c.body);
            node->clauses.push_back(std::move(c));
        }
        if (isKeyword(cur(), "else")) {
            next();
            node->hasElse = true;
            block(node->elseBody);
        }
        closeBlock(keyword);
        return node;
    }

    // for v = e ... end, also for (v = e) ... end
    NodePtr forStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        std::size_t first = p;
        NodePtr node = makeNode(NodeKind::For, keyword.loc);
        next();
        bool parenthesized = isOp(cur(), "(");
        if (parenthesized) next();
        if (cur().kind != Tok::Ident) unexpected(cur());
        node->text = cur().text;
        next();
        expectOp("=");
        node->kids.push_back(expr());
        if (parenthesized) expectOp(")");
        place(*node, first);
        block(node->body);
        closeBlock(keyword);
        return node;
    }

    NodePtr whileStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        std::size_t first = p;
        NodePtr node = makeNode(NodeKind::While, keyword.loc);
        next();
        node->kids.push_back(expr());
        place(*node, first);
        block(node->body);
        closeBlock(keyword);
        return node;
    }

    NodePtr switchStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        std::size_t first = p;
        NodePtr node = makeNode(NodeKind::Switch, keyword.loc);
        next();
        node->kids.push_back(expr());
        place(*node, first);
        skipSeparators();
        while (isKeyword(cur(), "case")) {
            next();
            Clause c;
            c.cond = isOp(cur(), "{") ? cellList() : expr();
            block(c.body);
            node->clauses.push_back(std::move(c));
        }
        if (isKeyword(cur(), "otherwise")) {
            next();
            node->hasElse = true;
            block(node->elseBody);
        }
        closeBlock(keyword);
        return node;
    }

    // try ... catch [err] ... end. The catch variable is a name on the
    // catch's own line, directly after it and ended there (catch err, or
    // catch err;); "catch, x = 0" and a statement on the next line have none.
    NodePtr tryStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        NodePtr node = makeNode(NodeKind::Try, keyword.loc);
        place(*node, p);  // the header is the keyword alone
        next();
        block(node->body);
        if (isKeyword(cur(), "catch")) {
            const int line = cur().loc.line;
            next();
            node->hasElse = true;
            if (cur().kind == Tok::Ident && cur().loc.line == line && isSeparator(ahead(1))) {
                node->text = cur().text;
                node->nameLocs.push_back(cur().loc);
                next();
            }
            block(node->elseBody);
        }
        closeBlock(keyword);
        return node;
    }

    // do ... until cond: the body runs once before each test of cond.
    NodePtr doStatement() {
        const Token& keyword = cur();
        Nest nest(blockDepth, keyword, "blocks nested too deeply");
        NodePtr node = makeNode(NodeKind::DoUntil, keyword.loc);
        next();
        block(node->body);
        if (!isKeyword(cur(), "until")) {
            if (cur().kind == Tok::Eof || isKeyword(cur(), "function")) errorAt(keyword.loc, "missing 'until' for 'do'");
            unexpected(cur());
        }
        const std::size_t first = p;
        next();
        node->kids.push_back(expr());
        place(*node, first);
        endOfStatement();
        return node;
    }

    // case {a, b}: the only place braces are read.
    NodePtr cellList() {
        NodePtr node = makeNode(NodeKind::CellList, cur().loc);
        int tallest = 0;
        next();
        for (;;) {
            while (cur().kind == Tok::Comma || cur().kind == Tok::Semicolon || cur().kind == Tok::Newline) next();
            if (isOp(cur(), "}")) {
                next();
                return grown(std::move(node), tallest).node;
            }
            Expr e = subexpr(0);
            tallest = std::max(tallest, e.height);
            node->kids.push_back(std::move(e.node));
            const Token& t = cur();
            if (!(t.kind == Tok::Comma || t.kind == Tok::Semicolon || t.kind == Tok::Newline || isOp(t, "}")))
                errorAt(t.loc, "expected '}'");
        }
    }

    NodePtr globalStatement() {
        std::size_t first = p;
        NodePtr node = makeNode(cur().text == "global" ? NodeKind::Global : NodeKind::Persistent, cur().loc);
        next();
        while (cur().kind == Tok::Ident) {
            node->names.push_back(cur().text);
            node->nameLocs.push_back(cur().loc);
            next();
        }
        if (node->names.empty()) unexpected(cur());
        place(*node, first);
        endOfStatement();
        return node;
    }

    // ---- expressions

    // An expression with the height of its tree (in stack cost, see
    // maxHeight): a flat chain such as 1+1+...+1 or x'''' is as high as it
    // is long.
    struct Expr {
        NodePtr node;
        int height = 0;
    };

    static Expr leaf(NodePtr node) { return Expr{std::move(node), 1}; }

    // node, costing `cost`, over operands of which the tallest is `below` high.
    static Expr grown(NodePtr node, int below, int cost = 1) {
        if (below + cost > maxHeight) errorAt(node->loc, "expression too long: split it over several statements");
        return Expr{std::move(node), below + cost};
    }

    NodePtr expr() { return subexpr(0).node; }

    static const BinaryOp* binaryOp(const Token& t) {
        if (t.kind != Tok::Op) return nullptr;
        for (const BinaryOp& b : binaryOps)
            if (t.text == b.text) return &b;
        return nullptr;
    }

    static Op unaryOp(const Token& t) {
        if (t.kind != Tok::Op) return Op::None;
        if (t.text == "-") return Op::Neg;
        if (t.text == "+") return Op::Plus;
        if (t.text == "~" || t.text == "!") return Op::Not;
        return Op::None;
    }

    // Reads operands and the binary operators whose left priority exceeds
    // limit. A unary operator's operand is read at unaryPriority, or higher
    // when the operator stands right of '^' (2^-1^2 is (2^-1)^2).
    Expr subexpr(int limit) {
        Nest nest(exprDepth, cur(), "expression nested too deeply");
        Expr left;
        Op u = unaryOp(cur());
        if (u != Op::None) {
            NodePtr unary = makeNode(NodeKind::Unary, cur().loc);
            unary->op = u;
            next();
            Expr operand = subexpr(std::max(limit, unaryPriority));
            unary->kids.push_back(std::move(operand.node));
            left = grown(std::move(unary), operand.height, unaryCost);
        } else {
            left = suffixed();
        }
        for (;;) {
            const Token& o = cur();
            if (isOp(o, "=")) errorAt(o.loc, "'=' in an expression; did you mean '=='?");
            const BinaryOp* b = binaryOp(o);
            if (!b || b->left <= limit) return left;
            next();
            Expr right = subexpr(b->right);
            int below = std::max(left.height, right.height);
            NodePtr node;
            if (b->op == Op::None) {
                // a:b or a:s:b; kids are start, stop and the step when present.
                node = makeNode(NodeKind::Range, o.loc);
                node->kids.push_back(std::move(left.node));
                if (isOp(cur(), ":")) {
                    next();
                    Expr stop = subexpr(b->right);
                    below = std::max(below, stop.height);
                    node->kids.push_back(std::move(stop.node));
                }
                node->kids.push_back(std::move(right.node));
                if (isOp(cur(), ":")) unexpected(cur());  // ranges do not chain
            } else {
                node = makeNode(NodeKind::Binary, o.loc);
                node->op = b->op;
                node->kids.push_back(std::move(left.node));
                node->kids.push_back(std::move(right.node));
            }
            left = grown(std::move(node), below);
        }
    }

    // A primary with its chained subscripts, then its transposes. The
    // postfix loop reads each '(' after a value as a subscript of that
    // value: size(x)(2), f(x)(i), x(2:3)(1).
    Expr suffixed() {
        Expr e = primary();
        for (;;) {
            if (isOp(cur(), "(")) {
                NodePtr node = makeNode(NodeKind::Subscript, cur().loc);
                node->kids.push_back(std::move(e.node));
                const int below = std::max(e.height, arguments(node->kids));
                e = grown(std::move(node), below);
                continue;
            }
            break;
        }
        while (isOp(cur(), "'") || isOp(cur(), ".'")) {
            NodePtr t = makeNode(NodeKind::Unary, cur().loc);
            t->op = cur().text == "'" ? Op::CTrans : Op::Trans;
            t->kids.push_back(std::move(e.node));
            e = grown(std::move(t), e.height, unaryCost);
            next();
        }
        refuseSuffix("a subscript after a transpose needs parentheses: (x')(k)");
        return e;
    }

    // What may not follow a value here: a subscript (after a transpose, or
    // a second one on the left of '='), a brace subscript, a field.
    void refuseSuffix(const char* subscript) const {
        const Token& t = cur();
        if (isOp(t, "(")) errorAt(t.loc, subscript);
        if (isOp(t, "{")) errorAt(t.loc, "braces after this value are not supported");
        if (isOp(t, ".")) errorAt(t.loc, "a field of this value is not supported");
    }

    Expr primary() {
        const Token& t = cur();
        NodePtr node;
        switch (t.kind) {
        case Tok::Number:
        case Tok::Imaginary:
            node = makeNode(t.kind == Tok::Number ? NodeKind::Number : NodeKind::Imaginary, t.loc);
            node->number = t.number;
            next();
            return leaf(std::move(node));
        case Tok::String:
            node = makeNode(NodeKind::String, t.loc);
            node->text = t.text;
            next();
            return leaf(std::move(node));
        case Tok::EndValue:
            next();
            return leaf(makeNode(NodeKind::End, t.loc));
        case Tok::Ident: {
            next();
            const std::string name = qualifiedName(t);
            if (isOp(cur(), "(")) {
                node = makeNode(NodeKind::Apply, t.loc);
                node->text = name;
                int below = arguments(node->kids);
                return chain(grown(std::move(node), below));
            }
            node = makeNode(NodeKind::Name, t.loc);
            node->text = name;
            return chain(leaf(std::move(node)));
        }
        case Tok::Op:
            if (t.text == "(") {
                next();
                Expr e = subexpr(0);
                expectOp(")");
                return e;
            }
            if (t.text == "[") return matrix();
            if (t.text == "{") return matrix("}", NodeKind::Cell);
            if (t.text == "@") return handle();
            break;
        default:
            break;
        }
        unexpected(t);
    }

    // @name, or @(a, b) expr: the anonymous function's body reaches as far
    // as an expression does. Its text (what func2str gives) is its tokens
    // as written, without the blanks between them.
    Expr handle() {
        const std::size_t first = p;
        const Token& at = cur();
        next();  // '@'
        if (cur().kind == Tok::Ident) {
            NodePtr node = makeNode(NodeKind::FuncHandle, at.loc);
            node->text = cur().text;
            next();
            return leaf(std::move(node));
        }
        if (!isOp(cur(), "(")) errorAt(cur().loc, "expected a function name or '(' after '@'");
        NodePtr node = makeNode(NodeKind::Lambda, at.loc);
        next();
        if (!isOp(cur(), ")")) {
            for (;;) {
                if (cur().kind != Tok::Ident) unexpected(cur());
                if (std::find(node->names.begin(), node->names.end(), cur().text) != node->names.end())
                    errorAt(cur().loc, "'" + cur().text + "' appears twice in the parameter list");
                node->names.push_back(cur().text);
                node->nameLocs.push_back(cur().loc);
                next();
                if (cur().kind == Tok::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        expectOp(")");
        Expr body = subexpr(0);
        for (std::size_t i = first; i < p; ++i) {
            const Token& k = toks[i];
            if (k.kind == Tok::Comma && k.begin == k.end)
                node->text += ',';  // put in between the elements of brackets
            else if (k.kind == Tok::Newline)
                node->text += ';';
            else
                node->text.append(file.text, k.begin, k.end - k.begin);
        }
        node->kids.push_back(std::move(body.node));
        return grown(std::move(node), body.height);
    }

    // The name an identifier starts: containers.Map is one name (the
    // class the language calls by it), whatever follows it.
    std::string qualifiedName(const Token& t) {
        if (t.text == "containers" && isOp(cur(), ".") && ahead(1).kind == Tok::Ident && ahead(1).text == "Map") {
            next();
            next();
            return "containers.Map";
        }
        return t.text;
    }

    // The steps after a name or a call: braces, fields (.name, .(e)), and
    // parentheses after either of them.
    Expr chain(Expr e) {
        for (;;) {
            const Token& t = cur();
            NodePtr node;
            int below = e.height;
            if (isOp(t, "{")) {
                node = makeNode(NodeKind::Brace, t.loc);
                node->kids.push_back(std::move(e.node));
                below = std::max(below, arguments(node->kids, "}"));
            } else if (isOp(t, ".") && ahead(1).kind == Tok::Ident) {
                node = makeNode(NodeKind::Field, t.loc);
                next();
                node->text = cur().text;
                next();
                node->kids.push_back(std::move(e.node));
            } else if (isOp(t, ".") && isOp(ahead(1), "(")) {
                node = makeNode(NodeKind::Field, t.loc);
                next();
                next();
                node->kids.push_back(std::move(e.node));
                Expr name = subexpr(0);
                below = std::max(below, name.height);
                node->kids.push_back(std::move(name.node));
                expectOp(")");
            } else if (isOp(t, "(") && (e.node->kind == NodeKind::Brace || e.node->kind == NodeKind::Field)) {
                node = makeNode(NodeKind::Subscript, t.loc);
                node->kids.push_back(std::move(e.node));
                below = std::max(below, arguments(node->kids));
            } else {
                return e;
            }
            e = grown(std::move(node), below);
        }
    }

    // ( args ) or { args }: expressions, ':' alone, or nothing at all.
    // Returns the height of the tallest argument.
    int arguments(std::vector<NodePtr>& args, const char* closer = ")") {
        int tallest = 0;
        next();  // '(' or '{'
        if (isOp(cur(), closer)) {
            next();
            return tallest;
        }
        for (;;) {
            if (isOp(cur(), ":") && (ahead(1).kind == Tok::Comma || isOp(ahead(1), closer))) {
                args.push_back(makeNode(NodeKind::Colon, cur().loc));
                tallest = std::max(tallest, 1);
                next();
            } else {
                Expr e = subexpr(0);
                tallest = std::max(tallest, e.height);
                args.push_back(std::move(e.node));
            }
            if (cur().kind == Tok::Comma) {
                next();
                continue;
            }
            expectOp(closer);
            return tallest;
        }
    }

    // [ rows ] (and { rows } of a cell): elements separated by commas (the
    // lexer puts them where blanks separate elements), rows by ';' or line
    // breaks; empty rows vanish.
    Expr matrix(const char* closer = "]", NodeKind kind = NodeKind::Matrix) {
        NodePtr node = makeNode(kind, cur().loc);
        int tallest = 0;
        next();
        std::vector<NodePtr> row;
        for (;;) {
            const Token& t = cur();
            if (isOp(t, closer)) {
                next();
                break;
            }
            if (t.kind == Tok::Semicolon || t.kind == Tok::Newline) {
                if (!row.empty()) node->rows.push_back(std::move(row));
                row.clear();
                next();
                continue;
            }
            Expr e = subexpr(0);
            tallest = std::max(tallest, e.height);
            row.push_back(std::move(e.node));
            const Token& s = cur();
            if (s.kind == Tok::Comma)
                next();
            else if (!(s.kind == Tok::Semicolon || s.kind == Tok::Newline || isOp(s, closer)))
                errorAt(s.loc, std::string("expected '") + closer + "'");
        }
        if (!row.empty()) node->rows.push_back(std::move(row));
        return grown(std::move(node), tallest);
    }
};

}  // namespace

std::vector<std::unique_ptr<Function>> parse(const SourceFile& file, std::vector<Token> tokens) {
    return Parser(file, std::move(tokens)).run();
}

}  // namespace vrtc
