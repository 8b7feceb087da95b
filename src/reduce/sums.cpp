// Sums, products, maxima and minima.
//
// Every reduction is one fold over storage order with one running value;
// the order of operations is part of the result (sums are not reassociated).
// Whole-record sums and products start from 0 and 1; extremes, and each
// column of a matrix, start from the first element (so a column of -0
// sums to -0). Sources are read as they are: no NEVER_SET rule, and only
// real parts for the record forms. vrtSum, vrtMax and vrtMin may reduce a
// record into itself, which then keeps its storage, capacity, flags and
// string_flag and only shrinks its extents.
#include <climits>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "libvrt/diag.h"
#include "libvrt/reduce.h"
#include "kernels/column_fold.hpp"

namespace {

template <class Step>
double fold(double running, const double* x, std::size_t count, Step step) {
    for (std::size_t i = 0; i < count; ++i) running = step(running, x[i]);
    return running;
}

using Add = vrt::FoldStep<vrt::ColumnFold::kSum>;
using Greater = vrt::FoldStep<vrt::ColumnFold::kMax>;
using Less = vrt::FoldStep<vrt::ColumnFold::kMin>;

// Extremes start from the first element; an empty source gives the
// infinity on the far side (-Inf for a maximum).
template <class Step, bool kGreater>
double vectorExtreme(const Matrix* src) {
    const std::size_t count = vrt::elementCount(src);
    if (count == 0) return kGreater ? -vhaGetInf() : vhaGetInf();
    return fold(src->pr[0], src->pr + 1, count - 1, Step());
}

template <bool kGreater>
int intExtreme(const Matrix* src) {
    const std::size_t count = vrt::elementCount(src);
    if (count == 0) return kGreater ? INT_MIN : INT_MAX;
    int running = vrt::toInt(src->pr[0]);
    for (std::size_t i = 1; i < count; ++i) {
        const int v = vrt::toInt(src->pr[i]);
        if (kGreater ? v > running : v < running) running = v;
    }
    return running;
}

// The record forms. A matrix (both extents above 1) gives the row of its
// column reductions, each column folded from its first element; anything
// else gives the 1x1 `whole(src)`, except that an empty source gives 0x0
// when `emptyIsEmpty`.
//
// In place, column j's result goes to element j, which lies in column 0 or
// in an earlier column (j <= j*m), and is written only once column j has
// been read (foldColumns guarantees it), so no unread element is
// overwritten.
void reduceRecord(Matrix* dst, Matrix* src, vrt::ColumnFold columns, double (*whole)(Matrix*),
                  bool emptyIsEmpty) {
    const bool inPlace = dst == src;
    const int m = src->m, n = src->n;
    if (emptyIsEmpty && (m <= 0 || n <= 0)) {
        vrtAllocateMatrix(dst, 0, 0);
        return;
    }

    if (m > 1 && n > 1) {
        const bool fresh = !inPlace && vrt::allocateFresh(dst, 1, n);
        vrt::foldColumns(columns, dst->pr, src->pr, static_cast<std::size_t>(m), static_cast<std::size_t>(n));
        vrt::clearStaleImaginary(dst, static_cast<std::size_t>(n), fresh);
        dst->m = 1;
        return;
    }

    const double value = whole(src);
    if (!inPlace) {
        vrtAllocateMatrix(dst, 1, 1);
    } else if (dst->pr == nullptr || dst->capacity == 0 || vrt::lacksItsPi(dst)) {
        // An empty record reduced into itself may have no array (or no pi)
        // to hold the 1x1 result; it gets one and stays marked as it was.
        const std::int32_t stringFlag = dst->string_flag;
        vrtAllocateMatrix(dst, 1, 1);
        dst->string_flag = stringFlag;
    }
    dst->pr[0] = value;
    if (dst->pi != nullptr) dst->pi[0] = 0.0;
    dst->m = 1;
    dst->n = 1;
}

}  // namespace

extern "C" {

VRT_API double vrtRealVectorSum(Matrix* src) {
    return fold(0.0, src->pr, vrt::elementCount(src), Add());
}

VRT_API void vrtVectorSum(double* re, double* im, Matrix* src) {
    *re = vrtRealVectorSum(src);
    *im = src->pi != nullptr ? fold(0.0, src->pi, vrt::elementCount(src), Add()) : 0.0;
}

VRT_API void vrtSum(Matrix* dst, Matrix* src) { reduceRecord(dst, src, vrt::ColumnFold::kSum, vrtRealVectorSum, false); }

VRT_API double vrtRealVectorProduct(Matrix* src) {
    return fold(1.0, src->pr, vrt::elementCount(src), [](double p, double x) { return p * x; });
}

VRT_API void vrtVectorProduct(double* re, double* im, Matrix* src) {
    if (src->pi == nullptr) {
        *re = vrtRealVectorProduct(src);
        *im = 0.0;
        return;
    }
    const std::size_t count = vrt::elementCount(src);
    double pRe = 1.0, pIm = 0.0;
    for (std::size_t i = 0; i < count; ++i) {
        const double xRe = src->pr[i], xIm = src->pi[i];
        const double nextRe = pRe * xRe - pIm * xIm;
        pIm = pIm * xRe + pRe * xIm;
        pRe = nextRe;
    }
    *re = pRe;
    *im = pIm;
}

VRT_API int vrtIntMax(Matrix* src) { return intExtreme<true>(src); }
VRT_API int vrtIntMin(Matrix* src) { return intExtreme<false>(src); }

VRT_API double vrtRealVectorMax(Matrix* src) { return vectorExtreme<Greater, true>(src); }
VRT_API double vrtRealVectorMin(Matrix* src) { return vectorExtreme<Less, false>(src); }

VRT_API void vrtMax(Matrix* dst, Matrix* src) { reduceRecord(dst, src, vrt::ColumnFold::kMax, vrtRealVectorMax, true); }
VRT_API void vrtMin(Matrix* dst, Matrix* src) { reduceRecord(dst, src, vrt::ColumnFold::kMin, vrtRealVectorMin, true); }

}  // extern "C"
