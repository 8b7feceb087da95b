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
#include <optional>

#include "kernels/element_loop.hpp"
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

// Element i of x against element j of y: real parts, then imaginary parts.
// Transitive wherever it holds (a NaN equals nothing), which is all the
// border table below relies on.
bool sameElement(const Matrix* x, std::size_t i, const Matrix* y, std::size_t j) {
    return x->pr[i] == y->pr[j] && imagEqual(x, i, y, j);
}

// The 1-based start positions of pattern in text, written to out in
// ascending order; returns their count. Linear in the two lengths: the
// border table (longest proper prefix of pattern[0..q] that is also its
// suffix) tells how far a partial match can carry on after a mismatch or a
// full match, so no text element is compared more than twice.
int findAll(const Matrix* text, std::size_t textLength, const Matrix* pattern, std::size_t patternLength,
            std::size_t* border, double* out) {
    border[0] = 0;
    for (std::size_t q = 1, k = 0; q < patternLength; ++q) {
        while (k > 0 && !sameElement(pattern, q, pattern, k)) k = border[k - 1];
        if (sameElement(pattern, q, pattern, k)) ++k;
        border[q] = k;
    }
    int matches = 0;
    for (std::size_t i = 0, q = 0; i < textLength; ++i) {
        while (q > 0 && !sameElement(text, i, pattern, q)) q = border[q - 1];
        if (sameElement(text, i, pattern, q)) ++q;
        if (q == patternLength) {
            out[matches++] = static_cast<double>(i + 2 - patternLength);
            q = border[q - 1];
        }
    }
    return matches;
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

    // The border table: on the stack for short patterns; a long one's
    // block is the last request, so no request can fail while it is held.
    constexpr std::size_t kShortPattern = 256;
    std::size_t shortBorder[kShortPattern];
    std::optional<vrt::HostBlock> longBorder;
    if (patternLength > kShortPattern) longBorder.emplace(patternLength, sizeof(std::size_t));
    std::size_t* border = longBorder ? static_cast<std::size_t*>(longBorder->get()) : shortBorder;
    const int matches = findAll(text, aIsPattern ? lengthB : lengthA, pattern, patternLength, border, t->pr);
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
