// Matrix-language literals for the runner's arguments, each as the
// language gives it: numbers (3, -2.5e3, Inf, NaN, pi, true, false),
// complex numbers (3+4i, -2i), texts ('it''s', "a\tb"), ranges (1:5,
// 0:0.25:1), the constructors zeros, ones and eye (and the constants
// above) with constant sizes (zeros(2), ones(2, 3), eye([2 3])), and
// brackets that concatenate any of these ([1 2; 3 4], ['ab'; 'cd'],
// [1:3 zeros(1, 2)], []), cells ({1, 'two'; [3 4], {5}}, {}) and
// structures of one element (struct('a', 1, 'b', {2, 3})), which become
// the host's cells and structures (qornu.h). A literal becomes a new host
// matrix.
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
