// libvrt's holdings: what an operation in progress holds outside its
// callers' records (the held record of held_record.cpp, one scratch block,
// a host matrix being built, a new pr waiting for its pi), kept in fixed
// storage so that a report can give it back even when the error channel
// leaves by longjmp, with the holders that fill and empty them (declared
// in rules.hpp).
#include "core/check.hpp"
#include "core/rules.hpp"
#include "qornu/host/host.h"

namespace {

using vrt::releaseArray;

// The holdings (see rules.hpp). One thread at a time and no nesting: a
// result target or grown record is never begun while another is held, and
// an operation takes at most one scratch block.
struct Holdings {
    void* scratch;       // host block
    Matrix* hostRecord;  // host matrix, arrays included
    double* array;       // a record's new pr, waiting for its pi
    std::int32_t arrayFlags;
};
Holdings held{};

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
    reclaimHeldRecord();
    releaseScratch();
    releaseHostRecord();
    if (held.array != nullptr) releaseParked();
}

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
