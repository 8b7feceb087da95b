// Constant and filled construction: ones, zeros, a zero matrix shaped like
// another record, and a scalar replicated by subscripts of ones.
//
// Every result is sized by vrtAllocateMatrix (an extent below 1 gives 0x0,
// the result is not text) and has every element written, its imaginary
// parts too when the destination is COMPLEX. Sizes and subscripts are read
// before the destination is sized, so the destination may be one of them.
#include <cmath>
#include <cstddef>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

// Fresh storage holds +0.0 already; every other value is written.
void fillArray(double* p, std::size_t count, bool fresh, double value) {
    if (fresh && vrt::isZero(value) && !std::signbit(value)) return;
    vrt::fillElements(p, count, value);
}

// The one worker: an m x n result whose every element is re + im i.
void expand(Matrix* a, double re, double im, int m, int n) {
    const bool fresh = vrt::allocateFresh(a, m, n);
    const std::size_t count = vrt::elementCount(a);
    fillArray(a->pr, count, fresh, re);
    // A COMPLEX destination left without elements has no pi array to
    // write, but loses nothing either.
    if (!vrt::isZero(im) && a->pi == nullptr && !((a->flags & COMPLEX) && count == 0))
        vshFatal("Nontrivial imaginary part was lost");
    if (a->pi != nullptr) fillArray(a->pi, count, fresh, im);
}

// The size vector of ones(s) / zeros(s): its first element, and its second
// when it has more than one column; one size means a square result. An
// empty size vector asks for an empty result.
void expandToSizeVector(Matrix* a, const Matrix* s, double value, const char* negativeText) {
    if (vrt::elementCount(s) == 0) {
        expand(a, value, 0.0, 0, 0);
        return;
    }
    const int p = vrt::toInt(s->pr[0]);
    const int q = s->n > 1 ? vrt::toInt(s->pr[1]) : p;
    if (p < 0 || q < 0) vshError(negativeText);
    expand(a, value, 0.0, p, q);
}

// A subscript of a scalar must be all ones (imaginary parts +0.0 or -0.0).
// Returns its element count.
int checkScalarSubscript(const Matrix* s) {
    const std::size_t count = vrt::elementCount(s);
    for (std::size_t e = 0; e < count; ++e)
        if (s->pr[e] != 1.0 || (s->pi != nullptr && !vrt::isZero(s->pi[e])))
            vshError("Subscript of scalar must be all ones");
    return static_cast<int>(count);
}

}  // namespace

extern "C" {

VRT_API void vrtOnesMN(Matrix* dst, int m, int n) { expand(dst, 1.0, 0.0, m, n); }

VRT_API void vrtZerosMN(Matrix* dst, int m, int n) { expand(dst, 0.0, 0.0, m, n); }

VRT_API void vrtOnes(Matrix* dst, Matrix* size) {
    expandToSizeVector(dst, size, 1.0, "Negative matrix size in ones(A).  Try ones(size(A)).");
}

VRT_API void vrtZeros(Matrix* dst, Matrix* size) {
    expandToSizeVector(dst, size, 0.0, "Negative matrix size in zeros(A).  Try zeros(size(A)).");
}

VRT_API void vrtZerosCopyShape(Matrix* dst, Matrix* model) {
    if (model->flags & NEVER_SET) vshFatal("Taking 'imag' of an undefined variable");
    expand(dst, 0.0, 0.0, model->m, model->n);
}

VRT_API void vrtXpnd(Matrix* dst, double re, double im, int m, int n) { expand(dst, re, im, m, n); }

VRT_API void vrtCreateConstantMatrix(Matrix* dst, double re, double im, Matrix* s) {
    checkScalarSubscript(s);
    expand(dst, re, im, s->m, s->n);
}

VRT_API void vrtCreateConstant2DMatrix(Matrix* dst, double re, double im, Matrix* i, Matrix* j) {
    const int m = checkScalarSubscript(i);
    const int n = checkScalarSubscript(j);
    expand(dst, re, im, m, n);
}

VRT_API void vrtCreateRealConstantMatrix(Matrix* dst, double value, Matrix* s) {
    vrtCreateConstantMatrix(dst, value, 0.0, s);
}

VRT_API void vrtCreateRealConstant2DMatrix(Matrix* dst, double value, Matrix* i, Matrix* j) {
    vrtCreateConstant2DMatrix(dst, value, 0.0, i, j);
}

}  // extern "C"
