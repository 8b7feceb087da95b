/* Compiled from:
 *
 *   function c = line_fit(x, y)
 *     x = reshape(x, length(x), 1);
 *     y = reshape(y, length(y), 1);
 *     A = [x, ones(length(x), 1)];
 *     c = (A' * A) \ (A' * y);
 *
 * The least-squares line y = c(1) x + c(2) through the normal equations:
 * reshaping, concatenation, transposition, products and the host's left
 * division. */
#include "libvrt.h"

VRT_API void line_fit(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix x = vrtInitialMatrix, y = vrtInitialMatrix, A = vrtInitialMatrix, c = vrtInitialMatrix;
    Matrix t1 = vrtInitialMatrix, t2 = vrtInitialMatrix, t3 = vrtInitialMatrix;
    x.flags = y.flags = A.flags = c.flags = t1.flags = t2.flags = t3.flags = NEVER_SET;
    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 2) vshError("Too many input arguments");
    if (nlhs > 1) vshError("Too many output arguments");

    vrtImport(&x, nrhs > 0 ? prhs[0] : 0, 0, 1);
    vrtImport(&y, nrhs > 1 ? prhs[1] : 0, 0, 1);
    if (x.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("x"));
    if (y.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("y"));

    vshLineNumber = 2;
    vrtReshape(&x, &x, vrtGetLength(&x), 1);
    vshLineNumber = 3;
    vrtReshape(&y, &y, vrtGetLength(&y), 1);
    vshLineNumber = 4;
    vrtOnesMN(&t1, vrtGetLength(&x), 1);
    vrtCatenateColumns(&A, &x, &t1);
    vshLineNumber = 5;
    vrtTrans(&t1, &A);
    vrtMultiply(&t2, &t1, &A);
    vrtMultiply(&t3, &t1, &y);
    vrtLeftDivide(&c, &t2, &t3);

    vrtReturnFirstValue(&plhs[0], &c);
    vrtFreeMatrix(&x);
    vrtFreeMatrix(&y);
    vrtFreeMatrix(&A);
    vrtFreeMatrix(&c);
    vrtFreeMatrix(&t1);
    vrtFreeMatrix(&t2);
    vrtFreeMatrix(&t3);
}
