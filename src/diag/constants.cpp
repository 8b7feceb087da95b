// Host-compatible constants and IEEE queries.
//
// Values and tests come from the host's IEEE operations; each host result
// is read and released at once. The exported constants count as unset
// while they are +0.0 or -0.0 and are filled on first use.
#include <cmath>

#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "qornu/host/host.h"
#include "libvrt/diag.h"

extern "C" {
VRT_DATA double vshPiVal = 0.0;
VRT_DATA double vshEpsValue = 0.0;
VRT_DATA double vshEps2[2] = {0.0, 0.0};
VRT_DATA double vshLog10Const = 0.0;
}

namespace {

double hostValue(Matrix* (*operation)()) {
    Matrix* result = operation();
    const double value = result->pr[0];
    hstFreeMatrix(result);
    return value;
}

// The record handed to the host's tests: 1x1, pointing at the value.
int hostTest(Matrix* (*operation)(Matrix*), double x) {
    static Matrix query = [] {
        Matrix q = vrtInitialMatrix;
        q.m = 1;
        q.n = 1;
        return q;
    }();
    static double value;
    value = x;
    query.pr = &value;
    Matrix* result = operation(&query);
    const int truth = vrt::toInt(result->pr[0]);
    hstFreeMatrix(result);
    return truth;
}

}  // namespace

namespace vrt {

double log10Const() {
    if (isZero(vshLog10Const)) vshLog10Const = std::log(10.0);
    return vshLog10Const;
}

}  // namespace vrt

extern "C" {

VRT_API double vhaGetEps(void) { return hostValue(hqoEps); }
VRT_API double vrtRealmax(void) { return hostValue(hqoRealmax); }
VRT_API double vrtRealmin(void) { return hostValue(hqoRealmin); }
VRT_API double vhaGetInf(void) { return hostValue(hqoInf); }
VRT_API double vhaGetNaN(void) { return hostValue(hqoNan); }

VRT_API int vhaIsFinite(double x) { return hostTest(hqoFinite, x); }
VRT_API int vhaIsNaN(double x) { return hostTest(hqoIsnan, x); }
VRT_API int vhaIsInf(double x) { return hostTest(hqoIsinf, x); }
VRT_API int vrtScalarIsEmpty(double v) { return vhaIsInf(v); }

VRT_API double vshPi(void) {
    if (vrt::isZero(vshPiVal)) vshPiVal = 4 * std::atan2(1.0, 1.0);
    return vshPiVal;
}

VRT_API double vshEps(void) {
    if (vrt::isZero(vshEpsValue)) vshEpsValue = vhaGetEps();
    return vshEpsValue;
}

}  // extern "C"
