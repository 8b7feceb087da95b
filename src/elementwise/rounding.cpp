// Element-wise abs, fix, round, floor, ceil and sign over whole matrices,
// and the scalar rint.
//
// The destination may be the source. fix, round, floor and ceil round real
// and imaginary parts alike (a complex source needs a destination with
// pi); sign reads real parts only. These five read the source as it is,
// without the NEVER_SET rule. abs resets a never-set source, always gives a
// real result, and in place builds it in new heap storage that then
// replaces the record's (a STATIC record loses STATIC); the text flag of
// the source carries over to the result.
#include <cmath>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "elementwise/destination.hpp"
#include "kernels/element_rules.hpp"
#include "kernels/scalar_rules.hpp"
#include "libvrt/elementwise.h"

namespace {

// Real parts through f, then imaginary parts through the same f when the
// source has them; a real source leaves zero imaginary parts behind.
template <class F>
void roundParts(Matrix* dst, Matrix* src, F f) {
    const bool fresh = vrt::sizeResult(dst, dst == src, src->m, src->n);
    const std::size_t count = vrt::elementCount(dst);
    if (count == 0) return;
    vrt::mapElements(dst->pr, src->pr, count, f);
    if (src->pi == nullptr)
        vrt::clearStaleImaginary(dst, vrt::elementCount(dst), fresh);
    else if (dst->pi != nullptr)  // a destination without pi cannot take them
        vrt::mapElements(dst->pi, src->pi, count, f);
}

}  // namespace

extern "C" {

VRT_API void vrtAbs(Matrix* dst, Matrix* src) {
    vrt::resetIfNeverSet(src);
    const std::int32_t stringFlag = src->string_flag;
    vrt::ResultTarget target(dst, dst == src);
    Matrix* out = target.get();
    const bool fresh = vrt::allocateFresh(out, src->m, src->n);
    const std::size_t count = vrt::elementCount(out);
    if (src->pi != nullptr)
        vrt::zipElements(out->pr, src->pr, false, src->pi, false, count,
                         [](double x, double y) { return vrt::magnitude(x, y); });
    else
        vrt::mapElements(out->pr, src->pr, count, vrt::Rule<vrt::ElementRule::kAbs>{});
    vrt::clearStaleImaginary(out, count, fresh);
    target.finish(vrt::ResultTarget::kReleaseAlways, false);
    dst->string_flag = stringFlag;
}

// Through a 32-bit int: NaN and values beyond its range give INT_MIN.
VRT_API void vrtFix(Matrix* dst, Matrix* src) {
    roundParts(dst, src, vrt::Rule<vrt::ElementRule::kFix>{});
}

VRT_API void vrtRound(Matrix* dst, Matrix* src) {
    roundParts(dst, src, vrt::Rule<vrt::ElementRule::kRound>{});
}

VRT_API void vrtFloor(Matrix* dst, Matrix* src) {
    roundParts(dst, src, vrt::Rule<vrt::ElementRule::kFloor>{});
}

VRT_API void vrtCeil(Matrix* dst, Matrix* src) {
    roundParts(dst, src, vrt::Rule<vrt::ElementRule::kCeil>{});
}

VRT_API void vrtSign(Matrix* dst, Matrix* src) {
    const bool fresh = vrt::sizeResult(dst, dst == src, src->m, src->n);
    const std::size_t count = vrt::elementCount(dst);
    if (count == 0) return;
    vrt::mapElements(dst->pr, src->pr, count, vrt::Rule<vrt::ElementRule::kSign>{});
    vrt::clearStaleImaginary(dst, vrt::elementCount(dst), fresh);
}

// Halves round upward: -2.5 gives -2 and -0.5 gives +0.
VRT_API double vrtRint(double x) { return std::floor(x + 0.5); }

}  // extern "C"
