// The type pass: resolves every name, decides how each variable is kept
// and sets Node::type on every expression, once, before code is written.
//
// A name is a variable of its function when the function assigns it, takes
// it as an input or output, loops over it or declares it global; otherwise
// a function the compiler knows (the registry, known.hpp), or a function of the
// build (the file's own local functions first, then the main functions of
// all files). Anything else is a compile error.
//
// Variable types come from a fixpoint over all assignments: a variable is
// scalar, real or numeric only if every value assigned to it is. A
// definite-assignment walk then finds the reads that may meet an unassigned
// variable; such variables stay records, whose NEVER_SET flag generated
// code tests before the read.
#include <algorithm>
#include <map>
#include <set>

#include "known.hpp"
#include "vrtc.hpp"

namespace vrtc {

namespace {

// The eight possible types, interned so that Node::type can point at them.
const Type* intern(Type t) {
    static Type table[8];
    static bool filled = false;
    if (!filled) {
        for (int k = 0; k < 8; ++k) table[k] = Type{(k & 1) != 0, (k & 2) != 0, (k & 4) != 0};
        filled = true;
    }
    return &table[(t.scalar ? 1 : 0) | (t.real ? 2 : 0) | (t.text ? 4 : 0)];
}

const Type kAny{false, false, true};
const Type kRealScalar{true, true, false};
const Type kRealMatrix{false, true, false};


// The functions of the build by name, looked up once per call site.
using FunctionIndex = std::map<std::string, std::vector<const Function*>>;

class FunctionTyper {
public:
    FunctionTyper(const FunctionIndex& functions, Function& f) : functions_(functions), f_(f) {}

    void run() {
        collectVariables();
        resolveBody(f_.body);
        settle();
        definiteAssignment();
        decideStorage();
        // Again with the storage decided: a variable that stays a record
        // reads as non-scalar, which may demote what is assigned from it.
        // Joins only lower types, so the demotions above stay.
        settle();
    }

private:
    // Types every statement until a whole round changes no variable.
    //
    // It ends, without a cap: a variable's state lives in a finite lattice
    // (unassigned above the eight types; scalar > not, real > not, numeric >
    // text), and join() only ever moves it down (the first value replaces
    // "unassigned", every later one meets with the current state), whatever
    // the expressions compute. The height is four, so a round that changes
    // something lowers some variable at least one step, and there are at
    // most 4 * vars + 1 rounds. A chain of n assignments written against
    // the loop's order needs n of them, so any fixed cap would be wrong for
    // some program.
    void settle() {
        do {
            changed_ = false;
            typeBody(f_.body);
        } while (changed_);
    }

    const FunctionIndex& functions_;
    Function& f_;
    std::map<std::string, int> index_;
    bool changed_ = false;
    std::vector<bool> scalarSeen_;   // per variable: some assignment was typed
    std::vector<bool> indexedLhs_;   // subscripted on the left
    std::vector<bool> loopVar_;      // a for loop's variable
    std::vector<bool> readOutside_;  // a loop variable read outside its loops
    std::vector<int> endStack_;      // innermost subscripted variable, for 'end'

    // ---- variables and names ------------------------------------------------

    int addVariable(const std::string& name) {
        auto it = index_.find(name);
        if (it != index_.end()) return it->second;
        Variable v;
        v.name = name;
        f_.vars.push_back(v);
        const int k = static_cast<int>(f_.vars.size()) - 1;
        index_[name] = k;
        return k;
    }

    void collectVariables() {
        for (std::size_t k = 0; k < f_.inputs.size(); ++k) {
            const int v = addVariable(f_.inputs[k]);
            f_.vars[v].input = static_cast<int>(k);
        }
        for (std::size_t k = 0; k < f_.outputs.size(); ++k) {
            const int v = addVariable(f_.outputs[k]);
            if (f_.vars[v].output >= 0 || f_.vars[v].input >= 0) {
                // An output that is also an input keeps the input's value.
                if (f_.vars[v].output >= 0) errorAt(f_.outputLocs[k], "'" + f_.outputs[k] + "' appears twice in the output list");
            }
            f_.vars[v].output = static_cast<int>(k);
        }
        collectIn(f_.body);
        findAns(f_.body);
        if (f_.hasAns) addVariable("ans");
        const std::size_t n = f_.vars.size();
        scalarSeen_.assign(n, false);
        indexedLhs_.assign(n, false);
        loopVar_.assign(n, false);
        readOutside_.assign(n, false);
    }

    void collectIn(const Body& body) {
        for (const auto& s : body) {
            switch (s->kind) {
            case NodeKind::Assign:
                for (const Target& t : s->targets)
                    if (!t.name.empty()) addVariable(t.name);
                break;
            case NodeKind::For: addVariable(s->text); break;
            case NodeKind::Global:
                for (const std::string& name : s->names) f_.vars[addVariable(name)].global = true;
                break;
            default: break;
            }
            for (const Clause& c : s->clauses) collectIn(c.body);
            collectIn(s->body);
            collectIn(s->elseBody);
        }
    }

    // With every variable known: does some statement set ans?
    void findAns(const Body& body) {
        for (const auto& s : body) {
            if (s->kind == NodeKind::ExprStmt && producesValue(s->kids[0].get())) f_.hasAns = true;
            for (const Clause& c : s->clauses) findAns(c.body);
            findAns(s->body);
            findAns(s->elseBody);
        }
    }

    // A statement made of a call to something that returns nothing does
    // not set ans. Names are resolved later, so this looks at them by name.
    bool producesValue(const Node* e) {
        if (e->kind != NodeKind::Name && e->kind != NodeKind::Apply) return true;
        if (index_.count(e->text)) return e->kind == NodeKind::Apply;  // a bare variable shows itself
        if (const Function* g = findFunction(e->text)) return !g->outputs.empty();
        if (const KnownFunction* b = findKnown(e->text)) return b->maxOut > 0;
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
        for (auto& s : body) resolveStatement(*s);
    }

    void resolveStatement(Node& s) {
        switch (s.kind) {
        case NodeKind::Assign: {
            for (Target& t : s.targets) {
                if (t.name.empty()) continue;
                const int v = index_.at(t.name);
                if (t.indexed) {
                    if (t.args.empty()) errorAt(t.loc, "an assignment to '" + t.name + "()' needs a subscript");
                    if (t.args.size() > 2) errorAt(t.args[2]->loc, "more than two subscripts are not supported");
                    if (s.targets.size() > 1) errorAt(t.loc, "subscripted targets of a multiple assignment are not supported");
                    indexedLhs_[v] = true;
                    for (std::size_t k = 0; k < t.args.size(); ++k)
                        resolveSubscript(*t.args[k], v, static_cast<int>(k), static_cast<int>(t.args.size()));
                }
                f_.vars[v].written = true;
                f_.vars[v].assigned = true;
            }
            if (!(s.targets.size() == 1 && s.targets[0].indexed && isEmptyMatrix(s.kids[0].get())))
                resolve(*s.kids[0]);
            if (s.targets.size() > 1) checkMultipleAssignment(s);
            break;
        }
        case NodeKind::ExprStmt: resolve(*s.kids[0], true); break;
        case NodeKind::For: {
            const int v = index_.at(s.text);
            s.var = v;
            loopVar_[v] = true;
            f_.vars[v].written = f_.vars[v].assigned = true;
            resolve(*s.kids[0]);
            break;
        }
        case NodeKind::Global:
            for (std::size_t k = 0; k < s.names.size(); ++k) {
                const int v = index_.at(s.names[k]);
                if (f_.vars[v].input >= 0 || f_.vars[v].output >= 0)
                    errorAt(s.nameLocs[k], "'" + s.names[k] + "' is an argument and cannot be global");
                f_.vars[v].written = f_.vars[v].assigned = true;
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
        resolveBody(s.body);
        resolveBody(s.elseBody);
    }

    void checkMultipleAssignment(Node& s) {
        const Node* e = s.kids[0].get();
        const std::size_t want = s.targets.size();
        if (e->ref == Ref::Function) {
            if (want > e->callee->outputs.size())
                errorAt(e->loc, "'" + e->text + "' has " + std::to_string(e->callee->outputs.size()) + " output(s), " +
                                    std::to_string(want) + " requested");
            return;
        }
        if (e->ref == Ref::Builtin) {
            if (static_cast<int>(want) > e->known->maxOut) errorAt(e->loc, "too many outputs for '" + e->text + "'");
            if (e->known->checkOutputs) e->known->checkOutputs(*e, static_cast<int>(want));
            return;
        }
        errorAt(e->loc, "a multiple assignment needs a function call on the right");
    }

    void resolveSubscript(Node& arg, int v, int pos, int count) {
        if (arg.kind == NodeKind::Colon) return;
        endStack_.push_back(v);
        endPos_.push_back({pos, count});
        resolve(arg);
        endPos_.pop_back();
        endStack_.pop_back();
    }
    std::vector<std::pair<int, int>> endPos_;

    void resolve(Node& e, bool statement = false) {
        switch (e.kind) {
        case NodeKind::Colon: errorAt(e.loc, "':' is only allowed as a subscript");
        case NodeKind::End:
            if (endPos_.empty()) errorAt(e.loc, "'end' is only allowed inside a subscript");
            e.var = endStack_.back();
            e.endPos = endPos_.back().first;
            e.endCount = endPos_.back().second;
            return;
        case NodeKind::CellList: errorAt(e.loc, "cell arrays are not supported");
        case NodeKind::Name:
        case NodeKind::Apply: resolveName(e, statement); return;
        default:
            for (auto& k : e.kids) resolve(*k);
            for (auto& row : e.rows)
                for (auto& k : row) resolve(*k);
            return;
        }
    }

    void resolveName(Node& e, bool statement) {
        auto it = index_.find(e.text);
        if (it != index_.end()) {
            e.ref = Ref::Variable;
            e.var = it->second;
            if (e.kind == NodeKind::Apply) {
                if (e.kids.empty()) errorAt(e.loc, "'" + e.text + "()' of a variable needs a subscript");
                if (e.kids.size() > 2) errorAt(e.kids[2]->loc, "more than two subscripts are not supported");
                for (std::size_t k = 0; k < e.kids.size(); ++k)
                    resolveSubscript(*e.kids[k], e.var, static_cast<int>(k), static_cast<int>(e.kids.size()));
            }
            return;
        }
        // Arguments of calls: ':' is not a value there.
        for (auto& k : e.kids) {
            if (k->kind == NodeKind::Colon) errorAt(k->loc, "':' is only allowed as a subscript");
            resolve(*k);
        }
        const int nargs = static_cast<int>(e.kids.size());
        if (const Function* g = findFunction(e.text)) {
            e.ref = Ref::Function;
            e.callee = g;
            if (nargs > static_cast<int>(g->inputs.size()))
                errorAt(e.loc, "too many arguments for '" + e.text + "': it takes " + std::to_string(g->inputs.size()));
            if (!statement && g->outputs.empty()) errorAt(e.loc, "'" + e.text + "' returns no value");
            return;
        }
        if (const KnownFunction* b = findKnown(e.text)) {
            e.ref = Ref::Builtin;
            e.known = b;
            if (nargs < b->minIn) errorAt(e.loc, "not enough arguments for '" + e.text + "'");
            if (nargs > b->maxIn) errorAt(e.loc, "too many arguments for '" + e.text + "'");
            if (!statement && b->maxOut == 0) errorAt(e.loc, "'" + e.text + "' returns no value");
            if (e.text == "nargin") f_.usesNargin = true;
            return;
        }
        errorAt(e.loc, "undefined function or variable '" + e.text + "'");
    }

    // ---- types -----------------------------------------------------------------

    void join(int v, Type t) {
        Variable& var = f_.vars[v];
        Type cur{var.cScalar, var.real, var.text};
        if (!scalarSeen_[v]) {
            scalarSeen_[v] = true;
            var.cScalar = t.scalar;
            var.real = t.real;
            var.text = t.text;
            changed_ = true;
            return;
        }
        Type next{cur.scalar && t.scalar, cur.real && t.real, cur.text || t.text};
        if (next.scalar != cur.scalar || next.real != cur.real || next.text != cur.text) {
            var.cScalar = next.scalar;
            var.real = next.real;
            var.text = next.text;
            changed_ = true;
        }
    }

    // The type a read of variable v has now. Until a variable has been
    // assigned in the fixpoint it reads as the most precise type, so that
    // loops settle from below.
    Type varType(int v) const {
        const Variable& var = f_.vars[v];
        if (var.input >= 0 || var.global) return kAny;
        if (!scalarSeen_[v]) return kRealScalar;
        return Type{var.cScalar, var.real, var.text};
    }

    void typeBody(Body& body) {
        for (auto& s : body) typeStatement(*s);
    }

    void typeStatement(Node& s) {
        switch (s.kind) {
        case NodeKind::Assign: {
            const bool deletion = s.targets.size() == 1 && s.targets[0].indexed && isEmptyMatrix(s.kids[0].get());
            if (deletion) {
                for (auto& a : s.targets[0].args) typeSubscript(*a);
                const int v = index_.at(s.targets[0].name);
                // A deletion makes the variable a record and keeps its
                // realness and text mark.
                join(v, Type{false, true, false});
                break;
            }
            const Type rhs = typeOf(*s.kids[0]);
            if (s.targets.size() == 1) {
                const Target& t = s.targets[0];
                const int v = index_.at(t.name);
                if (t.indexed) {
                    for (auto& a : t.args) typeSubscript(*a);
                    join(v, Type{false, rhs.real, rhs.text});
                } else {
                    join(v, rhs);
                }
            } else {
                const Node* e = s.kids[0].get();
                const int nout = static_cast<int>(s.targets.size());
                for (int k = 0; k < nout; ++k) {
                    if (s.targets[k].name.empty()) continue;
                    join(index_.at(s.targets[k].name), e->ref == Ref::Builtin ? e->known->type(argTypes(*e), k, nout) : kAny);
                }
            }
            break;
        }
        case NodeKind::ExprStmt: {
            const Type t = typeOf(*s.kids[0]);
            if (f_.hasAns && producesValue(s.kids[0].get())) join(index_.at("ans"), s.kids[0]->ref == Ref::Function ? kAny : t);
            break;
        }
        case NodeKind::For: {
            const Node& range = *s.kids[0];
            const Type t = typeOf(*s.kids[0]);
            if (range.kind == NodeKind::Range)
                join(s.var, kRealScalar);
            else
                join(s.var, Type{t.scalar, t.real, t.text});
            break;
        }
        case NodeKind::Global:
            for (const std::string& name : s.names) join(index_.at(name), kAny);
            break;
        case NodeKind::Switch:
            typeOf(*s.kids[0]);
            for (Clause& c : s.clauses) {
                if (c.cond->kind == NodeKind::CellList) {
                    for (auto& k : c.cond->kids) typeOf(*k);
                    c.cond->type = intern(kAny);
                } else {
                    typeOf(*c.cond);
                }
            }
            break;
        default:
            for (auto& k : s.kids) typeOf(*k);
            for (Clause& c : s.clauses)
                if (c.cond) typeOf(*c.cond);
            break;
        }
        for (Clause& c : s.clauses) typeBody(c.body);
        typeBody(s.body);
        typeBody(s.elseBody);
    }

    // The types of a typed call's arguments.
    static std::vector<Type> argTypes(const Node& e) {
        std::vector<Type> args;
        for (const auto& k : e.kids) args.push_back(*k->type);
        return args;
    }

    void typeSubscript(Node& a) {
        if (a.kind == NodeKind::Colon) {
            a.type = intern(kRealMatrix);
            return;
        }
        typeOf(a);
    }

    Type typeOf(Node& e) {
        const Type t = computeType(e);
        e.type = intern(t);
        return t;
    }

    Type computeType(Node& e) {
        switch (e.kind) {
        case NodeKind::Number: return kRealScalar;
        case NodeKind::Imaginary: return Type{true, false, false};
        case NodeKind::String: return Type{false, true, true};
        case NodeKind::End: return kRealScalar;
        case NodeKind::Colon: return kRealMatrix;
        case NodeKind::CellList: return kAny;
        case NodeKind::Range:
            for (auto& k : e.kids)
                if (k) typeOf(*k);
            return kRealMatrix;
        case NodeKind::Matrix: {
            std::size_t count = 0;
            Type t{true, true, false};
            for (auto& row : e.rows)
                for (auto& k : row) {
                    const Type kt = typeOf(*k);
                    ++count;
                    t.scalar = t.scalar && kt.scalar;
                    t.real = t.real && kt.real;
                    t.text = t.text || kt.text;
                }
            if (count != 1) t.scalar = false;
            return t;
        }
        case NodeKind::Unary: {
            const Type a = typeOf(*e.kids[0]);
            switch (e.op) {
            case Op::Not: return Type{a.scalar, true, false};
            case Op::Trans:
            case Op::CTrans: return a;
            default: return Type{a.scalar, a.real, false};
            }
        }
        case NodeKind::Binary: {
            const Type a = typeOf(*e.kids[0]);
            const Type b = typeOf(*e.kids[1]);
            const bool scalar = a.scalar && b.scalar;
            switch (e.op) {
            case Op::Eq:
            case Op::Ne:
            case Op::Lt:
            case Op::Le:
            case Op::Gt:
            case Op::Ge:
            case Op::And:
            case Op::Or: return Type{scalar, true, false};
            case Op::AndAnd:
            case Op::OrOr: return kRealScalar;
            case Op::Pow:
            case Op::MatPow: {
                // A real base stays real under a whole exponent; anything
                // else may turn complex ((-8)^(1/3)).
                const bool real = a.real && b.real && isWholeLiteral(e.kids[1].get());
                if (e.op == Op::MatPow && !scalar) return Type{false, real, false};
                return Type{scalar, real, false};
            }
            default: return Type{scalar, a.real && b.real, false};
            }
        }
        case NodeKind::Name:
        case NodeKind::Apply: return typeName(e);
        default: return kAny;
        }
    }

    Type typeName(Node& e) {
        if (e.ref == Ref::Variable) {
            const Type v = varType(e.var);
            if (e.kind == NodeKind::Name) return v;
            bool allScalar = true;
            for (auto& k : e.kids) {
                typeSubscript(*k);
                if (k->kind == NodeKind::Colon || !k->type->scalar) allScalar = false;
            }
            return Type{allScalar && !v.text, v.real, v.text};
        }
        for (auto& k : e.kids) typeOf(*k);
        if (e.ref == Ref::Function) return kAny;
        return e.known->type(argTypes(e), 0, 1);
    }

    // ---- definite assignment ------------------------------------------------------
    //
    // state[v]: v is assigned on every path to this point. A path that has
    // left (return, break, continue) holds every variable, so that it does
    // not weaken the join after an if.

    using State = std::vector<bool>;

    void definiteAssignment() {
        State state(f_.vars.size(), false);
        for (Variable& v : f_.vars)
            if ((v.input >= 0 && !f_.usesNargin) || v.global) state[&v - f_.vars.data()] = true;
        bool live = true;
        std::vector<int> loops;
        walk(f_.body, state, live, loops);
        if (live) exitReads(state);
    }

    void exitReads(const State& state) {
        for (std::size_t v = 0; v < f_.vars.size(); ++v)
            if (f_.vars[v].output >= 0 && !state[v]) f_.vars[v].checkDefined = true;
    }

    void read(int v, const State& state, const std::vector<int>& loops) {
        if (!state[v]) f_.vars[v].checkDefined = true;
        if (loopVar_[v] && std::find(loops.begin(), loops.end(), v) == loops.end()) readOutside_[v] = true;
    }

    void reads(const Node& e, const State& state, const std::vector<int>& loops) {
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Variable) read(e.var, state, loops);
        if (e.kind == NodeKind::End) read(e.var, state, loops);
        for (const auto& k : e.kids)
            if (k) reads(*k, state, loops);
        for (const auto& row : e.rows)
            for (const auto& k : row) reads(*k, state, loops);
    }

    static void meet(State& into, const State& other, bool& anyLive, bool otherLive) {
        if (!otherLive) return;
        if (!anyLive) {
            into = other;
            anyLive = true;
            return;
        }
        for (std::size_t k = 0; k < into.size(); ++k) into[k] = into[k] && other[k];
    }

    void walk(const Body& body, State& state, bool& live, std::vector<int>& loops) {
        for (const auto& s : body) {
            if (!live) return;  // unreachable code reads nothing
            walkStatement(*s, state, live, loops);
        }
    }

    void walkStatement(const Node& s, State& state, bool& live, std::vector<int>& loops) {
        switch (s.kind) {
        case NodeKind::Assign:
            reads(*s.kids[0], state, loops);
            for (const Target& t : s.targets) {
                if (t.name.empty()) continue;
                const int v = index_.at(t.name);
                for (const auto& a : t.args) reads(*a, state, loops);
                // x(i) = ... on an unassigned x creates it; a loop variable
                // assigned outside its loop counts as read there.
                if (loopVar_[v] && std::find(loops.begin(), loops.end(), v) == loops.end()) readOutside_[v] = true;
                state[v] = true;
            }
            return;
        case NodeKind::ExprStmt:
            reads(*s.kids[0], state, loops);
            if (f_.hasAns && producesValue(s.kids[0].get())) {
                // ans is set only when the called function sets its output.
                if (s.kids[0]->ref != Ref::Function) state[index_.at("ans")] = true;
            }
            return;
        case NodeKind::Global:
            for (const std::string& name : s.names) state[index_.at(name)] = true;
            return;
        case NodeKind::Break:
        case NodeKind::Continue: live = false; return;
        case NodeKind::Return:
            exitReads(state);
            live = false;
            return;
        case NodeKind::If:
        case NodeKind::Switch: {
            State out = state;
            bool anyLive = false;
            if (s.kind == NodeKind::Switch) reads(*s.kids[0], state, loops);
            State cur = state;
            for (const Clause& c : s.clauses) {
                // Conditions run in order: each sees what the earlier ones left.
                if (c.cond->kind == NodeKind::CellList)
                    for (const auto& k : c.cond->kids) reads(*k, cur, loops);
                else
                    reads(*c.cond, cur, loops);
                State branch = cur;
                bool branchLive = true;
                walk(c.body, branch, branchLive, loops);
                meet(out, branch, anyLive, branchLive);
            }
            State branch = cur;
            bool branchLive = true;
            walk(s.elseBody, branch, branchLive, loops);
            meet(out, branch, anyLive, branchLive);
            if (!anyLive) {
                live = false;
                return;
            }
            state = out;
            return;
        }
        case NodeKind::For: {
            reads(*s.kids[0], state, loops);
            State body = state;
            body[s.var] = true;
            bool bodyLive = true;
            loops.push_back(s.var);
            walk(s.body, body, bodyLive, loops);
            loops.pop_back();
            return;  // the body may run no time: state stays
        }
        case NodeKind::While: {
            reads(*s.kids[0], state, loops);
            State body = state;
            bool bodyLive = true;
            walk(s.body, body, bodyLive, loops);
            return;
        }
        default: return;
        }
    }

    void decideStorage() {
        for (std::size_t v = 0; v < f_.vars.size(); ++v) {
            Variable& var = f_.vars[v];
            if (!scalarSeen_[v]) {
                // Never assigned a value (an output left unset, a global
                // only declared): a record, real until known otherwise.
                var.cScalar = false;
                if (var.input >= 0 || var.global) var.real = false, var.text = true;
                continue;
            }
            if (var.input >= 0 || var.global || var.checkDefined || indexedLhs_[v] || readOutside_[v] || var.text ||
                !var.real)
                var.cScalar = false;
        }
        // Record variables now read as non-scalar everywhere.
        for (std::size_t v = 0; v < f_.vars.size(); ++v) scalarSeen_[v] = true;
    }
};

// In source order, so the first offending definition is the one reported.
void checkFunctionNames(const Program& program, const FunctionIndex& index) {
    for (const auto& fp : program.functions) {
        const Function& f = *fp;
        if (findKnown(f.name)) errorAt(f.loc, "'" + f.name + "' is a function the compiler knows; choose another name");
        if (isReservedName(f.name)) errorAt(f.loc, "'" + f.name + "' is reserved in the generated C; choose another name");
        for (const Function* g : index.at(f.name)) {
            if (g == &f) break;
            if (g->file == f.file || (g->isMain && f.isMain))
                errorAt(f.loc, "function '" + f.name + "' is already defined at " + g->file->path + ":" + std::to_string(g->loc.line));
        }
    }
}

}  // namespace

bool isWholeLiteral(const Node* n) {
    return n->kind == NodeKind::Number && n->number >= 0 && n->number < 1e15 &&
           n->number == static_cast<double>(static_cast<long long>(n->number));
}

bool isEmptyMatrix(const Node* n) {
    if (n->kind != NodeKind::Matrix) return false;
    for (const auto& row : n->rows)
        if (!row.empty()) return false;
    return true;
}

void typeProgram(Program& program) {
    FunctionIndex index;
    for (const auto& f : program.functions) index[f->name].push_back(f.get());
    checkFunctionNames(program, index);
    for (auto& f : program.functions) {
        f->vars.clear();
        FunctionTyper(index, *f).run();
    }
}

}  // namespace vrtc
