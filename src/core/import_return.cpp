// Arguments in and results out: import of host matrices into compiled
// code's records, the scalar reads, the returns, the scalar constructors,
// the ring of 1x1 temporaries, the missing-argument report and real/imag.
//
// Ownership after every path: an array has exactly one owner. A take-over
// makes the record the owner (capacity = m*n); a copy leaves the host's
// arrays with the host (released when consumed); a return hands owned
// arrays to the new host matrix, copies STATIC and borrowed ones (STATIC
// arrays then go back to the chain), and leaves the record 0x0 with null
// arrays.
#include <cstring>
#include <optional>

#include "core/check.hpp"
#include "core/ring.hpp"
#include "core/rules.hpp"
#include "diag/message.hpp"
#include "qornu/host/host.h"
#include "libvrt/diag.h"

namespace {

// Report texts built from a caller's name keep their fixed suffix: the
// name is cut so that name and suffix fit what vshError always carries.
using NameMessage = vrt::BasicMessage<200>;

[[noreturn]] void reportNamed(const char* name, const char* suffix) {
    NameMessage msg;
    msg.appendLeaving(name, std::strlen(suffix));
    msg << suffix;
    vshError(msg.text());
}

// The checks of an import, all made before anything changes: a sparse
// host matrix, one larger than a record can describe (D2's limit) and
// nonzero imaginary parts for a real destination are refused. A consumed
// dense host matrix is released before the report unwinds: nothing else
// refers to it any more. A sparse one is not in a form libvrt may release.
void checkImport(const Matrix* dst, Matrix* src, int consume, int line) {
    if (src->storage_tag == 1) vshErrorWithLine("Sparse matrix encountered: illegal in compiled code", line);
    src->storage_tag = 0;
    Matrix* const consumed = consume ? src : nullptr;
    const auto refuse = [consumed] {
        if (consumed != nullptr) hstFreeMatrix(consumed);
    };
    const std::int64_t m = src->m, n = src->n;
    if (m * n > vrt::kMaxElements) {
        refuse();
        if (line != 0) vshLineNumber = line;  // as vshErrorWithLine does
        vrt::checkElementLimit(m, n);
    }
    if (src->pi != nullptr && !(dst->flags & COMPLEX) &&
        vrt::anyNonzero(src->pi, vrt::elementCount(src))) {
        refuse();
        vshErrorWithLine("Encountered a complex value where a real was expected", line);
    }
}

// Copies a checked host matrix into dst. A consumed one is libvrt's to
// release, also when an allocation for the copy fails.
void importCopy(Matrix* dst, Matrix* src, int consume) {
    std::optional<vrt::PendingHostRecord> consumed;
    if (consume) consumed.emplace(src);
    const std::size_t count = vrt::elementCount(src);
    if (count == 0) {
        vrtAllocateMatrix(dst, 0, 0);
        dst->string_flag = src->string_flag;
    } else {
        const bool fresh = vrt::allocateFresh(dst, src->m, src->n);
        dst->string_flag = src->string_flag;
        std::memcpy(dst->pr, src->pr, count * sizeof(double));
        if (dst->pi != nullptr && src->pi != nullptr)
            std::memcpy(dst->pi, src->pi, count * sizeof(double));
        else if (src->pi == nullptr)
            vrt::clearStaleImaginary(dst, count, fresh);
    }
}

// The checks shared by the four scalar reads; src is not null.
void checkScalarArgument(int* attr, Matrix* src, const char* name) {
    if (attr != nullptr) *attr = (src->string_flag == 1 ? ATTR_STRING : 0) | ATTR_SET;
    if (src->storage_tag == 1) reportNamed(name, " is assigned a sparse matrix");
    src->storage_tag = 0;
    if (src->m != 1 || src->n != 1) reportNamed(name, " was compiled as scalar, but is not 1x1");
}

double readReal(int* attr, Matrix* src, const char* name, bool release) {
    if (src == nullptr) return 0.0;
    checkScalarArgument(attr, src, name);
    if (src->pi != nullptr && !vrt::isZero(src->pi[0]))
        reportNamed(name, " was compiled as real, but has complex part");
    const double v = src->pr[0];
    if (release) hstFreeMatrix(src);
    return v;
}

double readScalar(double* imag, int* attr, Matrix* src, const char* name, bool release) {
    if (src == nullptr) {
        *imag = 0.0;
        return 0.0;
    }
    checkScalarArgument(attr, src, name);
    *imag = src->pi != nullptr ? src->pi[0] : 0.0;
    const double v = src->pr[0];
    if (release) hstFreeMatrix(src);
    return v;
}

double* hostCopy(const double* p, std::size_t count) {
    auto* copy = static_cast<double*>(hstCalloc(count, sizeof(double)));
    std::memcpy(copy, p, count * sizeof(double));
    return copy;
}

// The ring of 1x1 temporaries. Each take resets the record to its borrowed
// 1x1 state, so a temporary that compiled code changed cannot carry
// anything into its next use.
struct ScalarSlot {
    Matrix record;
    double re, im;
};
vrt::Ring<ScalarSlot, 32> scalarRing;

}  // namespace

extern "C" {

VRT_API void vrtImportCopy(Matrix* dst, Matrix* src, int consume, int line) {
    const vrt::RecordCheck check(dst);
    if (src == nullptr) {
        vrtAllocateMatrix(dst, 0, 0);
        return;
    }
    checkImport(dst, src, consume, line);
    importCopy(dst, src, consume);
    check.keep(dst, "vrtImportCopy");
}

VRT_API void vrtImport(Matrix* dst, Matrix* src, int consume, int line) {
    if (src == nullptr) {
        if (dst->flags & NEVER_SET) return;  // an argument that was not supplied
        vshFatal("uninitialized import array");
    }
    const vrt::RecordCheck check(dst);
    checkImport(dst, src, consume, line);
    // A STATIC record must keep arrays from the static chain, so it always
    // copies, also before its first assignment. An empty host matrix may
    // still carry arrays (a returned record that had storage); adopted with
    // capacity 0 they would belong to no one, so it is copied too.
    if ((dst->flags & STATIC) || ((dst->flags & COMPLEX) && src->pi == nullptr) ||
        (consume == 0 && src->m == 1 && src->n == 1) || vrt::elementCount(src) == 0) {
        importCopy(dst, src, consume);
        check.keep(dst, "vrtImport");
        return;
    }
    if (!(dst->flags & NEVER_SET) && dst->capacity > 0) vrtFreeStorage(dst, 3);
    const std::int32_t flags = dst->flags;
    std::memcpy(dst, src, sizeof(Matrix));
    dst->flags = flags & ~NEVER_SET;
    dst->capacity = static_cast<std::int32_t>(vrt::elementCount(dst));
    if (consume) {
        src->pr = nullptr;
        src->pi = nullptr;
        hstFree(src);
    }
    // Imaginary parts checked zero above: a real destination drops them.
    if (dst->pi != nullptr && !(dst->flags & COMPLEX)) {
        if (consume) vrtFreeStorage(dst, 2);
        dst->pi = nullptr;
    }
    check.keep(dst, "vrtImport");
}

VRT_API double vrtGetReal(int* attr, Matrix* src, const char* name) {
    return readReal(attr, src, name, true);
}

VRT_API double vrtImportReal(int* attr, Matrix* src, const char* name) {
    return readReal(attr, src, name, false);
}

VRT_API double vrtGetScalar(double* imag, int* attr, Matrix* src, const char* name) {
    return readScalar(imag, attr, src, name, true);
}

VRT_API double vrtImportScalar(double* imag, int* attr, Matrix* src, const char* name) {
    return readScalar(imag, attr, src, name, false);
}

VRT_API void vrtReturnValue(Matrix** out, Matrix* a) {
    if (out == nullptr) return;
    vrt::resetIfNeverSet(a);
    vrt::PendingHostRecord pending;
    Matrix* h = pending.get();
    std::memcpy(h, a, sizeof(Matrix));
    if (a->capacity < 0 || (a->flags & STATIC)) {
        // STATIC and borrowed arrays cannot be handed over: h gets copies.
        const std::size_t count = vrt::elementCount(a);
        if (count == 0) {
            vrtFreeStorage(h, 3);
        } else {
            h->pr = nullptr;
            h->pi = nullptr;
            h->pr = hostCopy(a->pr, count);
            if (a->pi != nullptr && vrt::anyNonzero(a->pi, count)) h->pi = hostCopy(a->pi, count);
            // Nothing reaches a STATIC record's arrays after the return; a
            // keeps its capacity, so its next allocation gets fresh storage.
            if (a->flags & STATIC) vrtFreeStorage(a, 3);
        }
    }
    vrt::clearMarks(h);
    h->capacity = 0;
    h->flags = 0;
    h->reserved = 0;
    double* pi = hstGetPi(h);
    if (pi != nullptr &&
        !vrt::anyNonzero(pi, static_cast<std::size_t>(hstGetM(h)) * static_cast<std::size_t>(hstGetN(h)))) {
        hstFree(pi);
        hstSetPi(h, nullptr);
    }
    a->pr = nullptr;
    a->pi = nullptr;
    a->m = 0;
    a->n = 0;
    *out = pending.release();
}

VRT_API void vrtReturnFirstValue(Matrix** out, Matrix* a) {
    if (a->flags & NEVER_SET) {
        if (out != nullptr) *out = nullptr;
        return;
    }
    vrtReturnValue(out, a);
}

VRT_API void vrtReturnScalar(Matrix** out, double re, double im, int attr) {
    if (out == nullptr) return;
    if (attr & (ATTR_STRING | ATTR_SET)) {
        vrt::PendingHostRecord pending;
        Matrix* h = pending.get();
        h->flags = (attr & ATTR_COMPLEX) | NEVER_SET;
        vrtCreateScalar(h, re, im);
        h->flags = 0;
        h->capacity = 0;
        h->nonzero_tag = 0;
        h->string_flag = (attr & ATTR_STRING) ? 1 : 0;
        *out = pending.release();
    } else if (attr & ATTR_EMPTY) {
        *out = hstCreateFull(0, 0, 0);
    } else {
        *out = nullptr;
    }
}

VRT_API void vrtCreateRealScalar(Matrix* dst, double value) {
    if (!vrt::allocateFresh(dst, 1, 1) && (dst->flags & COMPLEX)) {
        if (dst->pi == nullptr) vshFatal("Complex part should exist but doesn't");
        dst->pi[0] = 0.0;
    }
    dst->pr[0] = value;
}

VRT_API void vrtCreateScalar(Matrix* dst, double re, double im) {
    vrtAllocateMatrix(dst, 1, 1);
    dst->pr[0] = re;
    if (dst->flags & COMPLEX) {
        if (dst->pi == nullptr) vshFatal("Indicated complex part is missing");
        dst->pi[0] = im;
    } else {
        if (!vrt::isZero(im)) vshFatal("Nontrivial imaginary part was lost");
        if (dst->pi != nullptr) vshFatal("Complex part should not exist");
    }
}

VRT_API Matrix* vrtTempMatrix(double re, double im, int attr) {
    ScalarSlot& slot = scalarRing.take();
    Matrix* t = &slot.record;
    vrt::releaseGrownStorage(t, &slot.re);
    *t = vrtInitialMatrix;
    t->m = 1;
    t->n = 1;
    t->capacity = -1;
    slot.re = re;
    t->pr = &slot.re;
    if (attr & ATTR_COMPLEX) {
        slot.im = im;
        t->pi = &slot.im;
    }
    t->string_flag = (attr & ATTR_STRING) ? 1 : 0;
    return t;
}

VRT_API void vrtUndefVariable1(Matrix* name) {
    NameMessage msg;
    msg << "Use of non-existent argument ";
    if (!(name->flags & NEVER_SET)) {
        const std::size_t count = vrt::elementCount(name);
        for (std::size_t k = 0; k < count; ++k) {
            const char c = static_cast<char>(vrt::charCode(name->pr[k]));
            if (c == '\0') break;  // the text ends at its first NUL, as a C string does
            msg << c;
        }
    }
    vshError(msg.text());
}

VRT_API void vrtUndefVariable(Matrix*, Matrix* name) { vrtUndefVariable1(name); }

VRT_API void vrtMr(Matrix* dst, int m, int n, double* values) {
    // A never-set pr is garbage and must not be taken for values.
    vrt::resetIfNeverSet(dst);
    bool fresh = false;
    if (values == nullptr || values != dst->pr) {
        fresh = vrt::allocateFresh(dst, m, n);
        const std::size_t count = vrt::elementCount(dst);
        // An empty result may have no pr array to move into.
        if (count > 0) {
            if (values != nullptr)
                std::memmove(dst->pr, values, count * sizeof(double));
            else
                std::memset(dst->pr, 0, count * sizeof(double));
        }
    }
    dst->string_flag = 0;
    vrt::clearStaleImaginary(dst, vrt::elementCount(dst), fresh);
}

VRT_API void vrtReal(Matrix* dst, Matrix* src) {
    if (src->flags & NEVER_SET) vshError("Taking 'real' of an undefined variable");
    vrtMr(dst, src->m, src->n, src->pr);
}

VRT_API void vrtImag(Matrix* dst, Matrix* src) {
    if (src->flags & NEVER_SET) vshError("Taking 'imag' of an undefined variable");
    vrtMr(dst, src->m, src->n, src->pi);
}

}  // extern "C"
