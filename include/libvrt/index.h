/* Indexing and construction: subscript checks and growth on assignment,
 * single-element reads and writes, ones, zeros and replicated scalars,
 * colon ranges, concatenation, deletion, 0-1 mask subscripts and for-loop
 * columns. Subscripts are 1-based unless said otherwise; results are
 * written into the destination given first. */
#ifndef LIBVRT_INDEX_H
#define LIBVRT_INDEX_H

#include "record.h"
#include "diag.h"

VRT_BEGIN_DECLS

/* ---- Subscript checks, growth and shape rules ----------------------------
 * Growth fills new elements with zeros; a vector grows in place while its
 * capacity lasts. The checks report a subscript beyond the size; they do
 * not test for subscripts below 1. */
VRT_API void vrtGrowVector(Matrix* a, int k);
VRT_API void vrtGrowMatrix(Matrix* a, int i, int j);
VRT_API void vrtCheckVectorSize(Matrix* a, int k);
VRT_API void vrtCheckMatrixSize(Matrix* a, int i, int j);
VRT_API void vrtColonOnLhs(Matrix* a, int count);
VRT_API int vrtGetMaxIndex(Matrix* s, int count);
VRT_API int vrtCalcSubscriptDimensions(int rows, int* columns, int subscriptRows,
                                       int subscriptColumns, Matrix* a);
VRT_API void vshCheck(int destinationCount, int assignedCount);
VRT_API int vshCalcResultSize(int rows, int* columns, int operandRows, int operandColumns);

/* ---- Element reads and writes ---------------------------------------------
 * Reads check the subscripts and raise the bounds error through vrtBounds;
 * writes grow the record. The Temp reads take double subscripts (rounded
 * by adding 0.5 and truncating) and return a 1x1 ring temporary. */
VRT_API VRT_NORETURN void vrtBounds(Matrix* a, int count, int i, int j);
VRT_API double vrtGetRealMatrixElement(Matrix* a, int i, int j);
VRT_API double vrtGetRealVectorElement(Matrix* a, int k);
VRT_API double vrtGetImagMatrixElement(Matrix* a, int i, int j);
VRT_API double vrtGetImagVectorElement(Matrix* a, int k);
VRT_API Matrix* vrtTempVectorElement(Matrix* a, double k);
VRT_API Matrix* vrtTempMatrixElement(Matrix* a, double i, double j);
VRT_API void vrtSetRealMatrixElement(Matrix* a, int i, int j, double value);
VRT_API void vrtSetRealVectorElement(Matrix* a, int k, double value);
VRT_API void vrtSetMatrixElement(Matrix* a, int i, int j, double re, double im);
VRT_API void vrtSetVectorElement(Matrix* a, int k, double re, double im);

/* ---- Constant and filled construction ------------------------------------ */
VRT_API void vrtOnes(Matrix* dst, Matrix* size);
VRT_API void vrtOnesMN(Matrix* dst, int m, int n);
VRT_API void vrtZeros(Matrix* dst, Matrix* size);
VRT_API void vrtZerosMN(Matrix* dst, int m, int n);
VRT_API void vrtZerosCopyShape(Matrix* dst, Matrix* model);
VRT_API void vrtXpnd(Matrix* dst, double re, double im, int m, int n);
VRT_API void vrtCreateConstantMatrix(Matrix* dst, double re, double im, Matrix* s);
VRT_API void vrtCreateConstant2DMatrix(Matrix* dst, double re, double im, Matrix* i, Matrix* j);
VRT_API void vrtCreateRealConstantMatrix(Matrix* dst, double value, Matrix* s);
VRT_API void vrtCreateRealConstant2DMatrix(Matrix* dst, double value, Matrix* i, Matrix* j);

/* ---- Colon ranges -----------------------------------------------------------
 * Rows of equally spaced values; an empty range is 0x0. The matrix forms
 * use the first element of each operand. vshColonCount and vshColonMax
 * give the element count and the largest element (as a subscript) of the
 * range vrtColon builds, without building it. */
VRT_API void vrtColon2(Matrix* dst, double start, double stop);
VRT_API void vrtColon(Matrix* dst, double start, double step, double stop);
VRT_API void vrtMatrixColon2(Matrix* dst, Matrix* start, Matrix* stop);
VRT_API void vrtMatrixColon(Matrix* dst, Matrix* start, Matrix* step, Matrix* stop);
VRT_API int vshColonCount(double start, double step, double stop);
VRT_API int vshColonMax(double start, double step, double stop);

/* ---- Concatenation: [A, B] and [A; B] -------------------------------------
 * The destination may be either operand. */
VRT_API void vrtCatenateColumns(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtCatenateRows(Matrix* dst, Matrix* a, Matrix* b);

/* ---- Deletion: A(S) = [], A(S, :) = [], A(:, S) = [] ------------------------
 * S is a 0-1 mask or a list of subscripts; subscripts naming no position
 * delete nothing. The destination may be A or S. Not reentrant. */
VRT_API void vrtZapElements(Matrix* dst, Matrix* a, Matrix* s);
VRT_API void vrtZapRows(Matrix* dst, Matrix* a, Matrix* s);
VRT_API void vrtZapColumns(Matrix* dst, Matrix* a, Matrix* s);

/* ---- 0-1 masks and for-loop columns -----------------------------------------
 * vrtFindIndex: dimension 0 single subscript, 1 rows, 2 columns.
 * vrtForCol: column index 0-based. */
VRT_API void vrtFindIndex(Matrix* dst, Matrix* s, Matrix* a, int dimension);
VRT_API void vrtForCol(Matrix* dst, Matrix* a, int column);

VRT_END_DECLS

#endif
