// The stand-in host's cells and structures (qornu.h): making them, and
// what a host matrix of either kind holds, for the release and the
// display of host values.
#include <cstring>

#include "entry.hpp"
#include "qornu.h"

extern "C" {

HST_API Matrix* qornuCreateCell(int m, int n) {
    if (m < 0 || n < 0) hstErrMsgTxt("qornuCreateCell: negative size");
    auto* a = static_cast<Matrix*>(hstCalloc(1, sizeof(Matrix)));
    a->m = m;
    a->n = n;
    a->flags = QORNU_CELL;
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    if (count > 0) a->pr = static_cast<double*>(hstCalloc(count, sizeof(Matrix*)));
    return a;
}

HST_API Matrix* qornuCreateStruct(int m, int n, int fields, const char* const names[]) {
    if (m < 0 || n < 0 || fields < 0) hstErrMsgTxt("qornuCreateStruct: negative size");
    auto* a = static_cast<Matrix*>(hstCalloc(1, sizeof(Matrix)));
    a->m = m;
    a->n = n;
    a->flags = QORNU_STRUCT;
    // Each array is attached before the next is asked for, so that a
    // failed allocation leaves a value hstFreeMatrix releases whole.
    a->pi = static_cast<double*>(hstCalloc(static_cast<std::size_t>(fields) + 1, sizeof(char*)));
    for (int f = 0; f < fields; ++f) {
        const std::size_t length = std::strlen(names[f]);
        char* name = static_cast<char*>(hstCalloc(length + 1, 1));
        std::memcpy(name, names[f], length);
        qornuNames(a)[f] = name;
    }
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n) * static_cast<std::size_t>(fields);
    if (count > 0) a->pr = static_cast<double*>(hstCalloc(count, sizeof(Matrix*)));
    return a;
}

HST_API int qornuFieldCount(const Matrix* a) {
    if (!(a->flags & QORNU_STRUCT) || a->pi == nullptr) return 0;
    int f = 0;
    while (qornuNames(a)[f] != nullptr) ++f;
    return f;
}

}  // extern "C"
