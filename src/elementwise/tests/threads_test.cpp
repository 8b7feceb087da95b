// Element-wise operations shared between threads: every thread count gives
// the bits of the single thread, out of place and in place, for operands
// long enough to be split (with a length no share size divides) holding
// signed zeros, NaN, infinities, halves and widely different magnitudes.
#include <cmath>
#include <limits>
#include <random>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::im;
using vrt_test::re;
using vrt_test::Rec;

constexpr std::size_t kCount = 3 * (std::size_t{1} << 16) + 13;

std::vector<double> values(std::uint64_t seed) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double specials[] = {0.0, -0.0, inf, -inf, nan, -nan, 0.5, -2.5, 1.0, -1.0, 5e-324};
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    std::uniform_int_distribution<int> exponent(-30, 30);
    std::vector<double> v(kCount);
    for (std::size_t i = 0; i < kCount; ++i)
        v[i] = i % 7 == 0 ? specials[(i / 7) % 11] : std::ldexp(unit(rng), exponent(rng));
    return v;
}

// apply(inPlace) computes the operation into a fresh record or into its
// operand; each way is compared with the same way on one thread.
template <class Apply>
void expectSameBitsAtEveryThreadCount(const char* name, Apply apply) {
    SCOPED_TRACE(name);
    for (bool inPlace : {false, true}) {
        SCOPED_TRACE(inPlace ? "in place" : "into a fresh record");
        Rec single = [&] {
            vrt_test::ScopedThreads threads("1");
            return apply(inPlace);
        }();
        for (const std::string& count : vrt_test::kThreadCounts) {
            SCOPED_TRACE("VRT_NUM_THREADS=" + count);
            vrt_test::ScopedThreads threads(count);
            Rec got = apply(inPlace);
            EXPECT_TRUE(bitsEqual(re(single), re(got)));
            EXPECT_TRUE(bitsEqual(im(single), im(got)));
        }
    }
}

TEST(ElementThreads, OneOperandFunctionsGiveTheSingleThreadsBits) {
    using Op = void (*)(Matrix*, Matrix*);
    struct Case {
        const char* name;
        Op op;
        bool complex;  // also on a complex operand
    };
    const Case cases[] = {
        {"abs", vrtAbs, true},     {"fix", vrtFix, true},     {"round", vrtRound, true},
        {"floor", vrtFloor, true}, {"ceil", vrtCeil, true},   {"sign", vrtSign, true},
        {"sqrt", vrtSqrt, false},  {"sin", vrtSin, false},    {"cos", vrtCos, false},
        {"tan", vrtTan, false},    {"asin", vrtAsin, false},  {"acos", vrtAcos, false},
        {"atan", vrtAtan, false},  {"log", vrtLog, false},    {"log10", vrtLog10, false},
    };
    const std::vector<double> pr = values(1), pi = values(2);
    const int n = static_cast<int>(kCount);
    for (const Case& c : cases)
        for (bool complex : {false, true}) {
            if (complex && !c.complex) continue;
            expectSameBitsAtEveryThreadCount(c.name, [&](bool inPlace) {
                Rec src = complex ? vrt_test::cplx(1, n, pr, pi) : vrt_test::real(1, n, pr);
                if (inPlace) {
                    c.op(src, src);
                    return src;
                }
                Rec dst;
                c.op(dst, src);
                return dst;
            });
        }
}

TEST(ElementThreads, TwoOperandFunctionsGiveTheSingleThreadsBits) {
    using Op = void (*)(Matrix*, Matrix*, Matrix*);
    const std::pair<const char*, Op> cases[] = {{"atan2", vrtAtan2}, {"real power", vrtRealPower}};
    const std::vector<double> a = values(3), b = values(4);
    const int n = static_cast<int>(kCount);
    for (const auto& [name, op] : cases)
        for (int scalar : {0, 1, 2}) {  // neither operand, the first or the second is 1x1
            expectSameBitsAtEveryThreadCount(name, [&, op = op, scalar = scalar](bool inPlace) {
                Rec x = scalar == 1 ? vrt_test::real(1, 1, {0.75}) : vrt_test::real(n, 1, a);
                Rec y = scalar == 2 ? vrt_test::real(1, 1, {-1.5}) : vrt_test::real(n, 1, b);
                if (inPlace) {
                    Rec& into = scalar == 1 ? y : x;
                    op(into, x, y);
                    return std::move(into);
                }
                Rec dst;
                op(dst, x, y);
                return dst;
            });
        }
}

}  // namespace
