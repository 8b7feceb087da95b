// Concatenation of two records: [A, B] (row build) and [A; B] (column
// build).
//
// Never-set operands count as empty, and an empty operand vanishes from
// the result (no shape report). The result is text when either operand is,
// and has imaginary parts exactly when the destination is COMPLEX (zeros
// for an operand without them). The destination may be A, B or both: the
// result is then built in a temporary record and moved in, after the
// operands have been read completely.
#include <cstdint>

#include "core/rules.hpp"
#include "diag/message.hpp"
#include "index/index.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

enum class Join { kColumns, kRows };

// Copies `count` positions of an operand's real and imaginary parts.
void copyPart(Matrix* t, std::size_t at, const Matrix* x, std::size_t from, std::size_t count,
              bool fresh) {
    vrt::copyRun(t->pr + at, x->pr + from, count);
    if (t->pi != nullptr) vrt::copyImagRun(t->pi + at, x->pi, from, count, fresh);
}

void catenate(Join join, Matrix* d, Matrix* a, Matrix* b) {
    vrt::resetIfNeverSet(a);
    vrt::resetIfNeverSet(b);
    vrt::ResultTarget target(d, d == a || d == b);
    if (!target.isTemporary()) d->string_flag = 0;

    if (vrt::isEmptyRecord(a) || vrt::isEmptyRecord(b)) {
        // The empty operand contributes only its text mark.
        const bool aEmpty = vrt::isEmptyRecord(a);
        Matrix* kept = aEmpty ? b : a;
        const bool emptyIsText = (aEmpty ? a : b)->string_flag == 1;
        vrtCopy(d, kept);
        if (emptyIsText) d->string_flag = 1;
        return;
    }

    const bool columns = join == Join::kColumns;
    if (columns ? b->m != a->m : b->n != a->n) {
        vrt::Message msg;
        msg << (columns ? "Array shape mismatch:\n    [ ... ] row build combines "
                        : "Array shape mismatch:\n    [ ... ; ... ] column build  combines ")
            << a->m << "x" << a->n << " with " << b->m << "x" << b->n << "\n";
        vshError(msg.text());
    }

    const bool text = a->string_flag == 1 || b->string_flag == 1;
    const std::int64_t rows = columns ? a->m : std::int64_t{a->m} + b->m;
    const std::int64_t cols = columns ? std::int64_t{a->n} + b->n : a->n;
    vrt::checkElementLimit(rows, cols);
    Matrix* t = target.get();
    const bool fresh = vrt::allocateFresh(t, static_cast<int>(rows), static_cast<int>(cols));
    t->string_flag = text ? 1 : 0;

    const std::size_t countA = vrt::elementCount(a);
    if (columns) {
        // Column-major storage: [A, B] is A's elements followed by B's.
        copyPart(t, 0, a, 0, countA, fresh);
        copyPart(t, countA, b, 0, vrt::elementCount(b), fresh);
    } else {
        const std::size_t ma = static_cast<std::size_t>(a->m), mb = static_cast<std::size_t>(b->m);
        for (std::size_t c = 0, at = 0; c < static_cast<std::size_t>(a->n); ++c, at += ma + mb) {
            copyPart(t, at, a, c * ma, ma, fresh);
            copyPart(t, at + ma, b, c * mb, mb, fresh);
        }
    }
    target.finish(vrt::ResultTarget::kReleaseIfOwning, true);
}

}  // namespace

extern "C" {

VRT_API void vrtCatenateColumns(Matrix* dst, Matrix* a, Matrix* b) {
    catenate(Join::kColumns, dst, a, b);
}

VRT_API void vrtCatenateRows(Matrix* dst, Matrix* a, Matrix* b) {
    catenate(Join::kRows, dst, a, b);
}

}  // extern "C"
