// Text functions: comparison, substring search, letter test and case
// conversion.
//
// A text is any record seen as its elements in storage order; the
// operations work on element values, so numeric records are accepted too.
// vrtStrcmp and vrtFindstr apply the NEVER_SET rule to both operands and
// compare elements by IEEE equality (a NaN equals nothing, -0 equals +0),
// an absent pi counting as zeros. The element maps start from a copy of
// the source (or work in place) and change only real parts.
#include <cstdint>

#include "core/element_loop.hpp"
#include "core/rules.hpp"
#include "libvrt/core.h"
#include "libvrt/reduce.h"
#include "text/char_tables.hpp"

namespace {

// Imaginary part i of a (absent: zero) against imaginary part j of b.
bool imagEqual(const Matrix* a, std::size_t i, const Matrix* b, std::size_t j) {
    if (a->pi != nullptr && b->pi != nullptr) return a->pi[i] == b->pi[j];
    if (a->pi != nullptr) return vrt::isZero(a->pi[i]);
    if (b->pi != nullptr) return vrt::isZero(b->pi[j]);
    return true;
}

// Does pattern occur in text at start position s? Real parts first, then
// imaginary parts.
bool matchesAt(const Matrix* text, std::size_t s, const Matrix* pattern, std::size_t length) {
    for (std::size_t j = 0; j < length; ++j)
        if (!(text->pr[s + j] == pattern->pr[j])) return false;
    for (std::size_t j = 0; j < length; ++j)
        if (!imagEqual(text, s + j, pattern, j)) return false;
    return true;
}

// Replaces every real part by the table entry of its character code.
void mapCodes(Matrix* a, const vrt::CharTable& table) {
    vrt::mapElements(a->pr, a->pr, vrt::elementCount(a),
                     [&table](double x) { return static_cast<double>(table[vrt::charCode(x)]); });
}

void convertCase(Matrix* dst, Matrix* src, const vrt::CharTable& table) {
    vrtCopy(dst, src);
    if (dst->string_flag == 1) mapCodes(dst, table);
}

}  // namespace

extern "C" {

VRT_API int vrtStrcmp(Matrix* a, Matrix* b) {
    vrt::resetIfNeverSet(a);
    vrt::resetIfNeverSet(b);
    if (a->m != b->m || a->n != b->n) return 0;
    const std::size_t count = vrt::elementCount(a);
    for (std::size_t i = 0; i < count; ++i)
        if (!(a->pr[i] == b->pr[i])) return 0;
    for (std::size_t i = 0; i < count; ++i)
        if (!imagEqual(a, i, b, i)) return 0;
    return 1;
}

VRT_API void vrtFindstr(Matrix* dst, Matrix* a, Matrix* b) {
    vrt::resetIfNeverSet(a);
    vrt::resetIfNeverSet(b);
    vrt::ResultTarget target(dst, dst == a || dst == b);
    if (!target.isTemporary()) dst->string_flag = 0;

    const std::size_t lengthA = vrt::elementCount(a), lengthB = vrt::elementCount(b);
    if (lengthA == 0 || lengthB == 0) {
        vrtAllocateMatrix(dst, 0, 0);
        return;
    }
    // The shorter operand is the pattern; of equal lengths, the second.
    const bool aIsPattern = lengthA < lengthB;
    const Matrix* pattern = aIsPattern ? a : b;
    const Matrix* text = aIsPattern ? b : a;
    const std::size_t patternLength = aIsPattern ? lengthA : lengthB;
    const std::size_t positions = (aIsPattern ? lengthB : lengthA) - patternLength + 1;

    Matrix* t = target.get();
    const bool fresh = vrt::allocateFresh(t, 1, static_cast<int>(positions));
    int matches = 0;
    for (std::size_t s = 0; s < positions; ++s)
        if (matchesAt(text, s, pattern, patternLength)) t->pr[matches++] = static_cast<double>(s + 1);
    // Positions are real: a reused pi must not lend them imaginary parts.
    vrt::clearStaleImaginary(t, static_cast<std::size_t>(matches), fresh);
    t->n = matches;
    target.finish(vrt::ResultTarget::kReleaseIfOwning, true);
}

VRT_API void vrtIsLetter(Matrix* dst, Matrix* src) {
    vrtCopy(dst, src);
    mapCodes(dst, vrt::kLetterTable);
    dst->string_flag = 0;  // truth values, not characters
}

VRT_API void vrtLower(Matrix* dst, Matrix* src) { convertCase(dst, src, vrt::kLowerTable); }

VRT_API void vrtUpper(Matrix* dst, Matrix* src) { convertCase(dst, src, vrt::kUpperTable); }

}  // extern "C"
