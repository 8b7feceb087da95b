// Per-element rules shared by the scalar helpers and the element loops.
//
// Each rule is written once here and inlined into both its exported scalar
// helper and the loops over whole matrices, so the two agree bit for bit.
// The rules are written as selections between values computed on every
// path (no floating-point step inside a branch), which lets the compiler
// turn an element loop into vector code.
#pragma once

#include <cmath>

#include "core/rules.hpp"

namespace vrt {

// From 2^52 on every double is a whole number.
inline constexpr double kWholeFrom = 4503599627370496.0;

// floor(y) for y >= 0 or NaN, exactly. Below 2^52 the sum y + 2^52 lands
// where the spacing of doubles is 1, so it rounds y to a nearest whole
// number and the subtraction is exact; that number is one too large when
// it rounded upward. Needs round-to-nearest and double arithmetic (no
// wider intermediates, no reassociation), which the build guarantees.
inline double floorNonNegative(double y) {
    const double nearest = (y + kWholeFrom) - kWholeFrom;
    const double below = nearest - (nearest > y ? 1.0 : 0.0);
    return y < kWholeFrom ? below : y;
}

// Half away from zero: t = floor(|x| + 0.5) with the sum rounded to double
// first, negated for negative x. Multiplying by -1 negates exactly; -0.0
// is not negative and gives +0.0, NaN passes unchanged.
inline double roundHalfAway(double x) {
    const double sign = x < 0 ? -1.0 : 1.0;
    return floorNonNegative(x * sign + 0.5) * sign;
}

// The magnitude of x + iy without forming x^2 + y^2: the larger part times
// sqrt(1 + q^2), q the smaller part over the larger. A NaN or negligible q
// counts as 0, so the larger part is returned as it is.
inline double magnitude(double x, double y) {
    const double ax = x < 0 ? -x : x;
    const double ay = y < 0 ? -y : y;
    double big, q;
    if (ax > ay) {
        big = ax;
        q = ay / ax;
    } else if (isZero(ay)) {
        big = 0.0;
        q = 0.0;
    } else {
        big = ay;
        q = ax / ay;
    }
    // One unit in the last place above the double nearest to 1e-50.
    if (!(q >= 1.0000000000000001e-50)) q = 0.0;
    const double t = 1 + q * q;
    return t == 1.0 ? big : std::sqrt(t) * big;
}

// 1 for positive and NaN, +0 for either zero, -1 for negative.
inline double realSign(double x) { return !(x <= 0) ? 1.0 : (x < 0 ? -1.0 : 0.0); }

}  // namespace vrt
