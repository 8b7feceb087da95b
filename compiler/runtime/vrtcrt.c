/* vrtcrt: the operations of the matrix language that compiled code needs
 * beyond libvrt (declared in vrtcrt.h).
 *
 * Every operation accepts records in any state compiled code keeps: never
 * set (read as 0x0 through libvrt's NEVER_SET rule), real or complex, text,
 * with owned, borrowed or STATIC storage. A result goes straight into the
 * destination, or, when the destination is an operand the writes would
 * clobber, into a fresh heap record that is moved in at the end
 * (begin_result / end_result). Results carry COMPLEX exactly when one of
 * their imaginary parts is nonzero. Every report goes through libvrt
 * (vshError and the checks that call it), and only after the temporaries
 * of the call have been released: the host's error channel does not
 * return. */

/* mingw-w64: C99 printf conversions (two-digit exponents, %lld) instead of
 * the system C library's. */
#define __USE_MINGW_ANSI_STDIO 1

#include <float.h>
#include <limits.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "vrtcrt.h"

static const char kBadSubscript[] =
    "Subscript indices must either be real positive integers or logicals";

/* ---- Records ------------------------------------------------------------- */

/* m*n after libvrt's NEVER_SET rule. */
static int count_of(Matrix* a) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    return m * n;
}

/* Drops a's imaginary parts (releasing them when a owns them). */
static void drop_pi(Matrix* a) {
    vrtFreeStorage(a, 2);
    a->flags &= ~COMPLEX;
}

/* Replaces dst's storage, shape, complexity and text mark by t's. dst
 * loses STATIC: the arrays it receives come from the host allocator. */
static void adopt(Matrix* dst, Matrix* t) {
    (void)count_of(dst);
    vrtFreeStorage(dst, 3);
    dst->pr = t->pr;
    dst->pi = t->pi;
    dst->m = t->m;
    dst->n = t->n;
    dst->capacity = t->capacity;
    dst->flags = (dst->flags & ~(COMPLEX | STATIC)) | (t->flags & COMPLEX);
    dst->string_flag = t->string_flag;
}

/* Gives dst the complexity c for a result that overwrites all of it: the
 * storage goes only when the complexity changes. */
static void discard(Matrix* dst, int c) {
    (void)count_of(dst);
    if (c ? ((dst->flags & COMPLEX) && (dst->pi || !dst->pr)) : !(dst->flags & COMPLEX)) return;
    vrtFreeStorage(dst, 3);
    dst->m = dst->n = 0;
    dst->capacity = 0;
    dst->flags = c ? (dst->flags | COMPLEX) : (dst->flags & ~COMPLEX);
}

/* The record an operation writes its rows x cols result of complexity c
 * into: dst itself, unless dst is an operand (alias) that the writes would
 * clobber. Writing over an operand is safe only for an element-wise
 * operation (elementwise: element k is read before k is written) whose
 * result has the operand's shape and complexity. Otherwise the result goes
 * to *t, which end_result moves into dst. Operand arrays must be read
 * after this call: an in-place allocation may move borrowed storage. */
static Matrix* begin_result(Matrix* dst, int alias, int elementwise, Matrix* t, int rows,
                            int cols, int c) {
    int m, n;
    vrtGetMatrixSize(&m, &n, dst);
    if (rows < 1 || cols < 1) rows = cols = c = 0;
    if (alias && !(elementwise && m == rows && n == cols &&
                   (c ? vrtcIsComplex(dst) : !(dst->flags & COMPLEX)))) {
        *t = vrtInitialMatrix;
        t->flags = c ? COMPLEX : 0;
        vrtAllocateMatrix(t, rows, cols);
        return t;
    }
    if (!alias) discard(dst, c);
    vrtAllocateMatrix(dst, rows, cols);
    return dst;
}

static void end_result(Matrix* dst, Matrix* target) {
    if (target->flags & COMPLEX) vrtcSettle(target);
    if (target != dst) adopt(dst, target);
}

/* Records a call allocates for itself (subscript lists, copies of aliased
 * operands), released together at the end or before a report. */
typedef struct {
    Matrix rec[3];
    int used;
} Scratch;

static Matrix* scratch(Scratch* s, int flags) {
    Matrix* r = &s->rec[s->used++];
    *r = vrtInitialMatrix;
    r->flags = flags;
    return r;
}

static void release(Scratch* s) {
    while (s->used > 0) vrtFreeMatrix(&s->rec[--s->used]);
}

static VRT_NORETURN void fail(Scratch* s, const char* text) {
    release(s);
    vshError(text);
}

/* A copy of b in scratch storage, for an operation whose destination is b. */
static Matrix* private_copy(Scratch* s, Matrix* b) {
    Matrix* c = scratch(s, vrtcIsComplex(b) ? COMPLEX : 0);
    vrtCopy(c, b);
    return c;
}

/* 1 when one of the first count imaginary parts of a is nonzero. */
static int any_imag(const Matrix* a, int count) {
    int k;
    if (!vrtcIsComplex(a)) return 0;
    for (k = 0; k < count; ++k)
        if (a->pi[k] != 0.0) return 1;
    return 0;
}

/* ---- Complexity ------------------------------------------------------------ */

void vrtcPrepare(Matrix* a, int complex) {
    Matrix t;
    if (a->flags & NEVER_SET) {
        a->flags = complex ? (a->flags | COMPLEX) : (a->flags & ~COMPLEX);
        return;
    }
    if (!complex) {
        if (a->flags & COMPLEX) drop_pi(a);
        return;
    }
    /* Storage without a pi array cannot be reused for a complex value. */
    if ((a->flags & COMPLEX) && (a->pi || !a->pr)) return;
    t = vrtInitialMatrix;
    t.flags = (a->flags & ~STATIC) | COMPLEX;
    vrtCopy(&t, a);
    adopt(a, &t);
}

void vrtcSettle(Matrix* a) {
    if ((a->flags & NEVER_SET) || !(a->flags & COMPLEX)) return;
    if (any_imag(a, a->m * a->n)) return;
    drop_pi(a);
}

int vrtcIsComplex(const Matrix* a) {
    return !(a->flags & NEVER_SET) && (a->flags & COMPLEX) && a->pi != NULL && a->m > 0 &&
           a->n > 0;
}

/* ---- Checks ------------------------------------------------------------------ */


void vrtcUndefined(const char* name) {
    char text[256];
    snprintf(text, sizeof text, "Undefined function or variable '%.160s'", name);
    vshError(text);
}

void vrtcBadSubscript(void) { vshError(kBadSubscript); }

int vrtcDepth;

void vrtcTooDeep(void) {
    vrtcDepth = 0;
    vshError("Maximum recursion limit of 500 reached");
}

/* ---- frames (stub) ---- */

static VrtcFrame* frames; /* innermost first */

Matrix* vrtcEnterFrame(VrtcFrame* frame, int count) {
    int k;
    vrtcEnter();
    frame->records = (Matrix*)malloc((size_t)(count > 0 ? count : 1) * sizeof(Matrix));
    if (!frame->records) {
        --vrtcDepth;
        vshError("Out of memory");
    }
    frame->count = count;
    for (k = 0; k < count; ++k) {
        frame->records[k] = vrtInitialMatrix;
        frame->records[k].flags = NEVER_SET;
    }
    frame->prev = frames;
    frames = frame;
    return frame->records;
}

void vrtcLeaveFrame(VrtcFrame* frame) {
    int k;
    for (k = 0; k < frame->count; ++k) vrtFreeMatrix(&frame->records[k]);
    free(frame->records);
    frames = frame->prev;
    --vrtcDepth;
}

/* ---- end of frames (stub) ---- */

double vrtcScalar(Matrix* a) {
    if (count_of(a) == 0) vshError("Expected a scalar value");
    return a->pr[0];
}

int vrtcSize(double v) {
    if (v != floor(v)) vshError("Size arguments must be integers"); /* NaN too */
    if (v < 0.0) return 0;
    if (v > 2147483647.0) vshError("Matrix too large");
    return (int)v;
}

/* ---- Element-wise operators -------------------------------------------------- */

/* An operand as the loops read it: step 0 repeats a scalar. */
typedef struct {
    const double* re;
    const double* im; /* null for a real operand */
    int step;
} View;

static View view(const Matrix* a, int count) {
    View v;
    v.re = a->pr;
    v.im = vrtcIsComplex(a) ? a->pi : NULL;
    v.step = a->m * a->n == count;
    return v;
}

/* One loop per shape case with the operator fixed, so that each loop is
 * a plain vectorisable body. d may be x.re or y.re (same element order). */
#define VRTC_LOOPS(EXPR)                                                          \
    do {                                                                          \
        if (x.step && y.step) {                                                   \
            for (k = 0; k < count; ++k) {                                         \
                const double xv = x.re[k], yv = y.re[k];                          \
                d[k] = (EXPR);                                                    \
            }                                                                     \
        } else if (x.step) {                                                      \
            const double yv = y.re[0];                                            \
            for (k = 0; k < count; ++k) {                                         \
                const double xv = x.re[k];                                        \
                d[k] = (EXPR);                                                    \
            }                                                                     \
        } else {                                                                  \
            const double xv = x.re[0];                                            \
            for (k = 0; k < count; ++k) {                                         \
                const double yv = y.re[k];                                        \
                d[k] = (EXPR);                                                    \
            }                                                                     \
        }                                                                         \
    } while (0)

/* GCC's -O2 vectoriser (cost model "very-cheap") leaves these loops scalar,
 * since they need a remainder loop and a run-time alias check (d may be an
 * operand). The attribute keeps the command line's floating-point flags. */
#if defined(__GNUC__) && !defined(__clang__)
#define VRTC_VECTORISE __attribute__((optimize("tree-vectorize", "vect-cost-model=dynamic")))
#else
#define VRTC_VECTORISE
#endif

VRTC_VECTORISE
static void real_binary(double* d, View x, View y, int count, int op) {
    int k;
    switch (op) {
    case VRTC_ADD: VRTC_LOOPS(xv + yv); break;
    case VRTC_SUB: VRTC_LOOPS(xv - yv); break;
    case VRTC_MUL: VRTC_LOOPS(xv * yv); break;
    case VRTC_DIV: VRTC_LOOPS(xv / yv); break;
    case VRTC_LDIV: VRTC_LOOPS(yv / xv); break;
    case VRTC_POW: VRTC_LOOPS(pow(xv, yv)); break;
    case VRTC_EQ: VRTC_LOOPS((double)(xv == yv)); break;
    case VRTC_NE: VRTC_LOOPS((double)(xv != yv)); break;
    case VRTC_LT: VRTC_LOOPS((double)(xv < yv)); break;
    case VRTC_LE: VRTC_LOOPS((double)(xv <= yv)); break;
    case VRTC_GT: VRTC_LOOPS((double)(xv > yv)); break;
    case VRTC_GE: VRTC_LOOPS((double)(xv >= yv)); break;
    /* the least and the greatest of the truths: forms GCC vectorises */
    case VRTC_AND: VRTC_LOOPS(vrtcMin(vrtcTruth(xv), vrtcTruth(yv))); break;
    case VRTC_OR: VRTC_LOOPS(vrtcMax(vrtcTruth(xv), vrtcTruth(yv))); break;
    case VRTC_REM: VRTC_LOOPS(fmod(xv, yv)); break;
    case VRTC_MOD: VRTC_LOOPS(vrtcMod(xv, yv)); break;
    case VRTC_ATAN2: VRTC_LOOPS(atan2(xv, yv)); break;
    case VRTC_MAX2: VRTC_LOOPS(vrtcMax(xv, yv)); break;
    case VRTC_MIN2: VRTC_LOOPS(vrtcMin(xv, yv)); break;
    default: break;
    }
}

#undef VRTC_LOOPS

/* A negative base with a fractional exponent has no real power. */
static int complex_power(double base, double e) { return base < 0.0 && e == e && e != floor(e); }

/* |z|, NaN when either part is NaN (vshHypot skips a NaN real part). */
static double magnitude(double re, double im) {
    if (im == 0.0) return fabs(re);
    return (re != re || im != im) ? re + im : vshHypot(re, im);
}

static double truth(double re, double im) { return re != 0.0 || im != 0.0; }

/* One element of an operator with at least one complex operand (or a real
 * power that leaves the reals). Parts that are exactly zero keep the
 * arithmetic real: 2 * (Inf i) is 0 + Inf i, not NaN + Inf i. */
static void complex_op(int op, double ar, double ai, double br, double bi, double* r, double* i) {
    *i = 0.0;
    switch (op) {
    case VRTC_ADD: *r = ar + br; *i = ai + bi; break;
    case VRTC_SUB: *r = ar - br; *i = ai - bi; break;
    case VRTC_MUL:
        if (ai == 0.0) {
            *r = ar * br;
            *i = ar * bi;
        } else if (bi == 0.0) {
            *r = ar * br;
            *i = ai * br;
        } else {
            *r = ar * br - ai * bi;
            *i = ar * bi + ai * br;
        }
        break;
    case VRTC_LDIV:
        complex_op(VRTC_DIV, br, bi, ar, ai, r, i);
        break;
    case VRTC_DIV:
        if (bi == 0.0) {
            *r = ar / br;
            *i = ai / br;
        } else {
            vshDivide(r, i, ar, ai, br, bi);
        }
        break;
    case VRTC_POW:
        if (ai == 0.0 && bi == 0.0 && !complex_power(ar, br))
            *r = pow(ar, br);
        else
            vshPower(r, i, ar, ai, br, bi);
        break;
    case VRTC_EQ: *r = ar == br && ai == bi; break;
    case VRTC_NE: *r = !(ar == br && ai == bi); break;
    case VRTC_LT: *r = ar < br; break;
    case VRTC_LE: *r = ar <= br; break;
    case VRTC_GT: *r = ar > br; break;
    case VRTC_GE: *r = ar >= br; break;
    case VRTC_AND: *r = truth(ar, ai) && truth(br, bi); break;
    case VRTC_OR: *r = truth(ar, ai) || truth(br, bi); break;
    case VRTC_REM: *r = fmod(ar, br); break;
    case VRTC_MOD: *r = vrtcMod(ar, br); break;
    case VRTC_ATAN2: *r = atan2(ar, br); break;
    case VRTC_MAX2:
    case VRTC_MIN2: {
        /* Complex values compare by magnitude; a NaN loses as in vrtcMax. */
        const double ma = magnitude(ar, ai), mb = magnitude(br, bi);
        const int b_wins = (op == VRTC_MAX2 ? mb > ma : mb < ma) || ma != ma;
        *r = b_wins ? br : ar;
        *i = b_wins ? bi : ai;
        break;
    }
    default: *r = 0.0; break;
    }
}

/* Operators whose result is complex when an operand is. */
static int keeps_complex(int op) {
    return op <= VRTC_POW || op == VRTC_MAX2 || op == VRTC_MIN2;
}

static int power_leaves_reals(View x, View y, int count) {
    int k;
    for (k = 0; k < count; ++k)
        if (complex_power(x.re[x.step ? k : 0], y.re[y.step ? k : 0])) return 1;
    return 0;
}

int vrtcShape(int* cols, int ra, int ca, int rb, int cb) {
    if (ra * ca == 0 || rb * cb == 0) {
        *cols = 0;
        return 0;
    }
    *cols = cb;
    return vshCalcResultSize(rb, cols, ra, ca);
}

void vrtcBinary(Matrix* dst, Matrix* a, Matrix* b, int op) {
    int am, an, bm, bn, rows, cols, count, cin, cout, k;
    Matrix t, *d;
    View x, y;
    vrtGetMatrixSize(&am, &an, a);
    vrtGetMatrixSize(&bm, &bn, b);
    rows = vrtcShape(&cols, am, an, bm, bn);
    count = rows * cols;
    cin = vrtcIsComplex(a) || vrtcIsComplex(b);
    if (cin)
        cout = keeps_complex(op);
    else
        cout = op == VRTC_POW && count > 0 && power_leaves_reals(view(a, count), view(b, count), count);
    d = begin_result(dst, dst == a || dst == b, 1, &t, rows, cols, cout);
    if (count > 0) {
        x = view(a, count);
        y = view(b, count);
        if (!cin && !cout) {
            real_binary(d->pr, x, y, count, op);
        } else {
            for (k = 0; k < count; ++k) {
                const int ka = x.step ? k : 0, kb = y.step ? k : 0;
                double r, i;
                complex_op(op, x.re[ka], x.im ? x.im[ka] : 0.0, y.re[kb], y.im ? y.im[kb] : 0.0, &r, &i);
                d->pr[k] = r;
                if (cout) d->pi[k] = i;
            }
        }
    }
    end_result(dst, d);
}

void vrtcUnary(Matrix* dst, Matrix* a, int op) {
    int m, n, count, c, k;
    Matrix t, *d;
    const double *re, *im;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    c = op != VRTC_NOT && vrtcIsComplex(a);
    d = begin_result(dst, dst == a, 1, &t, m, n, c);
    re = a->pr;
    im = vrtcIsComplex(a) ? a->pi : NULL;
    switch (op) {
    case VRTC_NEG:
        for (k = 0; k < count; ++k) d->pr[k] = -re[k];
        if (c)
            for (k = 0; k < count; ++k) d->pi[k] = -im[k];
        break;
    case VRTC_NOT:
        for (k = 0; k < count; ++k) d->pr[k] = !truth(re[k], im ? im[k] : 0.0);
        break;
    default: /* VRTC_UPLUS */
        if (count > 0 && d->pr != re) memcpy(d->pr, re, (size_t)count * sizeof(double));
        if (c && count > 0 && d->pi != im) memcpy(d->pi, im, (size_t)count * sizeof(double));
        break;
    }
    end_result(dst, d);
}

/* ---- Element-wise functions ----------------------------------------------------- */

static double ln10(void) {
    if (vshLog10Const == 0.0) (void)vshLog10(1.0); /* fills the shared constant */
    return vshLog10Const;
}

/* Principal square root; the half-sum neither overflows for huge nor
 * vanishes for subnormal arguments. */
static void complex_sqrt(double* r, double* i, double x, double y) {
    double h, t;
    if (x == 0.0 && y == 0.0) {
        *r = 0.0;
        *i = y;
        return;
    }
    h = vshHypot(x, y);
    t = sqrt(h > 1e300 ? 0.5 * h + 0.5 * fabs(x) : 0.5 * (h + fabs(x)));
    if (x >= 0.0) {
        *r = t;
        *i = y / (2.0 * t);
    } else {
        *r = fabs(y) / (2.0 * t);
        *i = copysign(t, y);
    }
}

/* tanh(x + iy), finite for every |x| (Kahan's form). */
static void complex_tanh(double* r, double* i, double x, double y) {
    const double t = tan(y), beta = 1.0 + t * t, s = sinh(x), rho = sqrt(1.0 + s * s);
    double denom;
    if (fabs(x) > 22.0) {
        /* the real part is 1 in double; this form of the imaginary
         * part survives where sinh overflows */
        *r = copysign(1.0, x);
        *i = 4.0 * t / beta * exp(-2.0 * fabs(x));
        return;
    }
    denom = 1.0 + beta * s * s;
    *r = beta * rho * s / denom;
    *i = t / denom;
}

/* asin z = -i log(iz + sqrt(1 - z^2)). The real part of the sum cancels
 * for Im z > 0, which asin(-z) = -asin(z) avoids; 0 - 2xy keeps the
 * imaginary part of 1 - z^2 at +0 for real z, so asin 2 is pi/2 - 1.3170i
 * and acos 2 = pi/2 - asin 2 is 1.3170i. */
static void complex_asin(double* r, double* i, double x, double y) {
    const int flip = y > 0.0;
    double sr, si, lr, li;
    if (flip) {
        x = -x;
        y = -y;
    }
    complex_sqrt(&sr, &si, 1.0 - x * x + y * y, 0.0 - 2.0 * x * y);
    vshLog(&lr, &li, sr - y, si + x);
    *r = flip ? -li : li;
    *i = flip ? lr : -lr;
}

/* Functions of one complex element (a real one outside the real domain has
 * y = +0). */
static void complex_function(int fn, double x, double y, double* r, double* i) {
    double sr, si, a, b, h;
    *i = 0.0;
    switch (fn) {
    case VRTC_SQRT: complex_sqrt(r, i, x, y); break;
    case VRTC_EXP:
        a = exp(x);
        if (y == 0.0) {
            *r = a;
        } else {
            *r = a * cos(y);
            *i = a * sin(y);
        }
        break;
    case VRTC_LOG: vshLog(r, i, x, y); break;
    case VRTC_LOG10:
        vshLog(&a, &b, x, y);
        h = ln10();
        *r = a / h;
        *i = b / h;
        break;
    case VRTC_SIN: *r = sin(x) * cosh(y); *i = cos(x) * sinh(y); break;
    case VRTC_COS: *r = cos(x) * cosh(y); *i = -(sin(x) * sinh(y)); break;
    case VRTC_TAN:
        /* tan z = -i tanh(iz) */
        complex_tanh(&a, &b, -y, x);
        *r = b;
        *i = -a;
        break;
    case VRTC_ASIN:
    case VRTC_ACOS:
        if (y == 0.0 && !(fabs(x) > 1.0)) {
            *r = fn == VRTC_ASIN ? asin(x) : acos(x);
        } else {
            complex_asin(r, i, x, y);
            if (fn == VRTC_ACOS) {
                *r = 0.5 * vshPi() - *r;
                *i = -*i;
            }
        }
        break;
    case VRTC_ATAN:
        /* atan z = (i/2) log((i + z) / (i - z)) */
        vshDivide(&sr, &si, x, 1.0 + y, -x, 1.0 - y);
        vshLog(&a, &b, sr, si);
        *r = -0.5 * b;
        *i = 0.5 * a;
        break;
    case VRTC_ABS: *r = magnitude(x, y); break;
    case VRTC_ROUND: *r = vshRound(x); *i = vshRound(y); break;
    case VRTC_FIX: *r = vrtcFix(x); *i = vrtcFix(y); break;
    case VRTC_FLOOR: *r = floor(x); *i = floor(y); break;
    case VRTC_CEIL: *r = ceil(x); *i = ceil(y); break;
    case VRTC_SIGN:
        h = magnitude(x, y);
        if (h == 0.0) {
            *r = 0.0;
        } else {
            *r = x / h;
            *i = y / h;
        }
        break;
    case VRTC_REAL: *r = x; break;
    case VRTC_IMAG: *r = y; break;
    case VRTC_CONJ: *r = x; *i = -y; break;
    default: *r = 0.0; break;
    }
}

/* 1 when every element of the real array x has a real result under fn. */
static int real_domain(int fn, const double* x, int count) {
    int k;
    switch (fn) {
    case VRTC_SQRT:
    case VRTC_LOG:
    case VRTC_LOG10:
        for (k = 0; k < count; ++k)
            if (x[k] < 0.0) return 0;
        return 1;
    case VRTC_ASIN:
    case VRTC_ACOS:
        for (k = 0; k < count; ++k)
            if (fabs(x[k]) > 1.0) return 0;
        return 1;
    default: return 1;
    }
}

/* Real argument, real result: libvrt's functions where their rules are
 * the language's (vrtFix saturates at the int range and vrtSign makes NaN
 * 1, so those two are computed here). */
static void real_function(Matrix* dst, Matrix* a, int fn) {
    void (*library)(Matrix*, Matrix*) = NULL;
    int m, n, count, k;
    Matrix t, *d;
    const double* x;
    switch (fn) {
    case VRTC_SQRT: library = vrtSqrt; break;
    case VRTC_LOG: library = vrtLog; break;
    case VRTC_LOG10: library = vrtLog10; break;
    case VRTC_SIN: library = vrtSin; break;
    case VRTC_COS: library = vrtCos; break;
    case VRTC_TAN: library = vrtTan; break;
    case VRTC_ASIN: library = vrtAsin; break;
    case VRTC_ACOS: library = vrtAcos; break;
    case VRTC_ATAN: library = vrtAtan; break;
    case VRTC_ABS: library = vrtAbs; break;
    case VRTC_ROUND: library = vrtRound; break;
    case VRTC_FLOOR: library = vrtFloor; break;
    case VRTC_CEIL: library = vrtCeil; break;
    default: break;
    }
    if (library) {
        if (dst != a) discard(dst, 0);
        library(dst, a);
        dst->string_flag = 0; /* in place (and vrtAbs always) keeps the text mark */
        return;
    }
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    d = begin_result(dst, dst == a, 1, &t, m, n, 0);
    x = a->pr;
    switch (fn) {
    case VRTC_EXP:
        for (k = 0; k < count; ++k) d->pr[k] = exp(x[k]);
        break;
    case VRTC_FIX:
        for (k = 0; k < count; ++k) d->pr[k] = vrtcFix(x[k]);
        break;
    case VRTC_SIGN:
        for (k = 0; k < count; ++k) d->pr[k] = vrtcSign(x[k]);
        break;
    case VRTC_IMAG:
        for (k = 0; k < count; ++k) d->pr[k] = 0.0;
        break;
    default: /* VRTC_REAL, VRTC_CONJ */
        if (count > 0 && d->pr != x) memcpy(d->pr, x, (size_t)count * sizeof(double));
        break;
    }
    end_result(dst, d);
}

void vrtcFunction(Matrix* dst, Matrix* a, int fn) {
    int m, n, count, k, cin, cout;
    Matrix t, *d;
    const double *re, *im;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    cin = vrtcIsComplex(a);
    if (!cin && real_domain(fn, a->pr, count)) {
        real_function(dst, a, fn);
        return;
    }
    cout = fn != VRTC_ABS && fn != VRTC_REAL && fn != VRTC_IMAG;
    d = begin_result(dst, dst == a, 1, &t, m, n, cout);
    re = a->pr;
    im = cin ? a->pi : NULL;
    for (k = 0; k < count; ++k) {
        double r, i;
        complex_function(fn, re[k], im ? im[k] : 0.0, &r, &i);
        d->pr[k] = r;
        if (cout) d->pi[k] = i;
    }
    end_result(dst, d);
}

/* ---- Subscripts ------------------------------------------------------------------ */

/* The list of positions s names (a mask becomes one, vrtFindIndex's
 * dimension selector) in *list; each must be a whole number from 1 up.
 * Returns the largest (0 for none). */
static int positions(Scratch* sc, Matrix* list, Matrix* s, Matrix* a, int selector) {
    double largest = 0.0;
    int k, count;
    vrtFindIndex(list, s, a, selector);
    count = list->m * list->n;
    for (k = 0; k < count; ++k) {
        const double v = list->pr[k];
        if (!vrtcIsSubscript(v)) fail(sc, kBadSubscript);
        if (v > largest) largest = v;
    }
    return (int)largest;
}

/* The positions one of two subscripts selects (selector 1 rows, 2
 * columns), in scratch storage: their count and the largest. */
static Matrix* axis_positions(Scratch* sc, Matrix* s, Matrix* a, int selector, int* count, int* largest) {
    Matrix* list = scratch(sc, 0);
    *largest = positions(sc, list, s, a, selector);
    *count = list->m * list->n;
    return list;
}

/* Raises libvrt's "Matrix too large" report when rows x cols exceeds the
 * element limit, after releasing sc. */
static void check_size(Scratch* sc, int rows, int cols) {
    Matrix probe = vrtInitialMatrix;
    if ((double)rows * (double)cols <= 2147483640.0) return;
    release(sc);
    vrtAllocateMatrix(&probe, rows, cols); /* raises */
}

void vrtcIndex1(Matrix* dst, Matrix* a, Matrix* s) {
    Scratch sc;
    Matrix t, *d, *list = NULL;
    int m, n, count, rows, cols, c, k;
    sc.used = 0;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    if (s) {
        int largest;
        list = scratch(&sc, 0);
        largest = positions(&sc, list, s, a, 0);
        if (largest > count) {
            release(&sc);
            vrtBounds(a, 1, largest, 0);
        }
        cols = 1;
        rows = vrtCalcSubscriptDimensions(1, &cols, list->m, list->n, a);
    } else {
        rows = count;
        cols = 1;
    }
    c = vrtcIsComplex(a);
    d = begin_result(dst, dst == a || dst == s, 0, &t, rows, cols, c);
    d->string_flag = a->string_flag == 1;
    count = d->m * d->n;
    for (k = 0; k < count; ++k) {
        const int p = list ? (int)list->pr[k] - 1 : k;
        d->pr[k] = a->pr[p];
        if (c) d->pi[k] = a->pi[p];
    }
    release(&sc);
    end_result(dst, d);
}

void vrtcIndex2(Matrix* dst, Matrix* a, Matrix* rows, Matrix* cols) {
    Scratch sc;
    Matrix t, *d, *rl = NULL, *cl = NULL;
    int m, n, p, q, maxr = 0, maxc = 0, c, i, j;
    sc.used = 0;
    vrtGetMatrixSize(&m, &n, a);
    p = m;
    q = n;
    if (rows) rl = axis_positions(&sc, rows, a, 1, &p, &maxr);
    if (cols) cl = axis_positions(&sc, cols, a, 2, &q, &maxc);
    if (maxr > m || maxc > n) {
        /* name an element the read reaches: 1 stands in for ':' */
        release(&sc);
        vrtBounds(a, 2, rows ? maxr : 1, cols ? maxc : 1);
    }
    check_size(&sc, p, q);
    c = vrtcIsComplex(a);
    d = begin_result(dst, dst == a || dst == rows || dst == cols, 0, &t, p, q, c);
    d->string_flag = a->string_flag == 1;
    if (d->m * d->n > 0)
        for (j = 0; j < q; ++j) {
            const size_t from = (size_t)(cl ? (int)cl->pr[j] - 1 : j) * (size_t)m;
            double* re = d->pr + (size_t)j * p;
            for (i = 0; i < p; ++i) {
                const size_t at = from + (size_t)(rl ? (int)rl->pr[i] - 1 : i);
                re[i] = a->pr[at];
                if (c) d->pi[(size_t)j * p + i] = a->pi[at];
            }
        }
    release(&sc);
    end_result(dst, d);
}

/* The text mark an assignment leaves: text only when text goes into text
 * or into an empty variable. */
static int assigned_text(Matrix* a, int count, Matrix* b) {
    return b->string_flag == 1 && (a->string_flag == 1 || count == 0);
}

/* Stores b's elements (one repeated when b is a scalar) at the storage
 * positions at[0..k-1] of a (at null: positions 0..k-1), then leaves a
 * complex exactly when an imaginary part remains. */
static void store(Matrix* a, const size_t* at, int k, Matrix* b, int bcount, int text) {
    const int imaginary = any_imag(b, bcount), bc = vrtcIsComplex(b);
    int j, ac;
    if (imaginary) vrtcPrepare(a, 1);
    ac = vrtcIsComplex(a);
    for (j = 0; j < k; ++j) {
        const size_t p = at ? at[j] : (size_t)j;
        const int kb = bcount == 1 ? 0 : j;
        a->pr[p] = b->pr[kb];
        if (ac) a->pi[p] = bc ? b->pi[kb] : 0.0;
    }
    a->string_flag = text;
    if (!imaginary) vrtcSettle(a);
}

/* Storage positions of a list of 1-based element numbers. */
static size_t* list_positions(Scratch* sc, Matrix* list) {
    const int k = list->m * list->n;
    size_t* at = (size_t*)malloc((size_t)(k > 0 ? k : 1) * sizeof(size_t));
    int j;
    if (!at) fail(sc, "Out of memory");
    for (j = 0; j < k; ++j) at[j] = (size_t)list->pr[j] - 1;
    return at;
}

void vrtcAssign1(Matrix* a, Matrix* s, Matrix* b) {
    Scratch sc;
    Matrix* list;
    size_t* at;
    int m, n, count, bcount, k, largest, text;
    sc.used = 0;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    bcount = count_of(b);
    text = assigned_text(a, count, b);
    if (!s) {
        /* A(:) = B: every element, or B's elements into an empty A */
        if (count > 0 && bcount != 1) vshCheck(count, bcount);
        if (count == 0) {
            if (bcount == 0) return;
            if (any_imag(b, bcount)) vrtcPrepare(a, 1);
            vrtColonOnLhs(a, bcount);
            count = bcount;
        }
        store(a, NULL, count, b, bcount, text);
        return;
    }
    if (b == a) b = private_copy(&sc, b);
    list = scratch(&sc, 0);
    largest = positions(&sc, list, s, a, 0);
    k = list->m * list->n;
    if (bcount != 1 && bcount != k) {
        release(&sc);
        vshCheck(k, bcount);
    }
    if (k == 0) {
        release(&sc);
        return;
    }
    if (largest > count && m > 1 && n > 1) {
        release(&sc);
        vrtGrowVector(a, largest); /* raises: a matrix cannot grow by one subscript */
        return;
    }
    at = list_positions(&sc, list);
    if (largest > count) vrtGrowVector(a, largest);
    store(a, at, k, b, bcount, text);
    free(at);
    release(&sc);
}

/* The extent ':' stands for in A(:, J) = B or A(I, :) = B on an empty A
 * (other: the count of the given subscript; own: B's extent in the
 * dimension of ':'): a vector B fills one row or column whatever its
 * orientation. */
static int colon_extent(int other, int own, int bm, int bn) {
    if (bm * bn == 1) return 1;
    if (other == 1 && (bm == 1 || bn == 1)) return bm * bn;
    return own;
}

void vrtcAssign2(Matrix* a, Matrix* rows, Matrix* cols, Matrix* b) {
    Scratch sc;
    Matrix *rl = NULL, *cl = NULL;
    size_t* at;
    int m, n, bm, bn, bcount, p, q, maxr, maxc, text, empty, i, j;
    double total;
    sc.used = 0;
    vrtGetMatrixSize(&m, &n, a);
    vrtGetMatrixSize(&bm, &bn, b);
    bcount = bm * bn;
    empty = m * n == 0;
    text = assigned_text(a, m * n, b);
    if (b == a) b = private_copy(&sc, b);
    p = maxr = 0;
    q = maxc = 0;
    if (rows) rl = axis_positions(&sc, rows, a, 1, &p, &maxr);
    if (cols) cl = axis_positions(&sc, cols, a, 2, &q, &maxc);
    if (!rows) p = maxr = empty ? (cols ? colon_extent(q, bm, bm, bn) : bm) : m;
    if (!cols) q = maxc = empty ? (rows ? colon_extent(p, bn, bm, bn) : bn) : n;
    total = (double)p * (double)q;
    if (bcount != 1 && total != (double)bcount) {
        release(&sc);
        vshCheck(total > 2147483647.0 ? INT_MAX : (int)total, bcount);
    }
    if (total == 0.0) {
        release(&sc);
        return;
    }
    if (maxr > m || maxc > n) {
        check_size(&sc, maxr > m ? maxr : m, maxc > n ? maxc : n);
        vrtGrowMatrix(a, maxr, maxc);
        m = a->m;
    }
    at = (size_t*)malloc((size_t)total * sizeof(size_t));
    if (!at) fail(&sc, "Out of memory");
    for (j = 0; j < q; ++j) {
        const size_t col = (size_t)(cl ? (int)cl->pr[j] - 1 : j) * (size_t)m;
        for (i = 0; i < p; ++i) at[(size_t)j * p + i] = col + (size_t)(rl ? (int)rl->pr[i] - 1 : i);
    }
    store(a, at, (int)total, b, bcount, text);
    free(at);
    release(&sc);
}

void vrtcDelete(Matrix* a, Matrix* s, int which) {
    Scratch sc;
    Matrix* list;
    int m, n, extent, largest;
    sc.used = 0;
    vrtGetMatrixSize(&m, &n, a);
    if (!s) {
        /* A(:) = [], A(:, :) = []: nothing is left */
        vrtAllocateMatrix(a, 0, 0);
        vrtcSettle(a);
        return;
    }
    extent = which == 0 ? m * n : which == 1 ? m : n;
    list = scratch(&sc, 0);
    largest = positions(&sc, list, s, a, which);
    if (largest > extent) fail(&sc, "Index exceeds matrix dimensions");
    if (list->m * list->n == 0) {
        release(&sc);
        return;
    }
    if (which == 0 && m != 1 && n != 1) {
        release(&sc);
        vrtZapElements(a, a, s); /* raises: a matrix has no single-subscript deletion */
        return;
    }
    if (which == 0)
        vrtZapElements(a, a, list);
    else if (which == 1)
        vrtZapRows(a, a, list);
    else
        vrtZapColumns(a, a, list);
    release(&sc);
    vrtcSettle(a);
}

/* ---- Reductions and construction ------------------------------------------------ */

/* [values, positions] of max (isMin 0) or min, column by column for a
 * matrix; positions may be null. NaN loses to any number; complex elements
 * compare by magnitude. */
static void extremes(Matrix* values, Matrix* positions_out, Matrix* a, int isMin) {
    Matrix tv, tp, *v, *p = NULL;
    int m, n, count, c, len, groups, g, k;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    c = vrtcIsComplex(a);
    len = (m > 1 && n > 1) ? m : count;
    groups = count == 0 ? 0 : count / len;
    v = begin_result(values, values == a, 0, &tv, 1, groups, c);
    if (positions_out) p = begin_result(positions_out, positions_out == a, 0, &tp, 1, groups, 0);
    for (g = 0; g < groups; ++g) {
        const double* re = a->pr + (size_t)g * len;
        const double* im = c ? a->pi + (size_t)g * len : NULL;
        int best = -1;
        double top = 0.0;
        for (k = 0; k < len; ++k) {
            const double x = c ? magnitude(re[k], im[k]) : re[k];
            if (x != x) continue;
            if (best < 0 || (isMin ? x < top : x > top)) {
                best = k;
                top = x;
            }
        }
        if (best < 0) best = 0;
        v->pr[g] = re[best];
        if (c) v->pi[g] = im[best];
        if (p) p->pr[g] = best + 1;
    }
    end_result(values, v);
    if (p) end_result(positions_out, p);
}

void vrtcReduce(Matrix* dst, Matrix* a, int fn) {
    Matrix t, *d;
    int m, n, count, c, len, groups, g, k, rows, cols;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    c = vrtcIsComplex(a);
    switch (fn) {
    case VRTC_SUM:
        if (c) break;
        if (dst != a) discard(dst, 0);
        vrtSum(dst, a);
        dst->string_flag = 0; /* kept in place */
        return;
    case VRTC_ANY:
    case VRTC_ALL:
        d = begin_result(dst, dst == a, 0, &t, 0, 0, 0); /* a record other than a */
        (fn == VRTC_ANY ? vrtAny : vrtAll)(d, a);
        end_result(dst, d);
        return;
    case VRTC_MAX:
    case VRTC_MIN:
        extremes(dst, NULL, a, fn == VRTC_MIN);
        return;
    default: break;
    }
    if (fn == VRTC_CUMSUM) {
        len = m == 1 ? n : m;
        rows = m;
        cols = n;
    } else {
        len = (m > 1 && n > 1) ? m : count;
        rows = 1;
        cols = count == 0 ? 1 : count / len;
    }
    groups = count == 0 ? (fn == VRTC_CUMSUM ? 0 : 1) : count / len;
    d = begin_result(dst, dst == a, 0, &t, rows, cols, c);
    for (g = 0; g < groups; ++g) {
        const double* re = a->pr + (size_t)g * len;
        const double* im = c ? a->pi + (size_t)g * len : NULL;
        double sr = fn == VRTC_PROD ? 1.0 : 0.0, si = 0.0;
        for (k = 0; k < len; ++k) {
            if (fn == VRTC_PROD) {
                const double xi = c ? im[k] : 0.0, r = sr * re[k] - si * xi;
                si = si * re[k] + sr * xi;
                sr = r;
            } else {
                sr += re[k];
                if (c) si += im[k];
            }
            if (fn == VRTC_CUMSUM) {
                d->pr[(size_t)g * len + k] = sr;
                if (c) d->pi[(size_t)g * len + k] = si;
            }
        }
        if (fn != VRTC_CUMSUM) {
            d->pr[g] = sr;
            if (c) d->pi[g] = si;
        }
    }
    end_result(dst, d);
}

void vrtcMaxIndex(Matrix* values, Matrix* positions_out, Matrix* a, int isMin) {
    extremes(values, positions_out, a, isMin);
}

void vrtcEye(Matrix* dst, int m, int n) {
    int k, rows;
    discard(dst, 0);
    vrtZerosMN(dst, m, n);
    rows = dst->m;
    for (k = 0; k < rows && k < dst->n; ++k) dst->pr[(size_t)k * rows + k] = 1.0;
}

double vrtcNorm(Matrix* a, double p) {
    int m, n, count, k;
    const double *re, *im;
    double top = 0.0, sum = 0.0;
    vrtGetMatrixSize(&m, &n, a);
    if (m > 1 && n > 1) vshError("norm is only supported for vectors");
    count = m * n;
    re = a->pr;
    im = vrtcIsComplex(a) ? a->pi : NULL;
    for (k = 0; k < count; ++k) {
        const double x = magnitude(re[k], im ? im[k] : 0.0);
        if (x != x) return x;
        if (x > top) top = x;
    }
    if (count == 0 || top == 0.0) return 0.0;
    if (p == HUGE_VAL || top == HUGE_VAL) return top;
    if (p == -HUGE_VAL) {
        top = HUGE_VAL;
        for (k = 0; k < count; ++k) {
            const double x = magnitude(re[k], im ? im[k] : 0.0);
            if (x < top) top = x;
        }
        return top;
    }
    if (p == 2.0) {
        /* The plain sum of squares where no square can overflow or vanish;
         * scaled by the largest magnitude otherwise. */
        const double scale = (top > 1e-140 && top < 1e140) ? 1.0 : top;
        if (scale == 1.0 && !im) {
            /* The common case in one pass without divisions (x / 1.0 and
             * x*x + 0*0 are x and x*x: the same sum). */
            for (k = 0; k < count; ++k) sum += re[k] * re[k];
            return sqrt(sum);
        }
        for (k = 0; k < count; ++k) {
            const double x = re[k] / scale, y = im ? im[k] / scale : 0.0;
            sum += x * x + y * y;
        }
        return scale * sqrt(sum);
    }
    for (k = 0; k < count; ++k) {
        const double x = magnitude(re[k], im ? im[k] : 0.0);
        sum += p == 1.0 ? x : pow(x / top, p);
    }
    return p == 1.0 ? sum : top * pow(sum, 1.0 / p);
}

/* ---- Text and output ------------------------------------------------------------- */

/* A growing NUL-terminated text. When memory runs out it keeps what it has
 * and notes the failure, which the caller reports once everything it holds
 * is released (done_text). */
typedef struct {
    char* text;
    size_t length, room;
    int failed;
} Text;

static int text_reserve(Text* t, size_t more) {
    char* grown;
    size_t room;
    if (t->length + more < t->room) return 1;
    if (t->failed) return 0;
    room = t->room ? t->room : 64;
    while (room <= t->length + more) room *= 2;
    grown = (char*)realloc(t->text, room);
    if (!grown) {
        t->failed = 1;
        return 0;
    }
    t->text = grown;
    t->room = room;
    return 1;
}

/* Releases t; then reports an allocation that failed on the way. */
static void done_text(Text* t) {
    const int failed = t->failed;
    free(t->text);
    if (failed) vshError("Out of memory");
}

static void text_put(Text* t, const char* s, size_t count) {
    if (!text_reserve(t, count)) return;
    memcpy(t->text + t->length, s, count);
    t->length += count;
    t->text[t->length] = '\0';
}

static void text_char(Text* t, char c) { text_put(t, &c, 1); }

static void text_printf(Text* t, const char* format, ...) {
    va_list args;
    int count;
    va_start(args, format);
    count = vsnprintf(NULL, 0, format, args);
    va_end(args);
    if (count <= 0 || !text_reserve(t, (size_t)count)) return;
    va_start(args, format);
    vsnprintf(t->text + t->length, (size_t)count + 1, format, args);
    va_end(args);
    t->length += (size_t)count;
}

/* The character of a code: its truncation, low 8 bits. */
static char code_char(double code) {
    if (!(code > -2147483649.0 && code < 2147483648.0)) return '?';
    return (char)((int)code & 0xFF);
}

/* dst = the rows x cols text whose characters chars holds row by row. */
static void set_text(Matrix* dst, int rows, int cols, const char* chars) {
    int i, j;
    discard(dst, 0);
    vrtAllocateMatrix(dst, rows, cols);
    for (i = 0; i < dst->m; ++i)
        for (j = 0; j < dst->n; ++j)
            dst->pr[(size_t)j * rows + i] = (unsigned char)chars[(size_t)i * cols + j];
    dst->string_flag = 1;
}

/* One real number as num2str writes it: whole numbers in full, others
 * with `digits` significant digits. */
static void num2str_real(Text* t, double x, int digits) {
    if (x != x)
        text_put(t, "NaN", 3);
    else if (x == HUGE_VAL || x == -HUGE_VAL)
        text_printf(t, "%s", x < 0.0 ? "-Inf" : "Inf");
    else if (x == floor(x))
        text_printf(t, "%.0f", x == 0.0 ? 0.0 : x);
    else
        text_printf(t, "%.*g", digits, x);
}

/* The significant digits num2str gives a non-whole value of magnitude x:
 * five, and one more per decade from 10 up. */
static int num2str_digits(double x) {
    int d = 5;
    if (x > 0.0 && x != HUGE_VAL) {
        const double e = floor(log10(x)) + 5.0;
        if (e > d) d = e > 17.0 ? 17 : (int)e;
    }
    return d;
}

/* Element k of a as num2str writes it ("3", "-2.5", "1+2i"); digits 0
 * gives each part its own. */
static void num2str_cell(Text* t, const Matrix* a, int k, int c, int digits) {
    num2str_real(t, a->pr[k], digits ? digits : num2str_digits(fabs(a->pr[k])));
    if (c) {
        const double y = a->pi[k];
        text_char(t, y == y && signbit(y) ? '-' : '+');
        num2str_real(t, fabs(y), digits ? digits : num2str_digits(fabs(y)));
        text_char(t, 'i');
    }
}

void vrtcNum2str(Matrix* dst, Matrix* a) {
    Text cell = {NULL, 0, 0, 0}, grid = {NULL, 0, 0, 0};
    int m, n, count, c, k, i, j, width = 0, digits = 0, lead = INT_MAX, rowLength;
    double top = 0.0;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    if (a->string_flag == 1) {
        if (dst != a) {
            discard(dst, 0);
            vrtCopy(dst, a);
        }
        return;
    }
    if (count == 0) {
        set_text(dst, 0, 0, "");
        return;
    }
    c = vrtcIsComplex(a);
    /* A scalar takes its own digits; the elements of a matrix share those
     * of the largest magnitude (whole numbers stay whole). */
    if (count > 1) {
        for (k = 0; k < count; ++k) {
            const double x = fabs(a->pr[k]), y = c ? fabs(a->pi[k]) : 0.0;
            if (x != HUGE_VAL) top = fmax(top, x); /* fmax skips NaN */
            if (y != HUGE_VAL) top = fmax(top, y);
        }
        digits = num2str_digits(top);
    }
    /* Every element in one width, the longest plus two, right-aligned; the
     * blanks that all rows share on the left go. */
    for (k = 0; k < count; ++k) {
        cell.length = 0;
        num2str_cell(&cell, a, k, c, digits);
        if ((int)cell.length + 2 > width) width = (int)cell.length + 2;
    }
    for (i = 0; i < m; ++i)
        for (j = 0; j < n; ++j) {
            cell.length = 0;
            num2str_cell(&cell, a, j * m + i, c, digits);
            text_printf(&grid, "%*s", width, cell.text);
            if (j == 0 && width - (int)cell.length < lead) lead = width - (int)cell.length;
        }
    grid.failed |= cell.failed;
    free(cell.text);
    if (grid.failed) done_text(&grid);
    rowLength = n * width - lead;
    for (i = 0; i < m; ++i)
        memmove(grid.text + (size_t)i * rowLength, grid.text + (size_t)i * n * width + lead,
                (size_t)rowLength);
    set_text(dst, m, rowLength, grid.text);
    done_text(&grid);
}

/* The elements of sprintf's arguments, in order. A text argument is read
 * element by element by numeric conversions and in one piece by %s. */
typedef struct {
    Matrix** args;
    int count;
    int arg;  /* current argument */
    int next; /* its next element */
} Feed;

static int feed_left(Feed* f) {
    while (f->arg < f->count && f->next >= count_of(f->args[f->arg])) {
        ++f->arg;
        f->next = 0;
    }
    return f->arg < f->count;
}

static double feed_number(Feed* f) { return f->args[f->arg]->pr[f->next++]; }

static int feed_is_text(Feed* f) { return f->args[f->arg]->string_flag == 1; }

/* The shortest %g text that reads back as x. */
static void shortest_g(char* out, size_t size, double x) {
    int precision;
    for (precision = 1; precision < 17; ++precision) {
        snprintf(out, size, "%.*g", precision, x);
        if (strtod(out, NULL) == x) return;
    }
    snprintf(out, size, "%.17g", x);
}

/* A conversion of the format: %[flags][width][.precision]letter. */
typedef struct {
    char flags[8];
    int width;     /* -1: none */
    int precision; /* -1: none */
    char letter;
} Conversion;

/* The printf format for the conversion with the given letter and length modifier. */
static void conversion_format(char* out, const Conversion* s, const char* length, char letter, int precision) {
    char* p = out;
    *p++ = '%';
    p += sprintf(p, "%s", s->flags);
    if (s->width >= 0) p += sprintf(p, "%d", s->width);
    if (precision >= 0) p += sprintf(p, ".%d", precision);
    sprintf(p, "%s%c", length, letter);
}

/* A text piece under the width and '-' flag of the conversion (precision cuts it
 * when asked). */
static void put_padded(Text* t, const Conversion* s, const char* piece, size_t count, int cut) {
    const int left = strchr(s->flags, '-') != NULL;
    size_t pad;
    if (cut && s->precision >= 0 && (size_t)s->precision < count) count = (size_t)s->precision;
    pad = s->width > 0 && (size_t)s->width > count ? (size_t)s->width - count : 0;
    if (!left)
        while (pad--) text_char(t, ' ');
    text_put(t, piece, count);
    if (left)
        while (pad--) text_char(t, ' ');
}

static void convert_number(Text* t, const Conversion* s, double v) {
    char format[48], piece[40];
    const int whole = v == floor(v) && v == v && v != HUGE_VAL && v != -HUGE_VAL;
    if (v != v || v == HUGE_VAL || v == -HUGE_VAL) {
        strcpy(piece, v != v ? "NaN" : v < 0.0 ? "-Inf" : (strchr(s->flags, '+') ? "+Inf" : "Inf"));
        put_padded(t, s, piece, strlen(piece), 0);
        return;
    }
    switch (s->letter) {
    case 'd':
    case 'i':
    case 'u':
        if (!whole) break;
        if (fabs(v) < 9.2e18) {
            conversion_format(format, s, "ll", 'd', s->precision);
            text_printf(t, format, (long long)v);
        } else {
            conversion_format(format, s, "", 'f', 0);
            text_printf(t, format, v);
        }
        return;
    case 'x':
    case 'X':
    case 'o':
        if (!whole || v < 0.0 || v >= 1.8e19) break;
        conversion_format(format, s, "ll", s->letter, s->precision);
        text_printf(t, format, (unsigned long long)v);
        return;
    case 'c':
        if (whole && v >= 0.0 && v < 256.0) {
            piece[0] = (char)(int)v;
            put_padded(t, s, piece, 1, 0);
        } else {
            shortest_g(piece, sizeof piece, v);
            put_padded(t, s, piece, strlen(piece), 0);
        }
        return;
    case 's':
        shortest_g(piece, sizeof piece, v);
        put_padded(t, s, piece, strlen(piece), 1);
        return;
    default: /* f e g E G */
        conversion_format(format, s, "", s->letter, s->precision);
        text_printf(t, format, v);
        return;
    }
    /* a non-whole value under an integer conversion prints as %e */
    conversion_format(format, s, "", 'e', s->precision);
    text_printf(t, format, v);
}

/* Reads the escape at fmt[*pos] (a backslash) into t. */
static void put_escape(Text* t, const char* fmt, size_t length, size_t* pos) {
    static const char from[] = "ntabfrv\\'\"", to[] = "\n\t\a\b\f\r\v\\'\"";
    const char* hit;
    char c;
    if (*pos + 1 >= length) {
        text_char(t, '\\');
        ++*pos;
        return;
    }
    c = fmt[*pos + 1];
    *pos += 2;
    if (c != '\0' && (hit = strchr(from, c)) != NULL) {
        text_char(t, to[hit - from]);
    } else if (c >= '0' && c <= '7') {
        int v = c - '0', k;
        for (k = 0; k < 2 && *pos < length && fmt[*pos] >= '0' && fmt[*pos] <= '7'; ++k)
            v = v * 8 + (fmt[(*pos)++] - '0');
        text_char(t, (char)v);
    } else if (c == 'x' && *pos < length && strchr("0123456789abcdefABCDEF", fmt[*pos]) && fmt[*pos]) {
        int v = 0, k;
        for (k = 0; k < 2 && *pos < length && fmt[*pos] && strchr("0123456789abcdefABCDEF", fmt[*pos]); ++k) {
            const char h = fmt[(*pos)++];
            v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        text_char(t, (char)v);
    } else {
        text_char(t, '\\');
        text_char(t, c);
    }
}

/* Parses the conversion at fmt[*pos] ('%'); 0 when it is not one. Widths
 * and precisions given as '*' are -2, to be read from the arguments. */
static int parse_conversion(const char* fmt, size_t length, size_t* pos, Conversion* s) {
    size_t p = *pos + 1;
    int f = 0;
    s->width = s->precision = -1;
    while (p < length && fmt[p] && strchr("-+ 0#", fmt[p]) && f < 6) s->flags[f++] = fmt[p++];
    s->flags[f] = '\0';
    if (p < length && fmt[p] == '*') {
        s->width = -2;
        ++p;
    } else {
        for (; p < length && fmt[p] >= '0' && fmt[p] <= '9'; ++p)
            if (s->width < 100000) s->width = (s->width < 0 ? 0 : s->width) * 10 + (fmt[p] - '0');
    }
    if (p < length && fmt[p] == '.') {
        ++p;
        s->precision = 0;
        if (p < length && fmt[p] == '*') {
            s->precision = -2;
            ++p;
        } else {
            for (; p < length && fmt[p] >= '0' && fmt[p] <= '9'; ++p)
                if (s->precision < 100000) s->precision = s->precision * 10 + (fmt[p] - '0');
        }
    }
    if (p >= length || !fmt[p] || !strchr("diufeEgGxXocs", fmt[p])) return 0;
    s->letter = fmt[p];
    *pos = p + 1;
    return 1;
}

/* The format applied to the arguments' elements, repeated while elements
 * remain; with elements left over no conversion, output stops at the first
 * conversion that has none (its preceding text written). Without any
 * elements the format is written once, its conversions empty. */
static void format_text(Text* out, Matrix* format, int count, Matrix* args[]) {
    Feed f;
    Text fmt = {NULL, 0, 0, 0};
    size_t pos;
    int k, total, data, used;
    total = count_of(format);
    for (k = 0; k < total; ++k) text_char(&fmt, code_char(format->pr[k]));
    f.args = args;
    f.count = count;
    f.arg = f.next = 0;
    data = feed_left(&f);
    if (!text_reserve(out, 0)) return;
    out->text[out->length] = '\0';
    do {
        used = 0;
        for (pos = 0; pos < fmt.length;) {
            const char c = fmt.text[pos];
            Conversion s;
            if (c == '\\') {
                put_escape(out, fmt.text, fmt.length, &pos);
                continue;
            }
            if (c == '%' && pos + 1 < fmt.length && fmt.text[pos + 1] == '%') {
                text_char(out, '%');
                pos += 2;
                continue;
            }
            if (c != '%' || !parse_conversion(fmt.text, fmt.length, &pos, &s)) {
                text_char(out, c);
                ++pos;
                continue;
            }
            if (!data) continue;
            if (s.width == -2) {
                if (!feed_left(&f)) goto done;
                s.width = (int)fmin(fabs(feed_number(&f)), 100000.0);
            }
            if (s.precision == -2) {
                if (!feed_left(&f)) goto done;
                s.precision = (int)fmin(fabs(feed_number(&f)), 100000.0);
            }
            if (!feed_left(&f)) goto done;
            used = 1;
            if (s.letter == 's' && feed_is_text(&f)) {
                Matrix* a = f.args[f.arg];
                const int last = count_of(a);
                Text piece = {NULL, 0, 0, 0};
                for (; f.next < last; ++f.next) text_char(&piece, code_char(a->pr[f.next]));
                if (!piece.failed) put_padded(out, &s, piece.text, piece.length, 1);
                out->failed |= piece.failed;
                free(piece.text);
            } else {
                convert_number(out, &s, feed_number(&f));
            }
        }
    } while (data && used && feed_left(&f));
done:
    out->failed |= fmt.failed;
    free(fmt.text);
}

void vrtcSprintf(Matrix* dst, Matrix* format, int count, Matrix* args[]) {
    Text out = {NULL, 0, 0, 0};
    format_text(&out, format, count, args);
    if (out.failed) done_text(&out);
    set_text(dst, 1, (int)out.length, out.text);
    done_text(&out);
}

void vrtcFprintf(Matrix* format, int count, Matrix* args[]) {
    Text out = {NULL, 0, 0, 0};
    size_t at = 0;
    format_text(&out, format, count, args);
    if (out.failed) done_text(&out);
    /* vrtPuts writes up to a NUL: write the pieces between them */
    while (at < out.length) {
        vrtPuts(out.text + at);
        at += strlen(out.text + at) + 1;
    }
    done_text(&out);
}

void vrtcErrorFormat(Matrix* format, int count, Matrix* args[]) {
    Text out = {NULL, 0, 0, 0};
    Matrix* message;
    format_text(&out, format, count, args);
    if (out.failed) done_text(&out);
    /* a ring record: it needs no release when the report does not return */
    message = vrtTempQORStr(out.text);
    done_text(&out);
    vrtError(message);
}

/* ---- disp ---------------------------------------------------------------------- */

/* The host display's number format: one for all elements. Whole values
 * (all finite ones integers below 1e10) print without decimals, others in
 * fixed point with four decimals under a common power of ten when the
 * largest magnitude is at or above 1000 or below 0.001; a 1x1 value that
 * would need that power prints in exponent form ("1.0000e+03") instead. */
typedef struct {
    int whole;
    int exponential;
    int exponent;
    double scale;
} Display;

static Display display_format(const Matrix* a, int count, int c) {
    Display f;
    double largest = 0.0;
    int k, part;
    f.whole = 1;
    f.exponential = 0;
    f.exponent = 0;
    f.scale = 1.0;
    for (k = 0; k < count; ++k)
        for (part = 0; part <= c; ++part) {
            const double v = part ? a->pi[k] : a->pr[k];
            if (v != v || v == HUGE_VAL || v == -HUGE_VAL) continue;
            if (v != floor(v) || fabs(v) >= 1e10) f.whole = 0;
            if (fabs(v) > largest) largest = fabs(v);
        }
    if (!f.whole && largest > 0.0 && (largest >= 1000.0 || largest < 0.001)) {
        if (count == 1) {
            f.exponential = 1;
        } else {
            f.exponent = (int)floor(log10(largest));
            f.scale = pow(10.0, f.exponent);
        }
    }
    return f;
}

/* "%.4e" with an exponent of at least two digits on every C library (some
 * print three). */
static int exponent_form(char* out, size_t size, double v) {
    char text[64], *digits;
    snprintf(text, sizeof text, "%.4e", v);
    digits = strchr(text, 'e') + 2;
    while (strlen(digits) > 2 && digits[0] == '0') memmove(digits, digits + 1, strlen(digits));
    return snprintf(out, size, "%s", text);
}

static int display_number(char* out, size_t size, double v, const Display* f) {
    if (v != v) return snprintf(out, size, "NaN");
    if (v == HUGE_VAL || v == -HUGE_VAL) return snprintf(out, size, "%s", v < 0.0 ? "-Inf" : "Inf");
    if (f->exponential) return exponent_form(out, size, v);
    if (f->whole) return snprintf(out, size, "%.0f", v == 0.0 ? 0.0 : v);
    return snprintf(out, size, "%.4f", v / f->scale);
}

/* The imaginary part of a displayed element: " + 2i" or " - 2i". */
static int display_imag(char* out, size_t size, double v, const Display* f) {
    const int negative = v == v && signbit(v);
    int count = snprintf(out, size, "%s", negative ? " - " : " + ");
    count += display_number(out + count, size - (size_t)count, v != v ? v : fabs(v), f);
    return count + snprintf(out + count, size - (size_t)count, "i");
}

static void disp_numbers(Text* t, Matrix* a, int m, int n) {
    const int count = m * n, c = vrtcIsComplex(a);
    const Display f = display_format(a, count, c);
    char piece[64];
    int k, i, j, first, last, perGroup, realWidth = 0, imagWidth = 0;
    for (k = 0; k < count; ++k) {
        const int r = display_number(piece, sizeof piece, a->pr[k], &f);
        if (r > realWidth) realWidth = r;
        if (c) {
            const int w = display_imag(piece, sizeof piece, a->pi[k], &f) - 3;
            if (w > imagWidth) imagWidth = w;
        }
    }
    perGroup = 80 / (3 + realWidth + (c ? 3 + imagWidth : 0));
    if (perGroup < 1) perGroup = 1;
    if (f.exponent != 0) text_printf(t, "  1.0e%+03d *\n\n", f.exponent);
    for (first = 0; first < n; first += perGroup) {
        last = first + perGroup < n ? first + perGroup : n;
        if (perGroup < n) {
            if (last - first == 1)
                text_printf(t, " Column %d\n\n", first + 1);
            else
                text_printf(t, " Columns %d through %d\n\n", first + 1, last);
        }
        for (i = 0; i < m; ++i) {
            for (j = first; j < last; ++j) {
                const int at = j * m + i;
                display_number(piece, sizeof piece, a->pr[at], &f);
                text_printf(t, "   %*s", realWidth, piece);
                if (c) {
                    display_imag(piece, sizeof piece, a->pi[at], &f);
                    text_printf(t, "%.3s%-*s", piece, imagWidth, piece + 3);
                }
            }
            text_char(t, '\n');
        }
        if (last < n) text_char(t, '\n');
    }
}

void vrtcDisp(Matrix* a) {
    Text out = {NULL, 0, 0, 0};
    int m, n, i, j;
    vrtGetMatrixSize(&m, &n, a);
    if (m * n == 0) return;
    if (a->string_flag == 1) {
        for (i = 0; i < m; ++i) {
            for (j = 0; j < n; ++j) {
                const char ch = code_char(a->pr[(size_t)j * m + i]);
                if (ch != '\0') text_char(&out, ch);
            }
            text_char(&out, '\n');
        }
    } else {
        disp_numbers(&out, a, m, n);
    }
    if (!out.failed) vrtPuts(out.text);
    done_text(&out);
}

int vrtcCaseMatch(Matrix* value, Matrix* candidate) {
    const int count = count_of(value), texts = (value->string_flag == 1) + (candidate->string_flag == 1);
    if (value->string_flag != 1 && count != 1)
        vshError("SWITCH expression must be a scalar or a string constant");
    if (texts) return texts == 2 && vrtStrcmp(value, candidate);
    if (count_of(candidate) != 1) return 0;
    return value->pr[0] == candidate->pr[0] &&
           (vrtcIsComplex(value) ? value->pi[0] : 0.0) ==
               (vrtcIsComplex(candidate) ? candidate->pi[0] : 0.0);
}
