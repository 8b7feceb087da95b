// Division and the general powers, which the host library computes.
//
// Every entry point hands its two operand records, in the order received,
// to one host operation and takes the host's new result record over into
// the destination. The operands get the NEVER_SET rule first; the
// destination may be an operand, since it is written only after the host
// has returned. Errors of the host (non-conformant shapes, for example) are
// raised there and leave the destination unchanged.
#include "core/rules.hpp"
#include "qornu/host/host.h"
#include "libvrt/core.h"
#include "libvrt/diag.h"
#include "libvrt/elementwise.h"

extern "C" {

VRT_API void vrtCallSTANDALONE(Matrix* dst, Matrix* a, Matrix* b,
                               Matrix* (*operation)(Matrix* a, Matrix* b)) {
    vrt::resetIfNeverSet(a);
    if (b == nullptr) vshError("unary STANDALONE call");
    vrt::resetIfNeverSet(b);
    Matrix* result = operation(a, b);
    vrtImport(dst, result, 1, 0);
}

VRT_API void vrtArrayPower(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoPower);
}

VRT_API void vrtPower(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoMpower);
}

VRT_API void vrtArrayRightDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoRdivide);
}

VRT_API void vrtRealArrayRightDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoRdivide);
}

VRT_API void vrtRightDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoMrdivide);
}

VRT_API void vrtRealRightDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoMrdivide);
}

VRT_API void vrtArrayLeftDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoLdivide);
}

VRT_API void vrtRealArrayLeftDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoLdivide);
}

VRT_API void vrtLeftDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoMldivide);
}

VRT_API void vrtRealLeftDivide(Matrix* dst, Matrix* a, Matrix* b) {
    vrtCallSTANDALONE(dst, a, b, hqoMldivide);
}

}  // extern "C"
