// Inner products and the matrix product.
//
// Every element of a matrix product is a sum that starts from +0.0 and adds
// the terms of ascending l, one at a time, without fused multiply-add; any
// faster kernel must keep exactly this order for each element. The matrix
// products apply the NEVER_SET rule to their operands and may be given
// either operand (or both) as destination: the product is then built in a
// temporary record and moved in at the end. The inner products read their
// operands as they are.
//
// A missing imaginary array reads as zeros and the complex formulas are
// evaluated in full, so 0 * Inf terms give NaN exactly where the formula
// says so.
//
// Small products run column by column; larger ones through the blocked
// product of gemm.hpp, which keeps the same order for every element.
#include <cstdint>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
#include "libvrt/reduce.h"
#include "kernels/gemm.hpp"

namespace {

void checkInnerShapes(const Matrix* a, const Matrix* b) {
    if (a->m != 1 || b->n != 1 || b->m != a->n) vshError("Inner product dimensions must agree");
}

// The sizes of a product's operands, read once after the NEVER_SET rule:
// A is r x k, B is k x c.
struct Shapes {
    const Matrix* a;
    const Matrix* b;
    std::size_t r, k, c;
};

// Column j of the result accumulates a(:, l) * b(l, j) for ascending l, so
// each element still gets its terms in ascending l while the inner loop runs
// down a column with unit stride. kAi/kBi: the operand has imaginary parts;
// kOutIm: the target has a pi array to fill.
template <bool kAi, bool kBi, bool kOutIm>
void multiplyColumns(const Shapes& s, Matrix* t) {
    const double* aRe = s.a->pr;
    const double* aIm = s.a->pi;
    const double* bRe = s.b->pr;
    const double* bIm = s.b->pi;
    for (std::size_t j = 0; j < s.c; ++j) {
        double* cRe = t->pr + j * s.r;
        double* cIm = kOutIm ? t->pi + j * s.r : nullptr;
        vrt::fillElements(cRe, s.r, 0.0);
        if (kOutIm) vrt::fillElements(cIm, s.r, 0.0);
        for (std::size_t l = 0; l < s.k; ++l) {
            const double br = bRe[l + j * s.k];
            const double bi = kBi ? bIm[l + j * s.k] : 0.0;
            const double* ar = aRe + l * s.r;
            const double* ai = kAi ? aIm + l * s.r : nullptr;
            for (std::size_t i = 0; i < s.r; ++i) {
                const double xr = ar[i];
                const double xi = kAi ? ai[i] : 0.0;
                cRe[i] += xr * br - xi * bi;
                if (kOutIm) cIm[i] += xi * br + xr * bi;
            }
        }
    }
}

using Kernel = void (*)(const Shapes&, Matrix*);

// Indexed [A has pi][B has pi][target has pi].
constexpr Kernel kKernels[2][2][2] = {
    {{multiplyColumns<false, false, false>, multiplyColumns<false, false, true>},
     {multiplyColumns<false, true, false>, multiplyColumns<false, true, true>}},
    {{multiplyColumns<true, false, false>, multiplyColumns<true, false, true>},
     {multiplyColumns<true, true, false>, multiplyColumns<true, true, true>}},
};

// Below this many terms (r * k * c) packing operands for the blocked
// product costs more than it saves.
constexpr std::uint64_t kBlockedFromTerms = 1024;

// The general case (neither operand 1x1). Real operands into a real
// target need only the real product: each term ar*br - 0*0 is ar*br
// exactly. Every other mix evaluates the complex formula, absent parts
// packed as zeros.
void generalProduct(const Shapes& s, Matrix* t, bool realOnly) {
    const double* aIm = realOnly ? nullptr : s.a->pi;
    const double* bIm = realOnly ? nullptr : s.b->pi;
    double* tIm = realOnly ? nullptr : t->pi;
    if (std::uint64_t{s.r} * s.k * s.c < kBlockedFromTerms)
        kKernels[aIm != nullptr][bIm != nullptr][tIm != nullptr](s, t);
    else if (aIm == nullptr && bIm == nullptr && tIm == nullptr)
        vrt::gemmReal(t->pr, s.a->pr, s.b->pr, s.r, s.k, s.c);
    else
        vrt::gemmComplex(t->pr, tIm, s.a->pr, aIm, s.b->pr, bIm, s.r, s.k, s.c);
}

// x * s for every element x of `other` (s = the 1x1 operand), in the
// complex form: (xr*sr - xi*si, xr*si + xi*sr), absent parts zero.
void scaleComplex(Matrix* t, const Matrix* other, const Matrix* scalar) {
    const std::size_t count = vrt::elementCount(other);
    const double sr = scalar->pr[0];
    const double si = scalar->pi != nullptr ? scalar->pi[0] : 0.0;
    if (other->pi != nullptr) {
        vrt::zipElements(t->pr, other->pr, false, other->pi, false, count,
                         [=](double xr, double xi) { return xr * sr - xi * si; });
        if (t->pi != nullptr)
            vrt::zipElements(t->pi, other->pr, false, other->pi, false, count,
                             [=](double xr, double xi) { return xr * si + xi * sr; });
    } else {
        constexpr double xi = 0.0;
        vrt::mapElements(t->pr, other->pr, count, [=](double xr) { return xr * sr - xi * si; });
        if (t->pi != nullptr)
            vrt::mapElements(t->pi, other->pr, count, [=](double xr) { return xr * si + xi * sr; });
    }
}

void scaleReal(Matrix* t, const Matrix* other, const Matrix* scalar) {
    const double s = scalar->pr[0];
    vrt::mapElements(t->pr, other->pr, vrt::elementCount(other), [=](double x) { return x * s; });
}

// The shared order of both matrix products; `realOnly` reads real parts
// only and leaves the target's imaginary parts zero.
void matrixProduct(Matrix* dst, Matrix* a, Matrix* b, bool realOnly, const char* mismatchOpening) {
    vrt::resetIfNeverSet(a);
    vrt::resetIfNeverSet(b);
    vrt::ResultTarget target(dst, dst == a || dst == b);
    Matrix* t = target.get();
    if (!target.isTemporary()) dst->string_flag = 0;

    bool fresh;
    if (a->m == 0 || b->n == 0 || a->n == 0 || b->m == 0) {
        fresh = vrt::allocateFresh(t, 0, 0);
    } else if (a->m == 1 && a->n == 1) {
        fresh = vrt::allocateFresh(t, b->m, b->n);
        (realOnly ? scaleReal : scaleComplex)(t, b, a);
    } else if (b->m == 1 && b->n == 1) {
        fresh = vrt::allocateFresh(t, a->m, a->n);
        (realOnly ? scaleReal : scaleComplex)(t, a, b);
    } else {
        if (a->n != b->m) {
            vrt::Message msg;
            msg << mismatchOpening << a->m << "x" << a->n << " with " << b->m << "x" << b->n << "\n";
            vshError(msg.text());
        }
        fresh = vrt::allocateFresh(t, a->m, b->n);
        const Shapes s{a, b, static_cast<std::size_t>(a->m), static_cast<std::size_t>(a->n),
                       static_cast<std::size_t>(b->n)};
        generalProduct(s, t, realOnly);
    }
    if (realOnly) vrt::clearStaleImaginary(t, vrt::elementCount(t), fresh);
    target.finish(vrt::ResultTarget::kReleaseIfOwning, true);
}

}  // namespace

extern "C" {

VRT_API double vrtRealInnerProduct(Matrix* a, Matrix* b) {
    checkInnerShapes(a, b);
    const std::size_t k = static_cast<std::size_t>(a->n);
    double s = 0.0;
    for (std::size_t l = 0; l < k; ++l) s += a->pr[l] * b->pr[l];
    if (a->pi != nullptr && b->pi != nullptr)
        for (std::size_t l = 0; l < k; ++l) s -= a->pi[l] * b->pi[l];
    return s;
}

VRT_API int vrtIntInnerProduct(Matrix* a, Matrix* b) {
    const double p = vrtRealInnerProduct(a, b);
    // Halves round away from zero; the negative side rounds its magnitude
    // so that the same truncation applies to both.
    if (p < 0) {
        const int magnitude = vrt::toInt(-p + 0.5);
        return magnitude == INT_MIN ? INT_MIN : -magnitude;
    }
    return vrt::toInt(p + 0.5);
}

VRT_API void vrtInnerProduct(double* re, double* im, Matrix* a, Matrix* b) {
    checkInnerShapes(a, b);
    const std::size_t k = static_cast<std::size_t>(a->n);
    const double *ar = a->pr, *ai = a->pi, *br = b->pr, *bi = b->pi;
    double sRe = 0.0, sIm = 0.0;
    // Terms of an absent imaginary array are left out, not multiplied in
    // as zeros.
    if (ai != nullptr && bi != nullptr) {
        for (std::size_t l = 0; l < k; ++l) {
            sRe += ar[l] * br[l] - ai[l] * bi[l];
            sIm += ar[l] * bi[l] + ai[l] * br[l];
        }
    } else if (ai != nullptr) {
        for (std::size_t l = 0; l < k; ++l) {
            sRe += ar[l] * br[l];
            sIm += ai[l] * br[l];
        }
    } else if (bi != nullptr) {
        for (std::size_t l = 0; l < k; ++l) {
            sRe += ar[l] * br[l];
            sIm += ar[l] * bi[l];
        }
    } else {
        for (std::size_t l = 0; l < k; ++l) sRe += ar[l] * br[l];
    }
    *re = sRe;
    *im = sIm;
}

VRT_API void vrtMultiply(Matrix* dst, Matrix* a, Matrix* b) {
    matrixProduct(dst, a, b, false, "Array shape mismatch:\n    multiply combines ");
}

VRT_API void vrtRealMatrixMultiply(Matrix* dst, Matrix* a, Matrix* b) {
    matrixProduct(dst, a, b, true, "Array Shape Mismatch:\n    multiply combines ");
}

}  // extern "C"
