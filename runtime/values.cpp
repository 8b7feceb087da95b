// Values that are not matrices: the boxes that hold cell arrays,
// structures and function handles, and the records that carry them
// (vrtcrt.h explains the carrying record). This file owns a box's life:
// making one, sharing it between records, giving a writer its own copy,
// and releasing it with the last record that carries it. What each kind
// means (cell subscripts, fields, calls through a handle, display) lives
// in the files of those kinds.
//
// Every box and array here comes from the host allocator. A box is put
// into its record before anything else is allocated for it, so that a
// report on the way (out of memory) finds it reachable from a frame and
// the frames' release gives it back.
#include <cstdint>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

namespace vrtc {

namespace {

// ---- the pool of small values --------------------------------------------------
//
// A cell of short texts or a structure array of numbers holds many values
// of a few elements each; one host array apiece would cost an allocation
// per element written. Such values live in slots of the box's own blocks
// instead: a slot is the value's room (one double) and its elements. A slot
// is reused by the next value of its item that fits. A slot left behind (a
// larger value written, an element deleted or moved out) is reclaimed when
// the pool needs a new block: if the slots the box's items still use fill
// less than half of the blocks, they are copied into one block and the old
// blocks go, so that the pool stays within twice what its items hold.

struct alignas(8) PoolBlock {  // its doubles follow it, 8-byte aligned on every target
    PoolBlock* next;
    std::size_t used, size;  // doubles
    double* data() { return reinterpret_cast<double*>(this + 1); }
};

constexpr std::size_t kFirstBlock = 64, kLargestBlock = std::size_t(1) << 16;

bool isPooledItem(const Matrix* a) { return (a->flags & VRTC_POOLED) && a->capacity < 0 && a->pr != nullptr; }

PoolBlock* newBlock(std::size_t size) {
    auto* fresh = static_cast<PoolBlock*>(hostCalloc(1, sizeof(PoolBlock) + size * sizeof(double)));
    fresh->size = size;
    return fresh;
}

// A new head block for the pool: the live slots compacted into it when the
// blocks are mostly slots left behind.
void growPool(VrtcBox* box, std::size_t need) {
    auto* head = static_cast<PoolBlock*>(box->pool);
    std::size_t used = 0, live = 0;
    for (PoolBlock* b = head; b != nullptr; b = b->next) used += b->used;
    for (int k = 0; k < box->room; ++k)
        if (isPooledItem(&box->items[k])) live += static_cast<std::size_t>(box->items[k].pr[-1]) + 1;
    std::size_t size = head == nullptr ? kFirstBlock : head->size * 2 > kLargestBlock ? kLargestBlock : head->size * 2;
    const bool compact = head != nullptr && live * 2 < used;
    if (compact && size < live + need) size = live + need;
    if (size < need) size = need;
    PoolBlock* fresh = newBlock(size);  // nothing changes before it exists
    if (!compact) {
        fresh->next = head;
        box->pool = fresh;
        return;
    }
    for (int k = 0; k < box->room; ++k) {
        Matrix* item = &box->items[k];
        if (!isPooledItem(item)) continue;
        const std::size_t room = static_cast<std::size_t>(item->pr[-1]);
        double* slot = fresh->data() + fresh->used;
        std::memcpy(slot, item->pr - 1, (room + 1) * sizeof(double));
        item->pr = slot + 1;
        fresh->used += room + 1;
    }
    for (PoolBlock* b = head; b != nullptr;) {
        PoolBlock* next = b->next;
        hostFree(b);
        b = next;
    }
    box->pool = fresh;
}

double* poolSlot(VrtcBox* box, int count) {
    const std::size_t room = count <= 1 ? 1 : count <= 2 ? 2 : count <= 4 ? 4 : VRTC_SMALL;
    auto* block = static_cast<PoolBlock*>(box->pool);
    if (block == nullptr || block->used + room + 1 > block->size) {
        growPool(box, room + 1);
        block = static_cast<PoolBlock*>(box->pool);
    }
    double* slot = block->data() + block->used;
    slot[0] = static_cast<double>(room);
    block->used += room + 1;
    return slot + 1;
}

void releasePool(VrtcBox* box) {
    for (auto* block = static_cast<PoolBlock*>(box->pool); block != nullptr;) {
        PoolBlock* next = block->next;
        hostFree(block);
        block = next;
    }
    box->pool = nullptr;
}

bool fitsPool(const Matrix* v) {
    return !(v->flags & (VRTC_BOXED | NEVER_SET | COMPLEX)) && v->pi == nullptr && v->m * v->n >= 1 &&
           v->m * v->n <= VRTC_SMALL;
}

void unref(VrtcBox* box) {
    if (--box->refs > 0) return;
    const int count = box->room;
    for (int k = 0; k < count; ++k) releaseValue(&box->items[k]);
    releasePool(box);
    hostFree(box->items);
    if (box->names != nullptr)
        for (int f = 0; f < box->fields; ++f) hostFree(box->names[f]);
    hostFree(box->names);
    hostFree(box->text);
    hostFree(box);
}

// The carrying record of box: an empty real matrix to libvrt.
void carry(Matrix* a, VrtcBox* box) {
    *a = vrtInitialMatrix;
    a->flags = VRTC_BOXED;
    a->pi = reinterpret_cast<double*>(box);
}

// count records, the first `set` never set and the rest all zero (room
// beyond the elements, which the host gives untouched: growth into it marks
// what it takes).
Matrix* newItems(int count, int set) {
    if (count <= 0) return nullptr;
    auto* items = static_cast<Matrix*>(hostCalloc(static_cast<std::size_t>(count), sizeof(Matrix)));
    for (int k = 0; k < set; ++k) items[k].flags = NEVER_SET;
    return items;
}
Matrix* newItems(int count) { return newItems(count, count); }

char* duplicate(const char* text) {
    if (text == nullptr) return nullptr;
    const std::size_t n = std::strlen(text);
    char* copy = static_cast<char*>(hostCalloc(n + 1, 1));
    std::memcpy(copy, text, n);
    return copy;
}

// What compiled code's own release of a variable did before boxes: a box
// goes, a matrix's storage as vrtFreeMatrix releases it (STATIC arrays stay
// on their chain).
void dropValue(Matrix* a) {
    if (a->flags & VRTC_BOXED)
        releaseValue(a);
    else
        vrtFreeMatrix(a);
}

}  // namespace

bool isPooled(const Matrix* a) { return isPooledItem(a); }

void storeItem(VrtcBox* box, Matrix* item, Matrix* v, bool take) {
    if (item == v) return;
    if (!fitsPool(v)) {
        if (isPooled(item)) {
            *item = vrtInitialMatrix;  // its slot stays with the pool
            item->flags = NEVER_SET;
        }
        if (take)
            vrtcMove(item, v);
        else
            vrtcCopy(item, v);
        return;
    }
    const int count = v->m * v->n;
    double* slot = isPooled(item) && item->pr[-1] >= count ? item->pr : nullptr;
    if (slot == nullptr) {
        slot = poolSlot(box, count);
        releaseValue(item);
    }
    // v's own words (its text mark, tags, name) with the slot for storage.
    Matrix r = *v;
    std::memmove(slot, v->pr, static_cast<std::size_t>(count) * sizeof(double));
    r.pr = slot;
    r.pi = nullptr;
    r.capacity = -1;
    r.flags = (v->flags & ~(STATIC | VRTC_POOLED)) | VRTC_POOLED;
    *item = r;
}

const char* className(const Matrix* a) {
    const char* name = vrtcKindName(a);
    return name != nullptr ? name : !(a->flags & NEVER_SET) && a->string_flag == 1 ? "char" : "double";
}

void releaseValue(Matrix* a) {
    if (a->flags & VRTC_BOXED) {
        VrtcBox* box = vrtcBoxOf(a);
        *a = vrtInitialMatrix;
        a->flags = NEVER_SET;
        unref(box);
        return;
    }
    if (!(a->flags & NEVER_SET)) vrtFreeStorage(a, 3);
}

}  // namespace vrtc

using namespace vrtc;

extern "C" {

void vrtcNotNumeric(const Matrix* a) { noConversion("double", a); }

int vrtcRows(Matrix* a) {
    if (a->flags & VRTC_BOXED) return vrtcBoxOf(a)->kind == VRTC_HANDLE ? 1 : vrtcBoxOf(a)->m;
    return vrtGetDimensionSize(a, 1);
}

int vrtcColumns(Matrix* a) {
    if (a->flags & VRTC_BOXED) return vrtcBoxOf(a)->kind == VRTC_HANDLE ? 1 : vrtcBoxOf(a)->n;
    return vrtGetDimensionSize(a, 2);
}

const char* vrtcKindName(const Matrix* a) {
    switch (vrtcKind(a)) {
    case VRTC_CELL: return "cell";
    case VRTC_STRUCT: return "struct";
    case VRTC_HANDLE: return "function_handle";
    case VRTC_MAP: return "containers.Map";
    default: return nullptr;
    }
}

void vrtcClass(Matrix* dst, Matrix* a) {
    const char* name = className(a);
    vrtcFree(dst);
    vrtCreateString(dst, name);
}

VrtcBox* vrtcNewBox(Matrix* dst, int kind, int m, int n, int fields) {
    dropValue(dst);
    auto* box = static_cast<VrtcBox*>(hostCalloc(1, sizeof(VrtcBox)));
    box->kind = kind;
    box->refs = 1;
    box->m = m;
    box->n = n;
    box->fields = fields;
    carry(dst, box);
    const int count = kind == VRTC_STRUCT ? m * n * fields : kind == VRTC_HANDLE ? fields : m * n;
    box->items = newItems(count);
    box->room = count;
    if (kind == VRTC_STRUCT && fields > 0)
        box->names = static_cast<char**>(hostCalloc(static_cast<std::size_t>(fields), sizeof(char*)));
    return box;
}

void vrtcCopy(Matrix* dst, Matrix* src) {
    if (dst == src) return;
    if (src->flags & VRTC_BOXED) {
        VrtcBox* box = vrtcBoxOf(src);
        ++box->refs;  // before dst lets go: dst may carry the same box
        dropValue(dst);
        carry(dst, box);
        return;
    }
    if (dst->flags & VRTC_BOXED) releaseValue(dst);
    vrtcPrepare(dst, vrtcIsComplex(src));
    vrtCopy(dst, src);
}

void vrtcMove(Matrix* dst, Matrix* src) {
    if (dst == src) return;
    if (isPooled(src)) {
        // An element's slot stays with its box: dst takes a copy.
        vrtcCopy(dst, src);
        vrtcFree(src);
        return;
    }
    dropValue(dst);
    *dst = *src;
    *src = vrtInitialMatrix;
    src->flags = NEVER_SET;
}

void vrtcFree(Matrix* a) {
    dropValue(a);
    *a = vrtInitialMatrix;
    a->flags = NEVER_SET;
}

VrtcBox* vrtcUnshare(Matrix* a) {
    VrtcBox* old = vrtcBoxOf(a);
    // A map is a handle: every copy writes the one box.
    if (old->refs == 1 || old->kind == VRTC_MAP) return old;
    auto* box = static_cast<VrtcBox*>(hostCalloc(1, sizeof(VrtcBox)));
    *box = *old;
    box->refs = 1;
    box->items = nullptr;
    box->names = nullptr;
    box->text = nullptr;
    box->pool = nullptr;
    box->room = 0;
    carry(a, box);
    --old->refs;  // still held by another record
    // Items all zero (empty matrices owning nothing) until copied, so that
    // a report on the way releases what was copied so far.
    if (old->room > 0) box->items = static_cast<Matrix*>(hostCalloc(static_cast<std::size_t>(old->room), sizeof(Matrix)));
    box->room = old->room;
    const int used = old->kind == VRTC_STRUCT ? old->m * old->n * old->fields : old->kind == VRTC_HANDLE ? old->fields : old->m * old->n;
    for (int k = 0; k < used && k < old->room; ++k) {
        if (old->items[k].flags & NEVER_SET)
            box->items[k].flags = NEVER_SET;
        else
            storeItem(box, &box->items[k], &old->items[k], false);
    }
    if (old->names != nullptr) {
        box->names = static_cast<char**>(hostCalloc(static_cast<std::size_t>(old->fields > 0 ? old->fields : 1), sizeof(char*)));
        for (int f = 0; f < old->fields; ++f) box->names[f] = duplicate(old->names[f]);
    }
    box->text = duplicate(old->text);
    return box;
}

void vrtcNameField(VrtcBox* box, int f, const char* name) {
    char* copy = duplicate(name);
    hostFree(box->names[f]);
    box->names[f] = copy;
}

int vrtcFieldIndex(const VrtcBox* box, const char* name) {
    for (int f = 0; f < box->fields; ++f)
        if (box->names[f] != nullptr && std::strcmp(box->names[f], name) == 0) return f;
    return -1;
}

int vrtcAddField(Matrix* s, const char* name) {
    VrtcBox* box = vrtcUnshare(s);
    const int found = vrtcFieldIndex(box, name);
    if (found >= 0) return found;
    const int count = box->m * box->n, fields = box->fields;
    // One allocation at a time, each attached before the next, so that a
    // failed one leaves a valid box that owns everything allocated so far
    // (at worst a field whose name is still null).
    auto* names = static_cast<char**>(hostCalloc(static_cast<std::size_t>(fields + 1), sizeof(char*)));
    for (int f = 0; f < fields; ++f) names[f] = box->names[f];
    hostFree(box->names);
    box->names = names;
    Matrix* items = newItems(count * (fields + 1));
    for (int k = 0; k < count; ++k)
        for (int f = 0; f < fields; ++f) items[k * (fields + 1) + f] = box->items[k * fields + f];
    hostFree(box->items);
    box->items = items;
    box->fields = fields + 1;
    box->room = count * (fields + 1);
    box->names[fields] = duplicate(name);
    return fields;
}

void vrtcResizeBox(Matrix* s, int m, int n) {
    VrtcBox* box = vrtcUnshare(s);
    if (m == box->m && n == box->n) return;
    checkSize(m, n);
    const int per = box->kind == VRTC_STRUCT ? box->fields : 1;
    const int had = box->m * box->n, need = m * n;
    // Growth that keeps every element at its linear position (columns
    // added to the same height, a column made longer, an empty array
    // filled) stays in place while the room lasts, and otherwise reserves
    // half as much again, as libvrt's growth does, so that an array grown
    // one element at a time costs amortised constant time per element.
    // Items beyond m*n*per hold nothing (never set, or all zero in room not
    // yet taken), so that the frees may release all of the room.
    if (need >= had && (m == box->m || (box->n <= 1 && n == 1) || had == 0)) {
        if (need * per > box->room) {
            std::int64_t room = static_cast<std::int64_t>(box->room) * 2;
            if (room < static_cast<std::int64_t>(need) * per) room = static_cast<std::int64_t>(need) * per;
            room = (room + 7) / 8 * 8;
            if (room > INT32_MAX) room = static_cast<std::int64_t>(need) * per;
            Matrix* items = newItems(static_cast<int>(room), 0);
            if (had * per > 0)
                std::memcpy(static_cast<void*>(items), box->items, sizeof(Matrix) * static_cast<std::size_t>(had * per));
            hostFree(box->items);
            box->items = items;
            box->room = static_cast<int>(room);
        }
        for (int k = had * per; k < need * per; ++k) {
            box->items[k] = vrtInitialMatrix;
            box->items[k].flags = NEVER_SET;
        }
        box->m = m;
        box->n = n;
        return;
    }
    Matrix* items = newItems(m * n * per);
    for (int j = 0; j < box->n; ++j)
        for (int i = 0; i < box->m; ++i)
            for (int f = 0; f < per; ++f) {
                Matrix* old = &box->items[(j * box->m + i) * per + f];
                if (i < m && j < n) {
                    items[(j * m + i) * per + f] = *old;
                    *old = vrtInitialMatrix;
                    old->flags = NEVER_SET;
                }
            }
    // What the new shape cuts off goes; the rest has moved.
    for (int k = 0; k < box->room; ++k) releaseValue(&box->items[k]);
    hostFree(box->items);
    box->items = items;
    box->room = m * n * per;
    box->m = m;
    box->n = n;
}

void vrtcShow(Matrix* a, const char* name) {
    if (!(a->flags & VRTC_BOXED)) {
        vrtcPrint(a, name);  // the display format's
        return;
    }
    showBox(a, name);
}

void vrtcParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    if (a->flags & VRTC_BOXED) {
        parenBox(dst, a, count, subs);
        return;
    }
    if (count < 1 || count > 2) fail("Only one or two subscripts are supported");
    if (dst->flags & VRTC_BOXED) releaseValue(dst);  // a matrix result: a box dst carried goes first
    if (count == 1)
        vrtcIndex1(dst, a, subs[0] ? vrtcNumeric(subs[0]) : nullptr);
    else
        vrtcIndex2(dst, a, subs[0] ? vrtcNumeric(subs[0]) : nullptr, subs[1] ? vrtcNumeric(subs[1]) : nullptr);
}

void vrtcParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b) {
    if ((a->flags & VRTC_BOXED) || (b->flags & VRTC_BOXED)) {
        parenAssignBox(a, count, subs, b);
        return;
    }
    if (count < 1 || count > 2) fail("Only one or two subscripts are supported");
    if (count == 1)
        vrtcAssign1(a, subs[0] ? vrtcNumeric(subs[0]) : nullptr, b);
    else
        vrtcAssign2(a, subs[0] ? vrtcNumeric(subs[0]) : nullptr, subs[1] ? vrtcNumeric(subs[1]) : nullptr, b);
}

}  // extern "C"

// ---- globals that hold cells and structures -------------------------------------
//
// libvrt's globals hold matrices; a global given a cell, a structure or a
// handle is kept here (libvrt's entry of the name set to []), until a
// matrix is assigned to it again or the library is unloaded.

namespace {

struct GlobalBox {
    char name[64];
    Matrix value;
};
constexpr int kGlobalBoxes = 256;
GlobalBox globalBoxes[kGlobalBoxes];

GlobalBox* globalBox(const char* name, bool add) {
    GlobalBox* free = nullptr;
    for (GlobalBox& g : globalBoxes) {
        if (g.name[0] != '\0' && std::strcmp(g.name, name) == 0) return &g;
        if (g.name[0] == '\0' && free == nullptr) free = &g;
    }
    if (!add) return nullptr;
    if (free == nullptr || std::strlen(name) >= sizeof free->name) fail("Too many global cells and structures.");
    std::strcpy(free->name, name);
    free->value = vrtInitialMatrix;
    return free;
}

struct ReleaseGlobals {
    ~ReleaseGlobals() {
        for (GlobalBox& g : globalBoxes)
            if (g.name[0] != '\0') vrtcFree(&g.value);
    }
} releaseGlobals;

}  // namespace

extern "C" {

void vrtcGetGlobal(Matrix* dst, const char* name) {
    if (GlobalBox* g = globalBox(name, false)) {
        vrtcCopy(dst, &g->value);
        return;
    }
    vrtcPrepare(dst, 1);
    vrtGetGlobal(dst, vrtTempQORStr(name));
    vrtcSettle(dst);
}

void vrtcSetGlobal(const char* name, Matrix* a) {
    if (vrtcIsBoxed(a)) {
        vrtcCopy(&globalBox(name, true)->value, a);
        Matrix none = vrtInitialMatrix;
        vrtSetGlobal(vrtTempQORStr(name), &none);
        return;
    }
    if (GlobalBox* g = globalBox(name, false)) {
        vrtcFree(&g->value);
        g->name[0] = '\0';
    }
    vrtSetGlobal(vrtTempQORStr(name), a);
}

}  // extern "C"

namespace vrtc {

// Each kind's subscripts are its family's.
void parenBox(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    switch (vrtcKind(a)) {
    case VRTC_CELL: cellParen(dst, a, count, subs); return;
    case VRTC_STRUCT: structParen(dst, a, count, subs); return;
    case VRTC_MAP: mapParen(dst, a, count, subs); return;
    default: handleParen(dst, a, count, subs); return;
    }
}

void parenAssignBox(Matrix* a, int count, Matrix* subs[], Matrix* b) {
    const int kind = vrtcIsBoxed(a) ? vrtcKind(a) : vrtcKind(b);
    if (kind == VRTC_MAP || vrtcKind(a) == VRTC_MAP)
        mapParenAssign(a, count, subs, b);
    else if (kind == VRTC_STRUCT)
        structParenAssign(a, count, subs, b);
    else if (kind == VRTC_CELL)
        cellParenAssign(a, count, subs, b);
    else
        handleParenAssign(a, count, subs, b);
}

}  // namespace vrtc
