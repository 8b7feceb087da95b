// any, all and find.
//
// vrtAny and vrtAll read their source as it is (no NEVER_SET rule) and
// refuse to work in place; they write 1.0/0.0 truth values, one per column
// of a matrix, one for anything else. vrtFind applies the NEVER_SET rule to
// its source, may be given the source as destination, and always leaves a
// numeric record of 1-based indices.
#include <cstdint>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "libvrt/diag.h"
#include "libvrt/reduce.h"
#include "kernels/parallel.hpp"

namespace {

// An element counts as nonzero when either part is; an absent pi is zero.
bool nonzeroAt(const Matrix* a, std::size_t i) {
    return !vrt::isZero(a->pr[i]) || (a->pi != nullptr && !vrt::isZero(a->pi[i]));
}


// kAny: a group is true at its first nonzero element, else false.
// !kAny: a group is false at its first zero element, else true.
template <bool kAny>
void truthPerGroup(Matrix* dst, Matrix* src, const char* inPlaceText) {
    if (dst == src) vshFatal(inPlaceText);
    const bool matrix = src->m > 1 && src->n > 1;
    const int groups = matrix ? src->n : 1;
    const std::size_t length = matrix ? static_cast<std::size_t>(src->m) : vrt::elementCount(src);

    // A truth value has no imaginary part: a reused pi is cleared.
    vrt::clearStaleImaginary(dst, static_cast<std::size_t>(groups), vrt::allocateFresh(dst, 1, groups));
    if (length == 0) {
        dst->pr[0] = kAny ? 0.0 : 1.0;
        return;
    }
    // Columns are shared between threads when the source is large; each
    // column's value is its own, whoever decides it.
    const std::size_t count = static_cast<std::size_t>(groups);
    const unsigned threads = vrt::threadsFor(std::uint64_t{count} * length, vrt::kElementsPerThread, count);
    const Matrix* from = src;
    double* out = dst->pr;
    auto share = [=](unsigned t) {
        std::size_t g0, g1;
        vrt::shareOf(count, threads, t, g0, g1);
        for (std::size_t g = g0; g < g1; ++g) {
            const std::size_t first = g * length;
            bool result = !kAny;
            for (std::size_t i = first; i < first + length; ++i) {
                if (nonzeroAt(from, i) == kAny) {
                    result = kAny;
                    break;
                }
            }
            out[g] = result ? 1.0 : 0.0;
        }
    };
    vrt::runThreads(threads, share);
}

}  // namespace

extern "C" {

VRT_API void vrtAny(Matrix* dst, Matrix* src) {
    truthPerGroup<true>(dst, src, "Compiler computes any in place");
}

VRT_API void vrtAll(Matrix* dst, Matrix* src) {
    truthPerGroup<false>(dst, src, "Compiler computes 'all' in place");
}

VRT_API int vrtIntAny(Matrix* src) {
    if (src->m > 1 && src->n > 1) vshFatal("'any' yields int, but arg not a vector");
    const std::size_t count = vrt::elementCount(src);
    for (std::size_t i = 0; i < count; ++i)
        if (nonzeroAt(src, i)) return 1;
    return 0;
}

VRT_API int vrtIntAll(Matrix* src) {
    if (src->m > 1 && src->n > 1) vshFatal("'all' yields int, but arg not a vector");
    const std::size_t count = vrt::elementCount(src);
    for (std::size_t i = 0; i < count; ++i)
        if (!nonzeroAt(src, i)) return 0;
    return 1;
}

VRT_API void vrtFind(Matrix* dst, Matrix* src) {
    vrt::resetIfNeverSet(src);
    vrt::ResultTarget target(dst, dst == src);
    Matrix* out = target.get();

    const std::size_t count = vrt::elementCount(src);
    const bool row = src->m == 1;
    const double* in = src->pr;
    int found = 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!vrt::isZero(in[i])) ++found;

    const bool fresh = vrt::allocateFresh(out, row ? 1 : found, row ? found : 1);
    // The second pass never writes past the `found` slots just sized, even
    // if the source changed under the allocation (shared arrays).
    int written = 0;
    for (std::size_t i = 0; i < count; ++i) {
        if (vrt::isZero(in[i])) continue;
        if (written < found) out->pr[written] = static_cast<double>(i + 1);
        ++written;
    }
    if (written != found) vshError("0-1 subscripting error");
    vrt::clearStaleImaginary(out, static_cast<std::size_t>(found), fresh);
    target.finish(vrt::ResultTarget::kReleaseAlways, true);
}

}  // extern "C"
