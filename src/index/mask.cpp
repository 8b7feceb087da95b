// 0-1 mask subscripts turned into position lists, and the columns a
// for-loop over a matrix fetches.
//
// vrtFindIndex leaves the destination holding a list form of the
// subscript: a copy of it when it is not a mask, otherwise the column of
// 1-based positions of its ones (never text). vrtForCol leaves the loop
// variable holding one column of the matrix as an m x 1 record, text when
// the matrix is. Neither accepts its destination as its source.
#include <cstdint>

#include "core/rules.hpp"
#include "index/index.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

// Positions of the subscripted dimension: 0 all elements, 1 rows, 2 columns.
std::size_t dimensionPositions(const Matrix* a, int dimension) {
    switch (dimension) {
        case 0: return vrt::elementCount(a);
        case 1: return static_cast<std::size_t>(a->m);
        case 2: return static_cast<std::size_t>(a->n);
        default: return 0;
    }
}

}  // namespace

extern "C" {

VRT_API void vrtFindIndex(Matrix* dst, Matrix* s, Matrix* a, int dimension) {
    vrt::resetIfNeverSet(a);
    const std::size_t positions = dimensionPositions(a, dimension);
    if (dst == s) vshFatal("FindIndex self referent");
    vrt::resetIfNeverSet(s);

    const vrt::MaskScan scan = vrt::scanMask(s, positions);
    if (!scan.selects()) {
        vrtCopy(dst, s);
        return;
    }
    const std::int64_t ones = scan.ones;
    double* out = vrt::sizeReal(dst, static_cast<int>(ones), 1);
    std::int64_t written = 0;
    for (std::size_t e = 0; e < positions; ++e) {
        if (s->pr[e] != 1.0) continue;
        if (written < ones) out[written] = static_cast<double>(e + 1);
        ++written;
    }
    // Both scans read the same values; a difference means the subscript
    // changed under us.
    if (written != ones) vshFatal("0-1 subscripting error");
}

VRT_API void vrtForCol(Matrix* dst, Matrix* a, int column) {
    if (dst == a) vshFatal("Impossible 'for' column");
    vrt::resetIfNeverSet(a);
    if (column < 0 || column >= a->n) vshFatal("Impossible 'for' column");

    const std::size_t m = static_cast<std::size_t>(a->m);
    const bool fresh = vrt::allocateFresh(dst, a->m, 1);
    dst->string_flag = a->string_flag;
    const std::size_t from = static_cast<std::size_t>(column) * m;
    vrt::copyRun(dst->pr, a->pr + from, m);
    if (dst->pi != nullptr) vrt::copyImagRun(dst->pi, a->pi, from, m, fresh);
}

}  // extern "C"
