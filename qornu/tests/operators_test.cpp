// The host's element-wise power and divisions.
#include <cmath>
#include <limits>

#include "operators_test.hpp"

namespace {

using host_test::cplx;
using host_test::near;
using host_test::Owned;
using host_test::real;
using host_test::Snapshot;

// Matches only through the equality test in near: for equal infinities the difference is NaN,
// which is within no tolerance.
constexpr double kInf = std::numeric_limits<double>::infinity();

using HostOp = Matrix* (*)(Matrix*, Matrix*);

struct Case {
    // Printed with a failed expectation, since all cases share one test body.
    const char* what;
    HostOp op;
    // Functions rather than matrices, so operands are built when a case runs and the static table
    // owns no host storage. The lambdas capture nothing, which lets them convert to these plain
    // pointers.
    Owned (*a)();
    Owned (*b)();
    // Expected shape of the result, not of the operands; a scalar operand takes the other's shape.
    int m, n;
    std::vector<double> re, im;  // im empty: a real result
    // Largest absolute error, applied to real and imaginary parts separately; 0 demands equal
    // values, though 0 and -0 still compare equal.
    double tol;
};

// Expected values follow from hand calculation. For the complex quotient, (1+2i)/(3-4i) =
// (1+2i)(3+4i)/25 = (-5+10i)/25 = -0.2+0.4i. For the cube root, -8 has modulus 8 and angle pi, so
// the result has modulus 2 and angle pi/3, which is 1 + sqrt(3)i and not the real root -2.
const Case kCases[] = {
    {"scalar base", hqoPower, [] { return real(1, 1, {2}); }, [] { return real(1, 3, {1, 2, 3}); },
     1, 3, {2, 4, 8}, {}, 0},
    {"scalar exponent", hqoPower, [] { return real(3, 1, {1, 2, 3}); }, [] { return real(1, 1, {2}); },
     3, 1, {1, 4, 9}, {}, 0},
    {"zero to a negative power", hqoPower, [] { return real(1, 1, {0}); },
     [] { return real(1, 1, {-1}); }, 1, 1, {kInf}, {}, 0},
    {"negative base, whole exponents", hqoPower, [] { return real(1, 1, {-2}); },
     [] { return real(1, 2, {2, 3}); }, 1, 2, {4, -8}, {}, 0},
    {"square root of a negative number is exact", hqoPower, [] { return real(1, 2, {-4, 4}); },
     [] { return real(1, 1, {0.5}); }, 1, 2, {0, 2}, {2, 0}, 0},
    {"cube root of -8 is complex", hqoPower, [] { return real(1, 1, {-8}); },
     [] { return real(1, 1, {1.0 / 3}); }, 1, 1, {1}, {std::sqrt(3.0)}, 1e-15},
    {"complex base, whole exponent", hqoPower, [] { return cplx(1, 2, {1, 1}, {2, 2}); },
     [] { return real(1, 2, {2, -1}); }, 1, 2, {-3, 0.2}, {4, -0.4}, 1e-16},
    {"i to the i is real", hqoPower, [] { return cplx(1, 1, {0}, {1}); },
     [] { return cplx(1, 1, {0}, {1}); }, 1, 1, {std::exp(-std::acos(-1.0) / 2)}, {}, 1e-16},
    {"real base, imaginary exponent", hqoPower, [] { return real(1, 1, {2}); },
     [] { return cplx(1, 1, {0}, {1}); }, 1, 1, {std::cos(std::log(2.0))}, {std::sin(std::log(2.0))},
     1e-16},
    {"zero to the zero", hqoPower, [] { return real(1, 1, {0}); }, [] { return real(1, 1, {0}); }, 1,
     1, {1}, {}, 0},
    {"right division by a scalar", hqoRdivide, [] { return real(1, 3, {1, 2, 3}); },
     [] { return real(1, 1, {2}); }, 1, 3, {0.5, 1, 1.5}, {}, 0},
    {"scalar over a row", hqoRdivide, [] { return real(1, 1, {2}); },
     [] { return real(1, 3, {1, 2, 4}); }, 1, 3, {2, 1, 0.5}, {}, 0},
    {"division by zero", hqoRdivide, [] { return real(1, 2, {1, -1}); },
     [] { return real(1, 1, {0}); }, 1, 2, {kInf, -kInf}, {}, 0},
    {"complex quotient", hqoRdivide, [] { return cplx(1, 1, {1}, {2}); },
     [] { return cplx(1, 1, {3}, {-4}); }, 1, 1, {-0.2}, {0.4}, 1e-16},
    {"complex over a real scalar", hqoRdivide, [] { return cplx(1, 2, {2, 4}, {6, 0}); },
     [] { return real(1, 1, {2}); }, 1, 2, {1, 2}, {3, 0}, 0},
    {"quotients with zero imaginary parts give a real result", hqoRdivide,
     [] { return cplx(1, 2, {2, 4}, {0, 0}); }, [] { return real(1, 1, {2}); }, 1, 2, {1, 2}, {}, 0},
    {"left division: b over a", hqoLdivide, [] { return real(1, 2, {1, 2}); },
     [] { return real(1, 2, {3, 4}); }, 1, 2, {3, 2}, {}, 0},
    {"left division by a scalar", hqoLdivide, [] { return real(1, 1, {4}); },
     [] { return cplx(2, 1, {2, 8}, {4, 0}); }, 2, 1, {0.5, 2}, {1, 0}, 0},
    {"a scalar with an empty operand", hqoPower, [] { return real(1, 1, {2}); },
     [] { return real(0, 3, {}); }, 0, 3, {}, {}, 0},
};

TEST(HostElementwise, KnownResults) {
    for (const Case& c : kCases) {
        Owned a = c.a(), b = c.b();
        const Snapshot sa(a.get()), sb(b.get());
        // Counted after the operands exist and before the operation, so a difference at the end
        // comes from the operation or its result.
        const long blocks = qornuLiveBlocks();
        Owned r(c.op(a.get(), b.get()));
        EXPECT_TRUE(near(r.get(), c.m, c.n, c.re, c.im, c.tol)) << c.what;
        // The snapshot compares the record's bytes too, so an operand whose array pointers or
        // flags changed fails even if its values are equal.
        EXPECT_TRUE(sa.sameAs(a.get()) && sb.sameAs(b.get())) << c.what << ": an operand changed";
        // The result must go before the count, or its own storage would show up as a difference.
        r.reset();
        EXPECT_EQ(qornuLiveBlocks(), blocks) << c.what;
    }
}

TEST(HostElementwise, NonConformantShapesAreErrors) {
    Owned a = real(2, 2, {1, 2, 3, 4});
    Owned b = real(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Owned row = real(1, 3, {1, 2, 3});
    // Empty is no exemption: 0x2 fails against 2x2 although the columns agree, while the table's
    // 0x3 operand is accepted because its partner is a scalar.
    Owned empty = real(0, 2, {});
    const long blocks = qornuLiveBlocks();
    EXPECT_RAISES(hqoPower(a.get(), b.get()), "Matrix dimensions must agree for .^ (2x2 and 3x3)");
    EXPECT_RAISES(hqoRdivide(row.get(), a.get()), "Matrix dimensions must agree for ./ (1x3 and 2x2)");
    // The shapes appear in argument order, also for left division, where the second argument is
    // the dividend.
    EXPECT_RAISES(hqoLdivide(a.get(), empty.get()), "Matrix dimensions must agree for .\\ (2x2 and 0x2)");
    // The operands are still alive and were in the first count, so equality means the three failed
    // calls left no block behind.
    EXPECT_EQ(qornuLiveBlocks(), blocks);
}

}  // namespace
