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
static inline void vrtcEnter(void) {
    if (++vrtcDepth > VRTC_MAX_DEPTH) vrtcTooDeep();
}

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
