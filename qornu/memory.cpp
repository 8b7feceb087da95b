// Allocator, host matrices and the error channel of the stand-in host.
//
// Every block handed out is remembered until it is released, so the tests
// can count live blocks, and releasing a pointer the host never handed out
// (or one already released) raises an error instead of corrupting the heap.
// The bookkeeping holds each address complemented: a leak checker scanning
// memory for pointers must not find a block reachable through it, so a
// block that nothing else refers to shows as leaked.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <unordered_set>

#include "entry.hpp"
#include "qornu.h"

namespace {

std::unordered_set<std::uintptr_t>& liveBlocks() {
    static auto* blocks = new std::unordered_set<std::uintptr_t>;  // outlives static destructors
    return *blocks;
}

std::uintptr_t hidden(void* p) { return ~reinterpret_cast<std::uintptr_t>(p); }

QornuErrorHandler errorHandler = nullptr;
int callocsBeforeFailure = -1;  // -1: never fail

}  // namespace

extern "C" {

HST_API QornuErrorHandler qornuSetErrorHandler(QornuErrorHandler handler) {
    QornuErrorHandler previous = errorHandler;
    errorHandler = handler;
    return previous;
}

HST_API long qornuLiveBlocks(void) {
    return qornu::entry([] { return static_cast<long>(liveBlocks().size()); });
}

HST_API void qornuFailNextCalloc(void) { callocsBeforeFailure = 0; }

HST_API void qornuFailCallocAfter(int k) { callocsBeforeFailure = k < 0 ? -1 : k; }

HST_API void hstErrMsgTxt(const char* text) {
    if (errorHandler != nullptr) {
        errorHandler(text);
        std::abort();  // a handler that returns has broken its contract
    }
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stdout);
    std::exit(1);
}

HST_API void* hstCalloc(size_t count, size_t size) {
    if (callocsBeforeFailure >= 0 && callocsBeforeFailure-- == 0) hstErrMsgTxt("Out of memory");
    if (size != 0 && count > SIZE_MAX / size) hstErrMsgTxt("Out of memory");
    // A zero-byte request still yields a distinct block the caller may free.
    void* p = std::calloc(count == 0 || size == 0 ? 1 : count, size == 0 ? 1 : size);
    if (p == nullptr) hstErrMsgTxt("Out of memory");
    qornu::entry([p] {
        // Given back if the bookkeeping cannot grow to hold it.
        std::unique_ptr<void, void (*)(void*)> block(p, std::free);
        liveBlocks().insert(hidden(p));
        block.release();
    });
    return p;
}

HST_API void hstFree(void* p) {
    if (p == nullptr) return;
    qornu::entry([p] {
        if (liveBlocks().erase(hidden(p)) == 0)
            hstErrMsgTxt("hstFree: the block was not allocated by the host or was already released");
        std::free(p);
    });
}

HST_API void hstFreeMatrix(Matrix* a) {
    if (a == nullptr) return;
    hstFree(a->pr);
    hstFree(a->pi);
    hstFree(a);
}

HST_API Matrix* hstCreateFull(int m, int n, int complexity) {
    if (m < 0 || n < 0) hstErrMsgTxt("hstCreateFull: negative size");
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    // Built in a holder that gives everything back if an allocation raises.
    struct Pending {
        Matrix* a;
        ~Pending() { hstFreeMatrix(a); }
    } pending{static_cast<Matrix*>(hstCalloc(1, sizeof(Matrix)))};
    Matrix* a = pending.a;
    a->m = m;
    a->n = n;
    if (count > 0) {
        a->pr = static_cast<double*>(hstCalloc(count, sizeof(double)));
        if (complexity != 0) a->pi = static_cast<double*>(hstCalloc(count, sizeof(double)));
    }
    pending.a = nullptr;
    return a;
}

HST_API int hstGetM(const Matrix* a) { return a->m; }
HST_API int hstGetN(const Matrix* a) { return a->n; }
HST_API double* hstGetPi(const Matrix* a) { return a->pi; }
HST_API void hstSetPi(Matrix* a, double* pi) { a->pi = pi; }

}  // extern "C"
