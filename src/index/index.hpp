// Helpers shared by the indexing and construction operations: emptiness,
// whole-run copies of real and imaginary parts, and the reading of a
// subscript as a 0-1 mask.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "core/rules.hpp"
#include "libvrt/record.h"

namespace vrt {

// A subscript S read as a 0-1 mask over `positions` positions: one scan of
// its real parts (imaginary parts never count). Both mask rules need one
// element of S per position; they differ in what else S may hold.
struct MaskScan {
    bool sized = false;             // S has exactly one element per position
    bool firstOtherIsZero = true;   // the first value not exactly 1.0 (if any) is a zero
    bool onlyZerosAndOnes = true;   // every value is exactly 1.0 or a zero
    std::int64_t ones = 0;          // values exactly 1.0

    // Selection (vrtFindIndex): S is a mask only when nothing else is in it;
    // a subscript such as [1 0 2] is a list of positions.
    bool selects() const { return sized && onlyZerosAndOnes; }
    // Deletion: S is a mask as soon as its first value other than 1.0 is a
    // zero; its ones are marked and other values ignored.
    bool deletes() const { return sized && firstOtherIsZero; }
};

inline MaskScan scanMask(const Matrix* s, std::size_t positions) {
    MaskScan scan;
    scan.sized = elementCount(s) == positions;
    if (!scan.sized) return scan;
    bool otherSeen = false;
    for (std::size_t e = 0; e < positions; ++e) {
        const double v = s->pr[e];
        if (v == 1.0) {
            ++scan.ones;
            continue;
        }
        if (!otherSeen) scan.firstOtherIsZero = isZero(v);
        otherSeen = true;
        if (!isZero(v)) scan.onlyZerosAndOnes = false;
    }
    return scan;
}

// An operand with no rows or no columns holds no elements.
inline bool isEmptyRecord(const Matrix* a) { return a->m == 0 || a->n == 0; }

inline void copyRun(double* to, const double* from, std::size_t count) {
    std::copy_n(from, count, to);
}

// Imaginary parts of `count` result positions starting at `to`: copied from
// the source's pi array (from `offset` on) when it has one, zeros
// otherwise. Zeros are skipped in fresh storage, which holds them already.
inline void copyImagRun(double* to, const double* sourcePi, std::size_t offset, std::size_t count,
                        bool fresh) {
    if (sourcePi != nullptr)
        std::copy_n(sourcePi + offset, count, to);
    else if (!fresh)
        std::fill_n(to, count, 0.0);
}

}  // namespace vrt
