/* Compiled from:
 *
 *   function p = sieve(n)
 *     c = 2:n;
 *     p = [];
 *     while ~isempty(c)
 *       q = c(1);
 *       p(end + 1) = q;
 *       c(find(rem(c, q) == 0)) = [];
 *     end
 *
 * Ranges, growth of p one element at a time, find and deletion. */
#include <math.h>

#include "libvrt.h"

VRT_API void sieve(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix c = vrtInitialMatrix, p = vrtInitialMatrix;
    Matrix t1 = vrtInitialMatrix, t2 = vrtInitialMatrix;
    int n_attr = 0;
    double n, q;
    c.flags = p.flags = t1.flags = t2.flags = NEVER_SET;
    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 1) vshError("Too many input arguments");
    if (nlhs > 1) vshError("Too many output arguments");

    if (nrhs < 1) vrtUndefVariable1(vrtTempQORStr("n"));
    n = vrtImportReal(&n_attr, prhs[0], "n");

    vshLineNumber = 2;
    vrtColon2(&c, 2.0, n);
    vshLineNumber = 3;
    vrtAllocateMatrix(&p, 0, 0);
    for (;;) {
        vshLineNumber = 4;
        if (vrtIsEmpty(&c)) break;
        vshLineNumber = 5;
        q = vrtGetRealVectorElement(&c, 1);
        vshLineNumber = 6;
        vrtSetRealVectorElement(&p, vrtGetLength(&p) + 1, q);
        vshLineNumber = 7;
        {
            /* t1 = rem(c, q) == 0, element by element */
            int cols = c.n;
            int rows = vshCalcResultSize(c.m, &cols, 1, 1);
            int k, count;
            vrtAllocateMatrix(&t1, rows, cols);
            count = t1.m * t1.n;
            for (k = 0; k < count; ++k) t1.pr[k] = fmod(c.pr[k], q) == 0.0;
        }
        vrtFind(&t2, &t1);
        vrtZapElements(&c, &c, &t2);
    }

    vrtReturnFirstValue(&plhs[0], &p);
    vrtFreeMatrix(&c);
    vrtFreeMatrix(&p);
    vrtFreeMatrix(&t1);
    vrtFreeMatrix(&t2);
}
