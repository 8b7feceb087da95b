// What the families of libvrtcrt share: the records' rules as compiled
// code keeps them, the result of an operation, the scratch records and
// text buffers an operation holds, and the report path.
//
// Every operation accepts records in any state compiled code keeps: never
// set (read as 0x0 through libvrt's NEVER_SET rule), real or complex,
// text, with owned, borrowed or STATIC storage. A result goes straight
// into the destination, or, when the destination is an operand the writes
// would clobber, into libvrt's held record (core/rules.hpp; the slot and
// its holders are compiled into this library with a slot of its own) that
// is moved in at the end. Results
// carry COMPLEX exactly when one of their imaginary parts is nonzero.
//
// The held-record rule holds here as in libvrt: what an operation holds
// outside its callers' records (the temporary result, scratch subscript
// lists, text buffers) lives in fixed storage of this library, given back
// by fail() before every report of its own, by the report hook
// (frames.cpp) before every report that libvrt or the host raises while
// an operation runs, and at the start of the next operation that uses the
// same storage, so that a host whose error channel leaves by longjmp
// loses nothing. libvrtcrt is built without C++ exceptions: no destructor
// runs on the report path, whatever the host's channel does.
#pragma once

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>

#include "core/rules.hpp"
#include "vrtcrt.h"

namespace vrtc {

// ---- Records ---------------------------------------------------------------

// m*n after libvrt's NEVER_SET rule.
int countOf(Matrix* a);
// Whether the record t is a text that spells name, whatever the case.
bool textIs(Matrix* t, const char* name);
// Drops a's imaginary parts (releasing them when a owns them).
void dropPi(Matrix* a);
// Replaces dst's storage, shape, complexity and text mark by t's. dst
// loses STATIC: the arrays it receives come from the host allocator.
void adopt(Matrix* dst, const Matrix& t);
// Gives dst the complexity c for a result that overwrites all of it: the
// storage goes only when the complexity changes.
void discard(Matrix* dst, int c);
// 1 when one of the first count imaginary parts of a is nonzero.
int anyImag(const Matrix* a, int count);

// |z|, NaN when either part is NaN (vshHypot skips a NaN real part).
inline double magnitude(double re, double im) {
    if (im == 0.0) return std::fabs(re);
    return (re != re || im != im) ? re + im : vshHypot(re, im);
}

inline double truth(double re, double im) { return re != 0.0 || im != 0.0; }

// Functions of x + iy in functions.cpp: the principal square root (the
// half-sum neither overflows for huge nor vanishes for subnormal
// arguments) and tanh, finite for every |x| (Kahan's form).
void complexSqrt(double* r, double* i, double x, double y);
void complexTanh(double* r, double* i, double x, double y);

// The record an operation writes its rows x cols result of complexity c
// into: dst itself, unless dst is an operand (alias) that the writes would
// clobber. Writing over an operand is safe only for an element-wise
// operation (elementwise: element k is read before k is written) whose
// result has the operand's shape and complexity. Otherwise the result is
// built in the held record, which finish() moves into dst. Operand arrays
// must be read after construction: an in-place allocation may move
// borrowed storage.
class Result {
public:
    Result(Matrix* dst, bool alias, bool elementwise, int rows, int cols, int c);
    Result(const Result&) = delete;
    Result& operator=(const Result&) = delete;
    Matrix* get() const { return target_; }
    // Settles the complexity and moves a temporary into dst.
    void finish();

private:
    Matrix* dst_;
    std::optional<vrt::HeldRecord> temp_;
    Matrix* target_;
};

// ---- What an operation holds -----------------------------------------------

// Records a subscript operation obtains for itself (subscript lists, a
// copy of an aliased right-hand side), at most three, in fixed storage.
// beginScratch() gives back what an abandoned operation left.
void beginScratch();
Matrix* scratch(int flags);
void releaseScratch();

// A growing NUL-terminated text in a slot of a fixed pool (four at once).
// When memory runs out it keeps what it has and notes the failure, which
// closeText reports once the text is released.
struct Text {
    char* text;
    std::size_t length, room;
    bool failed, open;
};
// Gives back the texts an abandoned operation left; then opens one.
void beginTexts();
Text* openText();
bool reserveText(Text* t, std::size_t more);
void putText(Text* t, const char* s, std::size_t count);
void putChar(Text* t, char c);
void printText(Text* t, const char* format, ...);
// Gives t's slot back.
void releaseText(Text* t);
// Releases every open text; then reports an allocation that
// failed on the way.
void closeTexts();

// Gives back everything this library's operations hold: the held record,
// the scratch records and the texts.
void reclaim();

// The report of libvrtcrt: what it holds goes back first.
[[noreturn]] void fail(const char* text);
// libvrt's element limit, checked before a shape is obtained ("Matrix too
// large: <m>x<n>").
void checkSize(std::int64_t rows, std::int64_t cols);

// ---- Along a dimension (reductions.cpp) ------------------------------------

// The dimension argument 'all': every element as one group.
constexpr int kAllElements = -1;
// A dimension argument: a positive whole number, or 'all' (kAllElements)
// where the function takes it; reported otherwise.
int dimensionArg(Matrix* d, bool allowAll);

// The groups of an m x n operand that a function along dimension dim
// (0: the first non-singleton one, and every element of a 0x0
// operand) runs over: count
// groups of len elements, element k of group g at g * stride + k * step
// (in the operand, and in a result that keeps its shape), and the result's
// shape: the operand's when keepShape, else one element per group, with
// no elements along a dimension of extent 0 when emptyStaysEmpty (the
// extremes) and one otherwise (sums: 0).
struct Groups {
    int len, count;
    long step, stride;
    int rows, cols;
};
Groups groupsAlong(int m, int n, int dim, bool keepShape, bool emptyStaysEmpty);

// ---- Dense linear algebra shared by the families (linalg.cpp) ------------------

// Complex arithmetic written out in double: products as ac - bd, and
// Smith's division, which never forms the divisor's squared magnitude (so
// it neither overflows nor vanishes); never called with a zero divisor.
struct Cx {
    double re, im;
};
inline Cx operator+(Cx a, Cx b) { return {a.re + b.re, a.im + b.im}; }
inline Cx operator-(Cx a, Cx b) { return {a.re - b.re, a.im - b.im}; }
inline Cx operator*(Cx a, Cx b) { return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re}; }
inline Cx operator/(Cx a, Cx b) {
    if (std::fabs(b.re) >= std::fabs(b.im)) {
        const double r = b.im / b.re, d = b.re + b.im * r;
        return {(a.re + a.im * r) / d, (a.im - a.re * r) / d};
    }
    const double r = b.re / b.im, d = b.re * r + b.im;
    return {(a.re * r + a.im) / d, (a.im * r - a.re) / d};
}

// Whether a is the text s, letters in any case (an option such as 'fro').
bool optionIs(Matrix* a, const char* s);

// A block of count doubles of working storage: a scratch record, so at
// most three per operation, after beginScratch().
double* workBlock(std::size_t count);
// dst = the m x n values re (and im when given); an empty keeps its shape.
void writeValues(Matrix* dst, int m, int n, const double* re, const double* im);
// The eigenvalues of the real n x n a (destroyed) into wr + i wi, as eig
// gives them (ascending for a symmetric a); false when the QR iteration
// does not settle. work is n * n + n doubles of room.
bool realEigenvalues(double* a, int n, double* wr, double* wi, double* work);
// The least-squares solution x of a x = b for the m x n a (m >= n, full
// rank), by the Householder QR of qr: a and b (m) are destroyed, x is
// b's first n; tau is n doubles of room.
void leastSquares(double* a, int m, int n, double* b, double* tau);

// ---- Values that are not matrices (values.cpp) --------------------------------

// Releases whatever a record holds, a box (one reference) or storage; a
// box's record is left never set, a matrix's as vrtFreeStorage leaves it.
void releaseValue(Matrix* a);
// The language's class name of any value: "double", "char", or the box's kind's.
const char* className(const Matrix* a);
// Raises "Reference to non-existent field 'NAME'." (structs.cpp).
[[noreturn]] void noSuchField(const char* name);
// Shows a record that carries a box, under its name, by its kind.
void showBox(Matrix* a, const char* name);
// vrtcParen and vrtcParenAssign on a value that carries a box, or a right
// side that does (a is then a matrix or never set), by kind.
void parenBox(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void parenAssignBox(Matrix* a, int count, Matrix* subs[], Matrix* b);

// Each kind's part of them: cells.cpp, structs.cpp, handles.cpp. In the
// assignments a is the variable (of the kind, or a matrix or never set
// when b is of the kind).
void cellParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void cellParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b);
void showCell(Matrix* a, const char* name);
void structParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void structParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b);
void showStruct(Matrix* a, const char* name);
void handleParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void handleParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b);
void showHandle(Matrix* a, const char* name);
// Whether the host has a representation of function handles of its own
// (handles.cpp), which a handle may then cross the host boundary as.
bool hostKeepsHandles();
// disp of a box (display.cpp), and of a handle: its text on a line.
void dispBox(Matrix* a);
void dispHandle(Matrix* a);

// ---- Arrays of elements: cells and structure arrays (arrays.cpp) -------------

// Gives back the position records (reclaim() calls it).
void releasePositions();
// The element (0-based) that 1x1 subscripts inside the array name, or -1.
int directPosition(VrtcBox* box, int count, Matrix* subs[]);
// The positions (1-based, in the result's shape) box(subs) selects, in a
// position record; the matrix subscripts' rules and errors.
Matrix* selectElements(VrtcBox* box, int count, Matrix* subs[]);
// The layout after box(subs) = an rm x rn right side, and after
// box(subs) = []: old positions (1-based), -(k + 1) for the right side's
// element k, 0 for a new element.
Matrix* assignLayout(VrtcBox* box, int count, Matrix* subs[], int rm, int rn);
Matrix* deleteLayout(VrtcBox* box, int count, Matrix* subs[]);
// Rebuilds a's elements after a layout, the right side's copied from b's
// box (null: left never set; structures' fields by name); returns the
// first position that takes a right-side element, or -1.
int relayout(Matrix* a, const Matrix* layout, Matrix* b);
// The one element a{subs} = v or a(subs).f = v writes, a grown as a
// matrix grows (amortised along a row or a column).
int writePosition(Matrix* a, int count, Matrix* subs[]);
// a(subs) = b for a cell or a structure array (kind): elements copied,
// grown, or deleted by []; a matrix a without elements becomes one.
void assignElements(Matrix* a, int count, Matrix* subs[], Matrix* b, int kind);
// A position record that shares b, for a right side that is the array
// written (released with the positions).
Matrix* holdRight(Matrix* b);
// A position record of its own, empty (released with the positions): a
// value built apart from its destination.
Matrix* holdSpare();
// An element as a value: one never set reads as [].
void readItem(Matrix* dst, Matrix* item);
// An item whose elements live in its box's pool (VRTC_POOLED, vrtcrt.h).
bool isPooled(const Matrix* a);
// item (of box, its own) = v: a small real value into the box's pool, any
// other moved from v (take) or copied.
void storeItem(VrtcBox* box, Matrix* item, Matrix* v, bool take);
// "Expected one output from a curly brace or dot indexing expression, ..."
[[noreturn]] void notOne(int count);
// "Conversion to <to> from <from's class> is not possible."
[[noreturn]] void noConversion(const char* to, const Matrix* from);
// Never set, or a matrix without elements.
bool isEmptyMatrix(Matrix* a);
// dst reads as src's value but owns nothing (a box is shared): the items
// of a list, which lives until its statement consumes it.
void borrowValue(Matrix* dst, Matrix* src);
// A value as a cell's display shows it inside braces (inCell) or a
// structure's after a field name: [1], 'text', 2x3 double, 1x2 cell.
void summarize(Text* t, Matrix* v, bool inCell);
// The lines of a cell's or a structure's display without the name line
// (what disp prints).
void cellLines(Matrix* a);
void structLines(Matrix* a);
// disp of a structure: its lines, headed by its shape when it is an array.
void dispStruct(Matrix* a);

// ---- containers.Map (containers.cpp) -----------------------------------------

// m(key), m(key) = b, m.Count / m.KeyType / m.ValueType, and the display.
void mapParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void mapParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b);
void mapProperty(Matrix* dst, Matrix* a, const char* name);
void mapLines(Matrix* a);
void showMap(Matrix* a, const char* name);

// ---- Texts of the functions of cells (cell_functions.cpp) --------------------

// A text of one row (or an empty text): never a box, set, marked a text.
bool isRowText(const Matrix* a);
// a is a text row equal to the C text s (letters folded with fold).
bool textIs(const Matrix* a, const char* s, bool fold);
// dst = the text row of n character codes (1x0 when n is 0), whatever dst held.
void rowText(Matrix* dst, const double* codes, int n);

// The stand-in host's own values (qornu.h: handles, cells, structures),
// looked up at run time as the report hook's table is (frames.cpp): null
// under a host without them.
struct HostValues {
    Matrix* (*createHandle)(const char* text, void* code) = nullptr;
    void* (*handleCode)(Matrix* h) = nullptr;
    Matrix* (*createCell)(int m, int n) = nullptr;
    Matrix* (*createStruct)(int m, int n, int fields, const char* const names[]) = nullptr;
    // The host's allocator: never null (the C library's where a Windows
    // host offers none).
    void* (*calloc)(std::size_t count, std::size_t size) = nullptr;
    void (*free)(void* p) = nullptr;
};
const HostValues& hostValues();

// What libvrtcrt allocates itself (boxes and their arrays) comes from the
// host allocator, so that the host's accounting and its allocation sweep
// see it. A DLL's imports are bound when it is linked and a compiled
// library links libvrt alone, so the Windows build finds hstCalloc and
// hstFree at run time, as it finds the report hook. Out of memory is
// reported, never returned.
void* hostCalloc(std::size_t count, std::size_t size);
void hostFree(void* p);

// Adds libvrtcrt's report hook to the host's table, once (frames.cpp);
// true once the hook is in the table.
void hookReports();
bool reportsHooked();

// ---- Try frames (try.cpp; the record stack's side in frames.cpp) -----------

// Notes the record stack, the innermost frame and the depth in t; gives
// back the records of every frame opened since and restores the rest.
void markFrames(VrtcTry* t);
void unwindFrames(const VrtcTry* t);
bool tryOpen();
// Forgets every try frame (a report abandoned their C frames).
void dropTries();
// Ends a report at the innermost try frame: text is the report as the
// host's channel gets it (fromHost) or libvrtcrt's own text.
[[noreturn]] void catchReport(const char* text, bool fromHost);
// The report of a message with an identifier (null: none).
[[noreturn]] void raise(const char* text, const char* identifier);
// error(id, format, ...): when a, the first argument, reads as an
// identifier (components of letters, digits, '_' and '-' joined by ':',
// at least two), its text goes into id and the result is true.
constexpr int kIdentifierSize = 64;
bool identifierOf(Matrix* a, char (&id)[kIdentifierSize]);
// The message of error(format, ...) and MException (text.cpp): the format
// applied to the arguments, cut to what a report keeps, in fixed storage
// that the next call overwrites.
const char* formatMessage(Matrix* format, int count, Matrix* args[]);

// The traceback (trace.cpp): captureTrace takes the active frames (once
// per report, before they are abandoned), sendTrace writes them through
// addLine, innermost first, and forgets them.
void captureTrace();
void sendTrace(void (*addLine)(const char* line));

extern const char kBadSubscript[];

// The character a text element stands for: libvrt's character code.
inline char charOf(double code) { return static_cast<char>(vrt::charCode(code)); }

}  // namespace vrtc
