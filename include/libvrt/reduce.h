/* Reductions, products, shape and text: sums, products, maxima and minima,
 * any/all/find, inner and matrix products, transposition and reshaping,
 * string comparison and search, letter test and case conversion. */
#ifndef LIBVRT_REDUCE_H
#define LIBVRT_REDUCE_H

#include "record.h"

VRT_BEGIN_DECLS

/* ---- Sums, products, maxima and minima -----------------------------------
 * Every reduction walks its source in storage order with one running value.
 * The scalar forms reduce all elements; vrtSum, vrtMax and vrtMin reduce a
 * matrix column by column into a 1xn row and anything else into a 1x1.
 * Empty results: sum 0, product 1, vrtIntMax INT_MIN, vrtIntMin INT_MAX,
 * vrtRealVectorMax -Inf, vrtRealVectorMin +Inf. dst may be the source. */
VRT_API void vrtVectorSum(double* re, double* im, Matrix* src);
VRT_API double vrtRealVectorSum(Matrix* src);
VRT_API void vrtSum(Matrix* dst, Matrix* src);
VRT_API void vrtVectorProduct(double* re, double* im, Matrix* src);
VRT_API double vrtRealVectorProduct(Matrix* src);
VRT_API int vrtIntMax(Matrix* src);
VRT_API int vrtIntMin(Matrix* src);
VRT_API double vrtRealVectorMax(Matrix* src);
VRT_API double vrtRealVectorMin(Matrix* src);
VRT_API void vrtMax(Matrix* dst, Matrix* src);
VRT_API void vrtMin(Matrix* dst, Matrix* src);

/* ---- any, all and find -----------------------------------------------------
 * vrtAny and vrtAll need a destination other than the source; vrtFind's
 * destination may be the source. The Int forms take vectors only. */
VRT_API void vrtAny(Matrix* dst, Matrix* src);
VRT_API int vrtIntAny(Matrix* src);
VRT_API void vrtAll(Matrix* dst, Matrix* src);
VRT_API int vrtIntAll(Matrix* src);
VRT_API void vrtFind(Matrix* dst, Matrix* src);

/* ---- Inner products and matrix multiplication -----------------------------
 * The inner products take a 1xk row a and a kx1 column b. Each element of a
 * matrix product is a sum from +0.0 over ascending l. dst may be a, b or
 * both. */
VRT_API double vrtRealInnerProduct(Matrix* a, Matrix* b);
VRT_API int vrtIntInnerProduct(Matrix* a, Matrix* b);
VRT_API void vrtInnerProduct(double* re, double* im, Matrix* a, Matrix* b);
VRT_API void vrtMultiply(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRealMatrixMultiply(Matrix* dst, Matrix* a, Matrix* b);

/* ---- Transposition and reshaping ------------------------------------------
 * dst may be the source; the result keeps the source's text flag. */
VRT_API void vrtTrans(Matrix* dst, Matrix* src);
VRT_API void vrtConjTrans(Matrix* dst, Matrix* src);
VRT_API void vrtReshape(Matrix* dst, Matrix* src, int rows, int columns);

/* ---- Text functions ---------------------------------------------------------
 * Elements are compared by value (a NaN equals nothing); character codes are
 * the low 8 bits of the truncated real part. dst may be an operand. */
VRT_API int vrtStrcmp(Matrix* a, Matrix* b);
VRT_API void vrtFindstr(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtIsLetter(Matrix* dst, Matrix* src);
VRT_API void vrtLower(Matrix* dst, Matrix* src);
VRT_API void vrtUpper(Matrix* dst, Matrix* src);

VRT_END_DECLS

#endif
