// Deletion of elements, rows and columns: A(S) = [], A(S, :) = [] and
// A(:, S) = [].
//
// The subscript S becomes a deletion mask of one bit per position of A;
// what is not marked is copied, in order, into a freshly sized result. The
// result keeps A's text mark and has imaginary parts exactly when the
// destination is COMPLEX (zeros for a real A). The destination may be A or
// S; the result is then built in a temporary record and moved in. Masks of
// up to 1024 positions use one static buffer, so these operations are not
// reentrant.
#include <cstdint>
#include <optional>

#include "core/rules.hpp"
#include "index/index.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

using Word = std::uint64_t;
constexpr std::size_t kWordBits = 64;
constexpr std::size_t kStaticBits = 1024;
// Heap masks are sized in steps of 256 bits.
constexpr std::size_t kHeapStepBits = 256;

Word staticMask[kStaticBits / kWordBits];

class DeletionMask {
public:
    DeletionMask(const Matrix* s, std::size_t positions) : positions_(positions) {
        if (positions <= kStaticBits) {
            words_ = staticMask;
            std::fill_n(words_, (positions + kWordBits - 1) / kWordBits, Word{0});
        } else {
            const std::size_t steps = (positions + kHeapStepBits - 1) / kHeapStepBits;
            heap_.emplace(steps * (kHeapStepBits / kWordBits), sizeof(Word));
            words_ = static_cast<Word*>(heap_->get());
        }
        const std::size_t count = vrt::elementCount(s);
        if (vrt::scanMask(s, positions).deletes()) {
            for (std::size_t e = 0; e < count; ++e)
                if (s->pr[e] == 1.0) mark(e);
        } else {
            // A list: values naming no position are ignored.
            for (std::size_t e = 0; e < count; ++e) {
                const int j = vrt::subscriptToInt(s->pr[e]);
                if (j >= 1 && static_cast<std::size_t>(j) <= positions)
                    mark(static_cast<std::size_t>(j) - 1);
            }
        }
    }
    DeletionMask(const DeletionMask&) = delete;
    DeletionMask& operator=(const DeletionMask&) = delete;

    std::size_t kept() const { return positions_ - marked_; }

    // f(begin, length, to) for each maximal run of unmarked positions, `to`
    // being the run's position in the result.
    template <class F>
    void forEachKeptRun(F f) const {
        std::size_t to = 0;
        for (std::size_t p = 0; p < positions_;) {
            if (isMarked(p)) {
                ++p;
                continue;
            }
            const std::size_t begin = p;
            while (p < positions_ && !isMarked(p)) ++p;
            f(begin, p - begin, to);
            to += p - begin;
        }
    }

private:
    bool isMarked(std::size_t p) const { return (words_[p / kWordBits] >> (p % kWordBits)) & 1u; }
    void mark(std::size_t p) {
        Word& w = words_[p / kWordBits];
        const Word bit = Word{1} << (p % kWordBits);
        if (!(w & bit)) ++marked_;
        w |= bit;
    }

    std::size_t positions_;
    std::size_t marked_ = 0;
    Word* words_;
    std::optional<vrt::HostBlock> heap_;
};

enum class Zap { kElements, kRows, kColumns };

void zap(Zap what, Matrix* d, Matrix* a, Matrix* s) {
    vrt::resetIfNeverSet(a);
    vrt::resetIfNeverSet(s);
    vrt::ResultTarget target(d, d == a || d == s);
    if (!target.isTemporary()) d->string_flag = 0;
    if (what == Zap::kElements && a->n != 1 && a->m != 1)
        vshError("Cannot assign [] to 2 dimen. array with one subscript");

    const std::size_t m = static_cast<std::size_t>(a->m), n = static_cast<std::size_t>(a->n);
    const std::size_t positions = what == Zap::kElements ? m * n : what == Zap::kRows ? m : n;
    const DeletionMask mask(s, positions);
    const std::size_t kept = mask.kept();
    if (kept < 1) {
        vrtAllocateMatrix(d, 0, 0);
        return;
    }

    // The remaining shape, and how a run of kept positions maps to storage:
    // a position is `unit` elements, repeated in `lanes` lanes (the columns,
    // when rows are deleted) whose starts lie `from`/`to` elements apart.
    std::size_t rows = m, cols = n, unit = 1, lanes = 1, fromStride = 0, toStride = 0;
    switch (what) {
        case Zap::kElements:
            (n == 1 ? rows : cols) = kept;
            break;
        case Zap::kRows:
            rows = kept;
            lanes = n;
            fromStride = m;
            toStride = kept;
            break;
        case Zap::kColumns:
            cols = kept;
            unit = m;
            break;
    }
    Matrix* t = target.get();
    const bool fresh = vrt::allocateFresh(t, static_cast<int>(rows), static_cast<int>(cols));
    t->string_flag = a->string_flag;
    if (a->pi != nullptr && t->pi == nullptr) vshFatal("Inconsistent complexity in [] assignment");

    mask.forEachKeptRun([&](std::size_t begin, std::size_t length, std::size_t to) {
        for (std::size_t lane = 0; lane < lanes; ++lane) {
            const std::size_t src = lane * fromStride + begin * unit;
            const std::size_t dst = lane * toStride + to * unit;
            vrt::copyRun(t->pr + dst, a->pr + src, length * unit);
            if (t->pi != nullptr) vrt::copyImagRun(t->pi + dst, a->pi, src, length * unit, fresh);
        }
    });
    target.finish(vrt::ResultTarget::kReleaseIfOwning, true);
}

}  // namespace

extern "C" {

VRT_API void vrtZapElements(Matrix* dst, Matrix* a, Matrix* s) { zap(Zap::kElements, dst, a, s); }

VRT_API void vrtZapRows(Matrix* dst, Matrix* a, Matrix* s) { zap(Zap::kRows, dst, a, s); }

VRT_API void vrtZapColumns(Matrix* dst, Matrix* a, Matrix* s) { zap(Zap::kColumns, dst, a, s); }

}  // extern "C"
