// Record rules shared by every family of operations.
//
// Each idea here has exactly one implementation that all operations call:
// the NEVER_SET rule, the zero test, double-to-int conversion, element
// counts, and the result target (a destination that may also be one of the
// operands, in which case the result is built in a temporary record and
// moved in at the end).
#pragma once

#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "libvrt/core.h"

namespace vrt {

// Largest element count a record may hold: rounding up to a multiple of 8
// and the byte size of an array cannot overflow below it.
inline constexpr std::int64_t kMaxElements = 2147483640;

// The NEVER_SET rule: a never-assigned record becomes a valid 0x0 record
// with no storage; every flag but NEVER_SET survives. Nothing is released.
inline void resetIfNeverSet(Matrix* a) {
    if (a->flags & NEVER_SET) {
        const std::int32_t flags = a->flags;
        std::memcpy(a, &vrtInitialMatrix, sizeof(Matrix));
        a->flags = flags & ~NEVER_SET;
    }
}

// A double is zero when every bit but the sign is clear; NaN is nonzero.
inline bool isZero(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits << 1) == 0;
}

// Truncation toward zero; NaN and values outside the 32-bit range give
// INT_MIN. The range test comes first, so no out-of-range cast happens.
inline int toInt(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
    return static_cast<int>(x);
}

// A double subscript names position toInt(x + 0.5).
inline int subscriptToInt(double x) { return toInt(x + 0.5); }

// m*n of a valid record (extents are never negative).
inline std::size_t elementCount(const Matrix* a) {
    return static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
}

// Where an operation writes its result: the destination itself, or, when
// the destination is one of the operands and the result cannot be built in
// place, a temporary record whose flags are the destination's without
// STATIC (its storage comes from the host allocator). finish() moves the
// temporary's arrays, shape, capacity and flags (and, when asked, its
// string_flag) into the destination; name and tag words stay. A temporary
// that is never moved (a report unwound through the operation) gives its
// storage back.
class ResultTarget {
public:
    enum Release { kReleaseIfOwning, kReleaseAlways };

    ResultTarget(Matrix* dst, bool aliased);
    ~ResultTarget();
    ResultTarget(const ResultTarget&) = delete;
    ResultTarget& operator=(const ResultTarget&) = delete;

    Matrix* get() { return target_; }
    bool isTemporary() const { return target_ == &temp_; }

    // No-op when the target is the destination itself.
    void finish(Release release, bool moveStringFlag);

private:
    Matrix* dst_;
    Matrix* target_;
    Matrix temp_;
    bool moved_ = false;
};

// One block of host memory held for the length of a call and released when
// the call ends, also when a report unwinds through it.
class HostBlock {
public:
    HostBlock(std::size_t count, std::size_t size);
    ~HostBlock();
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;
    void* get() const { return p_; }

private:
    void* p_;
};

}  // namespace vrt
