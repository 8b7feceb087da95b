// The shapes of element-wise results under implicit expansion
// (vrtcShape), and the language's extents of empty results, which
// libvrt's allocation makes 0x0 (emptyShape, vrtcAllocateShaped).
#include "crt.hpp"
#include "diag/message.hpp"
#include "expand.hpp"

namespace {

// One extent of the result: equal extents, or the other one where one is
// 1 (also 0 against 1); -1 when they are incompatible.
int extent(int a, int b) {
    if (a == b || b == 1) return a;
    if (a == 1) return b;
    return -1;
}

}  // namespace

namespace vrtc {

void emptyShape(Matrix* a, int rows, int cols) {
    if (rows > 0 && cols > 0) return;
    a->m = rows < 0 ? 0 : rows;
    a->n = cols < 0 ? 0 : cols;
}

}  // namespace vrtc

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
    vrtc::emptyShape(a, rows, cols);
}

}  // extern "C"
