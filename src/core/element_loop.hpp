// The element loops: every element-wise operation runs through these.
//
// Element i of a result depends on element i of each operand only, so the
// output may be one of the inputs (in-place operation). A scalar operand is
// paired with every element without being expanded into storage. The loops
// are split by which operand is scalar so that each inner loop has unit
// strides and can be vectorised.
#pragma once

#include <algorithm>
#include <cstddef>

namespace vrt {

template <class F>
inline void mapElements(double* out, const double* in, std::size_t count, F f) {
    for (std::size_t i = 0; i < count; ++i) out[i] = f(in[i]);
}

// out[i] = f(a[i or 0], b[i or 0]); aScalar/bScalar say which operand is a
// single element paired with all of the other's.
template <class F>
inline void zipElements(double* out, const double* a, bool aScalar, const double* b, bool bScalar,
                        std::size_t count, F f) {
    if (aScalar && bScalar) {
        const double x = a[0], y = b[0];
        for (std::size_t i = 0; i < count; ++i) out[i] = f(x, y);
    } else if (aScalar) {
        const double x = a[0];
        for (std::size_t i = 0; i < count; ++i) out[i] = f(x, b[i]);
    } else if (bScalar) {
        const double y = b[0];
        for (std::size_t i = 0; i < count; ++i) out[i] = f(a[i], y);
    } else {
        for (std::size_t i = 0; i < count; ++i) out[i] = f(a[i], b[i]);
    }
}

inline void fillElements(double* out, std::size_t count, double value) {
    std::fill(out, out + count, value);
}

}  // namespace vrt
