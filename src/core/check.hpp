// The debug record check: the invariants of a valid record, asserted where
// records leave the library's hands (vrtAllocateMatrix, ResultTarget::finish,
// the imports). Built into the sanitizer and fuzz builds (VRT_CHECK_RECORDS);
// compiled out of release builds.
//
// A valid record has m, n >= 0; when it holds elements, a pr array and a
// pi array exactly when its flags carry COMPLEX; when it owns its storage
// (capacity > 0), room for m*n elements; and NEVER_SET clear (the other
// flag bits belong to compiled code and are kept as they are). The check
// asserts that an operation keeps a valid record valid: a record handed in
// already broken (tests build such records to reach internal errors) is
// not the operation's fault and is not checked on the way out.
#pragma once

#include <cstdint>

#include "libvrt/record.h"

namespace vrt {

// Why the record is not valid, or nullptr when it is.
inline const char* recordFault(const Matrix* a) {
    if (a->flags & NEVER_SET) return "NEVER_SET survives";
    if (a->m < 0 || a->n < 0) return "negative extent";
    const std::int64_t count = static_cast<std::int64_t>(a->m) * a->n;
    if (count > 0 && a->pr == nullptr) return "elements without pr";
    if (count > 0 && (a->pi != nullptr) != ((a->flags & COMPLEX) != 0)) return "pi disagrees with COMPLEX";
    if (a->capacity > 0 && a->capacity < count) return "capacity below m*n";
    return nullptr;
}

// Reports a broken invariant on stderr and aborts: an internal error, not
// a report of the program's data, so it must not be catchable.
[[noreturn]] void recordCheckFailed(const char* where, const char* fault);

#if defined(VRT_CHECK_RECORDS)
// Notes whether a record is valid (or never set) on entry; keep() asserts
// that the record the operation leaves behind is valid then.
class RecordCheck {
public:
    explicit RecordCheck(const Matrix* entry) : wasValid_((entry->flags & NEVER_SET) || !recordFault(entry)) {}
    void keep(const Matrix* result, const char* where) const {
        if (!wasValid_) return;
        if (const char* fault = recordFault(result)) recordCheckFailed(where, fault);
    }

private:
    bool wasValid_;
};
#else
class RecordCheck {
public:
    explicit RecordCheck(const Matrix*) {}
    void keep(const Matrix*, const char*) const {}
};
#endif

}  // namespace vrt
