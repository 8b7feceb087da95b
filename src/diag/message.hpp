// Report texts are built here, in fixed buffers that never overflow: a
// piece that does not fit is cut and the text stays NUL-terminated.
#pragma once

#include <cstddef>
#include <climits>
#include <cstdint>

#include "core/rules.hpp"
#include "libvrt/diag.h"

namespace vrt {

// Digits of v in decimal ("-Inf" for INT_MIN) or upper-case hexadecimal
// without leading zeros, written at out with a NUL; returns the NUL's
// address. out needs room for 13 bytes. The exported builders and Message
// both format through these. formatMagnitude writes the decimal digits of
// any unsigned value (room for 21 bytes) and is what formatDecimal uses.
// Everything here is inline: libvrtcrt, which cannot call libvrt's hidden
// functions, builds its texts and raises its size reports with this code.
inline char* formatMagnitude(std::uint64_t v, char* out) {
    if (v >= 10) out = formatMagnitude(v / 10, out);
    *out++ = static_cast<char>('0' + v % 10);
    *out = '\0';
    return out;
}

inline char* formatDecimal(int v, char* out) {
    if (v < 0) {
        *out++ = '-';
        if (v == INT_MIN) return vshStrCpy("Inf", out);  // the most negative int reads as "-Inf"
        v = -v;
    }
    return formatMagnitude(static_cast<std::uint64_t>(v), out);
}

inline char* formatHex(int v, char* out) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto u = static_cast<std::uint32_t>(v);
    int shift = 28;
    while (shift > 0 && ((u >> shift) & 0xF) == 0) shift -= 4;
    for (; shift >= 0; shift -= 4) *out++ = kDigits[(u >> shift) & 0xF];
    *out = '\0';
    return out;
}

template <std::size_t N>
class BasicMessage {
public:
    BasicMessage() { buf_[0] = '\0'; }

    BasicMessage& operator<<(const char* s) { return append(s, N - 1); }
    BasicMessage& operator<<(char c) {
        const char s[2] = {c, '\0'};
        return append(s, N - 1);
    }
    BasicMessage& operator<<(int v) {
        char digits[16];
        formatDecimal(v, digits);
        return append(digits, N - 1);
    }
    BasicMessage& hex(int v) {
        char digits[16];
        formatHex(v, digits);
        return append(digits, N - 1);
    }
    // Appends s but leaves `reserve` bytes free for what must follow.
    BasicMessage& appendLeaving(const char* s, std::size_t reserve) {
        return append(s, reserve < N - 1 ? N - 1 - reserve : 0);
    }

    const char* text() const { return buf_; }
    std::size_t length() const { return len_; }

private:
    BasicMessage& append(const char* s, std::size_t limit) {
        while (*s && len_ < limit) buf_[len_++] = *s++;
        buf_[len_] = '\0';
        return *this;
    }

    char buf_[N];
    std::size_t len_ = 0;
};

// Every report is assembled in 256 bytes, terminator included.
using Message = BasicMessage<256>;

// The element limit of every record shape (kMaxElements): an m x n shape
// beyond it raises "Matrix too large: <m>x<n>", the extents in full even
// where they pass the int range (sums of two extents do).
inline void checkElementLimit(std::int64_t m, std::int64_t n) {
    if (m * n <= kMaxElements) return;
    char mText[24], nText[24];
    formatMagnitude(static_cast<std::uint64_t>(m), mText);
    formatMagnitude(static_cast<std::uint64_t>(n), nText);
    Message msg;
    msg << "Matrix too large: " << mText << "x" << nText;
    vshError(msg.text());
}

}  // namespace vrt
