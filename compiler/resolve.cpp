// The resolve stage: what every name stands for, the variables of each
// function, and the checks that need no types.
//
// A name is a variable of its function when the function assigns it, takes
// it as an input or output, loops over it or declares it global; otherwise
// a function the compiler knows (the registry, known.hpp), or a function of
// the build (the file's own local functions first, then the main functions
// of all files). Anything else is a compile error, as are the constructs
// the later stages do not take (':' or 'end' outside a subscript, 'break'
// outside a loop, a deletion without ':', more outputs than a call gives),
// each statement's error kept and the next statement resolved; and the
// warnings of hidden functions and of results never used.
#include <algorithm>
#include <functional>
#include <map>

#include "known.hpp"
#include "vrtc.hpp"

namespace vrtc {

namespace {

// The functions of the build by name, looked up once per call site.
using FunctionIndex = std::map<std::string, std::vector<const Function*>>;

// The functions handles need that the source does not write (lift.cpp),
// added to the program as the functions that make them are resolved, and
// resolved in their turn; a known function's wrapper is made once.
struct Lifts {
    std::vector<std::unique_ptr<Function>>& functions;
    std::map<std::string, const Function*> wrappers;
    int serial = 0;
    bool namesAtRunTime = false;

    const Function* wrapper(const KnownFunction& known, const Function& context) {
        return wrapper(known.name, [&] { return wrapKnown(known, context); });
    }
    const Function* wrapper(const OperatorFunction& op, const Function& context) {
        return wrapper(op.name, [&] { return wrapOperator(op, context); });
    }
    template <class Make>
    const Function* wrapper(const std::string& name, Make make) {
        auto it = wrappers.find(name);
        if (it != wrappers.end()) return it->second;
        functions.push_back(make());
        return wrappers[name] = functions.back().get();
    }
    const Function* add(std::unique_ptr<Function> fn) {
        functions.push_back(std::move(fn));
        return functions.back().get();
    }
};

class FunctionResolver {
public:
    FunctionResolver(const FunctionIndex& functions, Function& f, ErrorList& errors, Lifts& lifts)
        : functions_(functions), f_(f), errors_(errors), lifts_(lifts) {}

    // Each statement's error is kept in the list and the next statement
    // resolved; the list's stages stop once it is full.
    void run() {
        try {
            findClears(f_.body);
            collectVariables();
        } catch (const CompileError& e) {
            errors_.add(e);
            return;
        }
        defined_.assign(f_.vars.size(), false);
        for (const Variable& v : f_.vars) defined_[&v - f_.vars.data()] = v.input >= 0;
        resolveBody(f_.body);
        if (!f_.script) warnUnused();
    }

private:
    const FunctionIndex& functions_;
    Function& f_;
    ErrorList& errors_;
    Lifts& lifts_;
    std::map<std::string, int> index_;
    std::vector<int> endStack_;  // innermost subscripted variable, for 'end'
    // Per variable: assigned (or declared) earlier in the source. A name
    // that is also a function stands for the function until then.
    std::vector<bool> defined_;
    int loopDepth_ = 0;


    // A new variable is found where `loc` stands; its name may hide a
    // function (not i and j, the usual names of loop variables).
    int addVariable(const std::string& name, const Loc& loc) {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        if (name != "i" && name != "j" && (findKnown(name) || findFunction(name)))
            warningAt(loc, "variable '" + name + "' shadows the function '" + name + "'");
        Variable v;
        v.name = name;
        f_.vars.push_back(v);
        const int k = static_cast<int>(f_.vars.size()) - 1;
        index_[name] = k;
        return k;
    }

    void collectVariables() {
        for (std::size_t k = 0; k < f_.inputs.size(); ++k) {
            const int v = addVariable(f_.inputs[k], f_.inputLocs[k]);
            f_.vars[v].input = static_cast<int>(k);
        }
        // varargin is made on entry from the arguments beyond the others.
        if (f_.takesVarargin()) f_.vars[index_.at("varargin")].written = true;
        for (std::size_t k = 0; k < f_.outputs.size(); ++k) {
            const int v = addVariable(f_.outputs[k], f_.outputLocs[k]);
            if (f_.vars[v].output >= 0 || f_.vars[v].input >= 0) {
                // An output that is also an input keeps the input's value.
                if (f_.vars[v].output >= 0) errorAt(f_.outputLocs[k], "'" + f_.outputs[k] + "' appears twice in the output list");
            }
            f_.vars[v].output = static_cast<int>(k);
        }
        for (const auto& s : f_.body) collect(*s);
        for (const auto& s : f_.body) findAns(*s);
        if (f_.hasAns) addVariable("ans", f_.loc);
    }

    // The variables a statement and the statements inside it make.
    void collect(const Node& s) {
        switch (s.kind) {
        case NodeKind::Assign:
            for (const Target& t : s.targets)
                if (!t.name.empty()) addVariable(t.name, t.loc);
            break;
        case NodeKind::For: addVariable(s.text, s.loc); break;
        case NodeKind::Try:
            if (!s.text.empty()) addVariable(s.text, s.nameLocs.empty() ? s.loc : s.nameLocs[0]);
            break;
        case NodeKind::Global:
            for (std::size_t k = 0; k < s.names.size(); ++k) f_.vars[addVariable(s.names[k], s.nameLocs[k])].global = true;
            break;
        case NodeKind::Persistent:
            for (std::size_t k = 0; k < s.names.size(); ++k)
                f_.vars[addVariable(s.names[k], s.nameLocs[k])].persistent = true;
            break;
        default: break;
        }
        forEachChild(s, [this](const Node& k) { collect(k); });
    }

    // clear, clear all, clear x y and clearvars, in command syntax or as a
    // call with text arguments, become Clear statements, unless the build
    // has a function of that name.
    void findClears(Body& body) {
        for (auto& s : body) {
            Node* e = s->kind == NodeKind::ExprStmt ? s->kids[0].get() : nullptr;
            if (e != nullptr && (e->kind == NodeKind::Name || e->kind == NodeKind::Apply) &&
                (e->text == "clear" || e->text == "clearvars") && findFunction(e->text) == nullptr) {
                bool words = true;
                for (const auto& k : e->kids) words = words && k->kind == NodeKind::String;
                if (!words) errorAt(e->loc, "'" + e->text + "' takes the names of variables");
                std::vector<std::string> names;
                bool all = e->kids.empty();
                for (const auto& k : e->kids) {
                    if (k->text == "all" || k->text == "-all" || k->text == "variables" || k->text == "-v")
                        all = true;
                    else
                        names.push_back(k->text);
                }
                s->kind = NodeKind::Clear;
                s->names = all ? std::vector<std::string>{} : names;
                s->kids.clear();
                s->display = false;
                continue;
            }
            for (Clause& c : s->clauses) findClears(c.body);
            findClears(s->body);
            findClears(s->elseBody);
        }
    }

    // Results computed and never used: a variable assigned (not shown)
    // and never read, and an expression statement ended by ';' that calls
    // nothing with an effect, unless ans is read. Not in scripts, whose
    // variables stay for the session. Inputs, outputs, globals,
    // persistent and loop variables are used by their declaration.
    void warnUnused() {
        std::vector<bool> read(f_.vars.size(), false);
        for (const auto& s : f_.body) markReads(*s, read);
        const int ans = index_.count("ans") ? index_.at("ans") : -1;
        std::vector<bool> warned(f_.vars.size(), false);
        for (const auto& s : f_.body) warnUnusedIn(*s, read, warned, ans >= 0 && read[ans]);
    }

    static void markReads(const Node& n, std::vector<bool>& read) {
        if ((n.kind == NodeKind::Name || n.kind == NodeKind::Apply) && n.ref == Ref::Variable) read[n.var] = true;
        if (n.kind == NodeKind::End && n.var >= 0) read[n.var] = true;
        forEachChild(n, [&](const Node& k) { markReads(k, read); });
    }

    void warnUnusedIn(const Node& s, const std::vector<bool>& read, std::vector<bool>& warned, bool ansRead) {
        if (s.kind == NodeKind::Assign) {
            for (const Target& t : s.targets) {
                if (t.name.empty()) continue;
                const int v = index_.at(t.name);
                const Variable& x = f_.vars[v];
                if (read[v] || warned[v] || x.input >= 0 || x.output >= 0 || x.global || x.persistent || x.loopVar ||
                    t.name == "ans" || assignedShown(v))
                    continue;
                warned[v] = true;
                warningAt(t.loc, "'" + t.name + "' is assigned but never used");
            }
        } else if (s.kind == NodeKind::ExprStmt && !s.display && !ansRead) {
            const Node& e = *s.kids[0];
            const bool call = (e.kind == NodeKind::Name || e.kind == NodeKind::Apply) &&
                              (e.ref == Ref::Function ||
                               (e.ref == Ref::Builtin && (e.known->maxOut == 0 || quietStatement(*e.known))));
            if (!call) warningAt(s.loc, "the result of this expression is never used");
        }
        for (const Clause& c : s.clauses)
            for (const auto& k : c.body) warnUnusedIn(*k, read, warned, ansRead);
        for (const auto& k : s.body) warnUnusedIn(*k, read, warned, ansRead);
        for (const auto& k : s.elseBody) warnUnusedIn(*k, read, warned, ansRead);
    }

    // Some assignment of v shows its value.
    bool assignedShown(int v) const {
        bool shown = false;
        std::function<void(const Node&)> walk = [&](const Node& s) {
            if (s.kind == NodeKind::Assign && s.display)
                for (const Target& t : s.targets)
                    if (t.name == f_.vars[v].name) shown = true;
            forEachChild(s, walk);
        };
        for (const auto& s : f_.body) walk(*s);
        return shown;
    }

    // With every variable known: does some statement set ans?
    void findAns(const Node& s) {
        if (s.kind == NodeKind::ExprStmt && producesValue(s.kids[0].get())) f_.hasAns = true;
        forEachChild(s, [this](const Node& k) { findAns(k); });
    }

    // A statement made of a call to something that returns nothing does
    // not set ans. Names are resolved later, so this looks at them by name.
    bool producesValue(const Node* e) {
        if (e->kind != NodeKind::Name && e->kind != NodeKind::Apply) return true;
        if (index_.count(e->text)) return e->kind == NodeKind::Apply;  // a bare variable shows itself
        if (const Function* g = findFunction(e->text)) return !g->outputs.empty();
        if (const KnownFunction* b = findKnown(e->text)) return b->maxOut > 0 && !quietStatement(*b);
        return true;
    }

    const Function* findFunction(const std::string& name) const {
        auto it = functions_.find(name);
        if (it == functions_.end()) return nullptr;
        for (const Function* g : it->second)
            if (g->file == f_.file) return g;
        for (const Function* g : it->second)
            if (g->isMain) return g;
        return nullptr;
    }

    void resolveBody(Body& body) {
        for (auto& s : body) {
            if (errors_.full()) return;
            try {
                resolveStatement(*s);
            } catch (const CompileError& e) {
                errors_.add(e);
                // A statement starts outside every subscript.
                endStack_.clear();
                endPos_.clear();
            }
        }
    }

    void resolveStatement(Node& s) {
        switch (s.kind) {
        case NodeKind::Assign: {
            for (Target& t : s.targets) {
                if (t.name.empty()) continue;
                const int v = index_.at(t.name);
                if (!t.steps.empty()) resolveSteps(t, v);
                if (t.indexed) {
                    if (t.args.empty()) errorAt(t.loc, "an assignment to '" + t.name + "()' needs a subscript");
                    if (t.args.size() > 2) errorAt(t.args[2]->loc, "more than two subscripts are not supported");
                    if (s.targets.size() > 1) errorAt(t.loc, "subscripted targets of a multiple assignment are not supported");
                    f_.vars[v].indexed = true;
                    for (std::size_t k = 0; k < t.args.size(); ++k)
                        resolveSubscript(*t.args[k], v, static_cast<int>(k), static_cast<int>(t.args.size()));
                }
                f_.vars[v].written = true;
                f_.vars[v].assigned = true;
            }
            if (s.targets.size() == 1 && s.targets[0].indexed && isEmptyMatrix(s.kids[0].get())) {
                // Deletion: A(S) = [], A(S, :) = [], A(:, S) = [].
                const Target& t = s.targets[0];
                if (t.args.size() == 2 && t.args[0]->kind != NodeKind::Colon && t.args[1]->kind != NodeKind::Colon)
                    errorAt(t.loc, "a deletion needs ':' as one of its two subscripts");
            } else {
                resolve(*s.kids[0]);
            }
            if (s.targets.size() > 1) checkMultipleAssignment(s);
            for (const Target& t : s.targets)
                if (!t.name.empty()) defined_[index_.at(t.name)] = true;
            break;
        }
        case NodeKind::ExprStmt:
            resolve(*s.kids[0], true);
            s.setsAns = f_.hasAns && producesValue(s.kids[0].get());
            break;
        case NodeKind::Break:
        case NodeKind::Continue:
            if (loopDepth_ == 0)
                errorAt(s.loc, std::string("'") + (s.kind == NodeKind::Break ? "break" : "continue") + "' outside a loop");
            break;
        case NodeKind::For: {
            const int v = index_.at(s.text);
            s.var = v;
            f_.vars[v].loopVar = true;
            f_.vars[v].written = f_.vars[v].assigned = true;
            resolve(*s.kids[0]);
            defined_[v] = true;
            break;
        }
        case NodeKind::Try:
            if (!s.text.empty()) {
                s.var = index_.at(s.text);
                f_.vars[s.var].written = f_.vars[s.var].assigned = true;
            }
            break;
        case NodeKind::Clear:
            // A cleared input is the function's own copy, never the caller's.
            for (int v : clearedBy(s, f_)) f_.vars[v].written = true;
            break;
        case NodeKind::Global:
            for (std::size_t k = 0; k < s.names.size(); ++k) {
                const int v = index_.at(s.names[k]);
                if (f_.vars[v].input >= 0 || f_.vars[v].output >= 0)
                    errorAt(s.nameLocs[k], "'" + s.names[k] + "' is an argument and cannot be global");
                f_.vars[v].written = f_.vars[v].assigned = true;
                defined_[v] = true;
            }
            break;
        case NodeKind::Persistent:
            for (std::size_t k = 0; k < s.names.size(); ++k) {
                Variable& x = f_.vars[index_.at(s.names[k])];
                if (x.input >= 0 || x.output >= 0)
                    errorAt(s.nameLocs[k], "'" + s.names[k] + "' is an argument and cannot be persistent");
                if (x.global) errorAt(s.nameLocs[k], "'" + s.names[k] + "' is global and cannot be persistent");
                x.written = x.assigned = true;
                defined_[index_.at(s.names[k])] = true;
            }
            break;
        case NodeKind::Switch:
            resolve(*s.kids[0]);
            for (Clause& c : s.clauses) {
                if (c.cond->kind == NodeKind::CellList)
                    for (auto& k : c.cond->kids) resolve(*k);
                else
                    resolve(*c.cond);
            }
            break;
        default:
            for (auto& k : s.kids) resolve(*k);
            for (Clause& c : s.clauses)
                if (c.cond) resolve(*c.cond);
            break;
        }
        for (Clause& c : s.clauses) resolveBody(c.body);
        const bool loop = s.kind == NodeKind::For || s.kind == NodeKind::While || s.kind == NodeKind::DoUntil;
        loopDepth_ += loop ? 1 : 0;
        resolveBody(s.body);
        loopDepth_ -= loop ? 1 : 0;
        resolveBody(s.elseBody);
    }

    void checkMultipleAssignment(Node& s) {
        const Node* e = s.kids[0].get();
        const std::size_t want = s.targets.size();
        if (e->ref == Ref::Function) {
            if (want > e->callee->outputs.size() && !e->callee->givesVarargout())
                errorAt(e->loc, "'" + e->text + "' has " + std::to_string(e->callee->outputs.size()) + " output(s), " +
                                    std::to_string(want) + " requested");
            return;
        }
        if (e->ref == Ref::Builtin) {
            if (static_cast<int>(want) > e->known->maxOut) errorAt(e->loc, "too many outputs for '" + e->text + "'");
            if (e->known->checkOutputs) e->known->checkOutputs(*e, static_cast<int>(want));
            return;
        }
        // A call through a value that may be a handle: its outputs are the
        // callee's business at run time.
        if (e->ref == Ref::Variable && e->kind == NodeKind::Apply) return;
        // A list (c{1:2}, s.f of an array) gives as many values as it has at run time.
        if (e->kind == NodeKind::Brace || e->kind == NodeKind::Field) return;
        errorAt(e->loc, "a multiple assignment needs a function call on the right");
    }
    // The steps of a chain target: the first subscripts the variable, the
    // later ones the value the chain has reached (End's var -1).
    void resolveSteps(Target& t, int v) {
        f_.vars[v].indexed = true;
        for (std::size_t k = 0; k < t.steps.size(); ++k) {
            Step& st = t.steps[k];
            if (st.kind == Step::Kind::Field) {
                for (auto& a : st.args) resolve(*a);
                continue;
            }
            if (st.args.empty()) errorAt(st.loc, "an assignment to '" + t.name + "' needs a subscript");
            if (st.args.size() > 2) errorAt(st.args[2]->loc, "more than two subscripts are not supported");
            const int count = static_cast<int>(st.args.size());
            for (int j = 0; j < count; ++j) resolveSubscript(*st.args[static_cast<std::size_t>(j)], k == 0 ? v : -1, j, count);
        }
    }

    // A subscript of variable v, or (v -1) of the value a chain subscripts.
    void resolveSubscript(Node& arg, int v, int pos, int count) {
        if (arg.kind == NodeKind::Colon) return;
        endStack_.push_back(v);
        endPos_.push_back({pos, count});
        resolve(arg);
        endPos_.pop_back();
        endStack_.pop_back();
    }
    std::vector<std::pair<int, int>> endPos_;

    // A value's subscripts after it: f(x)(i), size(x)(2), c{i}, s.a(2). The
    // value first, then its subscripts, whose 'end' measures the value.
    void resolveChain(Node& e) {
        resolve(*e.kids[0]);
        const int count = static_cast<int>(e.kids.size()) - 1;
        if (count == 0 && e.kind != NodeKind::Brace) errorAt(e.loc, "a subscript is needed inside '()'");
        if (count > 2) errorAt(e.kids[3]->loc, "more than two subscripts are not supported");
        for (int k = 1; k <= count; ++k) resolveSubscript(*e.kids[static_cast<std::size_t>(k)], -1, k - 1, count);
    }

    void resolve(Node& e, bool statement = false) {
        switch (e.kind) {
        case NodeKind::Colon: errorAt(e.loc, "':' is only allowed as a subscript");
        case NodeKind::End:
            if (endPos_.empty()) errorAt(e.loc, "'end' is only allowed inside a subscript");
            e.var = endStack_.back();
            e.endPos = endPos_.back().first;
            e.endCount = endPos_.back().second;
            return;
        case NodeKind::Subscript: resolveChain(e); return;
        case NodeKind::CellList: errorAt(e.loc, "cell arrays are not supported");
        case NodeKind::Name:
        case NodeKind::Apply: resolveName(e, statement); return;
        case NodeKind::FuncHandle: resolveHandle(e); return;
        case NodeKind::Lambda: resolveLambda(e); return;
        case NodeKind::Brace: resolveChain(e); return;
        default: forEachChild(e, [this](Node& k) { resolve(k); }); return;
        }
    }

    void resolveName(Node& e, bool statement) {
        auto it = index_.find(e.text);
        // Before its first assignment a variable's name still calls the
        // function of that name.
        if (it != index_.end() && !defined_[it->second] && (findFunction(e.text) || findKnown(e.text))) it = index_.end();
        if (it != index_.end()) {
            e.ref = Ref::Variable;
            e.var = it->second;
            if (e.kind == NodeKind::Apply) {
                // f() and f(a, b, c) call a handle; of a matrix the run time
                // refuses them (vrtcParen).
                for (std::size_t k = 0; k < e.kids.size(); ++k)
                    resolveSubscript(*e.kids[k], e.var, static_cast<int>(k), static_cast<int>(e.kids.size()));
            }
            return;
        }
        // feval('name', ...) with the name written is a call of that name.
        if (e.text == "feval" && !e.kids.empty() && e.kids[0]->kind == NodeKind::String && isName(e.kids[0]->text)) {
            e.text = e.kids[0]->text;
            e.kids.erase(e.kids.begin());
            e.kind = NodeKind::Apply;
            resolveName(e, statement);
            return;
        }
        if (e.text == "str2func" || e.text == "cellfun" || e.text == "arrayfun" || e.text == "feval") {
            nameOfFunction(e);
            if (e.kind == NodeKind::FuncHandle) return;
        }
        solverFunctionName(e);
        // Arguments of calls: ':' is not a value there.
        for (auto& k : e.kids) {
            if (k->kind == NodeKind::Colon) errorAt(k->loc, "':' is only allowed as a subscript");
            resolve(*k);
        }
        const int nargs = static_cast<int>(e.kids.size());
        if (const Function* g = findFunction(e.text)) {
            e.ref = Ref::Function;
            e.callee = g;
            if (nargs > static_cast<int>(g->inputs.size()) && !g->takesVarargin())
                errorAt(e.loc, "too many arguments for '" + e.text + "': it takes " + std::to_string(g->inputs.size()));
            if (!statement && g->outputs.empty()) errorAt(e.loc, "'" + e.text + "' returns no value");
            return;
        }
        if (const KnownFunction* b = findKnown(e.text)) {
            e.ref = Ref::Builtin;
            e.known = b;
            // A list (c{:}, s.f) where the arguments of a function of several
            // stands for its values, as many as it has at run time.
            int lists = 0;
            if (b->maxIn > 1)
                for (const auto& k : e.kids) lists += k->kind == NodeKind::Brace || k->kind == NodeKind::Field;
            if (nargs < b->minIn && lists == 0) errorAt(e.loc, "not enough arguments for '" + e.text + "'");
            if (nargs - lists > b->maxIn) errorAt(e.loc, "too many arguments for '" + e.text + "'");
            if (!statement && b->maxOut == 0) errorAt(e.loc, "'" + e.text + "' returns no value");
            if (e.text == "nargin" || e.text == "narginchk") f_.usesNargin = true;
            if (e.text == "exist") {
                // The variable, if the function has one of the name, stays a
                // record: its flag tells whether it holds a value.
                if (checkExist(e)) {
                    auto v = index_.find(e.kids[0]->text);
                    e.var = v == index_.end() ? -1 : v->second;
                    if (e.var >= 0) f_.vars[e.var].checkDefined = true;
                } else {
                    // A name computed at run time may be any variable's.
                    e.var = -2;
                    for (Variable& x : f_.vars) x.checkDefined = true;
                }
            }
            return;
        }
        if (const OperatorFunction* op = findOperatorFunction(e.text)) {
            // plus(a, b) is a + b.
            if (nargs != op->arity)
                errorAt(e.loc, "'" + e.text + "' takes " + std::to_string(op->arity) + " argument(s)");
            e.kind = op->arity == 1 ? NodeKind::Unary : NodeKind::Binary;
            e.op = op->op;
            e.text.clear();
            return;
        }
        errorAt(e.loc, "undefined function or variable '" + e.text + "'");
    }

    // The argument that names the function of str2func, cellfun and
    // arrayfun: a name written as a text is the handle @name, and
    // str2func('name') is that handle; any other may name a function at
    // run time, through the library's table.
    void nameOfFunction(Node& e) {
        if (e.kids.empty() || index_.count(e.text)) return;
        Node& first = *e.kids[0];
        if (first.kind == NodeKind::String && isName(first.text)) {
            first.kind = NodeKind::FuncHandle;
            if (e.text == "str2func") {
                e.kind = NodeKind::FuncHandle;
                e.text = first.text;
                e.kids.clear();
                resolveHandle(e);
                return;
            }
        }
        if (namedAtRunTime(first)) lifts_.namesAtRunTime = true;
        for (std::size_t k = 2; k < e.kids.size(); ++k) {
            std::string option = e.kids[k]->kind == NodeKind::String ? e.kids[k]->text : "";
            for (char& ch : option) ch = static_cast<char>(ch | 0x20);
            if (option == "errorhandler") errorAt(e.kids[k]->loc, "'ErrorHandler' of '" + e.text + "' is not supported");
        }
    }

    // fzero('cos', 1) and its kin: the function's name written as a text
    // is the handle @cos (a name held in a variable is not looked up).
    void solverFunctionName(Node& e) {
        if (e.kids.empty() || findFunction(e.text) != nullptr || !takesFunctionFirst(e.text)) return;
        Node& first = *e.kids[0];
        if (first.kind == NodeKind::String && isName(first.text)) first.kind = NodeKind::FuncHandle;
    }

    // @name: a function of the build, else a known function (its wrapper).
    void resolveHandle(Node& e) {
        if (const Function* g = findFunction(e.text)) {
            e.callee = g;
            return;
        }
        const KnownFunction* b = findKnown(e.text);
        if (b == nullptr) {
            const OperatorFunction* op = findOperatorFunction(e.text);
            if (op == nullptr) errorAt(e.loc, "undefined function '" + e.text + "' for a function handle");
            e.callee = lifts_.wrapper(*op, f_);
            return;
        }
        if (b->maxIn == 0 && (e.text == "nargin" || e.text == "nargout"))
            errorAt(e.loc, "'" + e.text + "' cannot be called through a function handle");
        e.callee = lifts_.wrapper(*b, f_);
    }

    // @(params) body: the body becomes a function of its own, which
    // receives the variables of this function it reads (captured by value
    // when the handle is made) before the parameters. What remains in the
    // tree are reads of the captured variables.
    void resolveLambda(Node& e) {
        std::vector<std::string> captured;
        std::vector<std::string> shadowed = e.names;
        findCaptures(*e.kids[0], shadowed, captured);
        const Node& body = *e.kids[0];
        int outputs = 1;
        const bool param = std::find(e.names.begin(), e.names.end(), body.text) != e.names.end();
        if ((body.kind == NodeKind::Name || body.kind == NodeKind::Apply) && !param && !index_.count(body.text)) {
            if (const Function* g = findFunction(body.text))
                outputs = static_cast<int>(g->outputs.size());
            else if (const KnownFunction* b = findKnown(body.text))
                outputs = b->maxOut;
        }
        std::unique_ptr<Function> fn = liftLambda(e, std::move(e.kids[0]), captured, outputs, ++lifts_.serial);
        fn->file = f_.file;
        e.callee = lifts_.add(std::move(fn));
        e.kids.clear();
        for (const std::string& v : captured) {
            NodePtr read = std::make_unique<Node>(NodeKind::Name, e.loc);
            read->text = v;
            resolveName(*read, false);
            e.kids.push_back(std::move(read));
        }
    }

    // The variables of this function that e reads, in the order of first
    // reading, apart from the names in `shadowed` (parameters of the
    // anonymous functions around e).
    void findCaptures(const Node& e, std::vector<std::string>& shadowed, std::vector<std::string>& captured) const {
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && index_.count(e.text) &&
            std::find(shadowed.begin(), shadowed.end(), e.text) == shadowed.end() &&
            std::find(captured.begin(), captured.end(), e.text) == captured.end())
            captured.push_back(e.text);
        if (e.kind == NodeKind::Lambda) {
            const std::size_t before = shadowed.size();
            shadowed.insert(shadowed.end(), e.names.begin(), e.names.end());
            forEachChild(e, [&](const Node& k) { findCaptures(k, shadowed, captured); });
            shadowed.resize(before);
            return;
        }
        forEachChild(e, [&](const Node& k) { findCaptures(k, shadowed, captured); });
    }

};

// In source order, so the first offending definition is the one reported.
// Any valid name may name a function, also one the compiler knows (the
// function of the build is called instead) or one C uses (lower.cpp
// keeps the C names apart).
void checkFunctionNames(const Program& program, const FunctionIndex& index, ErrorList& errors) {
    for (const auto& fp : program.functions) {
        const Function& f = *fp;
        if (findKnown(f.name) && !f.script)
            warningAt(f.loc, "function '" + f.name + "' shadows the known function '" + f.name + "'");
        for (const Function* g : index.at(f.name)) {
            if (g == &f) break;
            if (g->file == f.file || (g->isMain && f.isMain)) {
                errors.add(CompileError(diagnosticText(f.loc, "error", "function '" + f.name + "' is already defined at " +
                                                                             g->file->path + ":" + std::to_string(g->loc.line))));
                break;
            }
        }
    }
}

}  // namespace

std::vector<int> clearedBy(const Node& clear, const Function& f) {
    std::vector<int> vars;
    for (std::size_t v = 0; v < f.vars.size(); ++v) {
        const Variable& x = f.vars[v];
        const bool named =
            clear.names.empty() || std::find(clear.names.begin(), clear.names.end(), x.name) != clear.names.end();
        if (named && !x.global && !x.persistent) vars.push_back(static_cast<int>(v));
    }
    return vars;
}

void resolveProgram(Program& program) {
    FunctionIndex index;
    for (const auto& f : program.functions) index[f->name].push_back(f.get());
    ErrorList errors;
    checkFunctionNames(program, index, errors);
    Lifts lifts{program.functions, {}, 0};
    // Lifted functions join the list as they are made and are resolved in
    // turn; a name known only at run time may be any known function's.
    for (std::size_t k = 0; k < program.functions.size(); ++k) {
        Function& f = *program.functions[k];
        f.vars.clear();
        if (!errors.full()) FunctionResolver(index, f, errors, lifts).run();
        if (k + 1 == program.functions.size() && lifts.namesAtRunTime && !program.namesAtRunTime) {
            program.namesAtRunTime = true;
            for (const Family* family : knownFamilies())
                for (std::size_t n = 0; n < family->count; ++n) {
                    const KnownFunction& known = family->functions[n];
                    if (std::string(known.name) != "nargin" && std::string(known.name) != "nargout")
                        lifts.wrapper(known, *program.functions[0]);
                }
            for (const OperatorFunction& op : operatorFunctions()) lifts.wrapper(op, *program.functions[0]);
        }
    }
    errors.raise();
}

}  // namespace vrtc
