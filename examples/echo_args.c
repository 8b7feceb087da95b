/* Compiled from the standalone program:
 *
 *   count = argc
 *   for k = 1:count
 *     arg = upper(argv(k))
 *   end
 *
 * A standalone program reads its command line through the library and
 * prints each result, as a statement without a semicolon does. */
#include "libvrt.h"

int main(int argc, char** argv) {
    Matrix count = vrtInitialMatrix, arg = vrtInitialMatrix, t1 = vrtInitialMatrix;
    int k, n;
    count.flags = arg.flags = t1.flags = NEVER_SET;

    vrtSetArgs(argc, argv);
    vshLineNumber = 1;
    vrtCreateRealScalar(&count, vrtArgc());
    vrtPrint(&count, "count");
    vshLineNumber = 2;
    n = vshColonCount(1.0, 1.0, vrtGetRealVectorElement(&count, 1));
    for (k = 1; k <= n; ++k) {
        vshLineNumber = 3;
        vrtArgv(&t1, k);
        vrtUpper(&arg, &t1);
        vrtPrint(&arg, "arg");
    }
    vrtFreeMatrix(&count);
    vrtFreeMatrix(&arg);
    vrtFreeMatrix(&t1);
    return 0;
}
