/*
 * Allocates and frees a 4x4 matrix through libvrt, checking the live block count.
 */
#include "libvrt.h"
#include "qornu.h"

int main(void) {
    Matrix a = vrtInitialMatrix;
    vrtAllocateMatrix(&a, 4, 4);
    a.pr[15] = 1.0;
    int ok = vrtGetLength(&a) == 4 && qornuLiveBlocks() == 1;
    vrtFreeMatrix(&a);
    return ok && qornuLiveBlocks() == 0 ? 0 : 1;
}
