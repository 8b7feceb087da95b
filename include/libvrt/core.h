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

/* ---- Argument import and result return -----------------------------------
 * Ownership. vrtImport with a nonzero consume indicator takes the host
 * matrix over: dst adopts its arrays (or copies them, see below) and the
 * host's record is released. With consume 0 a matrix of more than one
 * element is still taken over: dst owns the arrays while the host matrix
 * keeps pointing at them, so the host must not release that matrix's arrays
 * afterwards. A copy is made instead when dst is STATIC, when dst is
 * COMPLEX and the source has no pi, and for a 1x1 source with consume 0.
 * vrtImportCopy always copies. Returns hand a record's arrays to a new
 * host matrix (copies for STATIC and borrowed records) and leave it 0x0. */
VRT_API void vrtImport(Matrix* dst, Matrix* src, int consume, int line);
VRT_API void vrtImportCopy(Matrix* dst, Matrix* src, int consume, int line);
VRT_API double vrtGetReal(int* attr, Matrix* src, const char* name);
VRT_API double vrtImportReal(int* attr, Matrix* src, const char* name);
VRT_API double vrtGetScalar(double* imag, int* attr, Matrix* src, const char* name);
VRT_API double vrtImportScalar(double* imag, int* attr, Matrix* src, const char* name);
VRT_API void vrtReturnFirstValue(Matrix** out, Matrix* a);
VRT_API void vrtReturnValue(Matrix** out, Matrix* a);
VRT_API void vrtReturnScalar(Matrix** out, double re, double im, int attr);
VRT_API void vrtCreateRealScalar(Matrix* dst, double value);
VRT_API void vrtCreateScalar(Matrix* dst, double re, double im);
/* One of a ring of 32 1x1 records; valid until 32 further calls. */
VRT_API Matrix* vrtTempMatrix(double re, double im, int attr);
VRT_API void vrtUndefVariable(Matrix* x, Matrix* name);
VRT_API void vrtUndefVariable1(Matrix* name);
VRT_API void vrtMr(Matrix* dst, int m, int n, double* values);
VRT_API void vrtReal(Matrix* dst, Matrix* src);
VRT_API void vrtImag(Matrix* dst, Matrix* src);

VRT_END_DECLS

#endif
