// The Matrix record: its layout checks, the initial record and the shape
// and truth queries. Queries that apply the NEVER_SET rule leave a
// never-set record as a valid 0x0 one; vrtSize, vrtIsImag and vrtIsString
// read the record as it is.
#include <cstddef>

#include "core/rules.hpp"
#include "libvrt/diag.h"

#define VRT_OFFSET(field, off) static_assert(offsetof(Matrix, field) == (off), #field)
VRT_OFFSET(name, 0);
VRT_OFFSET(storage_tag, 20);
VRT_OFFSET(precision_tag, 24);
VRT_OFFSET(string_flag, 28);
VRT_OFFSET(nonzero_tag, 32);
VRT_OFFSET(m, 36);
VRT_OFFSET(n, 40);
#if UINTPTR_MAX == 0xFFFFFFFFu
VRT_OFFSET(pr, 44);
VRT_OFFSET(pi, 48);
VRT_OFFSET(capacity, 52);
VRT_OFFSET(flags, 56);
VRT_OFFSET(reserved, 60);
static_assert(sizeof(Matrix) == 64, "the 32-bit record is 64 bytes");
#else
VRT_OFFSET(pr, 48);
VRT_OFFSET(pi, 56);
VRT_OFFSET(capacity, 64);
VRT_OFFSET(flags, 68);
VRT_OFFSET(reserved, 72);
static_assert(sizeof(Matrix) == 80, "the 64-bit record is 80 bytes");
#endif
#undef VRT_OFFSET

extern "C" {

const Matrix vrtInitialMatrix = {};

VRT_API int vrtGetLength(Matrix* a) {
    vrt::resetIfNeverSet(a);
    return a->m > a->n ? a->m : a->n;
}

VRT_API int vrtIsEmpty(Matrix* a) {
    vrt::resetIfNeverSet(a);
    return a->m == 0 || a->n == 0;
}

VRT_API int vrtIntIsEmpty(int v) { return v == INT_MIN || v == INT_MAX; }

VRT_API void vrtGetMatrixSize(int* rows, int* columns, Matrix* a) {
    vrt::resetIfNeverSet(a);
    *rows = a->m;
    *columns = a->n;
}

VRT_API int vrtGetDimensionSize(Matrix* a, int dimension) {
    vrt::resetIfNeverSet(a);
    if (dimension == 1) return a->m;
    if (dimension == 2) return a->n;
    vshError("Second argument of size must be 1 or 2");
}

VRT_API void vrtSize(Matrix* dst, Matrix* a) {
    const int m = a->m, n = a->n;  // read first: dst may be a
    double* pr = vrt::sizeReal(dst, 1, 2);
    pr[0] = m;
    pr[1] = n;
}

VRT_API int vrtIsImag(Matrix* a) {
    if (a->pi == nullptr || a->string_flag == 1) return 0;
    return vrt::anyNonzero(a->pi, vrt::elementCount(a)) ? 1 : 0;
}

VRT_API int vrtIsString(Matrix* a) { return a->string_flag == 1; }

VRT_API int vrtIfCondition(Matrix* a) {
    vrt::resetIfNeverSet(a);
    const std::size_t count = vrt::elementCount(a);
    if (count == 0) return 0;
    for (std::size_t k = 0; k < count; ++k)
        if (vrt::isZero(a->pr[k])) return 0;
    return 1;
}

}  // extern "C"
