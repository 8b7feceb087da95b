// Range subscripts without index vectors: a(r), a(r, c) where each
// subscript is ':', a scalar or a colon range, and the positions they
// name are one arithmetic run of a's storage (a span: first position and
// stride). Compiled code reads a span element by element in its fused
// loops and assigns into one directly; whatever is not such a run (a
// fraction, a position outside a, growth, an empty range, complex or text
// records, a 2-D selection of more than one row and column) goes the
// general way, through the index vectors, with its values and errors.
// The range's elements are libvrt's plan (index/range_plan.hpp).
#include <cstdint>

#include "crt.hpp"
#include "index/range_plan.hpp"

namespace {

// The positions (1-based) one axis names, when they are whole numbers
// from 1 to extent in one arithmetic run: the first, the step and the
// count.
struct Run {
    double first = 0.0, step = 1.0, count = 0.0;
};

bool whole(double v) { return v == std::floor(v) && std::fabs(v) <= 2147483647.0; }

bool runOf(const VrtcAxis& axis, int extent, Run* run) {
    if (axis.kind == VRTC_AXIS_COLON) {
        *run = Run{1.0, 1.0, static_cast<double>(extent)};
        return extent > 0;
    }
    vrt::RangePlan p;
    if (axis.kind == VRTC_AXIS_SCALAR)
        p = vrt::planRange(axis.start, 1.0, axis.start);
    else if (axis.kind == VRTC_AXIS_UNIT)
        p = vrt::planUnitRange(axis.start, axis.stop);
    else
        p = vrt::planRange(axis.start, axis.step, axis.stop);
    if (!(p.count >= 1.0 && p.count <= static_cast<double>(extent))) return false;
    // The first and last elements as the range holds them; between them
    // a whole start and step give start + i*step exactly.
    const double first = p.count == 1.0 && p.lastIsStop ? p.stop : p.start;
    const double step = p.count == 1.0 ? 1.0 : p.step;
    const double last = p.count == 1.0 ? first : p.lastIsStop ? p.stop : (p.k + (p.count - 1.0)) * p.step + p.r;
    if (!whole(first) || !whole(step) || first + (p.count - 1.0) * step != last) return false;
    if (first < 1.0 || first > extent || last < 1.0 || last > extent) return false;
    *run = Run{first, step, p.count};
    return true;
}

}  // namespace

extern "C" {

int vrtcSpanOf(VrtcSpan* span, Matrix* a, int count, const VrtcAxis* axes) {
    if ((a->flags & (NEVER_SET | COMPLEX)) || a->pi != nullptr || a->string_flag == 1) return 0;
    span->rec = a;
    if (count == 1) {
        Run r;
        if (!runOf(axes[0], a->m * a->n, &r)) return 0;
        span->offset = static_cast<std::ptrdiff_t>(r.first) - 1;
        span->stride = static_cast<std::ptrdiff_t>(r.step);
        if (axes[0].kind == VRTC_AXIS_COLON) {
            span->m = a->m * a->n;
            span->n = 1;
        } else {
            int cols = 1;
            span->m = vrtCalcSubscriptDimensions(1, &cols, 1, static_cast<int>(r.count), a);
            span->n = cols;
        }
        return 1;
    }
    Run r, c;
    if (!runOf(axes[0], a->m, &r) || !runOf(axes[1], a->n, &c)) return 0;
    // One run of the storage: a single column, or a single row.
    const std::ptrdiff_t m = a->m;
    span->offset = (static_cast<std::ptrdiff_t>(c.first) - 1) * m + static_cast<std::ptrdiff_t>(r.first) - 1;
    span->m = static_cast<int>(r.count);
    span->n = static_cast<int>(c.count);
    if (c.count == 1.0)
        span->stride = static_cast<std::ptrdiff_t>(r.step);
    else if (r.count == 1.0)
        span->stride = static_cast<std::ptrdiff_t>(c.step) * m;
    else
        return 0;
    return 1;
}

void vrtcSpanWhole(VrtcSpan* span, Matrix* a) {
    span->rec = a;
    span->offset = 0;
    span->stride = 1;
    span->m = a->m;
    span->n = a->n;
}

void vrtcSpanCopy(Matrix* dst, const VrtcSpan* span) {
    // dst is not the span's record (the read may not write into its
    // variable). A complex record is a whole span (vrtcSpanWhole over a read
    // the general way): copied with its imaginary parts.
    if (vrtcIsComplex(span->rec)) {
        vrtcPrepare(dst, 1);
        vrtCopy(dst, span->rec);
        vrtcSettle(dst);
        return;
    }
    vrtcPrepare(dst, 0);
    vrtAllocateMatrix(dst, span->m, span->n);
    const double* from = span->rec->pr + span->offset;
    const std::ptrdiff_t count = static_cast<std::ptrdiff_t>(span->m) * span->n;
    for (std::ptrdiff_t k = 0; k < count; ++k) dst->pr[k] = from[k * span->stride];
}

int vrtcAssignSpan(Matrix* a, int count, const VrtcAxis* axes, Matrix* b) {
    if (b == a || (b->flags & (NEVER_SET | COMPLEX)) || b->pi != nullptr || b->string_flag == 1) return 0;
    VrtcSpan span;
    if (!vrtcSpanOf(&span, a, count, axes)) return 0;
    const std::ptrdiff_t n = static_cast<std::ptrdiff_t>(span.m) * span.n;
    const std::ptrdiff_t bn = static_cast<std::ptrdiff_t>(b->m) * b->n;
    if (bn != n && bn != 1) return 0;  // the general way reports the mismatch
    double* to = a->pr + span.offset;
    if (bn == 1) {
        const double v = b->pr[0];
        for (std::ptrdiff_t k = 0; k < n; ++k) to[k * span.stride] = v;
    } else {
        for (std::ptrdiff_t k = 0; k < n; ++k) to[k * span.stride] = b->pr[k];
    }
    return 1;
}

}  // extern "C"
