// IEEE special values and element-wise tests of the stand-in host. Each
// returns a new host matrix that the caller releases with hstFreeMatrix.
#include <cfloat>
#include <cmath>
#include <limits>

#include "qornu.h"

namespace {

Matrix* scalar(double v) {
    Matrix* a = hstCreateFull(1, 1, 0);
    a->pr[0] = v;
    return a;
}

template <class Test>
Matrix* elementTest(const Matrix* x, Test test) {
    Matrix* r = hstCreateFull(x->m, x->n, 0);
    const std::size_t count = static_cast<std::size_t>(x->m) * static_cast<std::size_t>(x->n);
    for (std::size_t k = 0; k < count; ++k) r->pr[k] = test(x->pr[k]) ? 1.0 : 0.0;
    return r;
}

}  // namespace

extern "C" {

HST_API Matrix* hqoEps(void) { return scalar(DBL_EPSILON); }
HST_API Matrix* hqoInf(void) { return scalar(std::numeric_limits<double>::infinity()); }
HST_API Matrix* hqoNan(void) { return scalar(std::numeric_limits<double>::quiet_NaN()); }
HST_API Matrix* hqoRealmax(void) { return scalar(DBL_MAX); }
HST_API Matrix* hqoRealmin(void) { return scalar(DBL_MIN); }

HST_API Matrix* hqoFinite(Matrix* x) {
    return elementTest(x, [](double v) { return std::isfinite(v); });
}
HST_API Matrix* hqoIsnan(Matrix* x) {
    return elementTest(x, [](double v) { return std::isnan(v); });
}
HST_API Matrix* hqoIsinf(Matrix* x) {
    return elementTest(x, [](double v) { return std::isinf(v); });
}

}  // extern "C"
