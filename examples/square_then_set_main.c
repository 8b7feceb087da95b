/* Calls the compiled f of square_then_set.c the way the host does, with
 * x = 3, and prints the result through the host's printer. */
#include "libvrt.h"
#include "qornu.h"

void f(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]);

int main(void) {
    Matrix* x = hstCreateFull(1, 1, 0);
    Matrix* y = 0;
    x->pr[0] = 3;
    f(1, &y, 1, &x);
    vrtPrint(y, "y");
    hstFreeMatrix(y);
    hstFreeMatrix(x);
    return qornuLiveBlocks() != 0;
}
