/* Compiled from:
 *
 *   function [r, d] = quad_roots(p)
 *     d = p(2)^2 - 4*p(1)*p(3);
 *     r = [(-p(2) + sqrt(d)) / (2*p(1)); (-p(2) - sqrt(d)) / (2*p(1))];
 *
 * The worked example of docs/compiling.md: a variable the compiler gave
 * COMPLEX (r: a square root of a value it cannot prove non-negative), two
 * outputs, the entry checks, the import of a vector argument by take-over
 * and the square root of a negative number, which the compiler computes
 * itself (vrtSqrt is real). */
#include <math.h>

#include "libvrt.h"

VRT_API void quad_roots(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix p = vrtInitialMatrix, r = vrtInitialMatrix;
    double a, b, c, d, root_re, root_im, re, im;
    p.flags = NEVER_SET;
    r.flags = NEVER_SET | COMPLEX;

    vshLineNumber = 1;
    if (nrhs > 1) vshError("Too many input arguments");
    if (nlhs > 2) vshError("Too many output arguments");
    vrtImport(&p, nrhs > 0 ? prhs[0] : 0, 0, 1);
    if (p.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("p"));

    vshLineNumber = 2;
    a = vrtGetRealVectorElement(&p, 1);
    b = vrtGetRealVectorElement(&p, 2);
    c = vrtGetRealVectorElement(&p, 3);
    d = b * b - 4.0 * a * c;

    vshLineNumber = 3;
    if (d >= 0) {
        root_re = sqrt(d);
        root_im = 0.0;
    } else {
        root_re = 0.0;
        root_im = sqrt(-d);
    }
    vrtAllocateMatrix(&r, 2, 1);
    vshDivide(&re, &im, -b + root_re, root_im, 2.0 * a, 0.0);
    r.pr[0] = re;
    r.pi[0] = im;
    vshDivide(&re, &im, -b - root_re, -root_im, 2.0 * a, 0.0);
    r.pr[1] = re;
    r.pi[1] = im;

    vrtReturnFirstValue(&plhs[0], &r);
    if (nlhs > 1) vrtReturnScalar(&plhs[1], d, 0.0, ATTR_SET);
    vrtFreeMatrix(&p);
    vrtFreeMatrix(&r);
}
