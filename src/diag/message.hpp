// Report texts are built here, in fixed buffers that never overflow: a
// piece that does not fit is cut and the text stays NUL-terminated.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vrt {

// Digits of v in decimal ("-Inf" for INT_MIN) or upper-case hexadecimal
// without leading zeros, written at out with a NUL; returns the NUL's
// address. out needs room for 13 bytes. The exported builders and Message
// both format through these. formatMagnitude writes the decimal digits of
// any unsigned value (room for 21 bytes) and is what formatDecimal uses.
char* formatDecimal(int v, char* out);
char* formatHex(int v, char* out);
char* formatMagnitude(std::uint64_t v, char* out);

// The element limit of every record shape (kMaxElements): an m x n shape
// beyond it raises "Matrix too large: <m>x<n>", the extents in full even
// where they pass the int range (sums of two extents do).
void checkElementLimit(std::int64_t m, std::int64_t n);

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

}  // namespace vrt
