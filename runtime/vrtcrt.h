/* The run-time support of code compiled by vrtc: the operations of the
 * matrix language that libvrt leaves to compiled code (element-wise
 * arithmetic and comparisons with scalar expansion, complex elementary
 * functions, general subscripts and subscripted assignment, formatted
 * output), each written once here rather than in every generated file.
 *
 * Complexity is a run-time property of a record. A record holds imaginary
 * parts exactly when its flags carry COMPLEX; every operation here sets the
 * destination's COMPLEX from the values it produces and leaves it real
 * when no imaginary part is nonzero, as the language shows values. Generated
 * code calls vrtcPrepare before a libvrt operation whose result may be
 * complex and vrtcSettle after it.
 *
 * Destinations may be operands (dst == a) everywhere unless said otherwise.
 * Errors go through libvrt's reports (vshError), so they carry the line
 * that generated code stored in vshLineNumber.
 *
 * libvrtcrt is C++ inside (runtime/ in the source tree, one family per
 * file) with this C interface; the inline helpers here stay C99. */
#ifndef VRTCRT_H
#define VRTCRT_H

#include <math.h>

#include "libvrt.h"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Complexity ----------------------------------------------------------- */

/* Gives a the complexity `complex` (nonzero: COMPLEX with a pi array),
 * keeping its values; a record with nonzero imaginary parts made real
 * loses them. A never-set record only has its flag changed. */
void vrtcPrepare(Matrix* a, int complex);
/* A COMPLEX record whose imaginary parts are all zero becomes real. */
void vrtcSettle(Matrix* a);
/* 1 when a holds imaginary parts (after vrtcSettle: a nonzero one). */
int vrtcIsComplex(const Matrix* a);

/* ---- Checks ------------------------------------------------------------------ */

/* Raises "Undefined function or variable 'NAME'". */
void vrtcUndefined(const char* name);
/* A subscript as an int: raises "Subscript indices must either be real
 * positive integers or logicals" unless v is a whole number from 1 to
 * 2147483647, and for a whole number beyond that the size it would need,
 * "Matrix too large: 1x<v>". Inline: loops subscript with it at every
 * element. */
static inline int vrtcIsSubscript(double v) { return v >= 1.0 && v <= 2147483647.0 && v == floor(v); }
VRT_NORETURN void vrtcBadSubscript(double v);
static inline int vrtcSubscript(double v) {
    if (!vrtcIsSubscript(v)) vrtcBadSubscript(v);
    return (int)v;
}
/* The value of a record that must be a scalar (a loop bound, a size):
 * its first real part; raises "Expected a scalar value" when it is empty. */
double vrtcScalar(Matrix* a);
/* Size arguments (zeros(n), reshape(A, m, n)): the whole number v, where a
 * negative value counts as 0; raises "Size arguments must be integers"
 * for NaN or a fraction, "Matrix too large" beyond the int range. */
int vrtcSize(double v);

/* ---- Element-wise operators ------------------------------------------------
 * dst = a OP b with scalar expansion (vshCalcResultSize), real or complex.
 * Comparisons and logical operators give 0/1 (real); < <= > >= compare real
 * parts; == and ~= compare both parts; & | test "nonzero" by the zero rule.
 * Division follows IEEE (1/0 is Inf). Pow gives a complex result where a
 * negative base meets a fractional exponent, or an operand is complex. */
enum {
    VRTC_ADD, VRTC_SUB, VRTC_MUL, VRTC_DIV, VRTC_LDIV, VRTC_POW,
    VRTC_EQ, VRTC_NE, VRTC_LT, VRTC_LE, VRTC_GT, VRTC_GE,
    VRTC_AND, VRTC_OR,
    /* two-operand functions with the same expansion */
    VRTC_REM, VRTC_MOD, VRTC_ATAN2, VRTC_MAX2, VRTC_MIN2
};
void vrtcBinary(Matrix* dst, Matrix* a, Matrix* b, int op);
/* The rows (columns through *cols) of the element-wise result of an
 * ra x ca and an rb x cb operand, as vrtcBinary forms it: an empty operand
 * gives 0x0, otherwise vshCalcResultSize's rule and its mismatch report.
 * Generated code that computes an element-wise expression in one loop
 * sizes its result with this. */
int vrtcShape(int* cols, int ra, int ca, int rb, int cb);

/* dst = OP a: negation, logical not (0/1), unary plus (a numeric copy). */
enum { VRTC_NEG, VRTC_NOT, VRTC_UPLUS };
void vrtcUnary(Matrix* dst, Matrix* a, int op);

/* Element-wise functions. Where the language gives a complex result for a
 * real argument (sqrt and log of negatives, asin and acos beyond [-1, 1])
 * the result is complex; a complex argument gives a complex result. */
enum {
    VRTC_SQRT, VRTC_EXP, VRTC_LOG, VRTC_LOG10, VRTC_SIN, VRTC_COS, VRTC_TAN,
    VRTC_ASIN, VRTC_ACOS, VRTC_ATAN, VRTC_ABS, VRTC_ROUND, VRTC_FIX,
    VRTC_FLOOR, VRTC_CEIL, VRTC_SIGN, VRTC_REAL, VRTC_IMAG, VRTC_CONJ
};
void vrtcFunction(Matrix* dst, Matrix* a, int fn);

/* ---- Subscripts ---------------------------------------------------------------
 * A subscript record is a list of positive whole numbers, or a 0/1 mask
 * with as many elements as the subscripted dimension (vrtFindIndex's rule).
 * A null subscript stands for ':'. Reads check bounds; assignments grow
 * the variable (zeros fill) and expand a scalar right-hand side. dst may
 * not be the variable or a subscript in the reads. */
void vrtcIndex1(Matrix* dst, Matrix* a, Matrix* s);
void vrtcIndex2(Matrix* dst, Matrix* a, Matrix* rows, Matrix* cols);
void vrtcAssign1(Matrix* a, Matrix* s, Matrix* b);
void vrtcAssign2(Matrix* a, Matrix* rows, Matrix* cols, Matrix* b);
/* A(s) = [], A(rows, :) = [], A(:, cols) = []: which is 0, 1 or 2. */
void vrtcDelete(Matrix* a, Matrix* s, int which);

/* ---- Reductions and construction ---------------------------------------------
 * Column by column for a matrix, one value for a vector, as sum does. */
enum { VRTC_SUM, VRTC_PROD, VRTC_CUMSUM, VRTC_MAX, VRTC_MIN, VRTC_ANY, VRTC_ALL };
void vrtcReduce(Matrix* dst, Matrix* a, int fn);
/* [m, i] = max(a) / min(a): values and 1-based positions (the first of
 * equal values); NaN is skipped unless all are NaN. */
void vrtcMaxIndex(Matrix* values, Matrix* positions, Matrix* a, int isMin);
void vrtcEye(Matrix* dst, int m, int n);
/* norm(a) for a vector (2-norm); p is 1, 2 or Inf. */
double vrtcNorm(Matrix* a, double p);

/* ---- Text and output -------------------------------------------------------- */

/* num2str of a value (a scalar or a row): whole numbers as %d, others with
 * up to 5 significant digits beyond the integer part, as the language does. */
void vrtcNum2str(Matrix* dst, Matrix* a);
/* sprintf / fprintf / error: the format (a text record) applied to the
 * elements of args[0..count-1] in order, repeated while elements remain;
 * %d %i %u %f %e %g %s %c %% with flags, width and precision, and the
 * escapes \n \t \\ in the format. */
void vrtcSprintf(Matrix* dst, Matrix* format, int count, Matrix* args[]);
void vrtcFprintf(Matrix* format, int count, Matrix* args[]);
void vrtcErrorFormat(Matrix* format, int count, Matrix* args[]);
/* disp: texts line by line, numbers as the host displays them without the
 * name line; an empty value prints nothing. */
void vrtcDisp(Matrix* a);
/* case matching of switch: numbers equal to the switch value (a scalar), or
 * texts equal by strcmp. */
int vrtcCaseMatch(Matrix* value, Matrix* candidate);

/* ---- Calls between compiled functions ---------------------------------------
 * A compiled function keeps its records in a frame: vrtcEnterFrame opens
 * one of `count` records, each initialised as vrtInitialMatrix with
 * NEVER_SET, from a record stack of libvrtcrt's own (chunks from the
 * standard allocator that never move, so pointers to records stay valid
 * for the frame's life; not the C stack, so deep recursions of large
 * frames cannot overflow it), links it as the innermost frame and counts
 * the call depth: a call deeper than VRTC_MAX_DEPTH raises "Maximum
 * recursion limit of 500 reached" instead of overflowing the stack.
 * vrtcLeaveFrame releases every record of the innermost frame
 * (vrtFreeStorage: borrowed and unowned records give back nothing), gives
 * its records back to the stack and unlinks it.
 *
 * A report abandons every open frame: libvrtcrt's report hook, which the
 * first vrtcEnterFrame (or operation that holds something) adds to the
 * host's table when the host offers one (qornuAddReportHook, found at run
 * time; an unloaded library takes it out again), releases the records of every
 * open frame and everything libvrtcrt's operations hold, resets the record
 * stack and the depth and unlinks all frames before the host's error
 * handler runs, so that an error channel that leaves by longjmp loses
 * nothing. Under a host without the hook, the first vrtcEnterFrame at
 * depth 0 releases the frames an abandoned call left.
 *
 * vrtcEnter (count in, without a frame; out by --vrtcDepth) is the same
 * depth count; a host entry point starts the count at 0. */
#define VRTC_MAX_DEPTH 500
typedef struct VrtcFrame {
    struct VrtcFrame* prev;
    Matrix* records;
    int count;
    void* chunk; /* private: the record stack's chunk that holds the records */
} VrtcFrame;
Matrix* vrtcEnterFrame(VrtcFrame* frame, int count);
void vrtcLeaveFrame(VrtcFrame* frame);

extern int vrtcDepth;
VRT_NORETURN void vrtcTooDeep(void);
static inline void vrtcEnter(void) {
    if (++vrtcDepth > VRTC_MAX_DEPTH) vrtcTooDeep();
}

/* ---- Values that are not matrices -------------------------------------------
 * Cell arrays, structures and function handles live in boxes of this
 * library's own (VrtcBox, from the host allocator, so that the host's
 * allocation accounting sees them). A record carries a box when its flags
 * hold VRTC_BOXED: pi then points at the box, and the rest of the record
 * reads to libvrt as an empty real 0x0 matrix that owns nothing (pr null,
 * capacity 0), so that no libvrt operation reads or releases the box.
 * Compiled code therefore hands libvrt a record that may carry a box only
 * through vrtcNumeric, copies such records with vrtcCopy or vrtcMove and
 * releases them with vrtcFree; the frames release boxes with their records.
 *
 * A box is shared by the records that carry it (refs counts them) until
 * one of them is written: vrtcUnshare gives the writer a box of its own,
 * so that assignment copies, as values of the language do, at the cost of
 * a copy only when a shared value is changed. The items of a box are
 * records of the same rules (an item may carry a box itself); an item
 * never set reads as [].
 */
#define VRTC_BOXED 0x100
enum { VRTC_MATRIX = 0, VRTC_CELL = 1, VRTC_STRUCT = 2, VRTC_HANDLE = 3 };
/* The C form of every compiled function's body, so that a handle can call it. */
typedef int (*VrtcCode)(int nout, Matrix* out[], int nin, Matrix* in[]);
typedef struct VrtcBox {
    int kind;
    int refs;     /* records that carry the box */
    int m, n;     /* cells and structures: the array's shape */
    int fields;   /* structures: the number of fields; handles: of captured values */
    int room;     /* items allocated */
    /* cells: the m*n values, column-major; structures: element k's field f
     * at items[k * fields + f]; handles: the captured values */
    Matrix* items;
    char** names; /* structures: the field names, in order (room for `fields`) */
    VrtcCode code; /* handles: the function called */
    char* text;    /* handles: the text func2str gives */
} VrtcBox;

static inline int vrtcIsBoxed(const Matrix* a) { return (a->flags & VRTC_BOXED) != 0; }
static inline VrtcBox* vrtcBoxOf(const Matrix* a) { return (VrtcBox*)(void*)a->pi; }
/* VRTC_MATRIX for a matrix or text (or a record never set), else the box's kind. */
static inline int vrtcKind(const Matrix* a) { return vrtcIsBoxed(a) ? vrtcBoxOf(a)->kind : VRTC_MATRIX; }
/* A record as an operand of a matrix operation: raises "Conversion to
 * double from cell is not possible." (struct, function_handle) when it
 * carries a box. */
VRT_NORETURN void vrtcNotNumeric(const Matrix* a);
static inline Matrix* vrtcNumeric(Matrix* a) {
    if (a->flags & VRTC_BOXED) vrtcNotNumeric(a);
    return a;
}
/* The shape of any value (libvrt's NEVER_SET rule for records): rows,
 * columns, size in dimension d (1 beyond the second), length. */
int vrtcRows(Matrix* a);
int vrtcColumns(Matrix* a);
static inline int vrtcDimension(Matrix* a, int d) { return d == 1 ? vrtcRows(a) : d == 2 ? vrtcColumns(a) : 1; }
static inline int vrtcLength(Matrix* a) {
    int m = vrtcRows(a), n = vrtcColumns(a);
    return m == 0 || n == 0 ? 0 : m > n ? m : n;
}
/* The language's class name of a box's kind ("cell", "struct",
 * "function_handle"); null for a matrix. */
const char* vrtcKindName(const Matrix* a);
/* dst = class(a): the kind's name, or 'char' for a text and 'double'. */
void vrtcClass(Matrix* dst, Matrix* a);
/* dst releases its value and carries a new box of the kind, refs 1, shape
 * m x n (cells and structures) with `fields` fields or captured values;
 * every item never set, every name null. Returns the box. */
VrtcBox* vrtcNewBox(Matrix* dst, int kind, int m, int n, int fields);
/* dst = src: a box is shared, a matrix copied (with its complexity). */
void vrtcCopy(Matrix* dst, Matrix* src);
/* dst takes src's value and src is left never set (nothing is copied). */
void vrtcMove(Matrix* dst, Matrix* src);
/* Releases a's value, box or storage; a is left never set. */
void vrtcFree(Matrix* a);
/* The box a carries, made its own (copied one level when shared). */
VrtcBox* vrtcUnshare(Matrix* a);
/* a(subs...) and a(subs...) = b (count subscripts, a null one for ':') for
 * a value that may carry a box, or a right side that may: a matrix's
 * subscripts as vrtcIndex1/2 and vrtcAssign1/2 take them, a cell's or a
 * structure array's elements, or, for a(args...) of a handle, a call with
 * the values as arguments that gives its first output. */
void vrtcParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]);
void vrtcParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b);
/* Names field f of a structure box (a copy of name). */
void vrtcNameField(VrtcBox* box, int f, const char* name);
/* The position of a structure's field, or -1 when it has none of the name. */
int vrtcFieldIndex(const VrtcBox* box, const char* name);
/* The field of that name of the structure s carries (made its own), added
 * (never set in every element) when missing; returns its position. */
int vrtcAddField(Matrix* s, const char* name);
/* Reshapes the cell or structure array s carries (made its own) to m x n,
 * keeping element (i, j) where both shapes have it; new elements are never
 * set (cells: [] when read). */
void vrtcResizeBox(Matrix* s, int m, int n);
/* dst = a handle that calls code, with the text func2str gives and
 * `captured` captured values (the box's items, never set until the caller
 * sets them), which the code receives before the call's own arguments. */
VrtcBox* vrtcNewHandle(Matrix* dst, VrtcCode code, const char* text, int captured);
/* Calls the handle h with nin arguments into nout outputs (out holds at
 * least one record, also when nout is 0), as a call of a compiled function:
 * returns 1 when the function set its first output. Raises an error naming
 * the class when h is not a handle. */
int vrtcCallHandle(Matrix* h, int nout, Matrix* out[], int nin, Matrix* in[]);
/* Shows a value under its name as an unsuppressed assignment does. */
void vrtcShow(Matrix* a, const char* name);
/* A host entry point's result: raises an error naming the kind when the
 * host cannot take the value (a host without cells and structures, or a
 * handle). */
void vrtcCheckReturn(Matrix* a);
/* A host entry point's argument that is a cell or a structure of the
 * stand-in host: dst (never set) takes a copy, and 1 is returned; 0 for
 * any other argument. */
int vrtcImportBox(Matrix* dst, Matrix* host);
/* A result that carries a box becomes a new host value in *out (1);
 * 0 for a matrix, which the caller returns. */
int vrtcReturnBox(Matrix** out, Matrix* a);

/* ---- Cells and structures: the forms of the language -----------------------
 * Subscripts follow the matrix subscripts' rules and errors (a null one
 * for ':'). A list (c{:}, s.f of a structure array) is a 1xN cell whose
 * items borrow the values they name: it lives only until its statement
 * consumes it (vrtcBuild, vrtcCallList, vrtcDeal). The writers return the
 * record of the element or field written, inside the value's box (made its
 * own, created or grown as the language does), valid until the value
 * changes again. dst may not be the value read or a subscript. */
/* c{subs}: the one element (raises when the subscripts name another count). */
void vrtcBrace(Matrix* dst, Matrix* c, int count, Matrix* subs[]);
/* c{subs} as a list. */
void vrtcBraceList(Matrix* dst, Matrix* c, int count, Matrix* subs[]);
/* c{subs} = ...: c a cell (or never set or [], which becomes one). */
Matrix* vrtcBraceRef(Matrix* c, int count, Matrix* subs[]);
/* s.name of a 1x1 structure; the field of every element as a list. */
void vrtcField(Matrix* dst, Matrix* s, const char* name);
void vrtcFieldList(Matrix* dst, Matrix* s, const char* name);
/* s.name = ... (s a 1x1 structure, or never set or [], which becomes one),
 * s(subs).name = ... (a structure array, grown). */
Matrix* vrtcFieldRef(Matrix* s, const char* name);
Matrix* vrtcElementFieldRef(Matrix* s, int count, Matrix* subs[], const char* name);
/* The field name a text gives (s.(name)); valid until the next call. */
const char* vrtcName(Matrix* text);
/* [ ... ] (braces 0) or { ... } (braces 1) of `rows` rows of widths[r]
 * parts each; a part whose spread[k] is set is a list, standing for its
 * items. Cells concatenate with cells in brackets; in braces every value is
 * one element. */
void vrtcBuild(Matrix* dst, int braces, int rows, const int widths[], Matrix* parts[], const int spread[]);
/* a(subs) = [] for a value that may carry a box: a matrix's deletion
 * (one subscript, or two of which one is ':'), a cell's or a structure
 * array's elements. */
void vrtcParenDelete(Matrix* a, int count, Matrix* subs[]);
/* Calls code with a list's items as arguments (at most `most`, -1 for any). */
int vrtcCallList(VrtcCode code, int most, int nout, Matrix* out[], Matrix* list);
/* [a, b, ...] = list: the first nout items into out (copies). */
void vrtcDeal(Matrix* list, int nout, Matrix* out[]);
/* varargin: the arguments from position first on, as a 1xN cell. */
void vrtcVarargin(Matrix* dst, int first, int nin, Matrix* in[]);
/* varargout: its items into out[first..nout-1]; 1 when out[0] was set by it. */
void vrtcVarargout(Matrix* list, int first, int nout, Matrix* out[]);

/* ---- Scalar helpers for values kept in C doubles ------------------------- */

static inline double vrtcRem(double x, double y) { return fmod(x, y); }
static inline double vrtcMod(double x, double y) {
    double r;
    if (y == 0.0) return x;
    r = fmod(x, y);
    if (r != 0.0 && ((r < 0.0) != (y < 0.0))) r += y;
    return r;
}
static inline double vrtcFix(double x) { return x < 0.0 ? ceil(x) : floor(x); }
static inline double vrtcSign(double x) { return x > 0.0 ? 1.0 : x < 0.0 ? -1.0 : x == x ? 0.0 : x; }
static inline double vrtcMax(double a, double b) { return (b > a || a != a) ? b : a; }
static inline double vrtcMin(double a, double b) { return (b < a || a != a) ? b : a; }
static inline double vrtcTruth(double x) { return x != 0.0; }
/* A value as a truth of the language (a condition, an operand of ~, &, |,
 * && or ||): nonzero is true, and NaN is none, "NaN's cannot be converted
 * to logicals". vrtcIfCondition: the same for a record (every element
 * nonzero, as vrtIfCondition, after the check of every element). */
VRT_NORETURN void vrtcNanLogical(void);
static inline int vrtcLogical(double x) {
    if (x != x) vrtcNanLogical();
    return x != 0.0;
}
int vrtcIfCondition(Matrix* a);

#ifdef __cplusplus
}
#endif

#endif
