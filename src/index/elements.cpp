// Single-element reads and writes by scalar subscripts.
//
// Reads use the record as it is (no NEVER_SET rule) and raise the bounds
// error for any subscript outside it; a failed read changes nothing. Writes
// grow the record through vrtGrowVector / vrtGrowMatrix when the subscript
// lies beyond it or the record was never set, and never change its
// string_flag. The fast paths are one range test and one load or store;
// the report is kept out of line.
#include <cstddef>

#include "core/rules.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

[[noreturn]] __attribute__((noinline, cold)) void raiseBounds(const Matrix* a, int count, int i,
                                                              int j) {
    vrt::Message msg;
    msg << "Array bounds exceeded: \n    Reference to element (" << i;
    if (count != 1) msg << "," << j;
    msg << ") in array of size " << a->m << "x" << a->n;
    vshError(msg.text());
}

// 1 <= i <= extent, as one unsigned comparison (i <= 0 wraps to a value
// above any extent).
inline bool within(int i, int extent) {
    return static_cast<unsigned>(i) - 1u < static_cast<unsigned>(extent);
}

inline bool insideMatrix(const Matrix* a, int i, int j) { return within(i, a->m) && within(j, a->n); }

inline bool insideVector(const Matrix* a, int k) {
    return k > 0 && static_cast<std::size_t>(k) <= vrt::elementCount(a);
}

inline std::size_t position(const Matrix* a, int i, int j) {
    return static_cast<std::size_t>(j - 1) * static_cast<std::size_t>(a->m) +
           static_cast<std::size_t>(i - 1);
}

// The 1x1 ring temporary for element p: complex when the record has
// imaginary parts, text when the record is.
Matrix* temporaryOf(const Matrix* a, std::size_t p) {
    if (a->pi != nullptr) return vrtTempMatrix(a->pr[p], a->pi[p], a->string_flag | ATTR_COMPLEX);
    return vrtTempMatrix(a->pr[p], 0.0, a->string_flag);
}

void setMatrixElement(Matrix* a, int i, int j, double re, double im) {
    if (i <= 0 || j <= 0) vshError("Nonpositive subscript");
    if ((a->flags & NEVER_SET) || i > a->m || j > a->n) vrtGrowMatrix(a, i, j);
    const std::size_t p = position(a, i, j);
    a->pr[p] = re;
    if (a->pi != nullptr) a->pi[p] = im;
}

// k >= 1 here.
void setVectorElement(Matrix* a, int k, double re, double im) {
    if ((a->flags & NEVER_SET) || static_cast<std::size_t>(k) > vrt::elementCount(a))
        vrtGrowVector(a, k);
    a->pr[k - 1] = re;
    if (a->pi != nullptr) a->pi[k - 1] = im;
}

}  // namespace

extern "C" {

VRT_API void vrtBounds(Matrix* a, int count, int i, int j) { raiseBounds(a, count, i, j); }

VRT_API double vrtGetRealMatrixElement(Matrix* a, int i, int j) {
    if (!insideMatrix(a, i, j)) raiseBounds(a, 2, i, j);
    return a->pr[position(a, i, j)];
}

VRT_API double vrtGetImagMatrixElement(Matrix* a, int i, int j) {
    if (!insideMatrix(a, i, j)) raiseBounds(a, 2, i, j);
    return a->pi != nullptr ? a->pi[position(a, i, j)] : 0.0;
}

VRT_API double vrtGetRealVectorElement(Matrix* a, int k) {
    if (k == 0) return 0.0;  // reads of subscript 0 are answered without a check
    if (!insideVector(a, k)) raiseBounds(a, 1, k, 0);
    return a->pr[k - 1];
}

VRT_API double vrtGetImagVectorElement(Matrix* a, int k) {
    if (!insideVector(a, k)) raiseBounds(a, 1, k, 0);
    return a->pi != nullptr ? a->pi[k - 1] : 0.0;
}

VRT_API Matrix* vrtTempVectorElement(Matrix* a, double x) {
    const int k = vrt::subscriptToInt(x);
    if (!insideVector(a, k)) raiseBounds(a, 1, k, 0);
    return temporaryOf(a, static_cast<std::size_t>(k - 1));
}

VRT_API Matrix* vrtTempMatrixElement(Matrix* a, double x, double y) {
    const int i = vrt::subscriptToInt(x);
    const int j = vrt::subscriptToInt(y);
    if (!insideMatrix(a, i, j)) raiseBounds(a, 2, i, j);
    return temporaryOf(a, position(a, i, j));
}

VRT_API void vrtSetRealMatrixElement(Matrix* a, int i, int j, double value) {
    setMatrixElement(a, i, j, value, 0.0);
}

VRT_API void vrtSetMatrixElement(Matrix* a, int i, int j, double re, double im) {
    setMatrixElement(a, i, j, re, im);
}

VRT_API void vrtSetRealVectorElement(Matrix* a, int k, double value) {
    if (k == 0) return;  // an assignment to subscript 0 stores nothing
    if (k < 0) vshError("Negative subscript");
    setVectorElement(a, k, value, 0.0);
}

VRT_API void vrtSetVectorElement(Matrix* a, int k, double re, double im) {
    if (k <= 0) vshError("Nonpositive subscript");
    setVectorElement(a, k, re, im);
}

}  // extern "C"
