// The element-wise operators with implicit expansion: vrtcBinary
// (arithmetic, comparisons, logical operators and the two-operand
// functions rem, mod, atan2, max and min) and vrtcUnary. Real operands run
// through libvrt's element loops (expand.hpp); complex ones, and a real
// power that leaves the reals, element by element.
#include <cmath>

#include "crt.hpp"
#include "expand.hpp"

using namespace vrtc;

namespace {

// The operands as the loops read them, against a rows x cols result.
struct Operands {
    const double* a;
    int am, an;
    const double* b;
    int bm, bn;
    int rows, cols;
};

template <class F>
void zip(double* d, const Operands& o, F f) {
    expandElements(d, o.a, o.am, o.an, o.b, o.bm, o.bn, o.rows, o.cols, f);
}

void realBinary(double* d, const Operands& o, int op) {
    if (op >= VRTC_HYPOT) {
        zip(d, o, [op](double a, double b) { return vrtcMathPair(op, a, b); });
        return;
    }
    switch (op) {
    case VRTC_ADD: zip(d, o, [](double a, double b) { return a + b; }); break;
    case VRTC_SUB: zip(d, o, [](double a, double b) { return a - b; }); break;
    case VRTC_MUL: zip(d, o, [](double a, double b) { return a * b; }); break;
    case VRTC_DIV: zip(d, o, [](double a, double b) { return a / b; }); break;
    case VRTC_LDIV: zip(d, o, [](double a, double b) { return b / a; }); break;
    case VRTC_POW: zip(d, o, [](double a, double b) { return std::pow(a, b); }); break;
    case VRTC_EQ: zip(d, o, [](double a, double b) { return static_cast<double>(a == b); }); break;
    case VRTC_NE: zip(d, o, [](double a, double b) { return static_cast<double>(a != b); }); break;
    case VRTC_LT: zip(d, o, [](double a, double b) { return static_cast<double>(a < b); }); break;
    case VRTC_LE: zip(d, o, [](double a, double b) { return static_cast<double>(a <= b); }); break;
    case VRTC_GT: zip(d, o, [](double a, double b) { return static_cast<double>(a > b); }); break;
    case VRTC_GE: zip(d, o, [](double a, double b) { return static_cast<double>(a >= b); }); break;
    // the least and the greatest of the truths: forms GCC vectorises
    case VRTC_AND:
        zip(d, o, [](double a, double b) { return vrtcMin(vrtcTruth(a), vrtcTruth(b)); });
        break;
    case VRTC_OR:
        zip(d, o, [](double a, double b) { return vrtcMax(vrtcTruth(a), vrtcTruth(b)); });
        break;
    case VRTC_REM: zip(d, o, [](double a, double b) { return std::fmod(a, b); }); break;
    case VRTC_MOD: zip(d, o, [](double a, double b) { return vrtcMod(a, b); }); break;
    case VRTC_ATAN2: zip(d, o, [](double a, double b) { return std::atan2(a, b); }); break;
    case VRTC_MAX2: zip(d, o, [](double a, double b) { return vrtcMax(a, b); }); break;
    case VRTC_MIN2: zip(d, o, [](double a, double b) { return vrtcMin(a, b); }); break;
    default: break;
    }
}

// A negative base with a fractional exponent has no real power.
bool complexPower(double base, double e) { return base < 0.0 && e == e && e != std::floor(e); }

// One element of an operator with at least one complex operand (or a real
// power that leaves the reals). Parts that are exactly zero keep the
// arithmetic real: 2 * (Inf i) is 0 + Inf i, not NaN + Inf i.
void complexOp(int op, double ar, double ai, double br, double bi, double* r, double* i) {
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
    case VRTC_LDIV: complexOp(VRTC_DIV, br, bi, ar, ai, r, i); break;
    case VRTC_DIV:
        if (bi == 0.0) {
            *r = ar / br;
            *i = ai / br;
        } else {
            vshDivide(r, i, ar, ai, br, bi);
        }
        break;
    case VRTC_POW:
        if (ai == 0.0 && bi == 0.0 && !complexPower(ar, br))
            *r = std::pow(ar, br);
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
    case VRTC_REM: *r = std::fmod(ar, br); break;
    case VRTC_MOD: *r = vrtcMod(ar, br); break;
    case VRTC_ATAN2: *r = std::atan2(ar, br); break;
    case VRTC_MAX2:
    case VRTC_MIN2: {
        // Complex values compare by magnitude; a NaN loses as in vrtcMax.
        const double ma = magnitude(ar, ai), mb = magnitude(br, bi);
        const bool bWins = (op == VRTC_MAX2 ? mb > ma : mb < ma) || ma != ma;
        *r = bWins ? br : ar;
        *i = bWins ? bi : ai;
        break;
    }
    default: *r = op >= VRTC_HYPOT ? vrtcMathPairComplex(op, ar, ai, br, bi) : 0.0; break;
    }
}

// Operators whose result is complex when an operand is.
bool keepsComplex(int op) { return op <= VRTC_POW || op == VRTC_MAX2 || op == VRTC_MIN2; }

bool powerLeavesReals(const Operands& o) {
    const Spread sa = spreadOf(o.am, o.an, o.rows, o.cols), sb = spreadOf(o.bm, o.bn, o.rows, o.cols);
    for (int j = 0; j < o.cols; ++j)
        for (int i = 0; i < o.rows; ++i)
            if (complexPower(o.a[at(sa, i, j)], o.b[at(sb, i, j)])) return true;
    return false;
}

// A truth is made of each element before anything is held: NaN in a
// real or an imaginary part raises the language's error.
void checkLogical(Matrix* a) {
    const int count = countOf(a);
    const double* im = vrtcIsComplex(a) ? a->pi : nullptr;
    for (int k = 0; k < count; ++k)
        if (a->pr[k] != a->pr[k] || (im != nullptr && im[k] != im[k])) vrtcNanLogical();
}

}  // namespace

extern "C" {

void vrtcNanLogical(void) { fail("NaN's cannot be converted to logicals"); }

int vrtcShortCircuitOperand(Matrix* a) {
    if (countOf(a) != 1) fail("Operands to the || and && operators must be convertible to logical scalar values.");
    checkLogical(a);
    return truth(a->pr[0], vrtcIsComplex(a) ? a->pi[0] : 0.0) != 0.0;
}

int vrtcIfCondition(Matrix* a) {
    checkLogical(a);
    return vrtIfCondition(a);
}

void vrtcBinary(Matrix* dst, Matrix* a, Matrix* b, int op) {
    if (op == VRTC_AND || op == VRTC_OR) {
        checkLogical(a);
        checkLogical(b);
    }
    int am, an, bm, bn, cols;
    vrtGetMatrixSize(&am, &an, a);
    vrtGetMatrixSize(&bm, &bn, b);
    const int rows = vrtcShape(&cols, am, an, bm, bn);
    const int count = rows * cols;
    const Operands o{a->pr, am, an, b->pr, bm, bn, rows, cols};
    const bool cin = vrtcIsComplex(a) || vrtcIsComplex(b);
    const bool cout = cin ? keepsComplex(op) : op == VRTC_POW && count > 0 && powerLeavesReals(o);
    Result result(dst, dst == a || dst == b, true, rows, cols, cout);
    Matrix* d = result.get();
    if (count > 0) {
        if (!cin && !cout) {
            // The operands' arrays as they are after the allocation: the
            // destination may be one of them.
            realBinary(d->pr, Operands{a->pr, am, an, b->pr, bm, bn, rows, cols}, op);
        } else {
            const double* ai = vrtcIsComplex(a) ? a->pi : nullptr;
            const double* bi = vrtcIsComplex(b) ? b->pi : nullptr;
            const Spread sa = spreadOf(am, an, rows, cols), sb = spreadOf(bm, bn, rows, cols);
            for (int j = 0, k = 0; j < cols; ++j) {
                for (int i = 0; i < rows; ++i, ++k) {
                    const std::size_t ka = at(sa, i, j), kb = at(sb, i, j);
                    double r, im;
                    complexOp(op, a->pr[ka], ai ? ai[ka] : 0.0, b->pr[kb], bi ? bi[kb] : 0.0, &r, &im);
                    d->pr[k] = r;
                    if (cout) d->pi[k] = im;
                }
            }
        }
    }
    result.finish();
    vrtcEmptyShape(dst, rows, cols);
}

void vrtcUnary(Matrix* dst, Matrix* a, int op) {
    if (op == VRTC_NOT) checkLogical(a);
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    const bool c = op != VRTC_NOT && vrtcIsComplex(a);
    Result result(dst, dst == a, true, m, n, c);
    Matrix* d = result.get();
    const double* re = a->pr;
    const double* im = vrtcIsComplex(a) ? a->pi : nullptr;
    switch (op) {
    case VRTC_NEG:
        vrt::mapElements<vrt::SerialSplit>(d->pr, re, count, [](double x) { return -x; });
        if (c) vrt::mapElements<vrt::SerialSplit>(d->pi, im, count, [](double x) { return -x; });
        break;
    case VRTC_NOT:
        for (std::size_t k = 0; k < count; ++k) d->pr[k] = !truth(re[k], im ? im[k] : 0.0);
        break;
    default:  // VRTC_UPLUS
        if (count > 0 && d->pr != re) std::memcpy(d->pr, re, count * sizeof(double));
        if (c && count > 0 && d->pi != im) std::memcpy(d->pi, im, count * sizeof(double));
        break;
    }
    result.finish();
    vrtcEmptyShape(dst, m, n);
}

}  // extern "C"
