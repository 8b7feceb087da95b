// The column folds' choice of level; the folds themselves are
// column_fold_lanes.hpp, instantiated per level by isa_*.cpp.
#include "kernels/column_fold.hpp"

#include "kernels/cpu_features.hpp"
#include "kernels/isa_kernels.hpp"

namespace vrt {

void foldColumns(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n) {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx2()) return foldColumnsAvx2(fold, out, x, m, n);
#endif
    foldColumnsSse2(fold, out, x, m, n);
}

}  // namespace vrt
