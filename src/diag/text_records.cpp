// Text records (one row of character codes, string_flag 1), the feval name
// buffer, the ring of 16 text records, and the program's arguments.
//
// Destinations may be in any state (vrtAllocateMatrix brings a never-set
// one into shape). A ring record borrows its slot's 64-code buffer for a
// text of up to 63 characters and owns host storage for a longer one; that
// storage is given back when the slot is next used, so the ring holds at
// most one block per slot.
#include <cstring>

#include "core/ring.hpp"
#include "core/rules.hpp"
#include "libvrt/diag.h"

namespace {

constexpr std::size_t kSlotCodes = 64;
constexpr std::size_t kFevalNameRoom = 64;

struct TextSlot {
    Matrix record;
    double codes[kSlotCodes];
};

vrt::Ring<TextSlot, 16> textRing;

char fevalName[kFevalNameRoom];

int argumentCount = 0;
char** argumentVector = nullptr;

// Codes are the unsigned byte values: byte 200 is 200.0, not -56.0.
void writeCodes(double* pr, const char* text, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) pr[i] = static_cast<unsigned char>(text[i]);
}

}  // namespace

extern "C" {

VRT_API void vrtCreateString(Matrix* dst, const char* text) {
    const std::size_t k = std::strlen(text);
    writeCodes(vrt::sizeReal(dst, 1, static_cast<int>(k)), text, k);
    dst->string_flag = 1;
}

VRT_API void vrtSetString(Matrix* dst, Matrix* src) {
    vrtCopy(dst, src);
    dst->string_flag = 1;
}

VRT_API char* vrtGetString(Matrix* a) {
    if (a->string_flag != 1) vshError("First argument to 'feval' must be a string");
    const std::size_t k = vrt::elementCount(a);
    if (k >= kFevalNameRoom) vshError("Callback function name must be less than 64 characters");
    vshDString(a->pr, static_cast<int>(k), fevalName);
    return fevalName;
}

VRT_API Matrix* vrtTempQORStr(const char* text) {
    TextSlot& slot = textRing.take();
    Matrix* r = &slot.record;
    vrt::releaseGrownStorage(r, slot.codes);

    const std::size_t k = std::strlen(text);
    if (k < kSlotCodes) {
        r->m = 1;
        r->n = static_cast<int>(k);
        r->pr = slot.codes;
        r->capacity = -1;
    } else {
        // Emptied first: sized from the slot's old shape, the allocation
        // would carry codes over from the 64-code buffer it borrowed.
        r->m = 0;
        r->n = 0;
        r->pr = nullptr;
        r->pi = nullptr;
        r->capacity = 0;
        vrtAllocateMatrix(r, 1, static_cast<int>(k));
    }
    writeCodes(r->pr, text, k);
    r->pi = nullptr;
    r->string_flag = 1;
    return r;
}

VRT_API void vrtSetArgs(int argc, char** argv) {
    argumentCount = argc - 1;
    argumentVector = argv;
}

VRT_API int vrtArgc(void) { return argumentCount; }

// Index 0 is the program name; the count excludes it, so index == count is
// the last argument.
VRT_API void vrtArgv(Matrix* dst, int index) {
    if (argumentVector == nullptr || index < 0 || index > argumentCount)
        vrtAllocateMatrix(dst, 0, 0);
    else
        vrtCreateString(dst, argumentVector[index]);
}

}  // extern "C"
