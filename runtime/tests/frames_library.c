/* A library written the way vrtc compiles one, with libvrtcrt linked in:
 * the frames test loads two copies of it, so that two copies of libvrtcrt,
 * each with its own frames and its own report hook, hold records when one
 * report is raised. */
#include "vrtcrt.h"

#define EXPORT __attribute__((visibility("default")))

/* x = zeros(1, 3), then inner(), which may fail. */
EXPORT void openAndCall(void (*inner)(void)) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    vrtZerosMN(&r[0], 1, 3);
    vrtZerosMN(&r[1], 4, 4);
    inner();
    vrtcLeaveFrame(&frame);
}

/* x = zeros(1, 3); x(2147483645) = 1: past the element limit. */
EXPORT void openAndFail(void) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 3);
    vrtZerosMN(&r[0], 1, 3);
    vrtCreateRealScalar(&r[1], 2147483645.0);
    vrtCreateRealScalar(&r[2], 1.0);
    vrtcAssign1(&r[0], &r[1], &r[2]);
    vrtcLeaveFrame(&frame);
}

EXPORT int depthNow(void) { return vrtcDepth; }
