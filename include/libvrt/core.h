/* Matrix core: record queries, storage and the static allocation chain,
 * argument import and result return. */
#ifndef LIBVRT_CORE_H
#define LIBVRT_CORE_H

#include "record.h"

VRT_BEGIN_DECLS

/* ---- Record and shape queries ------------------------------------------
 * vrtGetLength, vrtIsEmpty, vrtGetMatrixSize, vrtGetDimensionSize and
 * vrtIfCondition first bring a NEVER_SET record into the valid 0x0 state
 * (all fields from vrtInitialMatrix, flags kept without NEVER_SET). */
VRT_DATA extern const Matrix vrtInitialMatrix;

VRT_API int vrtGetLength(Matrix* a);
VRT_API int vrtIsEmpty(Matrix* a);
VRT_API int vrtIntIsEmpty(int v);
VRT_API void vrtGetMatrixSize(int* rows, int* columns, Matrix* a);
VRT_API int vrtGetDimensionSize(Matrix* a, int dimension);
VRT_API void vrtSize(Matrix* dst, Matrix* a);
VRT_API int vrtIsImag(Matrix* a);
VRT_API int vrtIsString(Matrix* a);
VRT_API int vrtIfCondition(Matrix* a);

/* ---- Storage --------------------------------------------------------------
 * vrtAllocateMatrix returns 0 when dst has just received fresh zero-filled
 * storage with nothing carried into it, 1 when the storage may hold old
 * values. Arrays are sized in multiples of 8 elements and reused while they
 * have room. STATIC records draw their arrays from the static allocation
 * chain, all others from the host allocator. */
VRT_API int vrtAllocateMatrix(Matrix* dst, int m, int n);
VRT_API void vrtFreeStorage(Matrix* a, int which); /* 1 pr, 2 pi, 3 both */
VRT_API void vrtFreeMatrix(Matrix* a);
VRT_API void vrtCopy(Matrix* dst, Matrix* src);
VRT_API void vrtCreateEmpty(Matrix* a);
VRT_API void* vshStaticCalloc(int count);
VRT_API void vshStaticFree(void* p);
VRT_API void vhaAtExit(void (*f)(void));

VRT_END_DECLS

#endif
