// The column folds at the level chosen at run time; the folds themselves are
// column_fold_lanes.hpp, instantiated per level by isa_*.cpp.
#include "kernels/column_fold.hpp"

#include "kernels/isa_kernels.hpp"

namespace vrt {

void foldColumns(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n) {
    isaKernels().foldColumns(fold, out, x, m, n);
}

}  // namespace vrt
