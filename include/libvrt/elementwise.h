/* Element-wise arithmetic: the complex scalar helpers, element-wise
 * rounding, absolute value and sign, the real elementary functions, and the
 * division and power operators that are handed to the host library. */
#ifndef LIBVRT_ELEMENTWISE_H
#define LIBVRT_ELEMENTWISE_H

#include "record.h"

VRT_BEGIN_DECLS

/* ---- Scalar helpers -------------------------------------------------------
 * Operands by value, complex values as (real, imaginary) pairs; complex
 * results go through two pointers, real part first. Nothing allocates and
 * nothing reports, except vshPower's "Impossible power situation" for a
 * negative base with an integral exponent beyond the int range. */
VRT_API void vshDivide(double* re, double* im, double a_re, double a_im, double b_re, double b_im);
VRT_API double vshDivideRealpart(double a_re, double a_im, double b_re, double b_im);
VRT_API double vshDivideImagPart(double a_re, double a_im, double b_re, double b_im);
VRT_API double vshHypot(double x, double y);
VRT_API void vshLog(double* re, double* im, double x_re, double x_im);
VRT_API double vshLog10(double x); /* divides by vshLog10Const, filled on first use */
VRT_API void vshPower(double* re, double* im, double a_re, double a_im, double b_re, double b_im);
VRT_API double vshRealPowerInt(double x, int n);
VRT_API double vshRound(double x); /* half away from zero */
VRT_API void vshComplexRound(double* re, double* im, double x_re, double x_im);
VRT_API int vshFix(double x); /* toward zero; NaN and out of range give INT_MIN */
VRT_API double vshMax(double a, double b);
VRT_API double vshMin(double a, double b);
VRT_API int vshIntMax(int a, int b);
VRT_API int vshIntMin(int a, int b);
VRT_API double vshRealSign(double x);
VRT_API int vshIntSign(int a);

/* ---- Rounding, absolute value and sign ------------------------------------
 * dst may be src. vrtAbs resets a never-set source and its result is always
 * real (zero imaginary parts where dst has pi); in place it leaves the
 * record holding new heap storage. The others read the source as it is.
 * vrtFix, vrtRound, vrtFloor and vrtCeil round imaginary parts too, which
 * then need a dst with pi; vrtSign reads real parts only. */
VRT_API void vrtAbs(Matrix* dst, Matrix* src);
VRT_API void vrtFix(Matrix* dst, Matrix* src);
VRT_API void vrtRound(Matrix* dst, Matrix* src);
VRT_API void vrtFloor(Matrix* dst, Matrix* src);
VRT_API void vrtCeil(Matrix* dst, Matrix* src);
VRT_API void vrtSign(Matrix* dst, Matrix* src);
VRT_API double vrtRint(double x); /* floor(x + 0.5) */

/* ---- Elementary functions -------------------------------------------------
 * Real parts in, real results out; outside the real domain they give fixed
 * values (asin, acos: 0; log, log10: NaN below 0, -Inf at 0; sqrt: NaN
 * below 0) and report nothing. Of two operands either may be 1x1; a dst
 * that is an operand keeps its own shape and must already have the
 * result's. */
VRT_API void vrtSin(Matrix* dst, Matrix* src);
VRT_API void vrtCos(Matrix* dst, Matrix* src);
VRT_API void vrtTan(Matrix* dst, Matrix* src);
VRT_API void vrtAsin(Matrix* dst, Matrix* src);
VRT_API void vrtAcos(Matrix* dst, Matrix* src);
VRT_API void vrtAtan(Matrix* dst, Matrix* src);
VRT_API void vrtLog(Matrix* dst, Matrix* src);
VRT_API void vrtLog10(Matrix* dst, Matrix* src);
VRT_API void vrtSqrt(Matrix* dst, Matrix* src);
VRT_API void vrtRealPower(Matrix* dst, Matrix* base, Matrix* exponent);
VRT_API void vrtAtan2(Matrix* dst, Matrix* y, Matrix* x);

/* ---- Operators delegated to the host --------------------------------------
 * The host operation gets (a, b) as given and returns a new host matrix,
 * which dst takes over through vrtImport; dst may be a or b.
 * vrtRightDivide computes a / b, vrtLeftDivide a \ b, and likewise for the
 * element-wise forms. */
VRT_API void vrtCallSTANDALONE(Matrix* dst, Matrix* a, Matrix* b,
                               Matrix* (*operation)(Matrix* a, Matrix* b));
VRT_API void vrtArrayPower(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtPower(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtArrayRightDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRealArrayRightDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRightDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRealRightDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtArrayLeftDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRealArrayLeftDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtLeftDivide(Matrix* dst, Matrix* a, Matrix* b);
VRT_API void vrtRealLeftDivide(Matrix* dst, Matrix* a, Matrix* b);

VRT_END_DECLS

#endif
