/* Compiled from:
 *
 *   function y = f(x)
 *     y = x * x;
 *     y(5) = 1;
 *
 * as the compiler emits it: a record for every matrix variable, the line
 * number stored before each statement, arguments imported and results
 * returned through the library, locals released at the end. */
#include "libvrt.h"

VRT_API void f(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix x = vrtInitialMatrix;
    Matrix y = vrtInitialMatrix;
    x.flags = NEVER_SET;
    y.flags = NEVER_SET;
    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 1) vshError("Too many input arguments");
    if (nlhs > 1) vshError("Too many output arguments");

    vrtImport(&x, nrhs > 0 ? prhs[0] : 0, 0, 1);
    if (x.flags & NEVER_SET) {
        Matrix* name = vrtTempQORStr("x");
        vrtUndefVariable1(name);
    }

    vshLineNumber = 2; /* y = x * x; */
    vrtMultiply(&y, &x, &x);

    vshLineNumber = 3; /* y(5) = 1; */
    vrtSetRealVectorElement(&y, 5, 1.0);

    vrtReturnFirstValue(&plhs[0], &y);
    vrtFreeMatrix(&x);
    vrtFreeMatrix(&y);
}
