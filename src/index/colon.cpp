// Colon ranges start:stop and start:step:stop, and the element count and
// largest element of a range without building it.
//
// Results are rows (1 x count) or 0x0 for an empty range; they are never
// text, and a COMPLEX destination gets zero imaginary parts. No range
// operation reports an error of its own.
//
// One plan describes a stepped range: its count, its grid decomposition
// start = k*step + r and whether the last element snaps to stop. vrtColon
// builds from it and vshColonCount / vshColonMax read it, so the three
// always agree. Elements are (k + i)*step + r computed afresh for each i,
// never by adding the step to a running value: rounding errors do not
// accumulate, and the eps tolerance makes ranges such as 0:0.1:1 end
// exactly on their stop value.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "libvrt/index.h"

namespace {

struct RangePlan {
    int count = 0;  // 0: the range is empty
    double start = 0.0, step = 0.0, stop = 0.0;
    double k = 0.0, r = 0.0;
    bool lastIsStop = false;

    // Element i (0 <= i < count) exactly as build() stores it.
    double element(int i) const {
        if (i == 0) return start;
        if (i == count - 1 && lastIsStop) return stop;
        return (k + static_cast<double>(i)) * step + r;
    }

    void build(double* out) const {
        out[0] = start;
        double grid = k;
        for (int i = 1; i < count; ++i) {
            grid += 1.0;
            out[i] = grid * step + r;
        }
        if (lastIsStop) out[count - 1] = stop;
    }
};

RangePlan planRange(double start, double step, double stop) {
    RangePlan p;
    p.start = start;
    p.step = step;
    p.stop = stop;
    if (vrt::isZero(step)) return p;
    if (((step > 0 || std::isnan(step)) && stop < start) || (step < 0 && stop > start)) return p;

    // Both ends widened outward by a relative 2 eps before counting.
    const double* widen = vrt::epsWidening();
    const double stopW = stop * (((step > 0) == (stop > 0)) ? widen[0] : widen[1]);
    const double startW = start * (((step > 0) == (start < 0)) ? widen[0] : widen[1]);
    const double quotient = (stopW - startW) / step;
    if (!(quotient < 2147483647.0)) return p;  // also NaN and infinities
    const int n = vrt::toInt(quotient);

    // start on the grid of half steps: k is 2*start/step rounded to the
    // nearest integer (halves away from zero), halved; r is what is left,
    // dropped when it is only rounding noise relative to start.
    const double twoEps = 2.0 * vrt::epsValue();
    const double h = ((step > 0) != (start < 0)) ? 0.5 : -0.5;
    p.k = vrt::toInt(2.0 * start / step + h) * 0.5;
    p.r = start - p.k * step;
    if (!(p.r / start >= twoEps) && !(-p.r / start >= twoEps)) p.r = 0.0;
    p.count = n + 1;
    if (n >= 1) p.lastIsStop = std::fabs(p.element(n) - stop) <= twoEps * std::fabs(stop);
    return p;
}

// Sizes a range destination to 1 x count (0x0 for 0); a COMPLEX one gets
// zero imaginary parts. Returns the real parts to fill.
double* sizeRange(Matrix* a, std::int64_t count) {
    const bool fresh = vrt::allocateFresh(a, 1, static_cast<int>(count));
    vrt::clearStaleImaginary(a, vrt::elementCount(a), fresh);
    return a->pr;
}

void buildRange(Matrix* a, double start, double step, double stop) {
    const RangePlan p = planRange(start, step, stop);
    double* out = sizeRange(a, p.count);
    if (p.count > 0) p.build(out);
}

// start:stop. A whole-number start counts whole steps without widening
// (1:3.9999999999999996 has three elements); any other start is the range
// with step 1.
void buildUnitRange(Matrix* a, double start, double stop) {
    const int first = vrt::toInt(start);
    if (static_cast<double>(first) != start) {
        buildRange(a, start, 1.0, stop);
        return;
    }
    const double span = stop - start;
    if (!(stop >= start) || !(span < 2147483647.0)) {
        sizeRange(a, 0);
        return;
    }
    const int d = vrt::toInt(span);
    double* out = sizeRange(a, static_cast<std::int64_t>(d) + 1);
    // In 64 bits: start + d may pass the int range.
    for (std::int64_t i = 0; i <= d; ++i) out[i] = static_cast<double>(first + i);
    if (stop * vrt::epsWidening()[1] < out[d]) out[d] = stop;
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
    return planRange(start, step, stop).count;
}

VRT_API int vshColonMax(double start, double step, double stop) {
    const RangePlan p = planRange(start, step, stop);
    if (p.count == 0) return 0;
    // Elements 1 .. count-2 are monotone in i (each is a rounded monotone
    // function of the grid index), so the largest element is among the
    // first two and the last two.
    const int last = p.count - 1;
    double max = p.element(0);
    for (int i : {1, last - 1, last})
        if (i >= 1 && i <= last) max = std::max(max, p.element(i));
    return vrt::subscriptToInt(max);
}

}  // extern "C"
