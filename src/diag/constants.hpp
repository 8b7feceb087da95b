// Lazily filled constants shared inside the library. Each fills its
// exported datum on first use (a datum is unset while it is +0.0 or -0.0)
// and returns the kept value, so every operation sees one value.
#pragma once

namespace vrt {

double epsValue();           // vshEpsValue: the host's eps
const double* epsWidening();  // vshEps2: {1 + 2 eps, 1 - 2 eps}
double log10Const();         // vshLog10Const: ln 10

}  // namespace vrt
