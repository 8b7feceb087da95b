// Records as compiled code keeps them: the complexity of a record
// (vrtcPrepare, vrtcSettle, vrtcIsComplex), the result of an operation,
// the scratch records and texts an operation holds and their release, the
// report path, and the checks of values compiled code relies on
// (subscripts, scalars, sizes, undefined names).
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

const char kBadSubscript[] = "Subscript indices must either be real positive integers or logicals";

int countOf(Matrix* a) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    return m * n;
}

void dropPi(Matrix* a) {
    vrtFreeStorage(a, 2);
    a->flags &= ~COMPLEX;
}

// A matrix result about to replace what dst holds: a box dst carried goes
// first (the writers below keep dst's other flags).
void unbox(Matrix* dst) {
    if (dst->flags & VRTC_BOXED) releaseValue(dst);
}

void adopt(Matrix* dst, const Matrix& t) {
    unbox(dst);
    (void)countOf(dst);
    vrtFreeStorage(dst, 3);
    dst->pr = t.pr;
    dst->pi = t.pi;
    dst->m = t.m;
    dst->n = t.n;
    dst->capacity = t.capacity;
    dst->flags = (dst->flags & ~(COMPLEX | STATIC)) | (t.flags & COMPLEX);
    dst->string_flag = t.string_flag;
}

void discard(Matrix* dst, int c) {
    unbox(dst);
    (void)countOf(dst);
    if (c ? ((dst->flags & COMPLEX) && (dst->pi || !dst->pr)) : !(dst->flags & COMPLEX)) return;
    vrtFreeStorage(dst, 3);
    dst->m = dst->n = 0;
    dst->capacity = 0;
    dst->flags = c ? (dst->flags | COMPLEX) : (dst->flags & ~COMPLEX);
}

int anyImag(const Matrix* a, int count) {
    if (!vrtcIsComplex(a)) return 0;
    for (int k = 0; k < count; ++k)
        if (a->pi[k] != 0.0) return 1;
    return 0;
}

Result::Result(Matrix* dst, bool alias, bool elementwise, int rows, int cols, int c) : dst_(dst) {
    unbox(dst);  // never an operand: operands that may be boxes are checked
    int m, n;
    vrtGetMatrixSize(&m, &n, dst);
    if (rows < 1 || cols < 1) rows = cols = c = 0;
    if (alias && !(elementwise && m == rows && n == cols && (c ? vrtcIsComplex(dst) : !(dst->flags & COMPLEX)))) {
        hookReports();
        temp_.emplace(c ? COMPLEX : 0);
        target_ = temp_->get();
    } else {
        if (!alias) discard(dst, c);
        target_ = dst;
    }
    vrtAllocateMatrix(target_, rows, cols);
}

void Result::finish() {
    if (target_->flags & COMPLEX) vrtcSettle(target_);
    if (temp_) adopt(dst_, temp_->take());
}

// ---- Scratch records -------------------------------------------------------

namespace {

struct Scratch {
    Matrix rec[3];
    int used;
};
Scratch held{};

constexpr int kTexts = 4;
Text texts[kTexts];

}  // namespace

void beginScratch() {
    hookReports();
    releaseScratch();
}

Matrix* scratch(int flags) {
    Matrix* r = &held.rec[held.used++];
    *r = vrtInitialMatrix;
    r->flags = flags;
    return r;
}

// The count goes down before each release, so that a report raised on
// the way does not find the record again.
void releaseScratch() {
    while (held.used > 0) vrtFreeMatrix(&held.rec[--held.used]);
}

// ---- Texts -----------------------------------------------------------------

void releaseText(Text* t) {
    char* p = t->text;
    *t = Text{};
    std::free(p);
}

namespace {

void releaseTexts() {
    for (Text& t : texts)
        if (t.open) releaseText(&t);
}

}  // namespace

void beginTexts() {
    hookReports();
    releaseTexts();
}

Text* openText() {
    for (Text& t : texts)
        if (!t.open) {
            t = Text{};
            t.open = true;
            return &t;
        }
    std::abort();  // more texts at once than any operation opens
}

bool reserveText(Text* t, std::size_t more) {
    if (t->length + more < t->room) return true;
    if (t->failed) return false;
    std::size_t room = t->room ? t->room : 64;
    while (room <= t->length + more) room *= 2;
    char* grown = static_cast<char*>(std::realloc(t->text, room));
    if (!grown) {
        t->failed = true;
        return false;
    }
    t->text = grown;
    t->room = room;
    return true;
}

void putText(Text* t, const char* s, std::size_t count) {
    if (!reserveText(t, count)) return;
    std::memcpy(t->text + t->length, s, count);
    t->length += count;
    t->text[t->length] = '\0';
}

void putChar(Text* t, char c) { putText(t, &c, 1); }

void printText(Text* t, const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int count = std::vsnprintf(nullptr, 0, format, args);
    va_end(args);
    if (count <= 0 || !reserveText(t, static_cast<std::size_t>(count))) return;
    va_start(args, format);
    std::vsnprintf(t->text + t->length, static_cast<std::size_t>(count) + 1, format, args);
    va_end(args);
    t->length += static_cast<std::size_t>(count);
}

void closeTexts() {
    bool failed = false;
    for (const Text& t : texts) failed |= t.open && t.failed;
    releaseTexts();
    if (failed) fail("Out of memory");
}

// ---- Reports ---------------------------------------------------------------

void reclaim() {
    vrt::reclaimHeldRecord();
    releaseScratch();
    releaseTexts();
    releasePositions();
}

void fail(const char* text) {
    reclaim();
    raise(text, nullptr);
    std::abort();  // the error channel never returns
}

void checkSize(std::int64_t rows, std::int64_t cols) {
    if (rows * cols <= vrt::kMaxElements) return;
    reclaim();
    vrt::checkElementLimit(rows, cols);
}

}  // namespace vrtc

// libvrtcrt's part of libvrt's holdings is the held record alone: its
// holders reclaim it when they start. The scratch records and texts are
// reclaimed by the operations that use them.
void vrt::reclaimHoldings() { vrt::reclaimHeldRecord(); }

using namespace vrtc;

extern "C" {

void vrtcPrepare(Matrix* a, int complex) {
    // A matrix is about to be written: a box the record carried goes.
    if (a->flags & VRTC_BOXED) releaseValue(a);
    if (a->flags & NEVER_SET) {
        a->flags = complex ? (a->flags | COMPLEX) : (a->flags & ~COMPLEX);
        return;
    }
    if (!complex) {
        if (a->flags & COMPLEX) dropPi(a);
        return;
    }
    // Storage without a pi array cannot be reused for a complex value.
    if ((a->flags & COMPLEX) && (a->pi || !a->pr)) return;
    hookReports();
    vrt::HeldRecord t((a->flags & ~STATIC) | COMPLEX);
    vrtCopy(t.get(), a);
    adopt(a, t.take());
}

void vrtcSettle(Matrix* a) {
    if ((a->flags & NEVER_SET) || !(a->flags & COMPLEX)) return;
    if (anyImag(a, a->m * a->n)) return;
    dropPi(a);
}

int vrtcIsComplex(const Matrix* a) {
    return !(a->flags & NEVER_SET) && (a->flags & COMPLEX) && a->pi != NULL && a->m > 0 && a->n > 0;
}

void vrtcUndefined(const char* name) {
    // The name cut at 160 characters.
    char cut[161];
    std::size_t k = 0;
    for (; k < 160 && name[k] != '\0'; ++k) cut[k] = name[k];
    cut[k] = '\0';
    vrt::Message msg;
    msg << "Undefined function or variable '" << cut << "'";
    fail(msg.text());
}

void vrtcBadSubscript(double v) {
    if (v > 2147483647.0 && std::isfinite(v) && v == std::floor(v)) {
        if (v < 0x1p62) checkSize(1, static_cast<std::int64_t>(v));
        fail("Matrix too large: 1xInf");
    }
    fail(kBadSubscript);
}

double vrtcScalar(Matrix* a) {
    if (countOf(a) == 0) fail("Expected a scalar value");
    return a->pr[0];
}

int vrtcSize(double v) {
    if (v != std::floor(v)) fail("Size arguments must be integers");  // NaN too
    if (v < 0.0) return 0;
    if (v > 2147483647.0) fail("Matrix too large");
    return static_cast<int>(v);
}

}  // extern "C"
