// Helpers shared by the indexing and construction operations: emptiness
// and whole-run copies of real and imaginary parts.
#pragma once

#include <algorithm>
#include <cstddef>

#include "libvrt/record.h"

namespace vrt {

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
