// The held record: a record under construction that no caller owns yet
// (a result target's temporary, a grown record), kept in fixed storage so
// that a report can give it back even when the error channel leaves by
// longjmp, with its holders HeldRecord and ResultTarget (rules.hpp).
//
// This file is compiled into libvrt and into libvrtcrt, each with a slot
// of its own; it calls only libvrt's exported functions, so libvrtcrt
// needs nothing of the host at link time. Each library defines
// reclaimHoldings() for all it holds.
#include "core/check.hpp"
#include "core/rules.hpp"

namespace {

// capacity > 0 or STATIC while it owns arrays
Matrix record{};

// Empties the slot and releases what it owned (vrtFreeStorage honours
// capacity and STATIC). The slot is cleared before anything is released,
// so a report raised on the way cannot find it again.
void releaseHeldRecord() {
    Matrix r = record;
    record = Matrix{};
    if (r.pr != nullptr || r.pi != nullptr) vrtFreeStorage(&r, 3);
}

}  // namespace

namespace vrt {

void reclaimHeldRecord() {
    if (record.pr != nullptr || record.pi != nullptr) releaseHeldRecord();
}

HeldRecord::HeldRecord(std::int32_t flags) {
    reclaimHoldings();
    record = vrtInitialMatrix;
    record.flags = flags & ~NEVER_SET;
}

HeldRecord::~HeldRecord() {
    if (!taken_) releaseHeldRecord();
}

Matrix* HeldRecord::get() { return &record; }

Matrix HeldRecord::take() {
    const Matrix r = record;
    record = Matrix{};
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

}  // namespace vrt
