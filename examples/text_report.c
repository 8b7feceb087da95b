/* Compiled from:
 *
 *   function [r, pos, same] = text_report(s, word)
 *     r = [upper(s), ' / ', lower(word)];
 *     pos = findstr(lower(s), lower(word));
 *     same = strcmp(upper(s), upper(word));
 *
 * Case conversion, joining texts, search and comparison. */
#include "libvrt.h"

VRT_API void text_report(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {
    Matrix s = vrtInitialMatrix, word = vrtInitialMatrix;
    Matrix r = vrtInitialMatrix, pos = vrtInitialMatrix;
    Matrix t1 = vrtInitialMatrix, t2 = vrtInitialMatrix;
    double same;
    s.flags = word.flags = r.flags = pos.flags = t1.flags = t2.flags = NEVER_SET;

    /* The entry checks come first, before anything is imported. */
    vshLineNumber = 1;
    if (nrhs > 2) vshError("Too many input arguments");
    if (nlhs > 3) vshError("Too many output arguments");
    vrtImport(&s, nrhs > 0 ? prhs[0] : 0, 0, 1);
    vrtImport(&word, nrhs > 1 ? prhs[1] : 0, 0, 1);
    if (s.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("s"));
    if (word.flags & NEVER_SET) vrtUndefVariable1(vrtTempQORStr("word"));

    vshLineNumber = 2;
    vrtUpper(&t1, &s);
    vrtCatenateColumns(&r, &t1, vrtTempQORStr(" / "));
    vrtLower(&t1, &word);
    vrtCatenateColumns(&r, &r, &t1);

    vshLineNumber = 3;
    vrtLower(&t1, &s);
    vrtLower(&t2, &word);
    vrtFindstr(&pos, &t1, &t2);

    vshLineNumber = 4;
    vrtUpper(&t1, &s);
    vrtUpper(&t2, &word);
    same = vrtStrcmp(&t1, &t2);

    vrtReturnValue(&plhs[0], &r);
    if (nlhs > 1) vrtReturnValue(&plhs[1], &pos);
    if (nlhs > 2) vrtReturnScalar(&plhs[2], same, 0.0, ATTR_SET);
    vrtFreeMatrix(&s);
    vrtFreeMatrix(&word);
    vrtFreeMatrix(&r);
    vrtFreeMatrix(&pos);
    vrtFreeMatrix(&t1);
    vrtFreeMatrix(&t2);
}
