// Lazily filled constants shared inside the library. Each fills its
// exported datum on first use (a datum is unset while it is +0.0 or -0.0)
// and returns the kept value, so every operation sees one value. The two
// eps constants are inline over exported names only, so that libvrtcrt's
// loops over ranges (which share the range plan) see the same values.
#pragma once

#include "core/rules.hpp"
#include "libvrt/diag.h"

namespace vrt {

inline double epsValue() { return vshEps(); }  // vshEpsValue: the host's eps

// vshEps2: {1 + 2 eps, 1 - 2 eps}
inline const double* epsWidening() {
    if (isZero(vshEps2[0])) {
        const double eps = epsValue();
        vshEps2[0] = 1 + 2 * eps;
        vshEps2[1] = 1 - 2 * eps;
    }
    return vshEps2;
}

double log10Const();  // vshLog10Const: ln 10

}  // namespace vrt
