// Transposition, conjugate transposition and reshaping.
//
// All three apply the NEVER_SET rule to the source, accept the source as
// destination, and leave a result marked as text exactly when the source
// is. A vector or scalar is transposed by relabelling its extents (its
// storage order does not change); only a true matrix moves elements, into a
// temporary record when it is transposed into itself.
#include <algorithm>
#include <cstdint>

#include "core/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
#include "libvrt/reduce.h"

namespace {

// Tiles keep both the reads and the writes of a block within a few cache
// lines and pages; 32 x 32 doubles is 8 KiB per side.
constexpr std::size_t kTile = 32;

// out (c x r) receives in (r x c) transposed, each element negated when
// kNegate. Visits tiles in the order of `out`, so writes stream.
template <bool kNegate>
void transposeBlocked(double* out, const double* in, std::size_t r, std::size_t c) {
    for (std::size_t i0 = 0; i0 < r; i0 += kTile) {
        const std::size_t i1 = std::min(i0 + kTile, r);
        for (std::size_t j0 = 0; j0 < c; j0 += kTile) {
            const std::size_t j1 = std::min(j0 + kTile, c);
            for (std::size_t i = i0; i < i1; ++i)
                for (std::size_t j = j0; j < j1; ++j) {
                    const double x = in[i + j * r];
                    out[j + i * c] = kNegate ? -x : x;
                }
        }
    }
}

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
    vrtAllocateMatrix(t, c, r);
    const std::size_t rows = static_cast<std::size_t>(r), columns = static_cast<std::size_t>(c);
    if (vrt::elementCount(t) != 0) {
        transposeBlocked<false>(t->pr, src->pr, rows, columns);
        if (t->pi != nullptr) {
            if (src->pi == nullptr)
                vrt::fillElements(t->pi, rows * columns, 0.0);
            else if (conjugate)
                transposeBlocked<true>(t->pi, src->pi, rows, columns);
            else
                transposeBlocked<false>(t->pi, src->pi, rows, columns);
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
