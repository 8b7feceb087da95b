// The slow paths of the inline element reads and writes of vrtcrt.h
// (vrtcGet1, vrtcGet2, vrtcSet1, vrtcSet2): the subscript checks, then
// libvrt's element operations, which grow, store imaginary parts and
// report exactly as the unspecialised code did.
#include "crt.hpp"

extern "C" {

double vrtcGet1Slow(Matrix* a, double k) { return vrtGetRealVectorElement(a, vrtcSubscript(k)); }

double vrtcGet2Slow(Matrix* a, double i, double j) {
    const int r = vrtcSubscript(i);
    return vrtGetRealMatrixElement(a, r, vrtcSubscript(j));
}

void vrtcSet1Slow(Matrix* a, double k, double value) {
    vrtSetRealVectorElement(a, vrtcSubscript(k), value);
    vrtcSettle(a);
}

void vrtcSet2Slow(Matrix* a, double i, double j, double value) {
    const int r = vrtcSubscript(i);
    vrtSetRealMatrixElement(a, r, vrtcSubscript(j), value);
    vrtcSettle(a);
}

}  // extern "C"
