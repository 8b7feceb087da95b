/* Compiled as strict C99: the public headers must serve C compiled code. */
#include <stdio.h>
#include <string.h>

#include "libvrt.h"
#include "qornu.h"

int main(void) {
    Matrix a = vrtInitialMatrix;
    char text[32];
    int failures = 0;

    if (vrtAllocateMatrix(&a, 2, 3) != 0) ++failures;
    /* The 2x3 shape holds 6 elements, yet the expected capacity is 8: storage may exceed m * n. */
    if (a.m != 2 || a.n != 3 || a.capacity != 8) ++failures;
    a.pr[5] = 4.0;
    if (vrtIsEmpty(&a) != 0 || vrtGetLength(&a) != 3) ++failures;
    vrtFreeMatrix(&a);
    if (qornuLiveBlocks() != 0) ++failures;

    *vshDecimal(-42, vshStrCpy("x=", text)) = '\0';
    /* vshStrCpy returns the end of "x=", vshDecimal writes there and returns its own end, where
       the terminator goes. */
    if (strcmp(text, "x=-42") != 0) ++failures;
    vshHex(255, text);
    if (strcmp(text, "FF") != 0) ++failures;
    if (!vrtIntIsEmpty(2147483647) || (COMPLEX | STATIC | NEVER_SET) != 14) ++failures;

    if (failures != 0) printf("%d failures\n", failures);
    return failures != 0;
}
