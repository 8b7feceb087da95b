// How an element-wise operation sizes its destination and when it clears
// the destination's imaginary parts. Every operation of this folder that
// writes real results into a destination of its own goes through these.
#pragma once

#include "core/element_loop.hpp"
#include "core/rules.hpp"

namespace vrt {

// A destination that is one of the operands keeps its shape and storage;
// any other is sized to m x n. Returns the clearing indicator: 0 exactly
// when the destination has just received fresh zero-filled storage.
inline int sizeResult(Matrix* dst, bool isOperand, int m, int n) {
    return isOperand ? 1 : vrtAllocateMatrix(dst, m, n);
}

// A real result leaves zero imaginary parts where the destination has a pi
// array; fresh storage (clearing indicator 0) is zero already.
inline void clearImaginary(Matrix* dst, int clearing) {
    if (clearing != 0 && dst->pi != nullptr) fillElements(dst->pi, elementCount(dst), 0.0);
}

}  // namespace vrt
