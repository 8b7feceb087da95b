// Colon ranges start:stop and start:step:stop, and the element count and
// largest element of a range without building it.
//
// Results are rows (1 x count) or 0x0 for an empty range; they are never
// text, and a COMPLEX destination gets zero imaginary parts. No range
// operation reports an error other than "Matrix too large" for a range that
// is unbounded or longer than the element limit.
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

#include "kernels/element_loop.hpp"
#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"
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

// A range of more than kMaxElements elements, or an unbounded one, cannot
// be built or looped over: "Matrix too large: 1x<count>", the count in
// whole decimal digits below 10^15 and "Inf" from there on.
[[noreturn]] void rangeTooLarge(double count) {
    if (count < 1e15) vrt::checkElementLimit(1, static_cast<std::int64_t>(count));
    vshError("Matrix too large: 1xInf");
}

void checkRangeCount(double count) {
    if (count > static_cast<double>(vrt::kMaxElements)) rangeTooLarge(count);
}

RangePlan planRange(double start, double step, double stop) {
    RangePlan p;
    p.start = start;
    p.step = step;
    p.stop = stop;
    if (vrt::isZero(step) || std::isnan(start) || std::isnan(step) || std::isnan(stop)) return p;
    if ((step > 0 && stop < start) || (step < 0 && stop > start)) return p;
    if (std::isinf(start) && std::isinf(stop) && (start > 0) == (stop > 0)) return p;
    if (std::isinf(start) || std::isinf(stop)) rangeTooLarge(HUGE_VAL);
    if (std::isinf(step)) {  // the second element would already be infinite
        p.count = 1;
        return p;
    }

    // Steps after the first: the widened count (both ends moved outward by
    // a relative 2 eps), but never more than (stop - start)/step rounded to
    // the nearest whole number with halves down, so that no element lies
    // half a step or more beyond stop. The cap binds only where the
    // widening is worth more than half a step.
    // Operands near the largest double are halved first (exact for them)
    // and the quotients doubled back, so no difference or widened bound
    // overflows.
    const double scale = (std::fabs(start) >= 0x1p1022 || std::fabs(stop) >= 0x1p1022) ? 0.5 : 1.0;
    const double a = start * scale, b = stop * scale;
    const double cap = std::ceil((b - a) / step / scale - 0.5);
    const double* widen = vrt::epsWidening();
    const double bW = b * (((step > 0) == (stop > 0)) ? widen[0] : widen[1]);
    const double aW = a * (((step > 0) == (start < 0)) ? widen[0] : widen[1]);
    const double widened = std::trunc((bW - aW) / step / scale);
    const double steps = std::min(cap, widened);
    checkRangeCount(steps + 1.0);
    p.count = static_cast<int>(steps) + 1;
    if (p.count == 1) return p;

    // start on the grid of half steps: k is 2*(start/step) rounded to the
    // nearest whole number (halves away from zero), halved; r is what is
    // left, dropped when it is only rounding noise relative to start.
    // Doubling the quotient rather than start keeps it finite.
    const double twoEps = 2.0 * vrt::epsValue();
    const double h = ((step > 0) != (start < 0)) ? 0.5 : -0.5;
    p.k = std::trunc(2.0 * (start / step) + h) * 0.5;
    p.r = start - p.k * step;
    if (!(p.r / start >= twoEps) && !(-p.r / start >= twoEps)) p.r = 0.0;
    const int n = p.count - 1;
    p.lastIsStop = std::fabs(p.element(n) - stop) <= twoEps * std::fabs(stop);
    return p;
}

// Sizes a range destination to 1 x count (0x0 for 0); a COMPLEX one gets
// zero imaginary parts. Returns the real parts to fill.
double* sizeRange(Matrix* a, std::int64_t count) {
    return vrt::sizeReal(a, 1, static_cast<int>(count));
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
    if (!(stop >= start)) {
        sizeRange(a, 0);
        return;
    }
    if (std::isinf(stop)) rangeTooLarge(HUGE_VAL);
    const double span = std::trunc(stop - start);
    checkRangeCount(span + 1.0);
    const int d = static_cast<int>(span);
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
