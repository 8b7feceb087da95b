// Loops over colon ranges: the plan of the range (libvrt's own, shared
// through index/range_plan.hpp) without the range, so that a loop takes
// exactly the values the range would hold, with no element limit on the
// number of passes.
#include "crt.hpp"
#include "index/range_plan.hpp"

namespace {

VrtcRange planned(const vrt::RangePlan& p) {
    // An unbounded range from an infinite start has no element to take.
    if (!p.bounded) vrt::rangeTooLarge(HUGE_VAL);
    VrtcRange loop;
    loop.count = p.count;
    loop.start = p.start;
    loop.step = p.step;
    loop.stop = p.stop;
    loop.grid = p.k;
    loop.r = p.r;
    loop.lastIsStop = p.lastIsStop ? 1 : 0;
    return loop;
}

// The first element of a record operand, after libvrt's NEVER_SET rule;
// false when it has none.
bool firstOf(Matrix* a, double* value) {
    vrt::resetIfNeverSet(a);
    if (a->m < 1 || a->n < 1) return false;
    *value = a->pr[0];
    return true;
}

}  // namespace

extern "C" {

VrtcRange vrtcRangeLoop(double start, double step, double stop) { return planned(vrt::planRange(start, step, stop)); }

VrtcRange vrtcUnitRangeLoop(double start, double stop) { return planned(vrt::planUnitRange(start, stop)); }

VrtcRange vrtcRecordRangeLoop(Matrix* start, Matrix* step, Matrix* stop) {
    double a = 0.0, s = 1.0, b = 0.0;
    // Any empty operand makes the range empty, as vrtMatrixColon does.
    if (!firstOf(start, &a) || (step != nullptr && !firstOf(step, &s)) || !firstOf(stop, &b))
        return planned(vrt::RangePlan{});
    return planned(step != nullptr ? vrt::planRange(a, s, b) : vrt::planUnitRange(a, b));
}

}  // extern "C"
