// Real elementary functions of one operand, the element-wise real power and
// the four-quadrant arctangent of two operands.
//
// Only real parts are read and every result is real: where the
// destination has a pi array its imaginary parts are zero afterwards.
// Operands are read as they are (no NEVER_SET rule). Results outside the
// real domain are fixed values computed here before any library function
// sees the argument, so nothing is reported, printed or left in errno.
// The destination may be an operand; it then keeps its own shape.
#include <cmath>
#include <limits>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "elementwise/destination.hpp"
#include "kernels/element_rules.hpp"
#include "libvrt/diag.h"
#include "libvrt/elementwise.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

template <class F>
void mapReal(Matrix* dst, Matrix* src, F f) {
    const bool fresh = vrt::sizeResult(dst, dst == src, src->m, src->n);
    vrt::mapElements(dst->pr, src->pr, vrt::elementCount(dst), f);
    vrt::clearStaleImaginary(dst, vrt::elementCount(dst), fresh);
}

// Either operand may be 1x1 and is then paired with every element of the
// other; an empty operand makes the result 0x0 whatever the other is.
template <class F>
void zipReal(Matrix* dst, Matrix* a, Matrix* b, const char* mismatch, F f) {
    if (a->m == 0 || a->n == 0 || b->m == 0 || b->n == 0) {
        vrtAllocateMatrix(dst, 0, 0);
        return;
    }
    const bool aScalar = a->m == 1 && a->n == 1;
    const bool bScalar = b->m == 1 && b->n == 1;
    if (!aScalar && !bScalar && (a->m != b->m || a->n != b->n)) vshError(mismatch);
    const Matrix* shape = aScalar ? b : a;
    // A destination that is the 1x1 operand paired with a larger one cannot
    // hold the result in place: it goes to the temporary result record.
    const bool growsOperand = (dst == a && aScalar && !bScalar) || (dst == b && bScalar && !aScalar);
    vrt::ResultTarget target(dst, growsOperand);
    Matrix* out = target.get();
    const bool fresh = vrt::sizeResult(out, !growsOperand && (dst == a || dst == b), shape->m, shape->n);
    vrt::zipElements(out->pr, a->pr, aScalar, b->pr, bScalar, vrt::elementCount(out), f);
    vrt::clearStaleImaginary(out, vrt::elementCount(out), fresh);
    target.finish(vrt::ResultTarget::kReleaseIfOwning, true);
}

// The natural logarithm with its fixed values below and at zero.
inline double naturalLog(double x) {
    if (x < 0) return kNaN;
    if (x == 0) return -kInf;
    return std::log(x);
}

inline bool beyondUnit(double x) { return x > 1 || x < -1; }

}  // namespace

extern "C" {

VRT_API void vrtSin(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return std::sin(x); });
}

VRT_API void vrtCos(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return std::cos(x); });
}

VRT_API void vrtTan(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return std::tan(x); });
}

VRT_API void vrtAsin(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return beyondUnit(x) ? 0.0 : std::asin(x); });
}

VRT_API void vrtAcos(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return beyondUnit(x) ? 0.0 : std::acos(x); });
}

VRT_API void vrtAtan(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return std::atan(x); });
}

VRT_API void vrtLog(Matrix* dst, Matrix* src) {
    mapReal(dst, src, [](double x) { return naturalLog(x); });
}

// ln 10 is kept before the elements are looked at, also for an empty
// source; each element is divided by it.
VRT_API void vrtLog10(Matrix* dst, Matrix* src) {
    const double ln10 = vrt::log10Const();
    mapReal(dst, src, [ln10](double x) { return naturalLog(x) / ln10; });
}

VRT_API void vrtSqrt(Matrix* dst, Matrix* src) {
    mapReal(dst, src, vrt::Rule<vrt::ElementRule::kSqrt>{});
}

// A negative base with a finite non-whole exponent gives 0 (no complex
// result); a zero base of either sign with a negative exponent gives +Inf.
VRT_API void vrtRealPower(Matrix* dst, Matrix* base, Matrix* exponent) {
    zipReal(dst, base, exponent, "Dimensions of .^ do not agree", [](double a, double b) {
        if (vrt::isZero(a) && b < 0) return kInf;
        if (a < 0 && std::isfinite(b) && std::floor(b) != b) return 0.0;
        return std::pow(a, b);
    });
}

// Two zeros of any signs give +0 rather than the usual +-0 or +-pi.
VRT_API void vrtAtan2(Matrix* dst, Matrix* y, Matrix* x) {
    zipReal(dst, y, x, "Dimensions of atan2 do not agree", [](double a, double b) {
        return vrt::isZero(a) && vrt::isZero(b) ? 0.0 : std::atan2(a, b);
    });
}

}  // extern "C"
