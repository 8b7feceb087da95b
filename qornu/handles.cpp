// Function handles in the stand-in host: a text record marked with
// QORNU_HANDLE_TAG, and the table of compiled bodies by text that lets a
// handle one compiled library returned be called by another (qornu.h).
#include <cstring>
#include <string>
#include <vector>

#include "entry.hpp"
#include "qornu.h"

namespace {

struct Body {
    std::string text;
    void* code;
};

std::vector<Body>& bodies() {
    static auto* table = new std::vector<Body>;  // outlives static destructors
    return *table;
}

}  // namespace

extern "C" {

HST_API Matrix* qornuCreateHandle(const char* text, void* code) {
    return qornu::entry([text, code] {
        const int n = static_cast<int>(std::strlen(text));
        Matrix* h = hstCreateFull(1, n, 0);
        for (int k = 0; k < n; ++k) h->pr[k] = static_cast<unsigned char>(text[k]);
        h->string_flag = 1;
        h->storage_tag = QORNU_HANDLE_TAG;
        if (code != nullptr) {
            for (Body& b : bodies())
                if (b.text == text) {
                    b.code = code;
                    return h;
                }
            bodies().push_back(Body{text, code});
        }
        return h;
    });
}

HST_API void* qornuHandleCode(Matrix* h) {
    std::string text;
    const long count = static_cast<long>(h->m) * h->n;
    for (long k = 0; k < count; ++k) text += static_cast<char>(static_cast<int>(h->pr[k]));
    for (const Body& b : bodies())
        if (b.text == text) return b.code;
    return nullptr;
}

}  // extern "C"
