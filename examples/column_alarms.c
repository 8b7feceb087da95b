/* Compiled from:
 *
 *   function [over, positive] = column_alarms(A)
 *     global LIMIT
 *     if isempty(LIMIT)
 *       LIMIT = 10;
 *     end
 *     over = 0;
 *     positive = 0;
 *     for col = A
 *       if any(col > LIMIT)
 *         over = over + 1;
 *       end
 *       if all(col > 0)
 *         positive = positive + 1;
 *       end
 *     end
 *
 * A global variable, a loop over the columns of a matrix, any and all. */
#include "libvrt.h"

static void greater(Matrix* dst, Matrix* a, double limit) {
    int cols = a->n;
    int rows = vshCalcResultSize(a->m, &cols, 1, 1);
    int k, count;
    vrtAllocateMatrix(dst, rows, cols);
    count = dst->m * dst->n;
    for (k = 0; k < count; ++k) dst->pr[k] = a->pr[k] > limit;
}

VRT_API void column_alarms(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix A = vrtInitialMatrix, LIMIT = vrtInitialMatrix, col = vrtInitialMatrix, t1 = vrtInitialMatrix;
    double over, positive, limit;
    int j, columns;
    A.flags = LIMIT.flags = col.flags = t1.flags = NEVER_SET;

    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 1) vshError("Too many input arguments");
    if (nlhs > 2) vshError("Too many output arguments");
    vrtImport(&A, nrhs > 0 ? prhs[0] : 0, 0, 1);
    if (A.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("A"));

    vshLineNumber = 2;
    vrtGetGlobal(&LIMIT, vrtTempQORStr("LIMIT"));
    vshLineNumber = 3;
    if (vrtIsEmpty(&LIMIT)) {
        vshLineNumber = 4;
        vrtCreateRealScalar(&LIMIT, 10.0);
        vrtSetGlobal(vrtTempQORStr("LIMIT"), &LIMIT);
    }
    vshLineNumber = 6;
    over = 0.0;
    vshLineNumber = 7;
    positive = 0.0;
    vshLineNumber = 8;
    columns = vrtGetDimensionSize(&A, 2);
    for (j = 0; j < columns; ++j) {
        vrtForCol(&col, &A, j);
        vshLineNumber = 9;
        vrtGetGlobal(&LIMIT, vrtTempQORStr("LIMIT"));
        limit = vrtGetRealVectorElement(&LIMIT, 1);
        greater(&t1, &col, limit);
        if (vrtIntAny(&t1)) {
            vshLineNumber = 10;
            over = over + 1.0;
        }
        vshLineNumber = 12;
        greater(&t1, &col, 0.0);
        if (vrtIntAll(&t1)) {
            vshLineNumber = 13;
            positive = positive + 1.0;
        }
    }

    vrtReturnScalar(&plhs[0], over, 0.0, ATTR_SET);
    if (nlhs > 1) vrtReturnScalar(&plhs[1], positive, 0.0, ATTR_SET);
    vrtFreeMatrix(&A);
    vrtFreeMatrix(&LIMIT);
    vrtFreeMatrix(&col);
    vrtFreeMatrix(&t1);
}
