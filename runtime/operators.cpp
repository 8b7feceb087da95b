// The element-wise operators with scalar expansion: vrtcBinary (arithmetic,
// comparisons, logical operators and the two-operand functions rem, mod,
// atan2, max and min), vrtcShape (the shape such a result takes) and
// vrtcUnary. Real operands run through libvrt's element loops; complex
// ones, and a real power that leaves the reals, element by element.
#include <cmath>

#include "crt.hpp"
#include "kernels/element_loop.hpp"

using namespace vrtc;

namespace {

// An operand as the loops read it: step 0 repeats a scalar.
struct View {
    const double* re;
    const double* im;  // null for a real operand
    int step;
};

View view(const Matrix* a, int count) {
    return View{a->pr, vrtcIsComplex(a) ? a->pi : nullptr, a->m * a->n == count};
}

// The loops of the element-wise operators run on the calling thread
// (element_loop.hpp says why).
template <class F>
void zip(double* d, View x, View y, int count, F f) {
    vrt::zipElements<vrt::SerialSplit>(d, x.re, !x.step, y.re, !y.step, static_cast<std::size_t>(count), f);
}

void realBinary(double* d, View x, View y, int count, int op) {
    if (op >= VRTC_HYPOT) {
        zip(d, x, y, count, [op](double a, double b) { return vrtcMathPair(op, a, b); });
        return;
    }
    switch (op) {
    case VRTC_ADD: zip(d, x, y, count, [](double a, double b) { return a + b; }); break;
    case VRTC_SUB: zip(d, x, y, count, [](double a, double b) { return a - b; }); break;
    case VRTC_MUL: zip(d, x, y, count, [](double a, double b) { return a * b; }); break;
    case VRTC_DIV: zip(d, x, y, count, [](double a, double b) { return a / b; }); break;
    case VRTC_LDIV: zip(d, x, y, count, [](double a, double b) { return b / a; }); break;
    case VRTC_POW: zip(d, x, y, count, [](double a, double b) { return std::pow(a, b); }); break;
    case VRTC_EQ: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a == b); }); break;
    case VRTC_NE: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a != b); }); break;
    case VRTC_LT: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a < b); }); break;
    case VRTC_LE: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a <= b); }); break;
    case VRTC_GT: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a > b); }); break;
    case VRTC_GE: zip(d, x, y, count, [](double a, double b) { return static_cast<double>(a >= b); }); break;
    // the least and the greatest of the truths: forms GCC vectorises
    case VRTC_AND:
        zip(d, x, y, count, [](double a, double b) { return vrtcMin(vrtcTruth(a), vrtcTruth(b)); });
        break;
    case VRTC_OR:
        zip(d, x, y, count, [](double a, double b) { return vrtcMax(vrtcTruth(a), vrtcTruth(b)); });
        break;
    case VRTC_REM: zip(d, x, y, count, [](double a, double b) { return std::fmod(a, b); }); break;
    case VRTC_MOD: zip(d, x, y, count, [](double a, double b) { return vrtcMod(a, b); }); break;
    case VRTC_ATAN2: zip(d, x, y, count, [](double a, double b) { return std::atan2(a, b); }); break;
    case VRTC_MAX2: zip(d, x, y, count, [](double a, double b) { return vrtcMax(a, b); }); break;
    case VRTC_MIN2: zip(d, x, y, count, [](double a, double b) { return vrtcMin(a, b); }); break;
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

bool powerLeavesReals(View x, View y, int count) {
    for (int k = 0; k < count; ++k)
        if (complexPower(x.re[x.step ? k : 0], y.re[y.step ? k : 0])) return true;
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

int vrtcShape(int* cols, int ra, int ca, int rb, int cb) {
    if (ra * ca == 0 || rb * cb == 0) {
        *cols = 0;
        return 0;
    }
    *cols = cb;
    return vshCalcResultSize(rb, cols, ra, ca);
}

void vrtcNanLogical(void) { fail("NaN's cannot be converted to logicals"); }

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
    const bool cin = vrtcIsComplex(a) || vrtcIsComplex(b);
    const bool cout = cin ? keepsComplex(op)
                          : op == VRTC_POW && count > 0 && powerLeavesReals(view(a, count), view(b, count), count);
    Result result(dst, dst == a || dst == b, true, rows, cols, cout);
    Matrix* d = result.get();
    if (count > 0) {
        const View x = view(a, count), y = view(b, count);
        if (!cin && !cout) {
            realBinary(d->pr, x, y, count, op);
        } else {
            for (int k = 0; k < count; ++k) {
                const int ka = x.step ? k : 0, kb = y.step ? k : 0;
                double r, i;
                complexOp(op, x.re[ka], x.im ? x.im[ka] : 0.0, y.re[kb], y.im ? y.im[kb] : 0.0, &r, &i);
                d->pr[k] = r;
                if (cout) d->pi[k] = i;
            }
        }
    }
    result.finish();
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
}

}  // extern "C"
