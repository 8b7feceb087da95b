// Calls between compiled functions: the frames of their records on a
// record stack of this library's own, the call depth, and the report hook
// that gives back everything a failed call holds.
//
// The record stack is a list of chunks from the standard allocator that
// never move; frames take their records from the top of the current chunk
// and give them back in the reverse order (a frame is left only when it is
// the innermost). Every record in use on the stack belongs to an open
// frame, so releasing the used records of every chunk releases every open
// frame without reading the frames themselves, which live in the C frames
// of the compiled functions.
//
// The hook is this copy of libvrtcrt's own: a process may load several
// compiled libraries, each with libvrtcrt linked in, and each adds its
// hook. It is found at run time, so that libvrtcrt has no link-time
// dependency on the stand-in host: another host without it works as
// before, with the frames of a failed call released by the next call.
#include <cstdlib>

#include "crt.hpp"

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#endif

using namespace vrtc;

namespace {

typedef void (*ReportHook)(const char* text);

struct Chunk {
    Chunk* prev;
    Chunk* next;
    Matrix* records;  // just past the chunk's header, in the same block
    int size;
    int used;
};

// Records per chunk, unless a frame needs more.
constexpr int kChunkRecords = 1024;

Chunk* first = nullptr;
Chunk* current = nullptr;
VrtcFrame* innermost = nullptr;

void releaseRecords(Matrix* r, int count) {
    for (int k = 0; k < count; ++k) releaseValue(&r[k]);
}

void freeChunksAfter(Chunk* c) {
    Chunk* next = c->next;
    c->next = nullptr;
    while (next != nullptr) {
        Chunk* after = next->next;
        std::free(next);
        next = after;
    }
}

// Releases the records of every open frame and empties the stack; the
// state is emptied before anything is released, so that a report raised
// on the way finds no frame.
void abandonFrames() {
    vrtcDepth = 0;
    innermost = nullptr;
    dropTries();  // their C frames are gone with the frames
    if (first == nullptr) return;
    Chunk* last = current;
    current = first;
    for (Chunk* c = first; c != nullptr; c = c == last ? nullptr : c->next) {
        const int used = c->used;
        c->used = 0;
        releaseRecords(c->records, used);
    }
    freeChunksAfter(first);
}

// The chunk whose top has room for count records.
Chunk* roomFor(int count) {
    if (current != nullptr && current->size - current->used >= count) return current;
    Chunk* next = current != nullptr ? current->next : first;
    if (next != nullptr && next->size >= count) return current = next;
    if (next != nullptr) freeChunksAfter(current != nullptr ? current : next);
    if (next != nullptr && current == nullptr) {
        std::free(first);
        first = nullptr;
    }
    const int size = count > kChunkRecords ? count : kChunkRecords;
    void* block = std::malloc(sizeof(Chunk) + sizeof(Matrix) * static_cast<std::size_t>(size));
    if (block == nullptr) fail("Out of memory");
    Chunk* c = static_cast<Chunk*>(block);
    c->prev = current;
    c->next = nullptr;
    c->records = reinterpret_cast<Matrix*>(static_cast<char*>(block) + sizeof(Chunk));
    c->size = size;
    c->used = 0;
    if (current != nullptr)
        current->next = c;
    else
        first = c;
    return current = c;
}

// The host's function for the lines that follow a report's text.
void (*addReportLine)(const char*) = nullptr;

// A report while a try frame is open goes to the try (try.cpp), which
// releases only the frames opened after it; an uncaught one hands the host
// the lines of the active calls first.
void onReport(const char* text) {
    captureTrace();
    reclaim();
    if (tryOpen()) catchReport(text, true);
    if (addReportLine != nullptr) sendTrace(addReportLine);
    abandonFrames();
}

#if defined(_WIN32)
// A function of the hook table, from whichever loaded module offers it.
void* hostFunction(const char* name) {
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return nullptr;
    void* found = nullptr;
    MODULEENTRY32 module;
    module.dwSize = sizeof module;
    for (BOOL more = Module32First(snapshot, &module); more && found == nullptr;
         more = Module32Next(snapshot, &module))
        found = reinterpret_cast<void*>(GetProcAddress(module.hModule, name));
    CloseHandle(snapshot);
    return found;
}
#endif

bool hooked = false;     // the table was looked for
bool hookInTable = false;  // and the hook is in it
// Found with the table's add function, so that unloading asks the loader
// for nothing.
void (*removeHook)(ReportHook) = nullptr;

}  // namespace

#if !defined(_WIN32)
// Weak: resolved by the dynamic linker when a loaded module defines them
// (also one loaded only as a dependency of this library's), null
// otherwise.
extern "C" __attribute__((weak)) int qornuAddReportHook(ReportHook hook);
extern "C" __attribute__((weak)) void qornuRemoveReportHook(ReportHook hook);
extern "C" __attribute__((weak)) void qornuAddReportLine(const char* line);
extern "C" __attribute__((weak)) Matrix* qornuCreateHandle(const char* text, void* code);
extern "C" __attribute__((weak)) void* qornuHandleCode(Matrix* h);
extern "C" __attribute__((weak)) Matrix* qornuCreateCell(int m, int n);
extern "C" __attribute__((weak)) Matrix* qornuCreateStruct(int m, int n, int fields, const char* const names[]);
#endif

namespace {

// A library that is unloaded takes its hook out of the host's table,
// which would otherwise call into unmapped code at the next report, and
// gives its record stack back.
__attribute__((destructor)) void unloadFrames() {
    if (removeHook != nullptr) removeHook(onReport);
    removeHook = nullptr;
    hookInTable = false;
    // After a host call the depth is -1 (the entry counts from -1); only a
    // call still running (unloaded from inside) keeps its records.
    if (first == nullptr || vrtcDepth > 0) return;
    freeChunksAfter(first);
    std::free(first);
    first = current = nullptr;
}

}  // namespace

namespace vrtc {

void hookReports() {
    if (hooked) return;
    hooked = true;
#if defined(_WIN32)
    const auto add = reinterpret_cast<int (*)(ReportHook)>(hostFunction("qornuAddReportHook"));
    const auto remove = reinterpret_cast<void (*)(ReportHook)>(hostFunction("qornuRemoveReportHook"));
    addReportLine = reinterpret_cast<void (*)(const char*)>(hostFunction("qornuAddReportLine"));
#else
    int (*const add)(ReportHook) = qornuAddReportHook;
    void (*const remove)(ReportHook) = qornuRemoveReportHook;
    addReportLine = qornuAddReportLine;
#endif
    hookInTable = add != nullptr && add(onReport) != 0;
    if (hookInTable) removeHook = remove;
}

bool reportsHooked() { return hookInTable; }

void* hostCalloc(std::size_t count, std::size_t size) {
    void* p = hostValues().calloc(count, size);
    if (p == nullptr) fail("Out of memory");  // the C library's calloc may return null
    return p;
}

void hostFree(void* p) {
    if (p != nullptr) hostValues().free(p);
}

const HostValues& hostValues() {
    static HostValues values;  // constant-initialised: no guard
    static bool found = false;
    if (found) return values;
    found = true;
#if defined(_WIN32)
    values.calloc = reinterpret_cast<void* (*)(std::size_t, std::size_t)>(hostFunction("hstCalloc"));
    values.free = reinterpret_cast<void (*)(void*)>(hostFunction("hstFree"));
    if (values.calloc == nullptr || values.free == nullptr) {
        values.calloc = [](std::size_t count, std::size_t size) { return std::calloc(count ? count : 1, size ? size : 1); };
        values.free = std::free;
    }
    values.createHandle = reinterpret_cast<Matrix* (*)(const char*, void*)>(hostFunction("qornuCreateHandle"));
    values.handleCode = reinterpret_cast<void* (*)(Matrix*)>(hostFunction("qornuHandleCode"));
    values.createCell = reinterpret_cast<Matrix* (*)(int, int)>(hostFunction("qornuCreateCell"));
    values.createStruct =
        reinterpret_cast<Matrix* (*)(int, int, int, const char* const[])>(hostFunction("qornuCreateStruct"));
#else
    values.calloc = hstCalloc;
    values.free = hstFree;
    values.createHandle = qornuCreateHandle;
    values.handleCode = qornuHandleCode;
    values.createCell = qornuCreateCell;
    values.createStruct = qornuCreateStruct;
#endif
    return values;
}

void markFrames(VrtcTry* t) {
    t->chunk = current;
    t->used = current != nullptr ? current->used : 0;
    t->frame = innermost;
    t->depth = vrtcDepth;
}

// The records above the mark belong to frames opened after it, every one
// of them abandoned; the chunks stay for the next frames. The stack is
// cut back before anything is released.
void unwindFrames(const VrtcTry* t) {
    Chunk* const mark = t->chunk != nullptr ? static_cast<Chunk*>(t->chunk) : first;
    const int from = t->chunk != nullptr ? t->used : 0;
    Chunk* const last = current;
    vrtcDepth = t->depth;
    innermost = t->frame;
    if (mark == nullptr) return;
    current = mark;
    for (Chunk* c = mark; c != nullptr; c = c == last ? nullptr : c->next) {
        const int start = c == mark ? from : 0, used = c->used;
        c->used = start;
        releaseRecords(c->records + start, used - start);
    }
}

}  // namespace vrtc

extern "C" {

int vrtcDepth;

// Under a host without the hook the frames go before the report, unless a
// try catches it (which releases the frames it abandons itself).
void vrtcTooDeep(void) {
    captureTrace();
    if (!tryOpen()) abandonFrames();
    fail("Maximum recursion limit of 500 reached");
}

Matrix* vrtcEnterFrame(VrtcFrame* frame, int count) {
    hookReports();
    // Under a host without the hook, frames open when a host entry point
    // opens its own (at depth -1, before its body's at 0) were left by a
    // call that a report abandoned. (With the hook, the report released
    // them, and a frame open here belongs to a live call.)
    if (vrtcDepth < 0 && !hookInTable) {
        abandonFrames();
        vrtcDepth = -1;  // the entry point's count, which the release reset
    }
    if (vrtcDepth >= VRTC_MAX_DEPTH) vrtcTooDeep();
    if (count < 0) count = 0;
    Chunk* c = roomFor(count);
    Matrix* r = c->records + c->used;
    for (int k = 0; k < count; ++k) {
        r[k] = vrtInitialMatrix;
        r[k].flags = NEVER_SET;
    }
    c->used += count;
    frame->prev = innermost;
    frame->records = r;
    frame->count = count;
    frame->chunk = c;
    innermost = frame;
    ++vrtcDepth;
    return r;
}

void vrtcLeaveFrame(VrtcFrame* frame) {
    Chunk* c = static_cast<Chunk*>(frame->chunk);
    releaseRecords(frame->records, frame->count);
    c->used -= frame->count;
    if (c->used == 0 && c->prev != nullptr) current = c->prev;
    innermost = frame->prev;
    --vrtcDepth;
}

}  // extern "C"
