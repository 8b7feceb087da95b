// Colon ranges start:stop and start:step:stop, and the element count and
// largest element of a range without building it.
//
// Results are rows (1 x count) or 0x0 for an empty range; they are never
// text, and a COMPLEX destination gets zero imaginary parts. No range
// operation reports an error other than "Matrix too large" for a range that
// is unbounded or longer than the element limit.
//
// One plan (range_plan.hpp) describes a range: its count, its grid
// decomposition start = k*step + r and whether the last element snaps to
// stop. vrtColon builds from it, vshColonCount / vshColonMax read it and
// libvrtcrt's loops over ranges step through it, so all agree.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "index/range_plan.hpp"
#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
#include "libvrt/index.h"

namespace {

using vrt::RangePlan;

// Sizes a range destination to 1 x count (0x0 for 0); a COMPLEX one gets
// zero imaginary parts. Returns the real parts to fill.
double* sizeRange(Matrix* a, std::int64_t count) {
    return vrt::sizeReal(a, 1, static_cast<int>(count));
}

// Builds a planned range into a, or raises for one beyond the element limit.
void buildPlanned(Matrix* a, const RangePlan& p) {
    vrt::checkRangeCount(p.count);
    double* out = sizeRange(a, static_cast<std::int64_t>(p.count));
    if (p.count > 0) p.build(out);
}

void buildRange(Matrix* a, double start, double step, double stop) {
    buildPlanned(a, vrt::planRange(start, step, stop));
}

void buildUnitRange(Matrix* a, double start, double stop) {
    buildPlanned(a, vrt::planUnitRange(start, stop));
}

// The first element of each operand, or nothing when one has no elements.
bool firstElements(Matrix* const* operands, int count, double* values) {
    for (int i = 0; i < count; ++i) vrt::resetIfNeverSet(operands[i]);
    for (int i = 0; i < count; ++i) {
        if (operands[i]->m < 1 || operands[i]->n < 1) return false;
        values[i] = operands[i]->pr[0];
    }
    return true;
}

}  // namespace

extern "C" {

VRT_API void vrtColon(Matrix* dst, double start, double step, double stop) {
    buildRange(dst, start, step, stop);
}

VRT_API void vrtColon2(Matrix* dst, double start, double stop) { buildUnitRange(dst, start, stop); }

VRT_API void vrtMatrixColon2(Matrix* dst, Matrix* start, Matrix* stop) {
    Matrix* const operands[] = {start, stop};
    double v[2];
    if (firstElements(operands, 2, v))
        buildUnitRange(dst, v[0], v[1]);
    else
        sizeRange(dst, 0);
}

VRT_API void vrtMatrixColon(Matrix* dst, Matrix* start, Matrix* step, Matrix* stop) {
    Matrix* const operands[] = {start, step, stop};
    double v[3];
    if (firstElements(operands, 3, v))
        buildRange(dst, v[0], v[1], v[2]);
    else
        sizeRange(dst, 0);
}

VRT_API int vshColonCount(double start, double step, double stop) {
    const RangePlan p = vrt::planRange(start, step, stop);
    vrt::checkRangeCount(p.count);
    return static_cast<int>(p.count);
}

VRT_API int vshColonMax(double start, double step, double stop) {
    const RangePlan p = vrt::planRange(start, step, stop);
    vrt::checkRangeCount(p.count);
    if (p.count == 0) return 0;
    // Elements 1 .. count-2 are monotone in i (each is a rounded monotone
    // function of the grid index), so the largest element is among the
    // first two and the last two.
    const int last = static_cast<int>(p.count) - 1;
    double max = p.start;
    for (int i : {1, last - 1, last})
        if (i >= 1 && i <= last) max = std::max(max, p.element(i));
    return vrt::subscriptToInt(max);
}

}  // extern "C"
