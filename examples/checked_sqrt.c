/* Compiled from:
 *
 *   function y = checked_sqrt(x)
 *     if any(x < 0)
 *       error('checked_sqrt: negative input');
 *     end
 *     y = sqrt(x);
 *
 * A run-time error raised by the program, carrying its line number. */
#include "libvrt.h"

VRT_API void checked_sqrt(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix x = vrtInitialMatrix, y = vrtInitialMatrix, t1 = vrtInitialMatrix;
    int k, count;
    x.flags = y.flags = t1.flags = NEVER_SET;
    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 1) vshError("Too many input arguments");
    if (nlhs > 1) vshError("Too many output arguments");

    vrtImport(&x, nrhs > 0 ? prhs[0] : 0, 0, 1);
    if (x.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("x"));

    vshLineNumber = 2;
    vrtAllocateMatrix(&t1, x.m, x.n);
    count = t1.m * t1.n;
    for (k = 0; k < count; ++k) t1.pr[k] = x.pr[k] < 0.0;
    vrtAny(&y, &t1);
    if (vrtIfCondition(&y)) {
        vshLineNumber = 3;
        vrtError(vrtTempQORStr("checked_sqrt: negative input"));
    }
    vshLineNumber = 5;
    vrtSqrt(&y, &x);

    vrtReturnFirstValue(&plhs[0], &y);
    vrtFreeMatrix(&x);
    vrtFreeMatrix(&y);
    vrtFreeMatrix(&t1);
}
