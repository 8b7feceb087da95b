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
#include <setjmp.h>
#include <stddef.h>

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
 * dst = a OP b with implicit expansion (vrtcShape), real or complex.
 * Comparisons and logical operators give 0/1 (real); < <= > >= compare real
 * parts; == and ~= compare both parts; & | test "nonzero" by the zero rule.
 * Division follows IEEE (1/0 is Inf). Pow gives a complex result where a
 * negative base meets a fractional exponent, or an operand is complex. */
enum {
    VRTC_ADD, VRTC_SUB, VRTC_MUL, VRTC_DIV, VRTC_LDIV, VRTC_POW,
    VRTC_EQ, VRTC_NE, VRTC_LT, VRTC_LE, VRTC_GT, VRTC_GE,
    VRTC_AND, VRTC_OR,
    /* two-operand functions with the same expansion */
    VRTC_REM, VRTC_MOD, VRTC_ATAN2, VRTC_MAX2, VRTC_MIN2,
    /* element-wise mathematics: the element rule is vrtcMathPair (math.cpp) */
    VRTC_HYPOT, VRTC_NTHROOT, VRTC_GCD, VRTC_LCM, VRTC_BITAND, VRTC_BITOR, VRTC_BITXOR,
    VRTC_BITSHIFT, VRTC_XOR, VRTC_BETA, VRTC_REALPOW, VRTC_ROUNDN, VRTC_ROUNDSIG
};
void vrtcBinary(Matrix* dst, Matrix* a, Matrix* b, int op);
/* The rows (columns through *cols) of the element-wise result of an
 * ra x ca and an rb x cb operand, as vrtcBinary forms it: each extent is
 * the operands' common one, or the other's where one of them is 1 (a
 * column against a row gives a matrix, 0 against 1 gives 0); other sizes
 * raise "Array shape mismatch: combining RAxCA with RBxCB". Generated code
 * that computes an element-wise expression in one loop sizes its result
 * with this, and reads operand element (i, j) at i*(m == rows) + j*(n ==
 * cols ? m : 0). */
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

/* ---- Elements by C-double subscripts ----------------------------------------
 * a(k), a(i, j) read as a real element, and a(k) = v, a(i, j) = v, with
 * subscripts kept in C doubles: inline, one test of the subscripts against
 * the record's extents and a load or store. Everything else (a subscript
 * that is no whole number from 1, one beyond the record, a never-set or
 * complex record, growth) takes the slow path: vrtcSubscript's checks and
 * libvrt's vrtGetReal*Element / vrtSetReal*Element, then vrtcSettle after a
 * write. Reads use the record as it is, as vrtGetRealMatrixElement does. */
double vrtcGet1Slow(Matrix* a, double k);
double vrtcGet2Slow(Matrix* a, double i, double j);
void vrtcSet1Slow(Matrix* a, double k, double value);
void vrtcSet2Slow(Matrix* a, double i, double j, double value);
#if defined(__GNUC__)
#  define VRTC_LIKELY(c) __builtin_expect(!!(c), 1)
#else
#  define VRTC_LIKELY(c) (c)
#endif
/* 0 <= x - 1 < extent and x whole: the position x - 1 in *p. The tests
 * are combined without branches (a position outside is never converted),
 * so that an access costs one branch, taken only on the slow path. */
static inline int vrtcWithin(double x, double extent, int* p) {
    const double z = x - 1.0;
    const int inside = (z >= 0.0) & (z < extent);
    *p = (int)(inside ? z : 0.0);
    return inside & ((double)*p == z);
}
static inline double vrtcGet1(Matrix* a, double k) {
    int p;
    if (VRTC_LIKELY(vrtcWithin(k, (double)a->m * (double)a->n, &p))) return a->pr[p];
    return vrtcGet1Slow(a, k);
}
static inline double vrtcGet2(Matrix* a, double i, double j) {
    int r, c;
    if (VRTC_LIKELY(vrtcWithin(i, (double)a->m, &r) & vrtcWithin(j, (double)a->n, &c)))
        return a->pr[(size_t)c * (size_t)a->m + (size_t)r];
    return vrtcGet2Slow(a, i, j);
}
static inline void vrtcSet1(Matrix* a, double k, double value) {
    int p;
    if (VRTC_LIKELY(!(a->flags & NEVER_SET) & (a->pi == 0) & vrtcWithin(k, (double)a->m * (double)a->n, &p)))
        a->pr[p] = value;
    else
        vrtcSet1Slow(a, k, value);
}
static inline void vrtcSet2(Matrix* a, double i, double j, double value) {
    int r, c;
    if (VRTC_LIKELY(!(a->flags & NEVER_SET) & (a->pi == 0) & vrtcWithin(i, (double)a->m, &r) &
                    vrtcWithin(j, (double)a->n, &c)))
        a->pr[(size_t)c * (size_t)a->m + (size_t)r] = value;
    else
        vrtcSet2Slow(a, i, j, value);
}

/* ---- Loops over ranges ---------------------------------------------------------
 * for k = start:step:stop takes exactly the elements the range would hold
 * (vrtColon, vrtColon2, vrtMatrixColon: libvrt's plan of the range) without
 * building it: vrtc*RangeLoop plans the loop (returned by value, so that
 * the loop's plan is a local whose address no call takes, kept in
 * registers), and pass i (0, 1, ... while i < count) takes
 * vrtcRangeValue(&plan, i). count is a double with no
 * element limit (+Inf for an unbounded range such as 1:Inf). A range from
 * an infinite start raises "Matrix too large: 1xInf". Record operands: the
 * first element of each, and an empty operand gives no pass; step null
 * for start:stop. */
typedef struct VrtcRange {
    double count, start, step, stop;
    double grid, r; /* the running grid index, then element = grid*step + r */
    int lastIsStop;
} VrtcRange;
VrtcRange vrtcRangeLoop(double start, double step, double stop);
VrtcRange vrtcUnitRangeLoop(double start, double stop);
VrtcRange vrtcRecordRangeLoop(Matrix* start, Matrix* step, Matrix* stop);
/* The recurrence of libvrt's range building: start, then the grid index as
 * a running sum k + 1, k + 2, ... times step plus r, and stop as the last
 * element when the range ends on it. Passes are taken in order, once each. */
static inline double vrtcRangeValue(VrtcRange* loop, double i) {
    if (loop->lastIsStop && i == loop->count - 1.0) return loop->stop;
    if (i == 0.0) return loop->start;
    loop->grid += 1.0;
    return loop->grid * loop->step + loop->r;
}

/* ---- Range subscripts without index vectors --------------------------------
 * a(r) and a(r, c) with each subscript ':' (VRTC_AXIS_COLON), a scalar
 * (SCALAR: start), start:stop (UNIT) or start:step:stop (STEPPED), the
 * range's elements as libvrt's range holds them. vrtcSpanOf gives 1 and
 * the span when the positions are one arithmetic run inside a real,
 * non-text a: element k of the result is rec->pr[offset + k*stride], the
 * result m x n as the subscripted read shapes it; otherwise 0, and the
 * caller goes the general way (vrtcIndex1/2, whose errors and values
 * these equal). vrtcSpanWhole makes a span of a whole record (a read the
 * general way, which may be complex); vrtcSpanCopy copies a span into dst
 * (not its record), with the imaginary parts of such a whole span.
 * vrtcAssignSpan stores b (real, non-text, not a, with as many elements as
 * the span or one) into a's span and gives 1, or gives 0 having changed
 * nothing: the caller then assigns the general way. */
enum { VRTC_AXIS_COLON, VRTC_AXIS_SCALAR, VRTC_AXIS_UNIT, VRTC_AXIS_STEPPED };
typedef struct VrtcAxis {
    int kind;
    double start, step, stop;
} VrtcAxis;
typedef struct VrtcSpan {
    Matrix* rec;
    ptrdiff_t offset, stride;
    int m, n;
} VrtcSpan;
int vrtcSpanOf(VrtcSpan* span, Matrix* a, int count, const VrtcAxis* axes);
void vrtcSpanWhole(VrtcSpan* span, Matrix* a);
void vrtcSpanCopy(Matrix* dst, const VrtcSpan* span);
int vrtcAssignSpan(Matrix* a, int count, const VrtcAxis* axes, Matrix* b);

/* ---- Appending ---------------------------------------------------------------
 * dst = [a, b], as vrtCatenateColumns; when dst is a (s = [s, x]) and both
 * are real rows, a grows in place by libvrt's growth rule (vrtGrowVector),
 * so appending in a loop does not copy a each time. */
void vrtcCatenateColumns(Matrix* dst, Matrix* a, Matrix* b);

/* ---- Reductions and construction ---------------------------------------------
 * Column by column for a matrix, one value for a vector, as sum does. */
enum { VRTC_SUM, VRTC_PROD, VRTC_CUMSUM, VRTC_MAX, VRTC_MIN, VRTC_ANY, VRTC_ALL };
void vrtcReduce(Matrix* dst, Matrix* a, int fn);
/* [m, i] = max(a) / min(a): values and 1-based positions (the first of
 * equal values); NaN is skipped unless all are NaN. */
void vrtcMaxIndex(Matrix* values, Matrix* positions, Matrix* a, int isMin);
/* The same along a dimension: dim a positive whole number or 'all' (not
 * for cumsum); a dimension beyond the second gives each element alone.
 * vrtcExtremesDim is max(a, b, dim) / min: b must be [], dim may be null,
 * positions may be null; 'all' gives linear positions. Empty operands keep
 * the language's shapes: sum(zeros(0, 3)) is [0 0 0], max(zeros(0, 3)) 0x3. */
void vrtcReduceDim(Matrix* dst, Matrix* a, int fn, Matrix* dim);
/* A dimension given as a number (size(x, d)): a positive whole number,
 * reported otherwise. */
int vrtcDimensionArg(double d);
void vrtcExtremesDim(Matrix* values, Matrix* positions, Matrix* a, Matrix* b, Matrix* dim, int isMin);
void vrtcEye(Matrix* dst, int m, int n);
/* [p1, p2, ...] (vertical 0) or [p1; p2; ...] (vertical 1) of count >= 2
 * parts, exactly as the chain vrtCatenateColumns/vrtCatenateRows(dst, p1,
 * p2), then (dst, dst, pk) with each step prepared complex when `complex`
 * and settled, would build it: one call for a long literal's row. dst may
 * be parts[0] but no later part. */
void vrtcCatenate(Matrix* dst, int count, Matrix* parts[], int vertical, int complex);
/* norm(a) for a vector (2-norm); p is 1, 2 or Inf. */
double vrtcNorm(Matrix* a, double p);

/* ---- Text and output -------------------------------------------------------- */

/* num2str of a value: whole numbers as %d, others with up to 5 significant
 * digits beyond the integer part, as the language does; a matrix in columns
 * of one width. how (null: none) is a precision (every element %.<how>g) or
 * a format applied to each row, the rows padded on the right. */
void vrtcNum2str(Matrix* dst, Matrix* a, Matrix* how);
/* sprintf / fprintf / error: the format (a text record) applied to the
 * elements of args[0..count-1] in order, repeated while elements remain;
 * %d %i %u %f %e %E %g %G %x %X %o %c %s %% with the flags - + space 0 #,
 * width and precision (or * from the arguments), and the escapes of the
 * format (\n \t \\ \a \r \xHH \ooo ...). A value an integer conversion
 * cannot write is written as %g; %s of a whole number is its character. */
void vrtcSprintf(Matrix* dst, Matrix* format, int count, Matrix* args[]);
/* vrtcFprintf returns the number of characters written. */
int vrtcFprintf(Matrix* format, int count, Matrix* args[]);
void vrtcErrorFormat(Matrix* format, int count, Matrix* args[]);
/* disp: texts line by line, numbers as the host displays them without the
 * name line; an empty value prints nothing. */
void vrtcDisp(Matrix* a);
/* The display of results and of disp: format WORD is vrtcFormat(WORD),
 * format alone vrtcFormat(0) (the short style, the start); the word is
 * short, long, compact or loose (the last two change nothing), in any
 * case, otherwise a report. vrtcPrint shows a result
 * as vrtPrint does in the short format (through the host's printer) and
 * with 16 significant digits in the long one, writing through vrtPuts. */
void vrtcFormat(Matrix* word);
void vrtcPrint(Matrix* a, const char* name);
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
 * A report no try frame catches (below) abandons every open frame:
 * libvrtcrt's report hook, which the
 * first vrtcEnterFrame (or operation that holds something) adds to the
 * host's table when the host offers one (qornuAddReportHook, found at run
 * time; an unloaded library takes it out again), releases the records of every
 * open frame and everything libvrtcrt's operations hold, resets the record
 * stack and the depth and unlinks all frames before the host's error
 * handler runs, so that an error channel that leaves by longjmp loses
 * nothing. Under a host without the hook, the frame a host entry point
 * opens (at depth -1) first releases the frames an abandoned call left.
 *
 * vrtcEnter (count in, without a frame; out by --vrtcDepth) is the same
 * depth count; a host entry point starts the count at 0. */
#define VRTC_MAX_DEPTH 500
/* The traceback: every compiled function starts with vrtcTrace(&site),
 * its name and source file; a report then shows, after its text, one line
 * "  in FUNCTION at FILE:LINE" per active call, innermost first, through
 * the host's qornuAddReportLine (looked up as qornuAddReportHook is; a
 * host without it shows the report's text alone). */
typedef struct VrtcSite {
    const char* function;
    const char* file;
} VrtcSite;
void vrtcTrace(const VrtcSite* site);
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
/* A scalar version has its depth as an argument. A lean one (no records,
 * no try) is counted by its caller: vrtcEnterLean refuses the call at
 * that depth as vrtcEnter would (vrtcTooDeepAt: the caller's depth and
 * line then in the globals) and notes the callee's site and the caller's
 * line as vrtcTrace does (depth 2 and more: the host's call is a generic
 * version's). */
extern const VrtcSite* vrtcTraceSites[VRTC_MAX_DEPTH + 2];
extern int vrtcTraceLines[VRTC_MAX_DEPTH + 2];
static inline void vrtcTooDeepAt(int depth, int line) {
    vrtcDepth = depth - 1;
    vshLineNumber = line;
    vrtcTooDeep();
}
static inline void vrtcEnterLean(const VrtcSite* site, int depth, int line) {
    if (depth > VRTC_MAX_DEPTH) vrtcTooDeepAt(depth, line);
    vrtcTraceSites[depth] = site;
    vrtcTraceLines[depth - 1] = line;
}
static inline void vrtcEnter(void) {
    /* Checked before the count, as vrtcEnterFrame does: the call refused
     * is not one of the active calls a report's traceback shows. */
    if (vrtcDepth >= VRTC_MAX_DEPTH) vrtcTooDeep();
    ++vrtcDepth;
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
enum { VRTC_MATRIX = 0, VRTC_CELL = 1, VRTC_STRUCT = 2, VRTC_HANDLE = 3, VRTC_MAP = 4 };
/* The C form of every compiled function's body, so that a handle can call it. */
typedef int (*VrtcCode)(int nout, Matrix* out[], int nin, Matrix* in[]);
typedef struct VrtcBox {
    int kind;
    int refs;     /* records that carry the box */
    int m, n;     /* cells and structures: the array's shape */
    int fields;   /* structures: the number of fields; handles: of captured values */
    int room;     /* items allocated */
    /* cells: the m*n values, column-major; structures: element k's field f
     * at items[k * fields + f]; handles: the captured values; maps
     * (containers.Map, a handle value: copies share the box and write it
     * in place): m entries, n 1, entry k's key and value at items[2k] and
     * items[2k+1] in key order, fields 1 for number keys, text the key and
     * value types ("char any") */
    Matrix* items;
    char** names; /* structures: the field names, in order (room for `fields`) */
    VrtcCode code; /* handles: the function called */
    char* text;    /* handles: the text func2str gives */
    /* Storage of the box's small values (items that are VRTC_POOLED): blocks
     * from the host allocator, chained, released with the box. */
    void* pool;
} VrtcBox;
/* An item whose elements live in its box's pool: a real value of at most
 * VRTC_SMALL elements, its pr a slot of the pool (the double before it
 * holds the slot's room), its capacity -1 (borrowed, to libvrt: never
 * released through the record, and written only into fresh storage). The
 * mark counts only together with capacity < 0 and a pr. */
#define VRTC_POOLED 0x200
#define VRTC_SMALL 8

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
/* dst takes src's value and src is left never set (nothing is copied, but an
 * element kept in its box's pool, which dst copies). */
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
/* vrtcCallHandle for a call that needs its values: raises "Too many output
 * arguments" when nout is 1 or more and the function gave no first output. */
void vrtcCall(Matrix* h, int nout, Matrix* out[], int nin, Matrix* in[]);
/* a(args...) as a statement: a handle is called for no output (returns 1
 * when it still set dst, as ans); any other value is subscripted into dst
 * as vrtcParen does (returns 1). */
int vrtcCallStatement(Matrix* dst, Matrix* a, int nin, Matrix* in[]);
/* A library's functions by name, for names given at run time. */
typedef struct VrtcNamed {
    const char* name;
    VrtcCode code;
} VrtcNamed;
/* dst = the function f stands for: f itself when a handle, the function of
 * the table of that name when a text (an unknown name is an error naming
 * it); anything else is an error. */
void vrtcFunctionOf(Matrix* dst, Matrix* f, const VrtcNamed* names, int count);
/* func2str: the handle's text (a name, or an anonymous function's text). */
void vrtcFunc2str(Matrix* dst, Matrix* h);
/* isa(a, name): a's class is name (also 'numeric' and 'float' for a matrix
 * that is not a text). */
int vrtcIsa(Matrix* a, Matrix* name);
/* isequal(a, b): matrices and texts by value (NaN is unequal to itself),
 * handles when both are the same handle or name the same function. */
int vrtcIsEqual(Matrix* a, Matrix* b);
/* cellfun (cells 1) and arrayfun (cells 0): the handle f called on each
 * element of the nin data (items of cell arrays, or elements of matrices, all
 * of one shape) into nout outputs (at least one record in out), gathered
 * into matrices of that shape (uniform: each value a 1x1 number) or cell
 * arrays of it. */
void vrtcMap(int cells, Matrix* f, int uniform, int nout, Matrix* out[], int nin, Matrix* in[]);
/* A host entry point's argument that is the host's function handle (a text
 * row of its text whose storage_tag is VRTC_HOST_HANDLE, as the stand-in
 * host keeps one): dst becomes the handle, of the library's function of
 * that name (names) or of the body the host remembers for the text; a
 * handle neither gives is an error naming it. Returns 0, doing nothing,
 * for any other argument. */
#define VRTC_HOST_HANDLE 2
int vrtcImportHandle(Matrix* dst, Matrix* host, const VrtcNamed* names, int count);
/* A host entry point's result that is a handle, as the host's handle (its
 * body remembered when it captured nothing); a host without handles gets
 * vrtcCheckReturn's error. */
void vrtcReturnHandle(Matrix** plhs, Matrix* a);
/* Shows a value under its name as an unsuppressed assignment does. */
void vrtcShow(Matrix* a, const char* name);
/* A host entry point's result: raises an error naming the kind when the
 * host cannot take the value (a cell or a structure under a host without
 * them, a handle unless the host keeps handles). */
void vrtcCheckReturn(Matrix* a);
/* A host entry point's argument that is a cell or a structure of the
 * stand-in host: dst (never set) takes a copy, and 1 is returned; 0 for
 * any other argument. */
int vrtcImportBox(Matrix* dst, Matrix* host);
/* A result that carries a box becomes a new host value in *out (1);
 * 0 for a matrix, which the caller returns. */
int vrtcReturnBox(Matrix** out, Matrix* a);
/* The whole of a host entry point of the function body of nin inputs and
 * nout outputs (their room for varargin and varargout included; line is
 * the function's): the host's arguments imported into a frame (handles by
 * the library's names, cells and structures, matrices), in[] and out[]
 * (the caller's arrays of max(nin, 1) and max(nout, 1)) pointed at its
 * records, the body called, and its results returned as the host's
 * values. */
void vrtcHostEntry(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[], VrtcCode body, int nin, Matrix* in[], int nout,
                   Matrix* out[], int line, const VrtcNamed* names, int count);

/* ---- Catching reports: try/catch ---------------------------------------------
 * A try statement of compiled code opens a try frame (VrtcTry, in the C
 * frame of the function that runs the statement) and calls setjmp on its
 * jump buffer itself:
 *
 *     vrtcTryEnter(&t);
 *     if (setjmp(t.jump) == 0) { ...body...; vrtcTryLeave(&t); }
 *     else { vrtcCaught(err or 0); ...catch body... }
 *
 * While a try frame is open, a report (libvrt's, the host's, this
 * library's) goes to the innermost one instead of the host's error
 * channel: the report hook gives back what this library's operations
 * hold, releases the records of the frames opened after the try frame
 * (those of the calls the report abandons; the records of the function
 * that opened it keep their values), restores the call depth, closes the
 * try frame, keeps the message and longjmps to the try. With no try frame
 * open a report reaches the host's channel unchanged. Under a host without
 * the report hook only this library's own reports are caught (fail(),
 * error() with a format); libvrt's and the host's go to its channel.
 *
 * A body left by break, continue or return closes its try frames with
 * vrtcTryLeave on the outermost one it leaves (the inner ones go with it).
 * A C double of the function that a try body writes is volatile: longjmp
 * keeps only what is in memory. */
typedef struct VrtcTry {
    struct VrtcTry* prev;
    jmp_buf jump;
    /* private: the frames and depth at the try, restored by a catch */
    void* chunk;
    int used;
    VrtcFrame* frame;
    int depth;
} VrtcTry;
void vrtcTryEnter(VrtcTry* t);
void vrtcTryLeave(VrtcTry* t);
/* err (unless null) becomes the caught error: a 1x1 structure with the
 * fields message (the report's text without "Runtime Error: " and its
 * line), identifier (as error(id, format, ...) gave it, else empty) and
 * stack (a 0x1 structure: compiled code keeps no traceback). */
void vrtcCaught(Matrix* err);
/* ME = MException(id, format, ...): the same structure for an error not
 * raised (yet); id must read as an identifier. dst may not be an argument. */
void vrtcMException(Matrix* dst, Matrix* id, Matrix* format, int count, Matrix* args[]);
/* rethrow(err), throw(err), error(err): raises err's message with its identifier (an
 * empty message raises nothing); err must be a structure with a message. */
void vrtcRethrow(Matrix* err);
/* lasterr: the message of the last error caught (empty before any). */
void vrtcLastError(Matrix* dst);

/* ---- Functions that take functions ------------------------------------------
 * The language's solvers, quadratures and integrators, and the functions
 * that make and hand out their options. Each has the form of a compiled
 * function's body: nout outputs into out (at least one record, also when
 * nout is 0), nin arguments in (a handle, numbers, an options structure,
 * texts, as the language calls it). The function a solver calls is any
 * record that carries a handle; it is called through vrtcCallHandle with
 * records of the solver's own frame and must return real numbers. The
 * outputs are written last, so an output may be one of the arguments.
 * What a solver holds lives in a frame, so a report raised by the function
 * it calls releases it with the frames of that call.
 *
 *   [x, fval, exitflag, output] = fzero(f, x0 or [a b], options)  (TolX, MaxIter, MaxFunEvals)
 *   [x, fval, exitflag, output] = fminbnd(f, a, b, options)  (TolX, MaxIter, MaxFunEvals)
 *   [x, fval, exitflag, output] = fminsearch(f, x0, options) (TolX, TolFun, MaxIter, MaxFunEvals)
 *   q = integral(f, a, b, 'AbsTol', t, 'RelTol', t)         (f called with a row of points)
 *   [q, count] = quad(f, a, b, tol)                          (f called with a row of points)
 *   z = trapz(y), trapz(x, y); z = cumtrapz(y), cumtrapz(x, y)
 *   [t, y] = ode45(f, tspan, y0, options), ode23 (RelTol, AbsTol, MaxStep,
 *            InitialStep, Refine); one output: a structure (solver, x, y)
 *   options = optimset(old, 'Name', value, ...), odeset(...)
 *   [a, b, ...] = deal(x) or deal(x, y, ...) */
int vrtcFzero(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcFminbnd(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcFminsearch(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcIntegral(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcQuad(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcTrapz(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcCumtrapz(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcOde45(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcOde23(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcOptimset(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcOdeset(int nout, Matrix* out[], int nin, Matrix* in[]);
int vrtcDeal(int nout, Matrix* out[], int nin, Matrix* in[]);

/* ---- Cells and structures: the forms of the language -----------------------
 * Subscripts follow the matrix subscripts' rules and errors (a null one
 * for ':'). A list (c{:}, s.f of a structure array) is a cell whose m*n
 * items, in order, are the values it names (borrowed, or the cell itself
 * shared for c{:}): it lives only until its statement consumes it
 * (vrtcBuild, vrtcCallList, vrtcDealList). The writers return the
 * record of the element or field written, inside the value's box (made its
 * own, created or grown as the language does), valid until the value
 * changes again. dst may not be the value read or a subscript. */
/* c{subs}: the one element (raises when the subscripts name another count). */
void vrtcBrace(Matrix* dst, Matrix* c, int count, Matrix* subs[]);
/* c{subs} as a list. */
void vrtcBraceList(Matrix* dst, Matrix* c, int count, Matrix* subs[]);
/* c{subs} = ...: c a cell (or never set or [], which becomes one). */
Matrix* vrtcBraceRef(Matrix* c, int count, Matrix* subs[]);
/* The same writers with the store: the element or field takes b's value
 * (moved when take is 1, copied otherwise); a small real value is copied
 * into the box's pool, so that b keeps its storage for the next value. */
void vrtcBraceStore(Matrix* c, int count, Matrix* subs[], Matrix* b, int take);
void vrtcFieldStore(Matrix* s, const char* name, Matrix* b, int take);
void vrtcElementFieldStore(Matrix* s, int count, Matrix* subs[], const char* name, Matrix* b, int take);
/* a' (conjugate 1) and a.' of any value: a cell's or a structure array's
 * elements transposed (each element as it is), a matrix's as libvrt's. */
void vrtcTransposeValue(Matrix* dst, Matrix* a, int conjugate);
/* global x of any value: a cell, a structure or a handle is kept by the
 * library (until a matrix is assigned or the library is unloaded), a
 * matrix or a text by libvrt's globals. */
void vrtcGetGlobal(Matrix* dst, const char* name);
void vrtcSetGlobal(const char* name, Matrix* a);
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
/* fliplr (lr 1) and flipud (lr 0) of a cell or a structure array a into
 * dst (which may be a): the same elements in the reversed order. */
void vrtcFlipElements(Matrix* dst, Matrix* a, int lr);
/* a(subs) = [] for a value that may carry a box: a matrix's deletion
 * (one subscript, or two of which one is ':'), a cell's or a structure
 * array's elements. */
void vrtcParenDelete(Matrix* a, int count, Matrix* subs[]);
/* Calls code with a list's items as arguments (at most `most`, -1 for any). */
int vrtcCallList(VrtcCode code, int most, int nout, Matrix* out[], Matrix* list);
/* [a, b, ...] = list: the first nout items into out (copies). */
void vrtcDealList(Matrix* list, int nout, Matrix* out[]);
/* varargin: the arguments from position first on, as a 1xN cell. */
void vrtcVarargin(Matrix* dst, int first, int nin, Matrix* in[]);
/* varargout: its items into out[first..nout-1]; 1 when out[0] was set by it. */
void vrtcVarargout(Matrix* list, int first, int nout, Matrix* out[]);

/* ---- Functions of cells and structures -------------------------------------
 * Arguments may be any value; each function checks the kinds and raises
 * the language's error. Results go into dst whatever it held (dst may be an
 * argument); a null output of several is not computed. Texts' elements
 * are character codes, logical results 0/1. */
/* cell(n) (n x n), cell(m, n), cell([m n]): a cell of [] items. */
void vrtcCell(Matrix* dst, int count, Matrix* args[]);
/* num2cell: each element of a matrix (or item of a cell) in a cell of
 * the same shape. */
void vrtcNum2cell(Matrix* dst, Matrix* a);
/* cellstr: the rows of a text without trailing whitespace, as a column
 * cell; a cell of texts as it is. */
void vrtcCellstr(Matrix* dst, Matrix* a);
/* char(args...): the rows of texts, numbers (as character codes) and
 * cells of texts, one under another, padded with blanks; an empty
 * argument among several is a blank row. */
void vrtcChar(Matrix* dst, int count, Matrix* args[]);
/* cell2mat: the items joined as [c{1,1}, c{1,2}, ...; c{2,1}, ...]. */
void vrtcCell2mat(Matrix* dst, Matrix* c);
/* struct(name, value, ...): a cell value gives each element of a structure
 * array its own (1x1 cells give their one value to all); struct() is a
 * 1x1 structure without fields. */
void vrtcStruct(Matrix* dst, int count, Matrix* args[]);
/* fieldnames (a column cell), isfield of one name (an int) or of a cell of
 * names (a logical array of its shape), rmfield of a name or a cell of
 * names, getfield(s, name) of s(1), setfield(s, name, value) of s(1). */
void vrtcFieldnames(Matrix* dst, Matrix* s);
int vrtcIsFieldName(Matrix* s, Matrix* name);
void vrtcIsField(Matrix* dst, Matrix* s, Matrix* names);
void vrtcRmfield(Matrix* dst, Matrix* s, Matrix* names);
void vrtcGetfield(Matrix* dst, Matrix* s, Matrix* name);
void vrtcSetfield(Matrix* dst, Matrix* s, Matrix* name, Matrix* value);
/* [t, positions] = orderfields(s): the fields sorted by name (character
 * codes); positions (a column) where each came from. */
void vrtcOrderfields(Matrix* dst, Matrix* positions, Matrix* s);
/* iscellstr: 1 for a cell whose every item is a text. */
int vrtcIsCellstr(Matrix* a);
/* strsplit(s) at runs of whitespace, strsplit(s, d) at runs of the
 * delimiter d or of any of a cell of them (the longest first; d's escapes
 * \n \t \r \f \v \0 \\ read): a 1xN cell. delimiters null: whitespace.
 * strsplit(s, d, 'CollapseDelimiters', false) (option and value, or null)
 * cuts at each delimiter, a run giving empty pieces. */
void vrtcStrsplit(Matrix* dst, Matrix* s, Matrix* delimiters, Matrix* option, Matrix* value);
/* strjoin(c) with ' ' between the texts, strjoin(c, d) with d (escapes
 * read), in the cell's element order. */
void vrtcStrjoin(Matrix* dst, Matrix* c, Matrix* delimiter);
/* strcat: without cells, texts joined row by row, each without its
 * trailing whitespace; with a cell, a cell element by element (1x1
 * operands reach every element), texts trimmed, the cells' items not. */
void vrtcStrcat(Matrix* dst, int count, Matrix* args[]);
/* strcmp / strcmpi (fold 1) of two values: 1 when both are texts of the
 * same shape and characters; of a text and a cell or two cells, a logical
 * array of the cell's shape (two cells: the same shape, or one 1x1). */
int vrtcSameText(Matrix* a, Matrix* b, int fold);
void vrtcStrcmpCells(Matrix* dst, Matrix* a, Matrix* b, int fold);
/* regexp(s, pattern, options...) into out[0..nout-1] (out holds at least
 * one record; s a text, or a cell of texts that gives cells of its shape
 * holding each text's outputs): the outputs the options 'match',
 * 'tokens', 'names' (a structure array, a field per named token), 'split',
 * 'start' and 'end' name, in their order (none named: start, end); 'once' gives
 * the first match's outputs unwrapped, 'ignorecase' folds letters. The
 * syntax regexp.cpp covers: literals and escapes, ., classes, \d \w \s
 * and their negations, ^ $ \< \>, groups (capturing, (?:...), (?<name>...)),
 * |, * + ? {m} {m,} {m,n} and their lazy forms. Empty matches are skipped. */
void vrtcRegexp(int nout, Matrix* out[], Matrix* s, Matrix* pattern, int count, Matrix* options[]);
/* regexprep(s, pattern, replacement, options...): every match (the first
 * with 'once') of a text, or of each text of a cell, replaced; $0..$9 in
 * the replacement stand for the match and its tokens, \n \t ... for
 * their characters. */
void vrtcRegexprep(Matrix* dst, Matrix* s, Matrix* pattern, Matrix* replacement, int count, Matrix* options[]);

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
/* An operand of && or || held in a record: its truth when it is 1x1, else
 * "Operands to the || and && operators must be convertible to logical
 * scalar values." (also for an empty one). */
int vrtcShortCircuitOperand(Matrix* a);

/* ---- Statistics, construction and rearrangement (stats.cpp) -------------- */

/* vrtcStat(dst, fn, count, args): dst = fn(args[0..count-1]) with the
 * language's calling forms: mean, median, mode (x[, dim or 'all']);
 * cumprod, cummax, cummin (x[, dim]); var,
 * std (x[, w[, dim or 'all']], w 0, 1 or []); linspace (a, b[, n]), logspace; magic
 * (n); repmat (a, m, n) or (a, [m n]) or (a, n); meshgrid's X and Y (x[,
 * y]), ndgrid's (x[, y]; x alone: x(:)); fliplr, flipud; rot90 (a[, k]); circshift (a, k[, dim]) or (a,
 * [r c]); diag, triu, tril (a[, k]); cat (dim, parts...), horzcat,
 * vertcat (parts...); histc (x, edges); logical; double. */
enum {
    VRTC_ST_MEAN, VRTC_ST_MEDIAN, VRTC_ST_MODE, VRTC_ST_VAR, VRTC_ST_STD, VRTC_ST_CUMPROD,
    VRTC_ST_LINSPACE, VRTC_ST_LOGSPACE, VRTC_ST_MAGIC, VRTC_ST_REPMAT, VRTC_ST_MESHX, VRTC_ST_MESHY,
    VRTC_ST_FLIPLR, VRTC_ST_FLIPUD, VRTC_ST_ROT90, VRTC_ST_CIRCSHIFT, VRTC_ST_DIAG, VRTC_ST_TRIU,
    VRTC_ST_TRIL, VRTC_ST_CAT, VRTC_ST_HORZCAT, VRTC_ST_VERTCAT, VRTC_ST_LOGICAL, VRTC_ST_DOUBLE,
    VRTC_ST_CUMMAX, VRTC_ST_CUMMIN, VRTC_ST_HISTC,
    /* ndgrid's X and Y (x[, y]) */
    VRTC_ST_NDGRIDX, VRTC_ST_NDGRIDY
};
void vrtcStat(Matrix* dst, int fn, int count, Matrix* args[]);
/* The number of nonzero elements (NaN is nonzero). */
double vrtcNnz(Matrix* a);

/* ---- Construction and shape (shapes.cpp) ------------------------------------ */

/* dst = an m x n matrix of value (zeros, ones, nan, inf, true, false),
 * empty shapes kept (zeros(1, 0) is 1x0). */
void vrtcFill(Matrix* dst, int m, int n, double value);
/* The extents a size vector gives: [m n] (further extents must be 1), or
 * [n] for n x n; vrtcSize's rules for each. */
void vrtcSizeVector(int* m, int* n, Matrix* s);
/* reshape(x, a, b) with one of a, b [] (computed from numel(x)), or
 * reshape(x, a) with b null and a a size vector. */
void vrtcReshapeSizes(int* m, int* n, Matrix* x, Matrix* a, Matrix* b);
/* find(x[, limit[, direction]]) into nout (1 to 3) outputs that are not
 * x: the linear positions (nout 1) or rows, columns and values; a row for
 * a row x, a column otherwise, [] for []; limit and direction ('first',
 * 'last') may be null. */
void vrtcFind(int nout, Matrix* out[], Matrix* x, Matrix* limit, Matrix* direction);
/* vrtcShapes(dst, fn, x, count, rest): fn(x, rest[0..count-1]) for diff
 * (x[, order[, dim]]), range (x[, dim]), flip (x[, dim]), histcounts (x,
 * edges), accumarray (subs, vals[, sz]). */
enum { VRTC_SH_DIFF, VRTC_SH_RANGE, VRTC_SH_FLIP, VRTC_SH_HISTCOUNTS, VRTC_SH_ACCUMARRAY };
void vrtcShapes(Matrix* dst, int fn, Matrix* x, int count, Matrix* rest[]);

/* ---- Numbers, small linear algebra, texts and time (numtext.cpp) ------- */

/* The operations of vrtcNumtext, in the order of their names there. */
enum {
    VRTC_NT_INV, VRTC_NT_DET, VRTC_NT_TRACE, VRTC_NT_DOT, VRTC_NT_CROSS, VRTC_NT_KRON, VRTC_NT_RANK,
    VRTC_NT_LOG2, VRTC_NT_FACTORIAL, VRTC_NT_NCHOOSEK, VRTC_NT_PRIMES,
    VRTC_NT_ISPRIME, VRTC_NT_MAT2STR, VRTC_NT_INT2STR, VRTC_NT_STR2DOUBLE,
    VRTC_NT_STR2NUM, VRTC_NT_STRREP, VRTC_NT_STRTRIM, VRTC_NT_TIC, VRTC_NT_TOC, VRTC_NT_RAND,
    VRTC_NT_RANDN, VRTC_NT_RANDI, VRTC_NT_RNG, VRTC_NT_RANDPERM, VRTC_NT_COUNT
};
/* dst = the function op of the count arguments args (the counts the
 * compiler checks); tic writes nothing, toc with dst null prints the
 * elapsed time. inv ... rank take complex operands, the others refuse
 * them; the random functions draw from libvrtcrt's own generator, seeded at a fixed
 * value per process. */
void vrtcNumtext(Matrix* dst, int op, int count, Matrix* args[]);

/* ---- Texts and cells of texts (strings.cpp) ------------------------------ */

/* The operations of vrtcStrings, in the order of their names there. */
enum {
    VRTC_SG_BLANKS, VRTC_SG_DEBLANK, VRTC_SG_STRVCAT, VRTC_SG_STRFIND, VRTC_SG_STRTOK, VRTC_SG_ISSPACE,
    VRTC_SG_ISSTRPROP, VRTC_SG_STRNCMP, VRTC_SG_STRNCMPI, VRTC_SG_CONTAINS, VRTC_SG_STARTSWITH,
    VRTC_SG_ENDSWITH, VRTC_SG_NEWLINE, VRTC_SG_DEC2BIN, VRTC_SG_DEC2HEX, VRTC_SG_DEC2BASE, VRTC_SG_BIN2DEC,
    VRTC_SG_HEX2DEC, VRTC_SG_BASE2DEC, VRTC_SG_UPPER, VRTC_SG_LOWER, VRTC_SG_COUNT
};
/* out[0..nout) = the function op of the count arguments args (any values,
 * the counts the compiler checks); out[k] null for an output not asked
 * for. Only strtok has a second output. Texts go in as texts or cells of
 * texts, and a cell gives a cell (or a logical array) of its shape. */
void vrtcStrings(int nout, Matrix* out[], int op, int count, Matrix* args[]);
/* ---- Orders, sets and indices (sets.cpp) ----------------------------------
 * The order of every function here: numbers ascending with NaN last,
 * complex numbers by magnitude then angle, texts (cells of texts, a text
 * as one element) by character codes with a prefix first; every sort is
 * stable. Unused outputs and options are null. Index outputs are columns. */
/* [values, positions] = sort(a[, dim][, mode]): along dim (default the
 * first that is not 1), mode 'ascend' or 'descend' (NaN first). */
void vrtcSort(Matrix* dst, Matrix* positions, Matrix* a, Matrix* o1, Matrix* o2);
/* [b, i] = sortrows(a[, columns][, mode]): rows compared column by column
 * (a negative column descending); a column cell of texts by its texts. */
void vrtcSortrows(Matrix* dst, Matrix* positions, Matrix* a, Matrix* o1, Matrix* o2);
/* issorted(a[, dim][, mode]) or issorted(a, 'rows'). */
int vrtcIssorted(Matrix* a, Matrix* o1, Matrix* o2);
/* [u, i, j] = unique(a, options...): 'sorted' or 'stable', 'first' or
 * 'last' (which i gives), 'rows'. u is a row for a row, 0x0 for 0x0,
 * else a column; u = a(i), a = u(j). */
void vrtcUnique(Matrix* dst, Matrix* first, Matrix* which, Matrix* a, Matrix* o1, Matrix* o2, Matrix* o3);
/* [found, where] = ismember(a, set[, 'rows']): where the lowest place in
 * set, 0 when absent. */
void vrtcIsMember(Matrix* found, Matrix* where, Matrix* a, Matrix* set, Matrix* option);
/* [c, ia, ib] = intersect / union / setxor (a, b, options...), [c, ia] =
 * setdiff(a, b, ...): options 'sorted' or 'stable', 'rows'. c is a row
 * when both operands are rows (setdiff: when a is), else a column. */
void vrtcIntersect(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2);
void vrtcUnion(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2);
void vrtcSetdiff(Matrix* c, Matrix* ia, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2);
void vrtcSetxor(Matrix* c, Matrix* ia, Matrix* ib, Matrix* a, Matrix* b, Matrix* o1, Matrix* o2);
/* sub2ind(sz, s1, s2, ...) of args[0..count-1]; [s1, ..., sN] =
 * ind2sub(sz, ind) into out[0..nout-1] (the last output reaches over
 * the extents after it). */
void vrtcSub2ind(Matrix* dst, int count, Matrix* args[]);
void vrtcInd2sub(int nout, Matrix* out[], Matrix* sz, Matrix* ind);

/* ---- containers.Map (containers.cpp) ---------------------------------------
 * A handle value (kind VRTC_MAP): copies share one map, written in place.
 * m(key) and m(key) = v go through vrtcParen / vrtcParenAssign, m.Count,
 * m.KeyType and m.ValueType through vrtcField. */
/* containers.Map(), (keys, values) (a cell of texts or numbers, or one
 * key; a cell of values, or one), ('KeyType', t, 'ValueType', t). */
void vrtcMapNew(Matrix* dst, int count, Matrix* args[]);
/* isKey(m, key): one truth; of a cell of keys, a logical array of its shape. */
void vrtcMapIsKey(Matrix* dst, Matrix* map, Matrix* key);
/* keys(m), values(m): 1xN cells in key order; values(m, keysCell) the
 * values of those keys (which null: every one). */
void vrtcMapKeys(Matrix* dst, Matrix* map);
void vrtcMapValues(Matrix* dst, Matrix* map, Matrix* which);
/* remove(m, key or cell of keys): the map, changed in place. */
void vrtcMapRemove(Matrix* dst, Matrix* map, Matrix* key);
/* ---- Factorizations and matrix functions (linalg.cpp) ------------------------ */

enum {
    VRTC_LA_LU, VRTC_LA_CHOL, VRTC_LA_QR, VRTC_LA_EIG, VRTC_LA_SVD, VRTC_LA_PINV, VRTC_LA_RANK,
    VRTC_LA_COND, VRTC_LA_NULL, VRTC_LA_ORTH, VRTC_LA_EXPM, VRTC_LA_COUNT
};
/* outs[0..nout-1] = the function op of args[0..count-1] (the counts the
 * compiler checks; nout 0 counts as 1): lu (1-3 outputs; 'vector' or
 * 'matrix'), chol (R[, p]; 'upper' or 'lower'), qr (R, or Q, R; a second
 * argument asks for the economy form), eig (A[, B][, 'vector' or
 * 'matrix']: values, or V, D), svd (s, or U, S, V; a second argument, 0 or
 * 'econ', asks for the economy form), pinv and rank (A[, tol]), cond,
 * null, orth, expm. Real operands; eig's results may be complex. */
void vrtcLinalg(int op, int nout, Matrix* outs[], int count, Matrix* args[]);
/* norm(a) or norm(a, p): p null (2), a number (1, 2, Inf, -Inf or any p
 * for a vector; 1, 2, Inf for a matrix) or the text 'fro' or 'inf'. */
double vrtcNormOf(Matrix* a, Matrix* p);

/* ---- Polynomials and signals (polynomials.cpp) ------------------------------ */

enum {
    VRTC_PL_POLYVAL, VRTC_PL_POLYFIT, VRTC_PL_POLYDER, VRTC_PL_POLYINT, VRTC_PL_ROOTS, VRTC_PL_CONV,
    VRTC_PL_DECONV, VRTC_PL_FILTER, VRTC_PL_INTERP1, VRTC_PL_SPLINE, VRTC_PL_COUNT
};
/* outs[0..nout-1] = the function op of args[0..count-1] (the counts the
 * compiler checks): polyval (p, x), polyfit (x, y, n), polyder (p) or
 * (a, b), polyint (p[, k]), roots (p), conv (a, b[, shape]), deconv (y,
 * a; q[, r]), filter (b, a, x[, zi]; y[, zf]), interp1 ([x,] v, xq[, method[, 'extrap'
 * or a value]]), spline (x, y, xq). Real operands; roots may be complex. */
void vrtcPolynomial(int op, int nout, Matrix* outs[], int count, Matrix* args[]);
/* ---- Element-wise mathematics (math.cpp) -------------------------------
 * vrtcMath(dst, a, fn): dst = fn(a) element by element. log1p, acosh,
 * atanh, asec, acsc, asind and acosd give a complex result where a real
 * argument leaves their real domain; expm1, log1p, sinh, cosh, tanh, asinh,
 * acosh, atanh, sec, csc, cot, deg2rad and rad2deg take complex arguments (and give complex results),
 * isnan, isinf and isfinite test both parts; the others refuse them. realsqrt, reallog and
 * gammaln raise the language's errors on negatives. vrtcMathOf is the
 * element rule for a real scalar whose result stays real. */
enum {
    VRTC_M_EXPM1, VRTC_M_LOG1P, VRTC_M_SINH, VRTC_M_COSH, VRTC_M_TANH, VRTC_M_ASINH, VRTC_M_ACOSH,
    VRTC_M_ATANH, VRTC_M_SEC, VRTC_M_CSC, VRTC_M_COT, VRTC_M_ASEC, VRTC_M_ACSC, VRTC_M_ACOT,
    VRTC_M_SIND, VRTC_M_COSD, VRTC_M_TAND, VRTC_M_ASIND, VRTC_M_ACOSD, VRTC_M_ATAND, VRTC_M_DEG2RAD,
    VRTC_M_RAD2DEG, VRTC_M_GAMMA, VRTC_M_GAMMALN, VRTC_M_ERF, VRTC_M_ERFC, VRTC_M_ERFINV, VRTC_M_ERFCINV,
    VRTC_M_REALSQRT, VRTC_M_REALLOG, VRTC_M_ISNAN, VRTC_M_ISINF, VRTC_M_ISFINITE, VRTC_M_NEXTPOW2, VRTC_M_CBRT,
    VRTC_M_COUNT
};
void vrtcMath(Matrix* dst, Matrix* a, int fn);
double vrtcMathOf(int fn, double x);
/* The element rule of vrtcBinary's operations VRTC_HYPOT ... VRTC_ROUNDSIG
 * for real elements, and for complex ones (hypot of the magnitudes, xor of
 * the truths; the others refuse complex operands). */
double vrtcMathPair(int op, double a, double b);
double vrtcMathPairComplex(int op, double ar, double ai, double br, double bi);
/* round(x, n, how): VRTC_ROUNDSIG for 'significant', VRTC_ROUNDN for
 * 'decimals' (letters of either case). */
int vrtcRoundHow(Matrix* how);
/* [f, e] = log2(a): a = f .* 2.^e with 0.5 <= |f| < 1 (f = a, e = 0 for 0,
 * Inf and NaN). */
void vrtcLog2Parts(Matrix* f, Matrix* e, Matrix* a);
/* The prime factors of a whole number below flintmax, a row in increasing
 * order (factor(0) is 0 and factor(1) is 1). */
void vrtcFactor(Matrix* dst, Matrix* a);

/* ---- Program support (program.cpp) -------------------------------------
 * vrtcWarning(count, args): warning(format, ...), warning(id, format, ...)
 * ("Warning: " and the message on standard error, unless its identifier,
 * or every warning, is switched off), warning('off'|'on'[, id | 'all']).
 * vrtcAssert: raises "Assertion failed.", the message (a format only when
 * arguments follow it), or the formatted message with its identifier
 * when the condition does not hold. vrtcNarginchk and
 * vrtcNargoutchk: the language's errors when count is outside [lo, hi].
 * vrtcPause: sleeps for a number of seconds (no argument, a text or Inf
 * return at once). vrtcClock: [year month day hour minute seconds], local
 * time; vrtcDate: its day as 'dd-mmm-yyyy'. vrtcCputime: the processor time of the process, in seconds. */
void vrtcWarning(int count, Matrix* args[]);
void vrtcAssert(Matrix* condition, int count, Matrix* args[]);
void vrtcNarginchk(double lo, double hi, double count);
void vrtcNargoutchk(double lo, double hi, double count);
void vrtcPause(int count, Matrix* args[]);
void vrtcClock(Matrix* dst);
void vrtcDate(Matrix* dst);
double vrtcCputime(void);
/* ---- Empty shapes (expand.cpp) -----------------------------------------------
 * libvrt's allocation makes every empty result 0x0; compiled code keeps the
 * language's extents (zeros(1, 0) is 1x0, 1:0 is 1x0, a product of m x 0 by
 * 0 x n is zeros(m, n)) by setting them on the empty record afterwards: an
 * empty record with one nonzero extent is a valid empty record, which owns
 * and holds what it did. */
/* The extents rows x cols on a, when one of them is 0 (a is then empty). */
static inline void vrtcEmptyShape(Matrix* a, int rows, int cols) {
    if (rows <= 0 || cols <= 0) {
        a->m = rows < 0 ? 0 : rows;
        a->n = cols < 0 ? 0 : cols;
    }
}
/* An empty range is 1x0. */
static inline void vrtcRangeShape(Matrix* a) {
    if (a->m == 0 || a->n == 0) {
        a->m = 1;
        a->n = 0;
    }
}
/* vrtAllocateMatrix(a, rows, cols) with the language's extents when empty. */
void vrtcAllocateShaped(Matrix* a, int rows, int cols);
/* dst = a * b, the matrix product (vrtMultiply), where an inner extent 0
 * gives zeros(rows of a, columns of b) and a 1x1 factor of an empty matrix
 * gives that matrix's extents. */
void vrtcMultiply(Matrix* dst, Matrix* a, Matrix* b);
/* ---- Specialised versions ------------------------------------------------------
 * The entry check of a function's specialised version: the argument's
 * record holds a real numeric matrix (set, no box, no imaginary part, not
 * a text), and for an input kept in a C double also exactly one element. */
static inline int vrtcPlainReal(const Matrix* a) {
    return !(a->flags & (NEVER_SET | COMPLEX | VRTC_BOXED)) & (a->pi == 0) & (a->string_flag == 0);
}
static inline int vrtcPlainRealScalar(const Matrix* a) { return vrtcPlainReal(a) & (a->m == 1) & (a->n == 1); }
/* s = [s, a(k)] appends a's element k in place when s is a set real row
 * with room for it and a is a set real record that holds k (whole, from 1):
 * the in-place case of vrtcCatenateColumns, with the element read
 * straight from a's storage and no 1x1 record; 0 (nothing done) for
 * anything else. vrtcAppendElement2 is a(i, j); the 1.0 of the first
 * form is unused. */
static inline int vrtcAppendSource(const Matrix* s, const Matrix* a) {
    return !((s->flags | a->flags) & (NEVER_SET | COMPLEX | VRTC_BOXED)) & (s->pi == 0) & (a->pi == 0) &
           (s->pr != 0) & (s->m == 1) & (s->n > 0) & (s->n < s->capacity);
}
static inline int vrtcAppendAt(Matrix* s, const Matrix* a, int p) {
    const double value = a->pr[p];
    s->pr[s->n] = value;
    s->n += 1;
    s->string_flag = s->string_flag == 1 || a->string_flag == 1 ? 1 : 0;
    return 1;
}
static inline int vrtcAppendElement(Matrix* s, const Matrix* a, double k, double unused) {
    int p;
    (void)unused;
    if (VRTC_LIKELY(vrtcAppendSource(s, a) & vrtcWithin(k, (double)a->m * (double)a->n, &p))) return vrtcAppendAt(s, a, p);
    return 0;
}
static inline int vrtcAppendElement2(Matrix* s, const Matrix* a, double i, double j) {
    int r, c;
    if (VRTC_LIKELY(vrtcAppendSource(s, a) & vrtcWithin(i, (double)a->m, &r) & vrtcWithin(j, (double)a->n, &c)))
        return vrtcAppendAt(s, a, c * a->m + r);
    return 0;
}

/* A loop whose element accesses stay inside their records (checked once
 * at its entry) runs over ints: vrtcIntRange gives the first and last
 * value of a unit range of at least one pass whose values are the whole
 * numbers lo..hi in int, and vrtcWholeWithin tests a loop-invariant
 * subscript (whole, 1 <= x <= extent). */
static inline int vrtcIntRange(const VrtcRange* loop, int* lo, int* hi) {
    if (!(loop->count >= 1.0 && loop->step == 1.0 && loop->start >= -2147483647.0 &&
          loop->start + loop->count <= 2147483647.0))
        return 0;
    if ((double)(int)loop->start != loop->start) return 0;
    if (loop->lastIsStop && loop->stop != loop->start + (loop->count - 1.0)) return 0;
    *lo = (int)loop->start;
    *hi = *lo + (int)loop->count - 1;
    return 1;
}
static inline int vrtcWholeWithin(double x, double extent) {
    return x >= 1.0 && x <= extent && (double)(int)(x <= 2147483647.0 ? x : 0.0) == x;
}

#ifdef __cplusplus
}
#endif

#endif
