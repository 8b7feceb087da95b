/* Diagnostics and program environment: run-time error reports and message
 * building, debug dump and printing, global variables, constants and IEEE
 * queries, text records and program arguments. */
#ifndef LIBVRT_DIAG_H
#define LIBVRT_DIAG_H

#include "record.h"

#if defined(__GNUC__)
#  define VRT_NORETURN __attribute__((noreturn))
#else
#  define VRT_NORETURN
#endif

VRT_BEGIN_DECLS

/* ---- Reports and message building ---------------------------------------
 * The builders write at dst and return the address of the NUL they wrote,
 * so calls chain. The report entry points never return: the text reaches
 * the host's error channel, which raises the error there. */
VRT_API char* vshStrCpy(const char* src, char* dst);
VRT_API char* vshDecimal(int value, char* dst);
VRT_API char* vshHex(int value, char* dst);

VRT_DATA extern int vshLineNumber;

VRT_API VRT_NORETURN void vshError(const char* text);
VRT_API VRT_NORETURN void vshErrorWithLine(const char* text, int line);
VRT_API VRT_NORETURN void vshFatal(const char* text);
VRT_API VRT_NORETURN void vshInternal(const char* text, int code);
VRT_API VRT_NORETURN void vhaErrMsgTxt(const char* text);

/* The matrix language's error(): returns only for an empty message. */
VRT_API void vrtError(Matrix* message);

/* Features compiled programs cannot use; they take any arguments. C before
 * C23 says so with (); from C23 on () means no parameters, and (...) is
 * allowed, as in C++. */
#if defined(__cplusplus) || (defined(__STDC_VERSION__) && __STDC_VERSION__ > 201710L)
VRT_API VRT_NORETURN void vrtEval(...);
VRT_API VRT_NORETURN void vrtOpenQORFile(...);
VRT_API VRT_NORETURN void vrtCloseQORFile(...);
VRT_API VRT_NORETURN void vrtSave(...);
#else
VRT_API VRT_NORETURN void vrtEval();
VRT_API VRT_NORETURN void vrtOpenQORFile();
VRT_API VRT_NORETURN void vrtCloseQORFile();
VRT_API VRT_NORETURN void vrtSave();
#endif
VRT_API VRT_NORETURN void vhaPrintf(const char* format, ...);

/* ---- Constants and IEEE queries ------------------------------------------
 * The values come from the host; the exported data are 0 until first use. */
VRT_API double vhaGetEps(void);
VRT_API double vrtRealmax(void);
VRT_API double vrtRealmin(void);
VRT_API double vhaGetInf(void);
VRT_API double vhaGetNaN(void);
VRT_API int vhaIsFinite(double x);
VRT_API int vhaIsNaN(double x);
VRT_API int vhaIsInf(double x);
VRT_API int vrtScalarIsEmpty(double v);
VRT_API double vshPi(void);
VRT_API double vshEps(void);
VRT_DATA extern double vshPiVal;
VRT_DATA extern double vshEpsValue;
VRT_DATA extern double vshEps2[2]; /* 1 + 2 eps, 1 - 2 eps */
VRT_DATA extern double vshLog10Const; /* ln 10 */

/* ---- Debug dump, number display and printing -----------------------------
 * vrtDEBUG writes a record's header, tags and first elements line by line
 * through vrtPuts, then checks that pi agrees with COMPLEX. vshGconv writes
 * at most 13 characters and a NUL. vrtPrint labels the record with name
 * ("ans" when null; cut to 19 characters) only while the host prints it. */
VRT_API void vrtDEBUG(Matrix* a, const char* label);
VRT_API char* vshGconv(double x, char* dst);
VRT_API char* vshDString(const double* codes, int count, char* dst);
VRT_API void vrtPrint(Matrix* a, const char* name);
VRT_API void vrtPuts(const char* text);

/* ---- Global variables -----------------------------------------------------
 * Names are text records; their first 20 characters are the key. The table
 * keeps its own copy of each value; a name not in it reads as 0x0. */
VRT_API void vrtSetGlobal(Matrix* name, Matrix* value);
VRT_API void vrtGetGlobal(Matrix* dst, Matrix* name);
VRT_API void vrtGlobalClear(Matrix* unused, Matrix* name);
VRT_API void vrtAllGlobalClear(void);

/* ---- Text records and program arguments ---------------------------------
 * vrtGetString returns a buffer that the next call overwrites; a record of
 * vrtTempQORStr stays valid until 16 further calls. vrtSetArgs keeps argv
 * itself (the texts must outlive their use); index 0 is the program name. */
VRT_API void vrtCreateString(Matrix* dst, const char* text);
VRT_API void vrtSetString(Matrix* dst, Matrix* src);
VRT_API char* vrtGetString(Matrix* a);
VRT_API Matrix* vrtTempQORStr(const char* text);
VRT_API void vrtSetArgs(int argc, char** argv);
VRT_API int vrtArgc(void);
VRT_API void vrtArgv(Matrix* dst, int index);

VRT_END_DECLS

#endif
