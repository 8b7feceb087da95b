// Storage of records: sizing with carry-over, release, copy, emptying and
// the static allocation chain. The holdings that sizing parks a new array
// in are core/holdings.cpp's.
//
// Invariants kept here: arrays are obtained for a multiple of 8 elements
// and `capacity` records that count; a record with capacity > 0 owns its
// arrays, capacity 0 owns none, capacity < 0 borrows them. STATIC records
// get their arrays from the static chain, all others from the host.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "core/check.hpp"
#include "core/rules.hpp"
#include "diag/message.hpp"
#include "qornu/host/host.h"
#include "libvrt/diag.h"

namespace {

using vrt::obtainArray;
using vrt::ParkedArray;
using vrt::releaseArray;

// Static chain: blocks newest first. Each block starts with one 8-byte
// header slot holding the link; callers get the address just past it.
union ChainHeader {
    ChainHeader* next;
    double align;
};
static_assert(sizeof(ChainHeader) == 8, "the chain header is one element");

ChainHeader* chainHead = nullptr;

void releaseChain() {
    while (chainHead != nullptr) vshStaticFree(chainHead + 1);
}

}  // namespace

namespace vrt {

void recordCheckFailed(const char* where, const char* fault) {
    std::fprintf(stderr, "libvrt record check failed after %s: %s\n", where, fault);
    std::abort();
}

}  // namespace vrt

namespace {

// Gives dst new arrays for `size` elements, requested one at a time so that
// when a request fails nothing obtained is held by a local. A record whose
// old values are still to be carried over keeps them (and its shape) until
// both arrays exist, its new pr waiting in the holdings; any other record
// takes its new pr at once as a valid 0x0 record while pi is requested.
void obtainArrays(Matrix* dst, std::size_t size, bool carriesOld, std::int32_t oldCapacity) {
    const bool complex = (dst->flags & COMPLEX) != 0;
    if (carriesOld) {
        ParkedArray pr(dst, obtainArray(dst, size));
        if (complex)
            dst->pi = obtainArray(dst, size);
        else if (oldCapacity <= 0)
            dst->pi = nullptr;  // a borrowed pi cannot describe the new pr
        dst->pr = pr.take();
        dst->capacity = static_cast<std::int32_t>(size);
    } else {
        // Borrowed arrays are dropped, owned ones were released already.
        dst->m = dst->n = 0;
        dst->pi = nullptr;
        dst->pr = obtainArray(dst, size);
        dst->capacity = static_cast<std::int32_t>(size);  // owns pr while pi is requested
        if (complex) dst->pi = obtainArray(dst, size);
    }
}

int allocate(Matrix* dst, int m, int n) {
    if (m < 1 || n < 1) m = n = 0;
    vrt::checkElementLimit(m, n);
    vrt::resetIfNeverSet(dst);
    dst->string_flag = 0;

    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    const std::size_t oldCount = vrt::elementCount(dst);
    double* const oldPr = dst->pr;
    double* const oldPi = dst->pi;
    // A capacity without a pr array (left by a release or a return) is no
    // room: fresh storage is obtained and nothing is released.
    const std::int32_t oldCapacity = (dst->capacity > 0 && oldPr == nullptr) ? 0 : dst->capacity;

    enum { kNone, kKeep, kSpread } mode = kNone;
    if (oldCount == 1)
        mode = kSpread;
    else if (m == dst->m && n == dst->n)
        mode = kKeep;

    bool reused = true;
    if (static_cast<std::int64_t>(count) > oldCapacity) {
        if (oldCapacity > 0 && mode == kNone) {
            vrtFreeStorage(dst, 3);
            // Empty until the new arrays arrive: a failed allocation must not
            // leave extents without storage behind them.
            dst->m = dst->n = 0;
        }
        const std::size_t size = (count + 7) & ~static_cast<std::size_t>(7);
        if (size == 0) {
            dst->pr = nullptr;
            dst->pi = nullptr;
        } else {
            obtainArrays(dst, size, mode != kNone && oldPr != nullptr, oldCapacity);
            reused = false;
        }
    } else if (vrt::lacksItsPi(dst) && dst->capacity > 0 && oldCount == 0 && count > 0) {
        // An empty COMPLEX record owning a pr without its pi, as a failed pi
        // request leaves it: the pi comes with its first elements. (A record
        // holding elements without its pi is left to the operations' own
        // reports.)
        dst->pi = obtainArray(dst, static_cast<std::size_t>(dst->capacity));
    }
    dst->m = m;
    dst->n = n;
    if (mode == kNone) return reused ? 1 : 0;

    if (count > 0) {
        const auto carry = [&](double* to, const double* from) {
            if (mode == kSpread)
                std::fill(to, to + count, from[0]);
            else if (to != from)
                std::copy(from, from + count, to);
        };
        if (oldPr != nullptr) carry(dst->pr, oldPr);
        if ((dst->flags & COMPLEX) && oldPi != nullptr && dst->pi != nullptr) carry(dst->pi, oldPi);
    }
    if (!reused && oldCapacity > 0) {
        releaseArray(dst, oldPr);
        if (oldPi != nullptr) releaseArray(dst, oldPi);
        if (!(dst->flags & COMPLEX)) dst->pi = nullptr;
    }
    return 1;
}

}  // namespace

extern "C" {

VRT_API int vrtAllocateMatrix(Matrix* dst, int m, int n) {
    const vrt::RecordCheck check(dst);
    const int reused = allocate(dst, m, n);
    check.keep(dst, "vrtAllocateMatrix");
    return reused;
}

VRT_API void vrtFreeStorage(Matrix* a, int which) {
    if (a == nullptr) return;
    if (a->flags & NEVER_SET) vshError("Freeing uninitialized matrix");
    const bool release = (a->flags & STATIC) || a->capacity > 0;
    if (which & 1) {
        if (release && a->pr != nullptr) releaseArray(a, a->pr);
        a->pr = nullptr;
    }
    if (which & 2) {
        if (release && a->pi != nullptr) releaseArray(a, a->pi);
        a->pi = nullptr;
    }
}

VRT_API void vrtFreeMatrix(Matrix* a) {
    if (a != nullptr && !(a->flags & (STATIC | NEVER_SET)) && a->capacity > 0) vrtFreeStorage(a, 3);
}

VRT_API void vrtCopy(Matrix* dst, Matrix* src) {
    vrt::resetIfNeverSet(src);
    if (dst == src) return;
    int m = src->m, n = src->n;
    if (m == 0 || n == 0) m = n = 0;
    const std::int32_t stringFlag = src->string_flag;
    vrtAllocateMatrix(dst, m, n);
    const std::size_t count = vrt::elementCount(dst);
    if (count > 0) {
        // Arrays may be shared after a take-over without consume.
        std::memmove(dst->pr, src->pr, count * sizeof(double));
        if (dst->pi != nullptr) {
            if (src->pi != nullptr)
                std::memmove(dst->pi, src->pi, count * sizeof(double));
            else
                std::fill(dst->pi, dst->pi + count, 0.0);
        }
    }
    dst->string_flag = stringFlag;
}

VRT_API void vrtCreateEmpty(Matrix* a) {
    // Not the NEVER_SET rule: a record without storage of its own (never
    // set, or borrowing) drops its arrays and marks but keeps the rest of
    // its name and its reserved word; an owning one keeps everything for
    // the next growth.
    if ((a->flags & NEVER_SET) || a->capacity <= 0) {
        a->pr = nullptr;
        a->pi = nullptr;
        a->capacity = 0;
        a->string_flag = 0;
        vrt::clearMarks(a);
        a->flags &= ~NEVER_SET;
    }
    a->m = 0;
    a->n = 0;
}

VRT_API void* vshStaticCalloc(int count) {
    if (chainHead == nullptr) vhaAtExit(releaseChain);
    const std::size_t elements = count < 0 ? 0 : static_cast<std::size_t>(count);
    if (elements >= SIZE_MAX / sizeof(ChainHeader)) vshError("Out of memory");
    auto* block = static_cast<ChainHeader*>(std::calloc(elements + 1, sizeof(ChainHeader)));
    if (block == nullptr) vshError("Out of memory");
    block->next = chainHead;
    chainHead = block;
    return block + 1;
}

VRT_API void vshStaticFree(void* p) {
    // Compare addresses as integers: p need not point into any block.
    const std::uintptr_t header = reinterpret_cast<std::uintptr_t>(p) - sizeof(ChainHeader);
    for (ChainHeader** link = &chainHead; *link != nullptr; link = &(*link)->next) {
        ChainHeader* block = *link;
        if (reinterpret_cast<std::uintptr_t>(block) == header) {
            *link = block->next;
            std::free(block);
            return;
        }
    }
    vshInternal("failed to find Static variable on allocation chain", 0);
}

VRT_API void vhaAtExit(void (*)(void)) {}

}  // extern "C"
