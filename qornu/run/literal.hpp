// Matrix-language literals for the runner's arguments: numbers (3, -2.5e3,
// Inf, NaN), complex numbers (3+4i, -2i), matrices ([1 2; 3 4], [1, 2, 3],
// []) and texts ('it''s'). A literal becomes a new host matrix.
#pragma once

#include <string>

#include "qornu/host/host.h"

namespace qornu {

struct LiteralError {
    std::size_t position;  // 1-based character position in the literal
    std::string what;
};

// Throws LiteralError when the text is not a literal it can read.
Matrix* parseLiteral(const std::string& text);

}  // namespace qornu
