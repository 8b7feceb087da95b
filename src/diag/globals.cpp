// The global-variable table: values shared by name among all compiled
// functions of the process.
//
// The table is a list of entries, newest first, from the standard
// allocator. Each entry's record is COMPLEX | STATIC, so its arrays come
// from the static allocation chain and always include pi; the table owns
// these copies and hands out copies of them. Clearing an entry releases the
// entry and gives its arrays back to the chain: nothing can reach them.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "core/rules.hpp"
#include "libvrt/diag.h"

namespace {

constexpr int kKeyLength = 20;

struct GlobalEntry {
    GlobalEntry* next;
    char name[kKeyLength + 4];
    Matrix value;
};

GlobalEntry* tableHead = nullptr;

// The key is the name's first 20 character codes; names that agree in
// those denote the same global.
struct Key {
    explicit Key(const Matrix* name) {
        const std::size_t count = std::min<std::size_t>(vrt::elementCount(name), kKeyLength);
        vshDString(name->pr, static_cast<int>(count), text);
    }
    bool matches(const GlobalEntry* entry) const { return std::strcmp(entry->name, text) == 0; }
    char text[kKeyLength + 1];
};

// The link that points at the entry named by key, or at the null link
// ending the table.
GlobalEntry** findLink(const Key& key) {
    GlobalEntry** link = &tableHead;
    while (*link != nullptr && !key.matches(*link)) link = &(*link)->next;
    return link;
}

void releaseEntry(GlobalEntry* entry) {
    vrtFreeStorage(&entry->value, 3);
    std::free(entry);
}

}  // namespace

extern "C" {

VRT_API void vrtSetGlobal(Matrix* name, Matrix* value) {
    const Key key(name);
    GlobalEntry* entry = *findLink(key);
    if (entry == nullptr) {
        entry = static_cast<GlobalEntry*>(std::calloc(1, sizeof(GlobalEntry)));
        if (entry == nullptr) vshError("Out of memory");
        vshStrCpy(key.text, entry->name);
        entry->value = vrtInitialMatrix;
        entry->value.flags = COMPLEX | STATIC;
        entry->next = tableHead;
        tableHead = entry;
    }
    vrtCopy(&entry->value, value);
}

VRT_API void vrtGetGlobal(Matrix* dst, Matrix* name) {
    GlobalEntry* entry = *findLink(Key(name));
    if (entry != nullptr)
        vrtCopy(dst, &entry->value);
    else
        vrtAllocateMatrix(dst, 0, 0);
}

VRT_API void vrtGlobalClear(Matrix*, Matrix* name) {
    GlobalEntry** link = findLink(Key(name));
    GlobalEntry* entry = *link;
    if (entry == nullptr) return;
    *link = entry->next;
    releaseEntry(entry);
}

VRT_API void vrtAllGlobalClear(void) {
    while (tableHead != nullptr) {
        GlobalEntry* entry = tableHead;
        tableHead = entry->next;
        releaseEntry(entry);
    }
}

}  // extern "C"
