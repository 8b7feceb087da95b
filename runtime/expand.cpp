// The shapes of element-wise results under implicit expansion
// (vrtcShape), and the language's extents of empty results, which
// libvrt's allocation makes 0x0 (vrtcAllocateShaped, and the product
// vrtcMultiply, whose empty cases libvrt gives as 0x0).
#include "crt.hpp"
#include "diag/message.hpp"

namespace {

// One extent of the result: equal extents, or the other one where one is
// 1 (also 0 against 1); -1 when they are incompatible.
int extent(int a, int b) {
    if (a == b || b == 1) return a;
    if (a == 1) return b;
    return -1;
}

}  // namespace

extern "C" {

int vrtcShape(int* cols, int ra, int ca, int rb, int cb) {
    const int rows = extent(ra, rb), c = extent(ca, cb);
    if (rows < 0 || c < 0) {
        vrt::Message msg;
        msg << "Array shape mismatch: combining " << ra << "x" << ca << " with " << rb << "x" << cb;
        vrtc::fail(msg.text());
    }
    *cols = c;
    return rows;
}

void vrtcAllocateShaped(Matrix* a, int rows, int cols) {
    vrtAllocateMatrix(a, rows, cols);
    vrtcEmptyShape(a, rows, cols);
}

void vrtcMultiply(Matrix* dst, Matrix* a, Matrix* b) {
    int am, an, bm, bn;
    vrtGetMatrixSize(&am, &an, a);
    vrtGetMatrixSize(&bm, &bn, b);
    const bool scalarA = am * an == 1, scalarB = bm * bn == 1;
    if (!scalarA && !scalarB && an != bm) {
        // libvrt's words, which its product gives only when no operand is empty
        vrt::Message msg;
        msg << "Array shape mismatch:\n    multiply combines " << am << "x" << an << " with " << bm << "x" << bn << "\n";
        vrtc::fail(msg.text());
    }
    if (scalarA || scalarB || an > 0) {
        vrtMultiply(dst, a, b);
        // A 1x1 factor scales the other operand: its extents, also empty.
        if (scalarA)
            vrtcEmptyShape(dst, bm, bn);
        else if (scalarB)
            vrtcEmptyShape(dst, am, an);
        else
            vrtcEmptyShape(dst, am, bn);
        return;
    }
    // An inner extent 0: a sum of no products in each element.
    vrtc::checkSize(am, bn);
    vrtZerosMN(dst, am, bn);
    vrtcEmptyShape(dst, am, bn);
}

}  // extern "C"
