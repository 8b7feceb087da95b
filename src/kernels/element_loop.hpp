// The element loops: every element-wise operation runs through these.
//
// Element i of a result depends on element i of each operand only, so the
// output may be one of the inputs (in-place operation). A scalar operand is
// paired with every element without being expanded into storage. The loops
// are split by which operand is scalar so that each inner loop has unit
// strides and can be vectorised. Large loops are shared between threads
// (parallel.hpp), which is why f must be plain arithmetic: no host call, no
// report, no state between elements. The split is a parameter: libvrt's
// operations share large loops between threads (ThreadSplit, the default);
// libvrtcrt, linked statically into every compiled library, runs the same
// loops on the calling thread (SerialSplit), so that no compiled library
// carries a thread team and the OpenMP run time of its own.
#pragma once

#include <algorithm>
#include <cstddef>

#include "kernels/parallel.hpp"

namespace vrt {

struct ThreadSplit {
    template <class Body>
    void operator()(std::size_t count, Body body) const {
        splitElements(count, kElementsPerThread, body);
    }
};

struct SerialSplit {
    template <class Body>
    void operator()(std::size_t count, Body body) const {
        body(std::size_t{0}, count);
    }
};

template <class Split = ThreadSplit, class F>
inline void mapElements(double* out, const double* in, std::size_t count, F f) {
    Split{}(count, [&](std::size_t from, std::size_t to) {
        for (std::size_t i = from; i < to; ++i) out[i] = f(in[i]);
    });
}

// out[i] = f(a[i or 0], b[i or 0]); aScalar/bScalar say which operand is a
// single element paired with all of the other's.
template <class Split = ThreadSplit, class F>
inline void zipElements(double* out, const double* a, bool aScalar, const double* b, bool bScalar,
                        std::size_t count, F f) {
    Split{}(count, [&](std::size_t from, std::size_t to) {
        if (aScalar && bScalar) {
            const double x = a[0], y = b[0];
            for (std::size_t i = from; i < to; ++i) out[i] = f(x, y);
        } else if (aScalar) {
            const double x = a[0];
            for (std::size_t i = from; i < to; ++i) out[i] = f(x, b[i]);
        } else if (bScalar) {
            const double y = b[0];
            for (std::size_t i = from; i < to; ++i) out[i] = f(a[i], y);
        } else {
            for (std::size_t i = from; i < to; ++i) out[i] = f(a[i], b[i]);
        }
    });
}

inline void fillElements(double* out, std::size_t count, double value) {
    std::fill(out, out + count, value);
}

}  // namespace vrt
