// Subscript checks, growth on subscripted assignment and the shape rules
// compiled code uses to size element-wise and subscripted results.
//
// Growth accepts never-set records (they become 0x0 first) and leaves a
// record holding the old elements at their subscripts and zeros in every
// new position. A vector, and a matrix that only gains columns, grow in
// place while the capacity lasts; any other growth moves the record to
// fresh storage that reserves room for half as much again, so growing one
// element or one column at a time costs amortised constant time per
// element. A report leaves the record as it was:
// growth raises before anything is allocated, and the checks change nothing.
#include <algorithm>
#include <cstdint>

#include "core/rules.hpp"
#include "diag/message.hpp"
#include "index/index.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

// Sizes g, a fresh held record with a's flags, to m x n: its storage comes from
// where a's did (heap or static chain) and is zero-filled. It reserves the
// larger of m*n and 1.5 times a's capacity (vrtAllocateMatrix rounds up to
// a multiple of 8, and the element limit is one), so that repeated growth
// moves the elements only a logarithmic number of times.
void sizeGrown(Matrix* g, const Matrix* a, int m, int n) {
    vrt::checkElementLimit(m, n);
    const std::int64_t need = static_cast<std::int64_t>(m) * n;
    const std::int64_t old = a->pr != nullptr && a->capacity > 0 ? a->capacity : 0;
    const std::int64_t reserve = std::min<std::int64_t>(std::max(need, old + old / 2), vrt::kMaxElements);
    if (need == 0) {
        vrtAllocateMatrix(g, m, n);
        return;
    }
    vrtAllocateMatrix(g, 1, static_cast<int>(reserve));
    g->m = m;
    g->n = n;
}

// Releases a's arrays and puts g in its place. a keeps its string_flag;
// its name and tag words become those of a fresh record.
void install(Matrix* a, const Matrix& g) {
    const std::int32_t stringFlag = a->string_flag;
    vrtFreeStorage(a, 3);
    *a = g;
    a->string_flag = stringFlag;
}

// Positions from .. from+count-1 of a's arrays become zeros. Growth one
// element at a time zeros one position per call: it is stored inline, and
// longer runs go out of line, so that the in-place path needs no call
// and no saved registers (the length of a fill would otherwise compile to
// a library call in the middle of it).
__attribute__((noinline)) void zeroRuns(Matrix* a, std::size_t from, std::size_t count) {
    std::fill_n(a->pr + from, count, 0.0);
    if (a->pi != nullptr) std::fill_n(a->pi + from, count, 0.0);
}

inline void zeroElements(Matrix* a, std::size_t from, std::size_t count) {
    if (count != 1) return zeroRuns(a, from, count);
    a->pr[from] = 0.0;
    if (a->pi != nullptr) a->pi[from] = 0.0;
}

// Whether a's own arrays can take `count` elements where they are (a
// record that lacks its pi takes the moving path, which gives it both).
inline bool roomInPlace(const Matrix* a, std::int64_t count) {
    return a->pr != nullptr && a->capacity >= count && !vrt::lacksItsPi(a);
}

// The moves are kept out of line for the same reason.
__attribute__((noinline)) void moveVector(Matrix* a, std::size_t len, int m, int n) {
    vrt::HeldRecord held(a->flags);
    Matrix* const g = held.get();
    sizeGrown(g, a, m, n);
    if (len > 0) {
        vrt::copyRun(g->pr, a->pr, len);
        if (g->pi != nullptr && a->pi != nullptr) vrt::copyRun(g->pi, a->pi, len);
    }
    install(a, held.take());
}

__attribute__((noinline)) void moveMatrix(Matrix* a, int i, int j) {
    const bool empty = vrt::isEmptyRecord(a);
    const int p = empty ? 0 : a->m;
    const int q = empty ? 0 : a->n;
    vrt::HeldRecord held(a->flags);
    Matrix* const g = held.get();
    sizeGrown(g, a, std::max(i, p), std::max(j, q));
    // Each old column is one contiguous run; it lands at the top of the
    // same column of the taller result.
    const std::size_t rows = static_cast<std::size_t>(g->m);
    const bool withImag = g->pi != nullptr && a->pi != nullptr;
    for (std::size_t c = 0; c < static_cast<std::size_t>(q); ++c) {
        vrt::copyRun(g->pr + c * rows, a->pr + c * p, static_cast<std::size_t>(p));
        if (withImag) vrt::copyRun(g->pi + c * rows, a->pi + c * p, static_cast<std::size_t>(p));
    }
    install(a, held.take());
}

}  // namespace

extern "C" {

VRT_API void vrtGrowVector(Matrix* a, int k) {
    vrt::resetIfNeverSet(a);
    const std::size_t len = vrt::elementCount(a);
    if (k <= 0 || len >= static_cast<std::size_t>(k)) return;
    if (a->m > 1 && a->n > 1) vrtCheckVectorSize(a, k);

    const bool row = a->m <= 1;
    if (!roomInPlace(a, k)) return moveVector(a, len, row ? 1 : k, row ? k : 1);
    a->m = row ? 1 : k;
    a->n = row ? k : 1;
    zeroElements(a, len, static_cast<std::size_t>(k) - len);
}

VRT_API void vrtGrowMatrix(Matrix* a, int i, int j) {
    vrt::resetIfNeverSet(a);
    if (a->m >= i && a->n >= j) return;
    // Columns added to a record of the same height land after the old
    // elements (column-major): in place while the capacity lasts. An empty
    // record's extents do not survive growth, so it never takes this path.
    const std::int64_t grown = static_cast<std::int64_t>(a->m) * j;
    if (vrt::isEmptyRecord(a) || i > a->m || !roomInPlace(a, grown))
        return moveMatrix(a, i, j);
    const std::size_t len = vrt::elementCount(a);
    a->n = j;
    zeroElements(a, len, static_cast<std::size_t>(grown) - len);
}

VRT_API void vrtCheckVectorSize(Matrix* a, int k) {
    if (static_cast<std::int64_t>(vrt::elementCount(a)) >= k) return;
    vrt::Message msg;
    msg << ((a->m > 1 && a->n > 1) ? "Cannot grow vector reference to 2-d array: \n"
                                   : "Vector bounds exceeded: \n")
        << "(element " << k << " in array of size " << a->m << "x" << a->n << ")";
    vshError(msg.text());
}

VRT_API void vrtCheckMatrixSize(Matrix* a, int i, int j) {
    if (i <= a->m && j <= a->n) return;
    vrt::Message msg;
    msg << "Array bounds exceeded: \nReference to element (" << i << "," << j
        << ") in array of size " << a->m << "x" << a->n;
    vshError(msg.text());
}

VRT_API void vrtColonOnLhs(Matrix* a, int count) {
    vrt::resetIfNeverSet(a);
    if (vrt::isEmptyRecord(a))
        vrtAllocateMatrix(a, count, 1);  // elements are stored by the caller
    else
        vshCheck(static_cast<int>(vrt::elementCount(a)), count);
}

VRT_API void vshCheck(int destinationCount, int assignedCount) {
    if (assignedCount == destinationCount) return;
    vrt::Message msg;
    msg << "Array size mismatch:\n    " << assignedCount << " elements assigned to "
        << destinationCount;
    vshError(msg.text());
}

VRT_API int vrtGetMaxIndex(Matrix* s, int count) {
    vrt::resetIfNeverSet(s);
    const std::size_t len = vrt::elementCount(s);
    int max = 0;
    bool zeroSeen = false;
    bool maskLike = static_cast<std::int64_t>(len) == count;
    for (std::size_t e = 0; e < len; ++e) {
        const int v = vrt::subscriptToInt(s->pr[e]);
        if (v > max) max = v;
        if (v == 0)
            zeroSeen = true;
        else if (v != 1)
            maskLike = false;
    }
    // Zeros and ones only: a 0-1 mask that should have gone through
    // vrtFindIndex before its largest subscript was asked for. This guard
    // reads the rounded subscripts, not the exact values that scanMask
    // (index.hpp) reads: it catches anything that would address position
    // 0, or that still has the shape of a mask of ones.
    if (zeroSeen || (maskLike && count > 1)) vshFatal("0-1 subscripting error");
    return max;
}

VRT_API int vshCalcResultSize(int rows, int* columns, int operandRows, int operandColumns) {
    const int r = operandRows, c = operandColumns;
    if (r == 0 || c == 0) {
        *columns = 0;
        return 0;
    }
    if (static_cast<std::int64_t>(r) * c == 1) return rows;
    if (static_cast<std::int64_t>(rows) * *columns == 1) {
        *columns = c;
        return r;
    }
    if (r == rows && c == *columns) return r;
    vrt::Message msg;
    msg << "Array shape mismatch: combining " << r << "x" << c << " with " << rows << "x"
        << *columns;
    vshError(msg.text());
}

VRT_API int vrtCalcSubscriptDimensions(int rows, int* columns, int subscriptRows,
                                       int subscriptColumns, Matrix* a) {
    // A(I) takes I's shape, except that a vector variable keeps its
    // orientation and I counts only through its number of elements.
    const int count = static_cast<int>(static_cast<std::int64_t>(subscriptRows) * subscriptColumns);
    int r = subscriptRows, c = subscriptColumns;
    if (a->n == 1 && a->m > 1) {
        r = count;
        c = 1;
    } else if (a->m == 1 && a->n > 1) {
        r = 1;
        c = count;
    }
    return vshCalcResultSize(rows, columns, r, c);
}

}  // extern "C"
