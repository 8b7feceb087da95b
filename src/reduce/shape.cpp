// Transposition, conjugate transposition and reshaping.
//
// All three apply the NEVER_SET rule to the source, accept the source as
// destination, and leave a result marked as text exactly when the source
// is. A vector or scalar is transposed by relabelling its extents (its
// storage order does not change); only a true matrix moves elements, into a
// temporary record when it is transposed into itself.
#include <cstdint>

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
#include "libvrt/reduce.h"
#include "kernels/transpose_kernel.hpp"

namespace {

void transpose(Matrix* dst, Matrix* src, bool conjugate) {
    vrt::resetIfNeverSet(src);
    const int r = src->m, c = src->n;

    if (r == 1 || c == 1) {
        vrtCopy(dst, src);
        dst->m = c;
        dst->n = r;
        if (conjugate && dst->pi != nullptr)
            vrt::mapElements(dst->pi, dst->pi, vrt::elementCount(dst), [](double x) { return -x; });
        return;
    }

    const std::int32_t stringFlag = src->string_flag;
    vrt::ResultTarget target(dst, dst == src);
    Matrix* t = target.get();
    const bool fresh = vrt::allocateFresh(t, c, r);
    const std::size_t rows = static_cast<std::size_t>(r), columns = static_cast<std::size_t>(c);
    if (vrt::elementCount(t) != 0) {
        vrt::transposeArray(t->pr, src->pr, rows, columns, false);
        if (t->pi != nullptr) {
            if (src->pi == nullptr)
                vrt::clearStaleImaginary(t, rows * columns, fresh);
            else
                vrt::transposeArray(t->pi, src->pi, rows, columns, conjugate);
        }
    }
    // In place the destination keeps its own text flag, which is the
    // source's; out of place the source's is carried over.
    target.finish(vrt::ResultTarget::kReleaseAlways, false);
    dst->string_flag = stringFlag;
}

}  // namespace

extern "C" {

VRT_API void vrtTrans(Matrix* dst, Matrix* src) { transpose(dst, src, false); }

VRT_API void vrtConjTrans(Matrix* dst, Matrix* src) { transpose(dst, src, true); }

VRT_API void vrtReshape(Matrix* dst, Matrix* src, int rows, int columns) {
    // The check must see a never-set source as the 0x0 record it stands for.
    vrt::resetIfNeverSet(src);
    const std::int64_t have = static_cast<std::int64_t>(src->m) * src->n;
    const std::int64_t want = static_cast<std::int64_t>(rows) * columns;
    // A negative size never describes a shape, even when the product matches.
    if (rows < 0 || columns < 0 || have != want) {
        vrt::Message msg;
        msg << "Can't reshape\n" << src->m << "x" << src->n << " array to size " << rows << "x" << columns;
        vshError(msg.text());
    }
    if (dst != src) vrtCopy(dst, src);
    dst->m = rows;
    dst->n = columns;
}

}  // extern "C"
