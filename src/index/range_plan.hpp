// The plan of a colon range: its element count and how element i is
// computed, without building it. libvrt's ranges (colon.cpp) build from
// it and libvrtcrt's loops over ranges step through it, so a loop and the
// range of the same operands take the same values to the last bit.
//
// The count has no element limit here: a range longer than the limit (or
// unbounded, count +Inf) cannot be built, and its builders raise "Matrix
// too large", but a loop may take its first elements. Elements are
// (k + i)*step + r computed afresh for each i, never by adding the step
// to a running value: rounding errors do not accumulate, and the eps
// tolerance makes ranges such as 0:0.1:1 end exactly on their stop value.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/rules.hpp"
#include "diag/constants.hpp"
#include "diag/message.hpp"
#include "libvrt/diag.h"

namespace vrt {

struct RangePlan {
    double count = 0.0;  // 0: empty; may pass the element limit, +Inf: unbounded
    double start = 0.0, step = 0.0, stop = 0.0;
    double k = 0.0, r = 0.0;
    bool lastIsStop = false;
    bool bounded = true;  // false: start is infinite, no element can be computed

    // Element i (0 < i < count, count at least 2) of a stepped range
    // computed directly, for the range's largest element and its end: the
    // stored elements come from build(), whose grid index is a running sum
    // (the same values below 2^52).
    double element(double i) const {
        if (i == count - 1.0 && lastIsStop) return stop;
        return (k + i) * step + r;
    }

    // Elements 0 .. count-1 into out (count within the element limit).
    // libvrtcrt's loops over ranges (vrtcRangeValue) take the same values
    // by the same recurrence: start, then grid = k + 1, k + 2, ... as a
    // running sum, each times step plus r, and stop last when lastIsStop.
    void build(double* out) const {
        const int n = static_cast<int>(count);
        out[0] = start;
        double grid = k;
        for (int i = 1; i < n; ++i) {
            grid += 1.0;
            out[i] = grid * step + r;
        }
        if (lastIsStop) out[n - 1] = stop;
    }
};

// A range of more than kMaxElements elements, or an unbounded one, cannot
// be built: "Matrix too large: 1x<count>", the count in whole decimal
// digits below 10^15 and "Inf" from there on.
[[noreturn]] inline void rangeTooLarge(double count) {
    if (count < 1e15) checkElementLimit(1, static_cast<std::int64_t>(count));
    vshError("Matrix too large: 1xInf");
}

inline void checkRangeCount(double count) {
    if (count > static_cast<double>(kMaxElements)) rangeTooLarge(count);
}

// start:step:stop.
inline RangePlan planRange(double start, double step, double stop) {
    RangePlan p;
    p.start = start;
    p.step = step;
    p.stop = stop;
    if (isZero(step) || std::isnan(start) || std::isnan(step) || std::isnan(stop)) return p;
    if ((step > 0 && stop < start) || (step < 0 && stop > start)) return p;
    if (std::isinf(start) && std::isinf(stop) && (start > 0) == (stop > 0)) return p;
    if (std::isinf(start) || std::isinf(stop)) {
        // Unbounded. Its elements exist only from a finite start by a
        // finite step; they lie on the grid as below, none is the stop.
        p.count = HUGE_VAL;
        p.bounded = !std::isinf(start) && !std::isinf(step);
        if (p.bounded) {
            const double h = ((step > 0) != (start < 0)) ? 0.5 : -0.5;
            p.k = std::trunc(2.0 * (start / step) + h) * 0.5;
            p.r = start - p.k * step;
            if (!(p.r / start >= 2.0 * epsValue()) && !(-p.r / start >= 2.0 * epsValue())) p.r = 0.0;
        }
        return p;
    }
    if (std::isinf(step)) {  // the second element would already be infinite
        p.count = 1.0;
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
    const double* widen = epsWidening();
    const double bW = b * (((step > 0) == (stop > 0)) ? widen[0] : widen[1]);
    const double aW = a * (((step > 0) == (start < 0)) ? widen[0] : widen[1]);
    const double widened = std::trunc((bW - aW) / step / scale);
    const double steps = std::min(cap, widened);
    p.count = steps + 1.0;
    if (p.count == 1.0) return p;

    // start on the grid of half steps: k is 2*(start/step) rounded to the
    // nearest whole number (halves away from zero), halved; r is what is
    // left, dropped when it is only rounding noise relative to start.
    // Doubling the quotient rather than start keeps it finite.
    const double twoEps = 2.0 * epsValue();
    const double h = ((step > 0) != (start < 0)) ? 0.5 : -0.5;
    p.k = std::trunc(2.0 * (start / step) + h) * 0.5;
    p.r = start - p.k * step;
    if (!(p.r / start >= twoEps) && !(-p.r / start >= twoEps)) p.r = 0.0;
    p.lastIsStop = std::fabs((p.k + steps) * step + p.r - stop) <= twoEps * std::fabs(stop);
    return p;
}

// start:stop. A whole-number start counts whole steps without widening
// (1:3.9999999999999996 has three elements), its elements start + i, the
// last replaced by stop when stop lies below it within 2 eps; any other
// start is the range with step 1.
inline RangePlan planUnitRange(double start, double stop) {
    const int first = toInt(start);
    if (static_cast<double>(first) != start) return planRange(start, 1.0, stop);
    RangePlan p;
    p.start = static_cast<double>(first);  // +0 for a start of -0
    p.step = 1.0;
    p.stop = stop;
    p.k = p.start;
    if (!(stop >= start)) return p;
    if (std::isinf(stop)) {
        p.count = HUGE_VAL;
        return p;
    }
    const double span = std::trunc(stop - start);
    p.count = span + 1.0;
    // The last element is start + span, exact below 2^53.
    p.lastIsStop = stop * epsWidening()[1] < p.start + span;
    return p;
}

}  // namespace vrt
