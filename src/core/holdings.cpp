// The holdings: what an operation in progress holds outside its callers'
// records (a record under construction, one scratch block, a host matrix
// being built, a new pr waiting for its pi), kept in fixed storage so that
// a report can give it back even when the error channel leaves by longjmp,
// with the holders that fill and empty it (declared in rules.hpp).
//
// This file is compiled into libvrt and into libvrtcrt: each library has
// holdings of its own and reclaims them on its own report paths.
#include "core/check.hpp"
#include "core/rules.hpp"
#include "qornu/host/host.h"

namespace {

using vrt::releaseArray;

// The holdings (see rules.hpp). One thread at a time and no nesting: a
// result target or grown record is never begun while another is held, and
// an operation takes at most one scratch block.
struct Holdings {
    Matrix record;       // capacity > 0 or STATIC while it owns arrays
    void* scratch;       // host block
    Matrix* hostRecord;  // host matrix, arrays included
    double* array;       // a record's new pr, waiting for its pi
    std::int32_t arrayFlags;
};
Holdings held{};

// Empties the record slot and releases what it owned. The slot is cleared
// before anything is released, so a report raised on the way cannot find it
// again.
void releaseHeldRecord() {
    Matrix r = held.record;
    held.record = Matrix{};
    if ((r.flags & STATIC) || r.capacity > 0) {
        if (r.pr != nullptr) releaseArray(&r, r.pr);
        if (r.pi != nullptr) releaseArray(&r, r.pi);
    }
}

void releaseScratch() {
    void* p = held.scratch;
    held.scratch = nullptr;
    hstFree(p);
}

void releaseHostRecord() {
    Matrix* h = held.hostRecord;
    held.hostRecord = nullptr;
    hstFreeMatrix(h);
}

void releaseParked() {
    Matrix owner{};
    owner.flags = held.arrayFlags;
    double* p = held.array;
    held.array = nullptr;
    releaseArray(&owner, p);
}

}  // namespace

namespace vrt {

void reclaimHoldings() {
    if (held.record.pr != nullptr || held.record.pi != nullptr) releaseHeldRecord();
    releaseScratch();
    releaseHostRecord();
    if (held.array != nullptr) releaseParked();
}

HeldRecord::HeldRecord(std::int32_t flags) {
    reclaimHoldings();
    held.record = vrtInitialMatrix;
    held.record.flags = flags & ~NEVER_SET;
}

HeldRecord::~HeldRecord() {
    if (!taken_) releaseHeldRecord();
}

Matrix* HeldRecord::get() { return &held.record; }

Matrix HeldRecord::take() {
    const Matrix r = held.record;
    held.record = Matrix{};
    taken_ = true;
    return r;
}

ResultTarget::ResultTarget(Matrix* dst, bool aliased) : dst_(dst) {
    reclaimHoldings();
    if (aliased) temp_.emplace(dst->flags & ~STATIC);
    target_ = aliased ? temp_->get() : dst;
}

void ResultTarget::finish(Release release, bool moveStringFlag) {
    if (!isTemporary()) return;
    const RecordCheck check(target_);
    if (release == kReleaseAlways || dst_->capacity > 0) vrtFreeStorage(dst_, 3);
    const Matrix t = temp_->take();
    dst_->pr = t.pr;
    dst_->pi = t.pi;
    dst_->m = t.m;
    dst_->n = t.n;
    dst_->capacity = t.capacity;
    dst_->flags = t.flags;
    if (moveStringFlag) dst_->string_flag = t.string_flag;
    check.keep(dst_, "ResultTarget::finish");
}


// A slot found taken holds what an abandoned operation left (holders of
// one kind never nest): it goes back first.
HostBlock::HostBlock(std::size_t count, std::size_t size) {
    releaseScratch();
    p_ = hstCalloc(count, size);
    held.scratch = p_;
}

HostBlock::~HostBlock() {
    // Already gone when a report reclaimed it.
    if (held.scratch == p_) {
        held.scratch = nullptr;
        hstFree(p_);
    }
}

PendingHostRecord::PendingHostRecord() {
    releaseHostRecord();
    h_ = static_cast<Matrix*>(hstCalloc(1, sizeof(Matrix)));
    held.hostRecord = h_;
}

PendingHostRecord::PendingHostRecord(Matrix* consumed) : h_(consumed) {
    releaseHostRecord();
    held.hostRecord = h_;
}

PendingHostRecord::~PendingHostRecord() {
    if (h_ != nullptr && held.hostRecord == h_) {
        held.hostRecord = nullptr;
        hstFreeMatrix(h_);
    }
}

Matrix* PendingHostRecord::release() {
    Matrix* h = h_;
    h_ = nullptr;
    held.hostRecord = nullptr;
    return h;
}

ParkedArray::ParkedArray(const Matrix* owner, double* p) {
    if (held.array != nullptr) releaseParked();
    held.arrayFlags = owner->flags;
    held.array = p;
}

ParkedArray::~ParkedArray() {
    if (held.array != nullptr) releaseParked();
}

double* ParkedArray::take() {
    double* p = held.array;
    held.array = nullptr;
    return p;
}

}  // namespace vrt
