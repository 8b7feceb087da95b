// Allocator, host matrices and the error channel of the stand-in host.
//
// Every block handed out is remembered until it is released, so the tests
// can count live blocks, and releasing a pointer the host never handed out
// (or one already released) raises an error instead of corrupting the heap.
// The bookkeeping holds each address complemented: a leak checker scanning
// memory for pointers must not find a block reachable through it, so a
// block that nothing else refers to shows as leaked. The host's own code
// allocates through qornu::tryCalloc (memory.hpp), which reports nothing,
// so that it can give back what it holds before it raises.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unordered_set>

#include "entry.hpp"
#include "memory.hpp"
#include "qornu.h"

namespace {

std::unordered_set<std::uintptr_t>& liveBlocks() {
    static auto* blocks = new std::unordered_set<std::uintptr_t>;  // outlives static destructors
    return *blocks;
}

std::uintptr_t hidden(void* p) { return ~reinterpret_cast<std::uintptr_t>(p); }

QornuErrorHandler errorHandler = nullptr;

// The report hooks, in the order they were added (qornu.h).
constexpr int kMaxReportHooks = 16;
QornuReportHook reportHooks[kMaxReportHooks];
int reportHookCount = 0;
int callocsBeforeFailure = -1;  // -1: never fail

// The lines the hooks added to the report being raised, each ended by a
// line feed; fixed storage, since the report may be "Out of memory".
char reportLines[32768];
std::size_t reportLinesUsed = 0;
thread_local bool quietRefusal = false;  // set while qornu::tryCalloc asks

// What hstCalloc does when it cannot give a block.
void* refused() {
    if (!quietRefusal) hstErrMsgTxt("Out of memory");
    return nullptr;
}

}  // namespace

namespace qornu {

// Through hstCalloc, so that the host has one allocation path and calloc
// is called from hstCalloc itself (scripts/memcheck.sh suppresses the
// impossible counts the tests ask for there).
void* tryCalloc(std::size_t count, std::size_t size) {
    quietRefusal = true;
    void* p = hstCalloc(count, size);
    quietRefusal = false;
    return p;
}

Matrix* tryCreateFull(int m, int n, int complexity) {
    Matrix* a = static_cast<Matrix*>(tryCalloc(1, sizeof(Matrix)));
    if (a == nullptr) return nullptr;
    a->m = m;
    a->n = n;
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    if (count > 0) {
        a->pr = static_cast<double*>(tryCalloc(count, sizeof(double)));
        if (a->pr != nullptr && complexity != 0) a->pi = static_cast<double*>(tryCalloc(count, sizeof(double)));
        if (a->pr == nullptr || (complexity != 0 && a->pi == nullptr)) {
            hstFreeMatrix(a);
            return nullptr;
        }
    }
    return a;
}

}  // namespace qornu

extern "C" {

HST_API QornuErrorHandler qornuSetErrorHandler(QornuErrorHandler handler) {
    QornuErrorHandler previous = errorHandler;
    errorHandler = handler;
    return previous;
}

HST_API int qornuAddReportHook(QornuReportHook hook) {
    for (int k = 0; k < reportHookCount; ++k)
        if (reportHooks[k] == hook) return 1;
    if (hook == nullptr || reportHookCount == kMaxReportHooks) return 0;
    reportHooks[reportHookCount++] = hook;
    return 1;
}

HST_API void qornuRemoveReportHook(QornuReportHook hook) {
    for (int k = 0; k < reportHookCount; ++k)
        if (reportHooks[k] == hook) {
            for (int j = k + 1; j < reportHookCount; ++j) reportHooks[j - 1] = reportHooks[j];
            --reportHookCount;
            return;
        }
}

HST_API long qornuLiveBlocks(void) {
    return qornu::entry([] { return static_cast<long>(liveBlocks().size()); });
}

HST_API void qornuFailNextCalloc(void) { callocsBeforeFailure = 0; }

HST_API void qornuFailCallocAfter(int k) { callocsBeforeFailure = k < 0 ? -1 : k; }

HST_API void qornuAddReportLine(const char* line) {
    const std::size_t length = std::strlen(line);
    if (length + 2 > sizeof reportLines - reportLinesUsed) return;
    std::memcpy(reportLines + reportLinesUsed, line, length);
    reportLinesUsed += length;
    reportLines[reportLinesUsed++] = '\n';
    reportLines[reportLinesUsed] = '\0';
}

HST_API void hstErrMsgTxt(const char* text) {
    // The hooks first: a hook may leave by longjmp itself one day (a
    // try/catch of compiled code), so nothing the handler needs comes
    // before them. The count is read at each step: a hook may add one.
    reportLinesUsed = 0;
    reportLines[0] = '\0';
    for (int k = 0; k < reportHookCount; ++k) reportHooks[k](text);
    if (errorHandler != nullptr) {
        errorHandler(text);
        std::abort();  // a handler that returns has broken its contract
    }
    std::fprintf(stderr, "%s\n%s", text, reportLines);
    std::fflush(stdout);
    std::exit(1);
}

HST_API void* hstCalloc(size_t count, size_t size) {
    if (callocsBeforeFailure >= 0 && callocsBeforeFailure-- == 0) return refused();
    if (size != 0 && count > SIZE_MAX / size) return refused();
    // A zero-byte request still yields a distinct block the caller may free.
    void* p = std::calloc(count == 0 || size == 0 ? 1 : count, size == 0 ? 1 : size);
    if (p == nullptr) return refused();
    char text[qornu::kFailureTextSize];
    if (!qornu::completes([p] { liveBlocks().insert(hidden(p)); }, text)) {
        std::free(p);  // the bookkeeping could not grow to hold it
        return refused();
    }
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
    if (a->flags & (QORNU_CELL | QORNU_STRUCT)) {
        // A cell's or a structure's values first, then its arrays and names.
        const long count = static_cast<long>(a->m) * a->n * ((a->flags & QORNU_STRUCT) ? qornuFieldCount(a) : 1);
        if (a->pr != nullptr)
            for (long k = 0; k < count; ++k) hstFreeMatrix(qornuItems(a)[k]);
        if (a->pi != nullptr)
            for (char** name = qornuNames(a); *name != nullptr; ++name) hstFree(*name);
    }
    hstFree(a->pr);
    hstFree(a->pi);
    hstFree(a);
}

HST_API Matrix* hstCreateFull(int m, int n, int complexity) {
    if (m < 0 || n < 0) hstErrMsgTxt("hstCreateFull: negative size");
    Matrix* a = qornu::tryCreateFull(m, n, complexity);
    if (a == nullptr) hstErrMsgTxt("Out of memory");
    return a;
}

HST_API int hstGetM(const Matrix* a) { return a->m; }
HST_API int hstGetN(const Matrix* a) { return a->n; }
HST_API double* hstGetPi(const Matrix* a) { return a->pi; }
HST_API void hstSetPi(Matrix* a, double* pi) { a->pi = pi; }

}  // extern "C"
