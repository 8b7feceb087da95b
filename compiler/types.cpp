// The type stage: decides how each variable is kept and sets Node::type
// on every expression of a resolved program, once, before code is written.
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

// A boxed type says nothing of shape or realness.
Type normal(Type t) {
    if (t.boxed) t.scalar = t.real = false;
    return t;
}

// The possible types, interned so that Node::type can point at them.
const Type* intern(Type t) {
    static Type table[16];
    static bool filled = false;
    if (!filled) {
        for (int k = 0; k < 16; ++k) table[k] = Type{(k & 1) != 0, (k & 2) != 0, (k & 4) != 0, (k & 8) != 0};
        filled = true;
    }
    t = normal(t);
    return &table[(t.scalar ? 1 : 0) | (t.real ? 2 : 0) | (t.text ? 4 : 0) | (t.boxed ? 8 : 0)];
}

// Anything at all: an argument, a function's result.
const Type kAny{false, false, true, true};
// Any matrix or text: libvrt's globals hold nothing else.
const Type kAnyMatrix{false, false, true, false};
const Type kRealScalar{true, true, false};
const Type kRealMatrix{false, true, false};
const Type kHandle{false, false, false, true};


// A call of a function of the build that passes real scalars to every
// input of a function with a scalar version: a direct C call on doubles.
bool scalarCall(const Node& e) {
    if (e.ref != Ref::Function || !e.callee->scalarVersion || e.kids.size() != e.callee->inputs.size()) return false;
    for (const auto& k : e.kids)
        if (!isCScalar(k->type)) return false;
    return true;
}

class FunctionTyper {
public:
    // scalarInputs: the scalar version, whose inputs are real scalars.
    // Calls typed as scalar calls are noted in *scalarCalls when given.
    // inputTypes (the specialised version): input k has type inputTypes[k].
    FunctionTyper(Function& f, bool scalarInputs, std::set<const Function*>* scalarCalls = nullptr,
                  const std::vector<Type>* inputTypes = nullptr)
        : f_(f), scalarInputs_(scalarInputs || inputTypes != nullptr), inputTypes_(inputTypes), scalarCalls_(scalarCalls) {
        for (std::size_t v = 0; v < f.vars.size(); ++v) index_[f.vars[v].name] = static_cast<int>(v);
        scalarSeen_.assign(f.vars.size(), false);
        readOutside_.assign(f.vars.size(), false);
        // Typing starts afresh: a function is typed once per version.
        for (Variable& var : f.vars) {
            var.cScalar = false;
            var.real = true;
            var.text = false;
            var.checkDefined = false;
        }
    }

    void run() {
        if (scalarInputs_)
            for (std::size_t v = 0; v < f_.vars.size(); ++v)
                if (f_.vars[v].input >= 0)
                    join(static_cast<int>(v), inputTypes_ ? (*inputTypes_)[static_cast<std::size_t>(f_.vars[v].input)] : kRealScalar);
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

    Function& f_;
    const bool scalarInputs_;  // the inputs' types are known (scalar or specialised version)
    const std::vector<Type>* const inputTypes_;
    std::set<const Function*>* const scalarCalls_;
    std::map<std::string, int> index_;  // the variables by name
    bool changed_ = false;
    std::vector<bool> scalarSeen_;   // per variable: some assignment was typed
    std::vector<bool> readOutside_;  // a loop variable read outside its loops

    // ---- types -----------------------------------------------------------------

    void join(int v, Type t) {
        Variable& var = f_.vars[v];
        t = normal(t);
        Type cur{var.cScalar, var.real, var.text, var.boxed};
        if (!scalarSeen_[v]) {
            scalarSeen_[v] = true;
            var.cScalar = t.scalar;
            var.real = t.real;
            var.text = t.text;
            var.boxed = t.boxed;
            changed_ = true;
            return;
        }
        Type next{cur.scalar && t.scalar, cur.real && t.real, cur.text || t.text, cur.boxed || t.boxed};
        next = normal(next);
        if (next.scalar != cur.scalar || next.real != cur.real || next.text != cur.text || next.boxed != cur.boxed) {
            var.cScalar = next.scalar;
            var.real = next.real;
            var.text = next.text;
            var.boxed = next.boxed;
            changed_ = true;
        }
    }

    // The type a read of variable v has now. Until a variable has been
    // assigned in the fixpoint it reads as the most precise type, so that
    // loops settle from below.
    Type varType(int v) const {
        const Variable& var = f_.vars[v];
        if (var.global) return kAnyMatrix;
        if ((var.input >= 0 && !scalarInputs_) || var.persistent) return kAny;
        if (!scalarSeen_[v]) return kRealScalar;
        return Type{var.cScalar, var.real, var.text, var.boxed};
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
                if (!t.steps.empty()) {
                    // A chain makes or keeps the variable a cell or a structure.
                    for (auto& st : s.targets[0].steps)
                        for (auto& a : st.args) typeSubscript(*a);
                    join(v, kAny);
                } else if (t.indexed) {
                    for (auto& a : t.args) typeSubscript(*a);
                    join(v, Type{false, rhs.real, rhs.text, rhs.boxed});
                } else {
                    join(v, rhs);
                }
            } else {
                const Node* e = s.kids[0].get();
                const int nout = static_cast<int>(s.targets.size());
                for (int k = 0; k < nout; ++k) {
                    if (s.targets[k].name.empty()) continue;
                    if (!s.targets[k].steps.empty()) {
                        // A chain target: a cell or a structure, as for one target.
                        for (auto& st : s.targets[k].steps)
                            for (auto& a : st.args) typeSubscript(*a);
                        join(index_.at(s.targets[k].name), kAny);
                        continue;
                    }
                    join(index_.at(s.targets[k].name), e->ref == Ref::Builtin ? e->known->type(argTypes(*e), k, nout) : kAny);
                }
            }
            break;
        }
        case NodeKind::ExprStmt: {
            const Type t = typeOf(*s.kids[0]);
            if (s.setsAns) join(index_.at("ans"), s.kids[0]->ref == Ref::Function ? kAny : t);
            break;
        }
        case NodeKind::For: {
            const Node& range = *s.kids[0];
            const Type t = typeOf(*s.kids[0]);
            if (range.kind == NodeKind::Range)
                join(s.var, kRealScalar);
            else if (t.boxed)
                join(s.var, kAny);  // a column of a cell or a structure array
            else
                join(s.var, Type{t.scalar, t.real, t.text});
            break;
        }
        case NodeKind::Global:
            // A global may hold any value another function gave it.
            for (const std::string& name : s.names) join(index_.at(name), kAny);
            break;
        case NodeKind::Try:
            if (s.var >= 0) join(s.var, kAny);  // the caught error: a structure
            break;
        case NodeKind::Persistent:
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

    // Each round overwrites the node's type, so the types that remain come from the second
    // fixpoint, after storage has been decided.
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
                    t.boxed = t.boxed || kt.boxed;  // [c1, c2] of cells is a cell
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
        case NodeKind::Subscript: {
            const Type base = typeOf(*e.kids[0]);
            bool allScalar = true;
            for (std::size_t k = 1; k < e.kids.size(); ++k) {
                typeSubscript(*e.kids[k]);
                if (e.kids[k]->kind == NodeKind::Colon || !e.kids[k]->type->scalar) allScalar = false;
            }
            return Type{allScalar && !base.text, base.real, base.text, base.boxed};
        }
        case NodeKind::FuncHandle:
        case NodeKind::Lambda:
            // A handle; a lambda's kids are the variables it captures.
            for (auto& k : e.kids) typeOf(*k);
            return kHandle;
        case NodeKind::Cell:
            for (auto& row : e.rows)
                for (auto& k : row) typeOf(*k);
            return Type{false, false, false, true};
        case NodeKind::Brace:
        case NodeKind::Field:
            typeOf(*e.kids[0]);
            for (std::size_t k = 1; k < e.kids.size(); ++k)
                if (e.kind == NodeKind::Field)
                    typeOf(*e.kids[k]);
                else
                    typeSubscript(*e.kids[k]);
            return kAny;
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
                if (k->kind == NodeKind::Colon || !k->type->scalar || isTruthValued(k.get())) allScalar = false;
            }
            return Type{allScalar && !v.text, v.real, v.text, v.boxed};
        }
        for (auto& k : e.kids) typeOf(*k);
        if (e.ref == Ref::Function) {
            if (!scalarCall(e)) return kAny;
            if (scalarCalls_) scalarCalls_->insert(e.callee);
            return kRealScalar;
        }
        return e.known->type(argTypes(e), 0, 1);
    }

    // ---- definite assignment ------------------------------------------------------
    //
    // state[v]: v is assigned on every path to this point. A path that has
    // left (return, break, continue) holds every variable, so that it does
    // not weaken the join after an if.

    using State = std::vector<bool>;

    // Inputs start as assigned unless the function uses nargin, which suggests callers may leave
    // some out. Globals start as assigned too. Every other variable, outputs included, has to earn
    // it along the walk.
    void definiteAssignment() {
        State state(f_.vars.size(), false);
        for (Variable& v : f_.vars)
            if ((v.input >= 0 && !f_.usesNargin) || v.global) state[&v - f_.vars.data()] = true;
        bool live = true;
        std::vector<int> loops;
        walk(f_.body, state, live, loops);
        // Running off the end of the body is an exit like return, but only if some path gets
        // there.
        if (live) exitReads(state);
    }

    // Leaving the function counts as reading each output, so an output that some path leaves unset
    // is marked for the run-time test.
    void exitReads(const State& state) {
        for (std::size_t v = 0; v < f_.vars.size(); ++v)
            if (f_.vars[v].output >= 0 && !state[v]) f_.vars[v].checkDefined = true;
    }

    // A read that may find v unassigned makes the reads check, and the
    // first such read of a variable that is not an input is a warning.
    void read(int v, const State& state, const std::vector<int>& loops, const Loc& at) {
        if (!state[v]) {
            if (!f_.vars[v].checkDefined && f_.vars[v].input < 0)
                warningAt(at, "'" + f_.vars[v].name + "' may be used before it is assigned");
            f_.vars[v].checkDefined = true;
        }
        if (f_.vars[v].loopVar && std::find(loops.begin(), loops.end(), v) == loops.end()) readOutside_[v] = true;
    }

    void reads(const Node& e, const State& state, const std::vector<int>& loops) {
        if ((e.kind == NodeKind::Name || e.kind == NodeKind::Apply) && e.ref == Ref::Variable) read(e.var, state, loops, e.loc);
        if (e.kind == NodeKind::End && e.var >= 0) read(e.var, state, loops, e.loc);
        forEachChild(e, [&](const Node& k) { reads(k, state, loops); });
    }

    // Joins one branch into the result. Example: with "if c, x = 1; else return; end" the second
    // branch is not live and is skipped, so x counts as assigned afterwards. Without the else, the
    // empty branch is live with x unset, and the && clears x.
    static void meet(State& into, const State& other, bool& anyLive, bool otherLive) {
        if (!otherLive) return;
        if (!anyLive) {
            into = other;
            anyLive = true;
            return;
        }
        for (std::size_t k = 0; k < into.size(); ++k) into[k] = into[k] && other[k];
    }

    // One of several branches: body walked from `start`, its end met into
    // `out` when it is live.
    void walkBranch(const Body& body, const State& start, State& out, bool& anyLive, std::vector<int>& loops) {
        State branch = start;
        bool branchLive = true;
        walk(body, branch, branchLive, loops);
        meet(out, branch, anyLive, branchLive);
    }

    // After the branches: the state they meet in, or no live path at all.
    static void joinBranches(State& state, bool& live, const State& out, bool anyLive) {
        if (anyLive)
            state = out;
        else
            live = false;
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
                for (const Step& st : t.steps)
                    for (const auto& a : st.args) reads(*a, state, loops);
                // x(i) = ... on an unassigned x creates it; a loop variable
                // assigned outside its loop counts as read there.
                if (f_.vars[v].loopVar && std::find(loops.begin(), loops.end(), v) == loops.end()) readOutside_[v] = true;
                state[v] = true;
            }
            return;
        case NodeKind::ExprStmt:
            reads(*s.kids[0], state, loops);
            if (s.setsAns) {
                // ans is set only when the called function sets its output.
                if (s.kids[0]->ref != Ref::Function) state[index_.at("ans")] = true;
            }
            return;
        case NodeKind::Global:
        case NodeKind::Persistent:
            for (const std::string& name : s.names) state[index_.at(name)] = true;
            return;
        case NodeKind::Clear:
            for (int v : clearedBy(s, f_)) state[v] = false;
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
                walkBranch(c.body, cur, out, anyLive, loops);
            }
            walkBranch(s.elseBody, cur, out, anyLive, loops);
            joinBranches(state, live, out, anyLive);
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
            // The body may run no time, but the loop variable is set
            // either way (to [] over an empty range).
            state[s.var] = true;
            return;
        }
        case NodeKind::While: {
            reads(*s.kids[0], state, loops);
            State body = state;
            bool bodyLive = true;
            walk(s.body, body, bodyLive, loops);
            return;
        }
        case NodeKind::Try: {
            // The catch part may start after any statement of the body, so
            // it sees only what held before the try.
            State out = state, handler = state;
            bool anyLive = false;
            walkBranch(s.body, state, out, anyLive, loops);
            if (s.var >= 0) handler[s.var] = true;
            walkBranch(s.elseBody, handler, out, anyLive, loops);
            joinBranches(state, live, out, anyLive);
            return;
        }
        case NodeKind::DoUntil: {
            // The body runs once before the test. A break or continue of
            // the body leaves with less assigned: then the test and what
            // follows see only what held before the loop.
            State body = state;
            bool bodyLive = true;
            walk(s.body, body, bodyLive, loops);
            if (bodyLive && !leavesLoop(s.body)) {
                reads(*s.kids[0], body, loops);
                state = body;
            } else {
                reads(*s.kids[0], state, loops);
            }
            return;
        }
        default: return;
        }
    }

    // A break or continue of this loop's body (not of a loop inside it).
    static bool leavesLoop(const Body& body) {
        for (const auto& s : body) {
            if (s->kind == NodeKind::Break || s->kind == NodeKind::Continue) return true;
            if (s->kind == NodeKind::For || s->kind == NodeKind::While || s->kind == NodeKind::DoUntil) continue;
            for (const Clause& c : s->clauses)
                if (leavesLoop(c.body)) return true;
            if (leavesLoop(s->elseBody)) return true;
        }
        return false;
    }

    void decideStorage() {
        for (std::size_t v = 0; v < f_.vars.size(); ++v) {
            Variable& var = f_.vars[v];
            if (!scalarSeen_[v]) {
                // Never assigned a value (an output left unset, a global
                // only declared): a record, real until known otherwise.
                var.cScalar = false;
                if (var.input >= 0 || var.global || var.persistent) var.real = false, var.text = true;
                if (var.input >= 0 || var.persistent) var.boxed = true;
                continue;
            }
            // An input may arrive as any value at all.
            if ((var.input >= 0 && !scalarInputs_) || var.persistent) var.boxed = true, var.real = false;
            if ((var.input >= 0 && !scalarInputs_) || var.global || var.persistent || var.checkDefined ||
                var.indexed || readOutside_[v] || var.text || !var.real)
                var.cScalar = false;
        }
        // Record variables now read as non-scalar everywhere.
        for (std::size_t v = 0; v < f_.vars.size(); ++v) scalarSeen_[v] = true;
    }
};

}  // namespace

bool isWholeLiteral(const Node* n) {
    // The upper bound is tested before the cast, because converting a double outside the range of
    // long long is undefined. Example: 3.0 passes, while 0.5 becomes 0 in the cast and no longer
    // matches.
    return n->kind == NodeKind::Number && n->number >= 0 && n->number < 1e15 &&
           n->number == static_cast<double>(static_cast<long long>(n->number));
}

bool isTruthValued(const Node* n) {
    switch (n->kind) {
    case NodeKind::Binary:
        switch (n->op) {
        case Op::Eq: case Op::Ne: case Op::Lt: case Op::Le: case Op::Gt: case Op::Ge:
        case Op::And: case Op::Or: case Op::AndAnd: case Op::OrOr: return true;
        default: return false;
        }
    case NodeKind::Unary: return n->op == Op::Not;
    case NodeKind::Name: return n->ref == Ref::Builtin && (n->text == "true" || n->text == "false");
    default: return false;
    }
}

// Goes by the written form, not the value: [] qualifies, also when it consists of several empty
// rows, but [[]] has an element and does not.
bool isEmptyMatrix(const Node* n) {
    if (n->kind != NodeKind::Matrix) return false;
    for (const auto& row : n->rows)
        if (!row.empty()) return false;
    return true;
}

std::string describeDecisions(const Program& program) {
    std::string out;
    for (const auto& f : program.functions) {
        out += "function " + f->name + " (" + f->file->path + ":" + std::to_string(f->loc.line) + ")\n";
        if (f->scalarVersion) out += "  called with real scalars: a C function on doubles\n";
        if (f->specialised) {
            out += "  specialised for";
            for (std::size_t k = 0; k < f->inputs.size(); ++k)
                out += std::string(k ? ", " : " ") + f->inputs[k] + (f->specScalar[k] ? " real scalar (C double)" : " real matrix");
            out += ": taken when the arguments pass the entry check\n";
        }
        for (const Variable& v : f->vars) {
            out += "  " + v.name + ": " + (v.cScalar ? "scalar" : "matrix") + (v.real ? " real" : " complex") +
                   (v.boxed ? " value" : v.text ? " any" : " numeric") + " -> " +
                   (v.cScalar ? "C double" : v.readThroughCaller() ? "caller's record" : "record");
            out += v.checkDefined ? ", reads check\n" : "\n";
        }
    }
    return out;
}

void typeFunction(Function& f, bool scalarInputs) { FunctionTyper(f, scalarInputs).run(); }

namespace {

// The input types of f's specialised version: a real scalar (C double)
// where specScalar says so, else a real numeric matrix.
std::vector<Type> specialisedInputs(const Function& f) {
    std::vector<Type> t;
    for (bool scalar : f.specScalar) t.push_back(scalar ? kRealScalar : kRealMatrix);
    return t;
}

// Marks in *matrix the inputs of f that e reads with subscripts.
void markSubscripted(const Function& f, const Node& e, std::vector<bool>* matrix) {
    if (e.kind == NodeKind::Apply && e.ref == Ref::Variable && !e.kids.empty() && f.vars[static_cast<std::size_t>(e.var)].input >= 0)
        (*matrix)[static_cast<std::size_t>(f.vars[static_cast<std::size_t>(e.var)].input)] = true;
    forEachChild(e, [&](const Node& k) { markSubscripted(f, k, matrix); });
}

// Which functions get a specialised version, and for which input types.
// Every function of fixed inputs (no varargin or nargin) that is not a
// handle's body gets one: an input is a C double when the version typed
// with it a real scalar keeps it in one (it is never subscripted, never
// given a matrix), a real matrix record otherwise. Each round turns at
// least one input from scalar to matrix, so it ends.
void decideSpecialisations(Program& program) {
    for (auto& f : program.functions) {
        f->specialised = !f->inputs.empty() && !f->lifted && !f->script && !f->takesVarargin() && !f->usesNargin;
        f->specScalar.assign(f->inputs.size(), true);
        if (!f->specialised) continue;
        std::vector<bool> subscripted(f->inputs.size(), false);
        for (const auto& st : f->body) markSubscripted(*f, *st, &subscripted);
        for (std::size_t k = 0; k < subscripted.size(); ++k) f->specScalar[k] = !subscripted[k];
        for (bool changed = true; changed;) {
            changed = false;
            const std::vector<Type> inputs = specialisedInputs(*f);
            FunctionTyper(*f, true, nullptr, &inputs).run();
            for (const Variable& v : f->vars)
                if (v.input >= 0 && f->specScalar[static_cast<std::size_t>(v.input)] && !v.cScalar) {
                    f->specScalar[static_cast<std::size_t>(v.input)] = false;
                    changed = true;
                }
        }
    }
}

}  // namespace

void typeSpecialised(Function& f) {
    const std::vector<Type> inputs = specialisedInputs(f);
    FunctionTyper(f, true, nullptr, &inputs).run();
}

// Which functions get a scalar version. A function with one output and
// no nargin may have one; each is typed as its scalar version on the
// assumption that all of them have one, and one whose inputs or output
// do not come out as real scalars in C doubles, the output set on every
// path, loses it, until none does (each round removes one, so it ends).
// Only the versions that some call site reached from a generic version
// calls are kept: the others would be C that nothing runs.
void typeProgram(Program& program) {
    for (auto& f : program.functions) f->scalarVersion = f->outputs.size() == 1 && !f->usesNargin;
    for (bool changed = true; changed;) {
        changed = false;
        for (auto& f : program.functions) {
            if (!f->scalarVersion) continue;
            FunctionTyper(*f, true).run();
            for (const Variable& v : f->vars)
                if ((v.input >= 0 || v.output >= 0) && (!v.cScalar || v.checkDefined)) f->scalarVersion = false;
            changed = changed || !f->scalarVersion;
        }
    }
    decideSpecialisations(program);
    std::set<const Function*> called, done;
    for (auto& f : program.functions) FunctionTyper(*f, false, &called).run();
    // The specialised versions' calls of scalar versions count as calls too.
    for (auto& f : program.functions)
        if (f->specialised) {
            const std::vector<Type> inputs = specialisedInputs(*f);
            FunctionTyper(*f, true, &called, &inputs).run();
        }
    for (bool more = true; more;) {
        more = false;
        for (auto& f : program.functions)
            if (called.count(f.get()) && done.insert(f.get()).second) {
                FunctionTyper(*f, true, &called).run();
                more = true;
            }
    }
    for (auto& f : program.functions) {
        if (f->scalarVersion && !called.count(f.get())) f->scalarVersion = false;
        if (f->scalarVersion || f->specialised) FunctionTyper(*f, false).run();  // typed as the generic version again
    }
}

}  // namespace vrtc
