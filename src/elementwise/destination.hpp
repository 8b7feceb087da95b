// How an element-wise operation sizes its destination. Every operation of
// this folder that writes real results into a destination of its own goes
// through sizeResult, then clears stale imaginary parts with the shared
// rule of core/rules.hpp.
#pragma once

#include "core/rules.hpp"

namespace vrt {

// A destination that is one of the operands keeps its shape and storage;
// any other is sized to m x n. True exactly when the destination has just
// received fresh zero-filled storage.
inline bool sizeResult(Matrix* dst, bool isOperand, int m, int n) {
    return !isOperand && allocateFresh(dst, m, n);
}

}  // namespace vrt
