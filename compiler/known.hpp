// The registry of the functions and constants the compiler knows: one
// entry per function with its name, family, arities, type rule and
// emitter. The entries live one file per family (known_*.cpp); known.cpp
// lists the families. The resolve stage checks calls against the arities,
// the type stage asks the type rule, and the emitter calls the entry's
// emitter through the small Emitter interface below, so adding a known
// function is one entry in one file.
#ifndef VRTC_KNOWN_HPP
#define VRTC_KNOWN_HPP

#include <cstddef>
#include <string>
#include <vector>

#include "vrtc.hpp"

namespace vrtc {

// A value in the emitter: a C double expression, or a pointer to the
// record holding it.
struct Val {
    bool scalar = false;
    std::string c;
    bool real = true;    // record: provably without imaginary part
    bool boxed = false;  // record: may carry a cell, a structure or a handle
};

// Where a record result goes.
struct Dest {
    std::string ptr;
    bool real = true;    // the destination never holds complex values
    bool boxed = false;  // the destination may carry a box: only writers
                         // that release one write it (never a plain libvrt call)
};

inline Val cDouble(const std::string& c) { return Val{true, c, true}; }
inline Val recordVal(const Dest& d, bool real) { return Val{false, d.ptr, real}; }
inline bool isCScalar(const Type* t) { return t->scalar && t->real && !t->text; }

// A field of a record given by its pointer expression: "&t1" reads t1.m.
std::string recordField(const std::string& ptr, const char* field);

// What an entry's emitter may ask of the function being written.
class Emitter {
public:
    virtual void line(const std::string& s) = 0;
    // The destination of e's record result: *hint, or a temporary of the statement.
    virtual Dest destFor(const Node& e, const Dest* hint) = 0;
    virtual std::string newTemp(bool real) = 0;
    virtual std::string newInt() = 0;
    // A libvrt operation with a real result into d.
    virtual void writeReal(const Dest& d, const std::string& call) = 0;
    // A libvrt operation into d whose result is complex when `complex` is.
    virtual void writeComplex(const Dest& d, const std::string& complex, const std::string& call) = 0;
    // Puts a value into d unless it is already there.
    virtual void storeInto(const Dest& d, const Val& v) = 0;
    // A C double for a value (a record's first element).
    virtual std::string scalarOf(const Val& v) = 0;
    // A record pointer for a value, for the immediate use of one call of
    // a matrix operation (a value that may carry a box is checked first).
    virtual std::string operand(const Val& v) = 0;
    // A record of the statement for a value that must outlive other calls
    // (checked as operand() checks).
    virtual std::string ownedRecord(const Val& v) = 0;
    // A record for a value handed on as it is, unchecked, whatever it holds
    // (an argument of a call through a handle).
    virtual std::string passRecord(const Val& v) = 0;
    // A temporary of the statement that may carry a box.
    virtual std::string newBoxTemp() = 0;
    // A C int expression: 1 when variable var of the function holds a
    // value; for var -2, when the variable the text record `name` names does.
    virtual std::string variableExists(int var, const std::string& name) = 0;

protected:
    ~Emitter() = default;
};

struct KnownFunction;

// One call as the emitter sees it: the entry, the node and its computed
// arguments (in order).
struct Call {
    Emitter& g;
    const KnownFunction& fn;
    const Node& e;
    const std::vector<Val>& a;

    bool argScalar(std::size_t k) const { return k < a.size() && a[k].scalar; }
    // "format, count, (Matrix*[]){args}" from argument `first` on, for the
    // formatting functions of the support library.
    std::string formatted(std::size_t first) const;
};

constexpr int kManyArgs = 1 << 20;

struct KnownFunction {
    const char* name;
    int minIn, maxIn;  // maxIn kManyArgs: any number
    int maxOut;        // 0: returns nothing (disp, fprintf, error)
    // The type of output k of nout for arguments of the given types.
    Type (*type)(const std::vector<Type>& args, int k, int nout);
    // The value of a one-output call (a record goes into *hint when given),
    // or the statement of a function that returns nothing.
    Val (*emit)(const Call& c, const Dest* hint);
    // What the emitter calls, for entries that share one emitter: the
    // support library's operation code or function, and C's own function
    // (or the constant's C text) for real scalars.
    const char* runtime = nullptr;
    const char* scalarC = nullptr;
    // A call with several outputs into outs (null when maxOut is 1 or 0).
    void (*emitOutputs)(const Call& c, const std::vector<Dest>& outs) = nullptr;
    // Checks the resolve stage makes on a call with several outputs beyond
    // the count (null: none); reports through errorAt.
    void (*checkOutputs)(const Node& call, int nout) = nullptr;
    // A call written as a statement does its work on a handle argument
    // (remove(m, key)): its unused result is no reason for a warning.
    bool changesHandle = false;
};

// A family of known functions: one file's table.
struct Family {
    const char* name;
    const KnownFunction* functions;
    std::size_t count;

    template <std::size_t N>
    constexpr Family(const char* familyName, const KnownFunction (&table)[N])
        : name(familyName), functions(table), count(N) {}
};

// Type rules several families share. Realness and shape follow the first
// argument (a) or both (a, b); a missing argument has the empty Type.
namespace rule {
Type realScalar(const std::vector<Type>& args, int k, int nout);
Type realMatrix(const std::vector<Type>& args, int k, int nout);
Type text(const std::vector<Type>& args, int k, int nout);             // a text row
Type likeA(const std::vector<Type>& args, int k, int nout);            // a's shape and realness, numeric
Type realLikeA(const std::vector<Type>& args, int k, int nout);        // a's shape, real
Type mayBeComplexLikeA(const std::vector<Type>& args, int k, int nout);  // a's shape, possibly complex
Type realLikeAB(const std::vector<Type>& args, int k, int nout);       // scalar when both are, real
}  // namespace rule

// The support library's entry points of the form function(OP, nout,
// (Matrix*[]){outs}, count, (Matrix*[]){args}) with the entry's operation
// code (runtime) and each argument checked as a matrix operand: the
// statement of a one-output call (into *hint when given) and of several.
Val operationCall(const Call& c, const Dest* hint, const char* function);
void operationOutputs(const Call& c, const std::vector<Dest>& outs, const char* function);

const KnownFunction* findKnown(const std::string& name);
// A known function with a value that, called as a statement, sets no ans
// and shows nothing: fprintf (n = fprintf(...) is the count written), tic
// and toc (t = tic, e = toc), and those that change a handle in place
// (remove(m, key) of a map).
bool quietStatement(const KnownFunction& fn);

// Whether the known function of that name takes a function as its first
// argument (the solvers: fzero, integral, ode45, ...).
bool takesFunctionFirst(const std::string& name);
// tic and toc: as a statement they start or read the stopwatch and set
// no ans (known_numtext.cpp; the emitter writes the statement).
bool isStopwatch(const std::string& name);
// exist(name, 'var'): the form it takes, checked by the resolve stage
// (known_kinds.cpp); true when the name is written as a text.
bool checkExist(const Node& e);

// Every family in the order of the listing.
const std::vector<const Family*>& knownFamilies();

}  // namespace vrtc

#endif
