// The three character-class tables, indexed by an 8-bit character code:
// the letter test (1 for a letter, 0 otherwise) and the two case maps
// (every code not listed maps to itself). They are built at compile time
// from the range lists below, which are the whole definition.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace vrt {

using CharTable = std::array<std::uint8_t, 256>;

namespace chars {

// Codes first..last map to to..to + (last - first).
struct Range {
    int first, last, to;
};

constexpr Range kLetters[] = {
    {0x41, 0x5a, 1}, {0x61, 0x7a, 1}, {0x8a, 0x8a, 1}, {0x8c, 0x8c, 1}, {0x9a, 0x9a, 1},
    {0x9c, 0x9c, 1}, {0x9f, 0x9f, 1}, {0xc0, 0xd6, 1}, {0xd8, 0xf6, 1}, {0xf8, 0xff, 1},
};
constexpr Range kToLower[] = {
    {0x41, 0x5a, 0x61}, {0x8a, 0x8a, 0x9a}, {0x8c, 0x8c, 0x9c},
    {0x9f, 0x9f, 0xff}, {0xc0, 0xd6, 0xe0}, {0xd8, 0xde, 0xf8},
};
constexpr Range kToUpper[] = {
    {0x61, 0x7a, 0x41}, {0x9a, 0x9a, 0x8a}, {0x9c, 0x9c, 0x8c},
    {0xe0, 0xf6, 0xc0}, {0xf8, 0xfe, 0xd8}, {0xff, 0xff, 0x9f},
};

// With `constant` every code of a range gets `to` itself (the letter flag)
// rather than consecutive values. Unlisted codes get 0, or themselves with
// `identity`.
template <std::size_t N>
constexpr CharTable build(const Range (&ranges)[N], bool identity, bool constant) {
    CharTable t{};
    for (int c = 0; c < 256; ++c) t[c] = identity ? static_cast<std::uint8_t>(c) : 0;
    for (const Range& r : ranges)
        for (int c = r.first; c <= r.last; ++c)
            t[c] = static_cast<std::uint8_t>(constant ? r.to : r.to + (c - r.first));
    return t;
}

}  // namespace chars

inline constexpr CharTable kLetterTable = chars::build(chars::kLetters, false, true);
inline constexpr CharTable kLowerTable = chars::build(chars::kToLower, true, false);
inline constexpr CharTable kUpperTable = chars::build(chars::kToUpper, true, false);

}  // namespace vrt
