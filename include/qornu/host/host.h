/* The host library's interface, as libvrt imports it.
 *
 * libvrt reaches the host only through these declarations; the stand-in
 * host in qornu/ implements them from this same header, so the two cannot
 * drift apart. Any other library (or program linked with -rdynamic) that
 * defines these symbols can take the stand-in's place at link or load
 * time: libvrt binds them through the dynamic linker, never directly. */
#ifndef VRT_HOST_H
#define VRT_HOST_H

#include <stddef.h>

#include "libvrt/record.h"

#if defined(_WIN32)
#  if defined(QORNU_BUILDING_LIBRARY)
#    define HST_API __declspec(dllexport)
#  else
#    define HST_API __declspec(dllimport)
#  endif
#elif defined(__GNUC__)
#  define HST_API __attribute__((visibility("default")))
#else
#  define HST_API
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Memory: zero-filled, never null (exhaustion raises through the error
 * channel). hstFree(NULL) and hstFreeMatrix(NULL) do nothing. */
HST_API void* hstCalloc(size_t count, size_t size);
HST_API void hstFree(void* p);
HST_API void hstFreeMatrix(Matrix* a);

/* Host matrices. */
HST_API Matrix* hstCreateFull(int m, int n, int complexity);
HST_API int hstGetM(const Matrix* a);
HST_API int hstGetN(const Matrix* a);
HST_API double* hstGetPi(const Matrix* a);
HST_API void hstSetPi(Matrix* a, double* pi);

/* The error channel: raises the error in the host and never returns. */
HST_API void hstErrMsgTxt(const char* text);

/* IEEE values (new 1x1 host matrices) and tests (element-wise, 1.0 true). */
HST_API Matrix* hqoEps(void);
HST_API Matrix* hqoInf(void);
HST_API Matrix* hqoNan(void);
HST_API Matrix* hqoRealmax(void);
HST_API Matrix* hqoRealmin(void);
HST_API Matrix* hqoFinite(Matrix* x);
HST_API Matrix* hqoIsnan(Matrix* x);
HST_API Matrix* hqoIsinf(Matrix* x);

/* Printing. */
HST_API void hqoPrintMatrix(Matrix* a);
HST_API int ioPrintf(const char* format, ...);

/* Delegated operators: each returns a new host matrix holding the result
 * and leaves its operands unchanged. */
HST_API Matrix* hqoPower(Matrix* a, Matrix* b);
HST_API Matrix* hqoMpower(Matrix* a, Matrix* b);
HST_API Matrix* hqoRdivide(Matrix* a, Matrix* b);
HST_API Matrix* hqoMrdivide(Matrix* a, Matrix* b);
HST_API Matrix* hqoLdivide(Matrix* a, Matrix* b);
HST_API Matrix* hqoMldivide(Matrix* a, Matrix* b);

#ifdef __cplusplus
}
#endif

#endif
