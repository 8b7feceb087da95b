// containers.Map: a handle value from keys (texts, or real numbers) to
// values of any kind. Its box (kind VRTC_MAP, vrtcrt.h) is shared by
// every copy and written in place, so that a change through one copy is
// seen through all, as the language's handle objects are.
//
// Layout: m the count of entries, n 1 (size(m) is [Count 1]); entry k's
// key at items[2k] and its value at items[2k+1], kept in the order of the
// keys (texts by character codes, a prefix first; numbers ascending), so
// that keys(m) and values(m) read them in order and a lookup is a binary
// search; items from 2m on are never set. `fields` is 1 for number keys,
// 0 for texts; `text` holds the key type and the value type, a blank
// between ("char any").
#include <cmath>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

constexpr const char* kMissing = "The specified key is not present in this container.";
constexpr const char* kKeyType = "Specified key type does not match the type expected for this container.";

bool isMap(const Matrix* a) { return vrtcKind(a) == VRTC_MAP; }
bool isText(const Matrix* a) { return !vrtcIsBoxed(a) && !(a->flags & NEVER_SET) && a->string_flag == 1; }
bool numberKeys(const VrtcBox* box) { return box->fields == 1; }

VrtcBox* mapOf(Matrix* a, const char* fn) {
    if (!isMap(a)) {
        vrt::Message msg;
        msg << fn << ": the first argument must be a containers.Map";
        fail(msg.text());
    }
    return vrtcBoxOf(a);
}

// A key of the map's type: a text row, or a real number.
void checkKey(const VrtcBox* box, Matrix* key) {
    if (numberKeys(box)) {
        if (vrtcIsBoxed(key) || isText(key) || countOf(key) != 1 || vrtcIsComplex(key)) fail(kKeyType);
    } else if (!isText(key) || key->m > 1) {
        fail(kKeyType);
    }
}

int compareKeys(const VrtcBox* box, Matrix* a, Matrix* b) {
    if (numberKeys(box)) return a->pr[0] < b->pr[0] ? -1 : a->pr[0] > b->pr[0] ? 1 : 0;
    const int na = countOf(a), nb = countOf(b);
    for (int k = 0; k < na && k < nb; ++k)
        if (a->pr[k] != b->pr[k]) return a->pr[k] < b->pr[k] ? -1 : 1;
    return na < nb ? -1 : na > nb ? 1 : 0;
}

// The place of key among the entries: *found when it is there, else
// where it would go.
int find(const VrtcBox* box, Matrix* key, bool* found) {
    int lo = 0, hi = box->m;
    while (lo < hi) {
        const int mid = lo + (hi - lo) / 2;
        const int c = compareKeys(box, &box->items[2 * mid], key);
        if (c == 0) {
            *found = true;
            return mid;
        }
        if (c < 0)
            lo = mid + 1;
        else
            hi = mid;
    }
    *found = false;
    return lo;
}

// The value type's rule for a value put in.
void checkValue(const VrtcBox* box, Matrix* v) {
    const char* type = std::strchr(box->text, ' ') + 1;
    if (std::strcmp(type, "any") == 0) return;
    const bool ok = std::strcmp(type, "char") == 0 ? isText(v) && v->m <= 1
                                                   : !vrtcIsBoxed(v) && !isText(v) && countOf(v) == 1;
    if (!ok) fail("Specified value type does not match the type expected for this container.");
}

// m(key) = v: the entry replaced, or a new one in its place.
void put(Matrix* map, Matrix* key, Matrix* v) {
    VrtcBox* box = vrtcBoxOf(map);
    checkKey(box, key);
    checkValue(box, v);
    bool found;
    const int at = find(box, key, &found);
    if (found) {
        vrtcCopy(&box->items[2 * at + 1], v);
        return;
    }
    if (2 * box->m + 2 > box->room) {
        const int room = box->room < 8 ? 8 : box->room * 2;
        auto* items = static_cast<Matrix*>(hostCalloc(static_cast<std::size_t>(room), sizeof(Matrix)));
        for (int k = 0; k < room; ++k) items[k].flags = NEVER_SET;
        for (int k = 0; k < 2 * box->m; ++k) items[k] = box->items[k];
        hostFree(box->items);
        box->items = items;
        box->room = room;
    }
    // The entries from `at` on move up one; the new one is never set
    // until its copies are made.
    std::memmove(&box->items[2 * at + 2], &box->items[2 * at],
                 static_cast<std::size_t>(2 * (box->m - at)) * sizeof(Matrix));
    for (int k = 0; k < 2; ++k) {
        box->items[2 * at + k] = vrtInitialMatrix;
        box->items[2 * at + k].flags = NEVER_SET;
    }
    ++box->m;
    vrtcCopy(&box->items[2 * at], key);
    if (!numberKeys(box)) box->items[2 * at].m = 1;  // '' keys as a 1x0 text
    vrtcCopy(&box->items[2 * at + 1], v);
}

// The type names a constructor takes.
const char* typeName(Matrix* a, bool key) {
    static const char* const kKeys[] = {"char", "double", "single", "int32", "uint32", "int64", "uint64"};
    static const char* const kValues[] = {"any", "char", "double", "single", "logical", "int8", "uint8",
                                          "int16", "uint16", "int32", "uint32", "int64", "uint64"};
    const char* const* names = key ? kKeys : kValues;
    const int count = key ? 7 : 13;
    for (int k = 0; k < count; ++k)
        if (textIs(a, names[k], false)) return names[k];
    fail(key ? "The KeyType must be 'char', 'double', 'single', 'int32', 'uint32', 'int64' or 'uint64'."
             : "Unsupported ValueType.");
}

// The count of keys an argument of the constructor stands for: a cell's
// items, a text one, a numeric array its elements.
int keyCount(Matrix* keys) { return vrtcKind(keys) == VRTC_CELL || !isText(keys) ? vrtcRows(keys) * vrtcColumns(keys) : 1; }
// Key k of them, in the scratch record w when it is an element.
Matrix* keyAt(Matrix* keys, int k, Matrix* w) {
    if (vrtcKind(keys) == VRTC_CELL) return &vrtcBoxOf(keys)->items[k];
    if (isText(keys)) return keys;
    vrtCreateRealScalar(w, keys->pr[k]);
    return w;
}

}  // namespace

namespace vrtc {

void mapParen(Matrix* dst, Matrix* a, int count, Matrix* subs[]) {
    if (count != 1 || subs[0] == nullptr) fail("Only one key is allowed in a containers.Map subscript.");
    VrtcBox* box = vrtcBoxOf(a);
    checkKey(box, subs[0]);
    bool found;
    const int at = find(box, subs[0], &found);
    if (!found) fail(kMissing);
    // By a record of its own: dst may be the map's last holder.
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    vrtcCopy(&r[0], &box->items[2 * at + 1]);
    vrtcMove(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void mapParenAssign(Matrix* a, int count, Matrix* subs[], Matrix* b) {
    if (!isMap(a)) fail("Only a containers.Map takes a key as a subscript.");
    if (count != 1 || subs[0] == nullptr) fail("Only one key is allowed in a containers.Map subscript.");
    put(a, subs[0], b);
}

void mapProperty(Matrix* dst, Matrix* a, const char* name) {
    const VrtcBox* box = vrtcBoxOf(a);
    const char* types = box->text;
    const char* blank = std::strchr(types, ' ');
    if (std::strcmp(name, "Count") == 0) {
        vrtcFree(dst);
        vrtCreateRealScalar(dst, box->m);
    } else if (std::strcmp(name, "KeyType") == 0) {
        char key[16] = {0};
        std::memcpy(key, types, static_cast<std::size_t>(blank - types));
        vrtcFree(dst);
        vrtCreateString(dst, key);
    } else if (std::strcmp(name, "ValueType") == 0) {
        vrtcFree(dst);
        vrtCreateString(dst, blank + 1);
    } else {
        vrt::Message msg;
        msg << "Unrecognized property '" << name << "' for class 'containers.Map'.";
        fail(msg.text());
    }
}

void mapLines(Matrix* a) {
    const VrtcBox* box = vrtcBoxOf(a);
    const char* blank = std::strchr(box->text, ' ');
    beginTexts();
    Text* t = openText();
    printText(t, "  Map with properties:\n\n        Count: %d\n      KeyType: %.*s\n    ValueType: %s\n\n", box->m,
              static_cast<int>(blank - box->text), box->text, blank + 1);
    if (t->failed) closeTexts();
    vrtPuts(t->text);
    closeTexts();
}

void showMap(Matrix* a, const char* name) {
    beginTexts();
    Text* t = openText();
    printText(t, "%s = \n\n", name);
    if (t->failed) closeTexts();
    vrtPuts(t->text);
    closeTexts();
    mapLines(a);
}

}  // namespace vrtc

extern "C" {

void vrtcMapNew(Matrix* dst, int count, Matrix* args[]) {
    const char* keyType = nullptr;
    const char* valueType = "any";
    Matrix* keys = nullptr;
    Matrix* values = nullptr;
    int first = 0;
    if (count >= 2 && !(isText(args[0]) && (textIs(args[0], "KeyType", true) || textIs(args[0], "ValueType", true) ||
                                             textIs(args[0], "UniformValues", true)))) {
        keys = args[0], values = args[1];
        first = 2;
    }
    if ((count - first) % 2 != 0) fail("containers.Map: the options come in name, value pairs");
    for (int k = first; k < count; k += 2) {
        if (textIs(args[k], "KeyType", true))
            keyType = typeName(args[k + 1], true);
        else if (textIs(args[k], "ValueType", true))
            valueType = typeName(args[k + 1], false);
        else if (textIs(args[k], "UniformValues", true))
            fail("containers.Map: 'UniformValues' is not supported");
        else
            fail("containers.Map: the options are 'KeyType' and 'ValueType'");
    }
    if (keys != nullptr && keyType != nullptr) fail("containers.Map: 'KeyType' is given by the keys themselves");
    const int n = keys != nullptr ? keyCount(keys) : 0;
    if (keys != nullptr) {
        // The keys say their type: texts, or numbers.
        Matrix* k0 = vrtcKind(keys) == VRTC_CELL ? (n > 0 ? &vrtcBoxOf(keys)->items[0] : nullptr) : keys;
        keyType = k0 != nullptr && !isText(k0) ? "double" : "char";
        const bool cellValues = vrtcKind(values) == VRTC_CELL;
        if (n != 1 || vrtcKind(keys) == VRTC_CELL) {
            if (!cellValues || vrtcRows(values) * vrtcColumns(values) != n)
                fail("The number of keys and values must be the same.");
        }
    }
    if (keyType == nullptr) keyType = "char";
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    VrtcBox* box = vrtcNewBox(&r[0], VRTC_MAP, 0, 1, 0);
    box->fields = std::strcmp(keyType, "char") == 0 ? 0 : 1;
    const std::size_t kl = std::strlen(keyType), vl = std::strlen(valueType);
    box->text = static_cast<char*>(hostCalloc(kl + vl + 2, 1));
    std::memcpy(box->text, keyType, kl);
    box->text[kl] = ' ';
    std::memcpy(box->text + kl + 1, valueType, vl);
    for (int k = 0; k < n; ++k) {
        Matrix* key = keyAt(keys, k, &r[1]);
        const bool single = n == 1 && vrtcKind(keys) != VRTC_CELL && vrtcKind(values) != VRTC_CELL;
        Matrix* v = single ? values : &vrtcBoxOf(values)->items[k];
        if (n == 1 && vrtcKind(keys) != VRTC_CELL && vrtcKind(values) == VRTC_CELL && vrtcRows(values) * vrtcColumns(values) == 1)
            v = &vrtcBoxOf(values)->items[0];
        put(&r[0], key, v);
    }
    vrtcMove(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

void vrtcMapIsKey(Matrix* dst, Matrix* map, Matrix* key) {
    VrtcBox* box = mapOf(map, "isKey");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    const bool cell = vrtcKind(key) == VRTC_CELL;
    const int m = cell ? vrtcRows(key) : 1, n = cell ? vrtcColumns(key) : 1;
    vrtZerosMN(&r[0], m > 0 && n > 0 ? m : 0, m > 0 && n > 0 ? n : 0);
    for (int k = 0; k < m * n; ++k) {
        Matrix* one = cell ? &vrtcBoxOf(key)->items[k] : key;
        const bool typed = numberKeys(box) ? !vrtcIsBoxed(one) && !isText(one) && countOf(one) == 1
                                           : isText(one) && one->m <= 1;
        bool found = false;
        if (typed) find(box, one, &found);
        r[0].pr[k] = found ? 1.0 : 0.0;
    }
    vrtcMove(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

}  // extern "C"

namespace {

// keys(m) (values 0) and values(m) (values 1): a 1xN cell in the order
// of the keys; values(m, keysCell) the values of those keys, in the
// cell's shape.
void listOf(Matrix* dst, Matrix* map, Matrix* which, int values) {
    VrtcBox* box = mapOf(map, values ? "values" : "keys");
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    if (which == nullptr) {
        VrtcBox* list = vrtcNewBox(&r[0], VRTC_CELL, 1, box->m, 0);
        for (int k = 0; k < box->m; ++k) vrtcCopy(&list->items[k], &box->items[2 * k + values]);
    } else {
        if (vrtcKind(which) != VRTC_CELL) fail("values: the keys must be given as a cell array");
        const VrtcBox* asked = vrtcBoxOf(which);
        VrtcBox* list = vrtcNewBox(&r[0], VRTC_CELL, asked->m, asked->n, 0);
        for (int k = 0; k < asked->m * asked->n; ++k) {
            checkKey(box, &asked->items[k]);
            bool found;
            const int at = find(box, &asked->items[k], &found);
            if (!found) fail(kMissing);
            vrtcCopy(&list->items[k], &box->items[2 * at + 1]);
        }
    }
    vrtcMove(dst, &r[0]);
    vrtcLeaveFrame(&frame);
}

}  // namespace

extern "C" {

void vrtcMapKeys(Matrix* dst, Matrix* map) { listOf(dst, map, nullptr, 0); }
void vrtcMapValues(Matrix* dst, Matrix* map, Matrix* which) { listOf(dst, map, which, 1); }

void vrtcMapRemove(Matrix* dst, Matrix* map, Matrix* key) {
    VrtcBox* box = mapOf(map, "remove");
    const bool cell = vrtcKind(key) == VRTC_CELL;
    const int count = cell ? vrtcRows(key) * vrtcColumns(key) : 1;
    for (int k = 0; k < count; ++k) {
        Matrix* one = cell ? &vrtcBoxOf(key)->items[k] : key;
        checkKey(box, one);
        bool found;
        const int at = find(box, one, &found);
        if (!found) fail(kMissing);
        releaseValue(&box->items[2 * at]);
        releaseValue(&box->items[2 * at + 1]);
        std::memmove(&box->items[2 * at], &box->items[2 * at + 2],
                     static_cast<std::size_t>(2 * (box->m - at - 1)) * sizeof(Matrix));
        --box->m;
        for (int j = 0; j < 2; ++j) {
            box->items[2 * box->m + j] = vrtInitialMatrix;
            box->items[2 * box->m + j].flags = NEVER_SET;
        }
    }
    if (dst != nullptr) vrtcCopy(dst, map);
}

}  // extern "C"
