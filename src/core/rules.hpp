// Record rules shared by every family of operations.
//
// Each idea here has exactly one implementation that all operations call:
// the NEVER_SET rule, the zero test and the nonzero scan, double-to-int
// conversion and character codes, element counts, sizing with the fresh
// storage indicator and the clearing of stale imaginary parts, the
// holdings (what an operation in progress holds outside its callers'
// records, kept in fixed storage), and the result target (a destination
// that may also be one of the operands, in which case the result is built
// in a temporary record and moved in at the end).
#pragma once

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "libvrt/core.h"
#include "qornu/host/host.h"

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

// The marks of a record that starts afresh (handed to the host, or emptied
// without storage of its own): tag words 0 and an empty name. The rest of
// the name bytes stay; nothing reads past the terminator.
inline void clearMarks(Matrix* a) {
    a->storage_tag = 0;
    a->precision_tag = 0;
    a->nonzero_tag = 0;
    a->name[0] = '\0';
}

// A double is zero when every bit but the sign is clear; NaN is nonzero.
inline bool isZero(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    return (bits << 1) == 0;
}

// Does any of the `count` values at p fail the zero test?
inline bool anyNonzero(const double* p, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        if (!isZero(p[k])) return true;
    return false;
}

// Truncation toward zero; NaN and values outside the 32-bit range give
// INT_MIN. The range test comes first, so no out-of-range cast happens.
inline int toInt(double x) {
    if (!(x > -2147483649.0 && x < 2147483648.0)) return INT_MIN;
    return static_cast<int>(x);
}

// A double subscript names position toInt(x + 0.5).
inline int subscriptToInt(double x) { return toInt(x + 0.5); }

// The character code an element stands for: the low 8 bits of its
// truncated value, so NaN and out-of-range values (INT_MIN) give code 0 and
// 200.0 gives byte 200.
inline unsigned char charCode(double x) { return static_cast<unsigned char>(toInt(x) & 0xFF); }

// m*n of a valid record (extents are never negative).
inline std::size_t elementCount(const Matrix* a) {
    return static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
}

// Sizes dst to m x n with vrtAllocateMatrix; true when dst received fresh
// zero-filled storage, so that positions the caller does not write are
// zero already.
inline bool allocateFresh(Matrix* dst, int m, int n) { return vrtAllocateMatrix(dst, m, n) == 0; }

// A real result written into dst leaves its first `count` imaginary parts
// zero where dst has a pi array (a COMPLEX destination): reused storage may
// still hold old ones, fresh storage holds zeros already.
inline void clearStaleImaginary(Matrix* dst, std::size_t count, bool fresh) {
    if (dst->pi != nullptr && !fresh) std::fill_n(dst->pi, count, 0.0);
}

// Sizes dst to m x n for a real result that fills every element: a COMPLEX
// destination keeps no imaginary part of its old value. Returns the real
// parts to fill.
inline double* sizeReal(Matrix* dst, int m, int n) {
    clearStaleImaginary(dst, static_cast<std::size_t>(m) * static_cast<std::size_t>(n),
                        allocateFresh(dst, m, n));
    return dst->pr;
}

// A COMPLEX record whose pi request failed after its new pr was obtained
// is a valid empty record owning a pr without its pi. Its arrays have no
// room for elements until an allocation gives it the pi
// (vrtAllocateMatrix does); code that writes elements into a record's own
// storage without allocating must treat it as having none.
inline bool lacksItsPi(const Matrix* a) {
    return (a->flags & COMPLEX) && a->pi == nullptr && a->pr != nullptr;
}

// A record's arrays: STATIC records' from the static chain, all others'
// from the host allocator.
inline double* obtainArray(const Matrix* a, std::size_t size) {
    if (a->flags & STATIC) return static_cast<double*>(vshStaticCalloc(static_cast<int>(size)));
    return static_cast<double*>(hstCalloc(size, sizeof(double)));
}

inline void releaseArray(const Matrix* a, double* p) {
    if (a->flags & STATIC)
        vshStaticFree(p);
    else
        hstFree(p);
}

// What an operation holds outside its callers' records while it runs: a
// record under construction (the temporary of a result target, a grown
// record), one scratch block, a host matrix being built for a return, and
// a record's new pr while its pi is requested. These live in fixed
// storage, never in a local, because a host whose error channel leaves by
// longjmp runs no destructor. The holders below give their slot back when
// they end or a report unwinds through them; reclaimHoldings() gives back
// whatever a jump left behind. Every report calls it before it enters the
// error channel, and so does the start of every result target and held
// record (nothing is held then), which catches a jump out of the host's
// allocator; a holder that finds its own slot taken releases it first.
void reclaimHoldings();
// The part of it for the held record, which libvrt and libvrtcrt each
// keep (core/held_record.cpp).
void reclaimHeldRecord();

// The held record and its holders (core/held_record.cpp) are compiled into
// libvrt and, with a slot of their own, into libvrtcrt; the other holdings
// are libvrt's (core/holdings.cpp). Each library reclaims what it holds.

// A record under construction that no caller owns yet, kept in the
// holdings with the given flags (NEVER_SET cleared). take() hands its
// contents over and empties the slot; otherwise its storage is released
// when the holder ends.
class HeldRecord {
public:
    explicit HeldRecord(std::int32_t flags);
    ~HeldRecord();
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;
    Matrix* get();
    Matrix take();

private:
    bool taken_ = false;
};

// Where an operation writes its result: the destination itself, or, when
// the destination is one of the operands and the result cannot be built in
// place, a held record whose flags are the destination's without STATIC
// (its storage comes from the host allocator). finish() moves the
// temporary's arrays, shape, capacity and flags (and, when asked, its
// string_flag) into the destination; name and tag words stay. A temporary
// that is never moved (a report unwound through the operation) gives its
// storage back.
class ResultTarget {
public:
    enum Release { kReleaseIfOwning, kReleaseAlways };

    ResultTarget(Matrix* dst, bool aliased);
    ResultTarget(const ResultTarget&) = delete;
    ResultTarget& operator=(const ResultTarget&) = delete;

    Matrix* get() { return target_; }
    bool isTemporary() const { return target_ != dst_; }

    // No-op when the target is the destination itself.
    void finish(Release release, bool moveStringFlag);

private:
    Matrix* dst_;
    std::optional<HeldRecord> temp_;
    Matrix* target_;
};

// The one scratch block of the operation in progress, from the host
// allocator, kept in the holdings and released when the holder ends.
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

// A host matrix being built for a return, or a consumed one still being
// read, kept in the holdings (arrays and all, released with hstFreeMatrix)
// until release() hands it out.
class PendingHostRecord {
public:
    PendingHostRecord();
    explicit PendingHostRecord(Matrix* consumed);
    ~PendingHostRecord();
    PendingHostRecord(const PendingHostRecord&) = delete;
    PendingHostRecord& operator=(const PendingHostRecord&) = delete;
    Matrix* get() const { return h_; }
    Matrix* release();

private:
    Matrix* h_;
};

// A record's new pr while its pi is requested, for a record whose old
// values must survive a failed request (they are carried over only once
// both arrays exist). owner gives the flags the array was obtained under.
class ParkedArray {
public:
    ParkedArray(const Matrix* owner, double* p);
    ~ParkedArray();
    ParkedArray(const ParkedArray&) = delete;
    ParkedArray& operator=(const ParkedArray&) = delete;
    double* take();
};

}  // namespace vrt
