// lift.cpp: the functions a handle calls that the source does not write as
// functions: an anonymous function's body and the wrapper of a known
// function. Both are built as source trees (statements over Name, Apply
// and If nodes), so that the resolve, type and emit stages treat them as
// any function of the build and one mechanism writes every body.
//
// Their names start with '_', which no name of the source may (the lexer's
// rule), so neither a call of the source nor a C name of another function
// meets them; their inputs and outputs are named the same way, apart from
// an anonymous function's parameters and captured variables, which keep
// the names its body reads.
#include <algorithm>

#include "known.hpp"
#include "vrtc.hpp"

namespace vrtc {

namespace {

// A known function called through a handle takes at most this many
// arguments (one with no upper bound: fprintf, sprintf, error).
constexpr int kWrappedArguments = 8;

NodePtr node(NodeKind kind, const Loc& loc) { return std::make_unique<Node>(kind, loc); }

NodePtr name(const std::string& text, const Loc& loc) {
    NodePtr n = node(NodeKind::Name, loc);
    n->text = text;
    return n;
}

NodePtr number(double v, const Loc& loc) {
    NodePtr n = node(NodeKind::Number, loc);
    n->number = v;
    return n;
}

// nargin == k, nargout <= k, ...
NodePtr compare(const char* count, Op op, int k, const Loc& loc) {
    NodePtr c = node(NodeKind::Binary, loc);
    c->op = op;
    c->kids.push_back(name(count, loc));
    c->kids.push_back(number(k, loc));
    return c;
}

// error('TEXT') as a statement.
NodePtr raise(const std::string& text, const Loc& loc, const std::string& source) {
    NodePtr call = node(NodeKind::Apply, loc);
    call->text = "error";
    NodePtr t = node(NodeKind::String, loc);
    t->text = text;
    call->kids.push_back(std::move(t));
    NodePtr s = node(NodeKind::ExprStmt, loc);
    s->kids.push_back(std::move(call));
    s->line = loc.line;
    s->source = source;
    return s;
}

std::string output(int k) { return "_r" + std::to_string(k); }

// The statement [_r1, ..., _rN] = call (N = 0: the call as a statement).
NodePtr assignOutputs(NodePtr call, int n, const std::string& source) {
    const Loc loc = call->loc;
    NodePtr s;
    if (n == 0) {
        s = node(NodeKind::ExprStmt, loc);
    } else {
        s = node(NodeKind::Assign, loc);
        for (int k = 1; k <= n; ++k) {
            Target t;
            t.loc = loc;
            t.name = output(k);
            s->targets.push_back(std::move(t));
        }
    }
    s->kids.push_back(std::move(call));
    s->line = loc.line;
    s->source = source;
    return s;
}

// if nargout <= 1, _r1 = CALL; elseif nargout == 2, [_r1, _r2] = CALL; ...
// up to `outputs` (0: CALL as a statement; 1: one assignment). `allowed`
// says whether a call with that many outputs compiles (size with a
// dimension has one); a count it refuses is left to the body's own error.
template <class Make, class Allowed>
void outputChain(Body& body, int outputs, const Loc& loc, const std::string& source, Make make, Allowed allowed) {
    if (outputs <= 1) {
        body.push_back(assignOutputs(make(), outputs, source));
        return;
    }
    NodePtr chain = node(NodeKind::If, loc);
    chain->line = loc.line;
    chain->source = source;
    for (int n = 1; n <= outputs; ++n) {
        if (n > 1 && !allowed(n)) break;
        Clause c;
        c.cond = compare("nargout", n == 1 ? Op::Le : Op::Eq, n, loc);
        c.body.push_back(assignOutputs(make(), n, source));
        chain->clauses.push_back(std::move(c));
    }
    chain->elseBody.push_back(raise("Too many output arguments", loc, source));
    chain->hasElse = true;
    body.push_back(std::move(chain));
}

// A function vrtc makes for a handle, named where no source name can be;
// a wrapper's handle is known at run time by `wraps`.
std::unique_ptr<Function> liftedFunction(const std::string& name, const Loc& loc, const SourceFile* file) {
    auto fn = std::make_unique<Function>();
    fn->loc = loc;
    fn->file = file;
    fn->name = "_" + name;
    fn->lifted = true;
    return fn;
}

std::unique_ptr<Function> wrapperOf(const char* name, const Function& context) {
    auto fn = liftedFunction(name, context.loc, context.file);
    fn->wraps = fn->shownAs = name;
    return fn;
}

}  // namespace

const std::vector<OperatorFunction>& operatorFunctions() {
    static const std::vector<OperatorFunction> table = {
        {"plus", Op::Add, 2},        {"minus", Op::Sub, 2},         {"times", Op::Mul, 2},
        {"mtimes", Op::MatMul, 2},   {"rdivide", Op::Div, 2},       {"ldivide", Op::LeftDiv, 2},
        {"mrdivide", Op::MatDiv, 2}, {"mldivide", Op::MatLeftDiv, 2}, {"power", Op::Pow, 2},
        {"mpower", Op::MatPow, 2},   {"eq", Op::Eq, 2},             {"ne", Op::Ne, 2},
        {"lt", Op::Lt, 2},           {"le", Op::Le, 2},             {"gt", Op::Gt, 2},
        {"ge", Op::Ge, 2},           {"and", Op::And, 2},           {"or", Op::Or, 2},
        {"not", Op::Not, 1},         {"uminus", Op::Neg, 1},        {"uplus", Op::Plus, 1},
        {"transpose", Op::Trans, 1}, {"ctranspose", Op::CTrans, 1},
    };
    return table;
}

const OperatorFunction* findOperatorFunction(const std::string& name) {
    for (const OperatorFunction& f : operatorFunctions())
        if (name == f.name) return &f;
    return nullptr;
}

std::unique_ptr<Function> wrapOperator(const OperatorFunction& op, const Function& context) {
    auto fn = wrapperOf(op.name, context);
    const Loc loc = context.loc;
    NodePtr e = node(op.arity == 1 ? NodeKind::Unary : NodeKind::Binary, loc);
    e->op = op.op;
    for (int k = 1; k <= op.arity; ++k) {
        fn->inputs.push_back("_a" + std::to_string(k));
        fn->inputLocs.push_back(loc);
        e->kids.push_back(name("_a" + std::to_string(k), loc));
    }
    fn->outputs.push_back(output(1));
    fn->outputLocs.push_back(loc);
    fn->body.push_back(assignOutputs(std::move(e), 1, std::string("@") + op.name));
    return fn;
}

bool namedAtRunTime(const Node& function) {
    return function.kind != NodeKind::FuncHandle && function.kind != NodeKind::Lambda;
}

NodePtr cloneExpr(const Node& e) {
    NodePtr c = node(e.kind, e.loc);
    c->op = e.op;
    c->number = e.number;
    c->text = e.text;
    c->names = e.names;
    c->nameLocs = e.nameLocs;
    for (const auto& k : e.kids) c->kids.push_back(k ? cloneExpr(*k) : nullptr);
    for (const auto& row : e.rows) {
        c->rows.emplace_back();
        for (const auto& k : row) c->rows.back().push_back(cloneExpr(*k));
    }
    return c;
}

std::unique_ptr<Function> liftLambda(const Node& lambda, NodePtr body, const std::vector<std::string>& captured,
                                     int outputs, int serial) {
    auto fn = liftedFunction("anonymous" + std::to_string(serial), lambda.loc, lambda.loc.file);
    fn->shownAs = lambda.text;
    fn->inputs = captured;
    fn->inputs.insert(fn->inputs.end(), lambda.names.begin(), lambda.names.end());
    fn->inputLocs.assign(fn->inputs.size(), lambda.loc);
    const int n = outputs;
    for (int k = 1; k <= n; ++k) {
        fn->outputs.push_back(output(k));
        fn->outputLocs.push_back(lambda.loc);
    }
    const Node* shape = body.get();
    outputChain(
        fn->body, n, lambda.loc, lambda.text, [&] { return cloneExpr(*shape); }, [](int) { return true; });
    return fn;
}

std::unique_ptr<Function> wrapKnown(const KnownFunction& known, const Function& context) {
    auto fn = wrapperOf(known.name, context);
    const int most = known.maxIn == kManyArgs ? std::max(known.minIn, 1) + kWrappedArguments - 1
                                              : std::min(known.maxIn, known.minIn + kWrappedArguments);
    for (int k = 1; k <= most; ++k) {
        fn->inputs.push_back("_a" + std::to_string(k));
        fn->inputLocs.push_back(context.loc);
    }
    for (int k = 1; k <= known.maxOut; ++k) {
        fn->outputs.push_back(output(k));
        fn->outputLocs.push_back(context.loc);
    }
    const Loc loc = context.loc;
    const std::string source = std::string("@") + known.name;
    NodePtr chain = node(NodeKind::If, loc);
    chain->line = loc.line;
    chain->source = source;
    for (int nin = known.minIn; nin <= most; ++nin) {
        auto make = [&] {
            NodePtr call = node(NodeKind::Apply, loc);
            call->text = known.name;
            for (int k = 1; k <= nin; ++k) call->kids.push_back(name("_a" + std::to_string(k), loc));
            return call;
        };
        auto allowed = [&](int nout) {
            if (known.checkOutputs == nullptr) return true;
            try {
                known.checkOutputs(*make(), nout);
                return true;
            } catch (const CompileError&) {
                return false;
            }
        };
        Clause c;
        c.cond = compare("nargin", Op::Eq, nin, loc);
        outputChain(c.body, known.maxOut, loc, source, make, allowed);
        chain->clauses.push_back(std::move(c));
    }
    chain->elseBody.push_back(raise(known.minIn > 0 ? "Not enough input arguments." : "Too many input arguments.", loc, source));
    chain->hasElse = true;
    fn->body.push_back(std::move(chain));
    return fn;
}

}  // namespace vrtc
