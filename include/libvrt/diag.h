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

/* Features compiled programs cannot use; they take any arguments. */
#ifdef __cplusplus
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

VRT_END_DECLS

#endif
