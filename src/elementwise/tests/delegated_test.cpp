// The operators handed to the host: the dispatcher and its ten entry points.
#include <cstring>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;

// A host operation that records what it was given and returns [a.m b.m].
std::vector<Matrix> seen;
Matrix* recorder(Matrix* a, Matrix* b) {
    // The copies are taken by value during the call, so a test can still check the fields as the
    // host saw them. Their pr pointers still refer to the operands' own storage. Each call
    // replaces the pair left by an earlier one.
    seen = {*a, *b};
    return vrt_test::hostReal(1, 2, {static_cast<double>(a->m), static_cast<double>(b->m)});
}

TEST(Delegated, OperandsReachTheHostInOrderAfterTheNeverSetRule) {
    Rec a(NEVER_SET | COMPLEX | STATIC);
    std::memset(a->name, 'x', sizeof a->name);  // garbage the reset must clear
    // With NEVER_SET, m and pr count as garbage: the reset must drop the pointer value 16 without
    // reading or freeing it.
    a->m = 99;
    a->pr = reinterpret_cast<double*>(16);
    Rec b = real(3, 1, {1, 2, 3});
    Rec dst;
    // Taken once both operands exist, so the difference checked at the end comes from the call
    // alone.
    const long blocks = qornuLiveBlocks();
    vrtCallSTANDALONE(dst, a, b, recorder);
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].m, 0);
    EXPECT_EQ(seen[0].pr, nullptr);
    EXPECT_EQ(seen[0].name[0], '\0');
    // Only NEVER_SET is cleared; the other two flags survive the reset.
    EXPECT_EQ(seen[0].flags, COMPLEX | STATIC);
    EXPECT_EQ(seen[1].pr, b->pr);
    EXPECT_EQ(a->flags, COMPLEX | STATIC);
    // The 0 is the first operand's m after the reset, where 99 would show that the host ran too
    // early; the 3 is the row count of b.
    EXPECT_TRUE(bitsEqual({0, 3}, re(dst)));
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1) << "dst owns the host's array, the record is gone";
}

TEST(Delegated, ANullSecondOperandIsReportedAfterTheFirstIsReset) {
    vshLineNumber = 4;
    Rec a(NEVER_SET);
    a->m = 5;
    Rec dst;
    // The vector is shared by the tests of this file, so it is emptied here for the last check to
    // prove that the operation never ran.
    seen.clear();
    EXPECT_RAISES(vrtCallSTANDALONE(dst, a, nullptr, recorder),
                  "Runtime Error: unary STANDALONE call, line 4");
    EXPECT_EQ(a->flags, 0);
    EXPECT_EQ(a->m, 0);
    EXPECT_TRUE(seen.empty());
    vshLineNumber = 0;
}

TEST(Delegated, EachEntryPointUsesItsHostOperation) {
    using Entry = void (*)(Matrix*, Matrix*, Matrix*);
    using HostOp = Matrix* (*)(Matrix*, Matrix*);
    const struct {
        const char* name;
        Entry entry;
        HostOp host;
    } cases[] = {
        {"vrtArrayPower", vrtArrayPower, hqoPower},
        {"vrtPower", vrtPower, hqoMpower},
        {"vrtArrayRightDivide", vrtArrayRightDivide, hqoRdivide},
        {"vrtRealArrayRightDivide", vrtRealArrayRightDivide, hqoRdivide},
        {"vrtRightDivide", vrtRightDivide, hqoMrdivide},
        {"vrtRealRightDivide", vrtRealRightDivide, hqoMrdivide},
        {"vrtArrayLeftDivide", vrtArrayLeftDivide, hqoLdivide},
        {"vrtRealArrayLeftDivide", vrtRealArrayLeftDivide, hqoLdivide},
        {"vrtLeftDivide", vrtLeftDivide, hqoMldivide},
        {"vrtRealLeftDivide", vrtRealLeftDivide, hqoMldivide},
    };
    // Operands on which the operations of each kind differ.
    Rec a = real(2, 2, {4, 1, 2, 3});
    Rec b = real(2, 2, {1, 2, 3, 5});
    Rec two = real(1, 1, {2});
    for (const auto& c : cases) {
        // Both powers get the exponent 2, for which they still differ: the first element of a is
        // 16 squared by itself and 4*4 + 2*1 = 18 as a matrix product.
        Matrix* second = c.host == hqoPower || c.host == hqoMpower ? two.get() : b.get();
        Rec dst;
        c.entry(dst, a, second);
        Matrix* expected = c.host(a, second);
        EXPECT_TRUE(bitsEqual(re(expected), re(dst))) << c.name;
        // The direct host call returns a record that no Rec owns, so it is freed by hand.
        hstFreeMatrix(expected);
    }
    // a / b solves x b = a, and a \ b solves a x = b.
    Rec x;
    vrtRightDivide(x, a, b);
    Rec back;
    vrtRightDivide(back, a, a);
    // Storage runs column by column, so pr[0] and pr[2] are the first row of x; times the first
    // column of b, {1, 2}, they must give a's first element, 4.
    EXPECT_NEAR(x->pr[0] * 1 + x->pr[2] * 2, 4, 1e-14);
    EXPECT_NEAR(back->pr[0], 1, 1e-15);
    Rec y;
    vrtLeftDivide(y, a, b);
    EXPECT_NEAR(4 * y->pr[0] + 2 * y->pr[1], 1, 1e-14);
    EXPECT_NEAR(1 * y->pr[0] + 3 * y->pr[1], 2, 1e-14);
}

TEST(Delegated, TheDestinationMayBeAnOperand) {
    Rec a = real(1, 3, {1, 2, 3});
    Rec two = real(1, 1, {2});
    const long blocks = qornuLiveBlocks();
    vrtArrayPower(a, a, two);
    EXPECT_EQ(a->n, 3);
    EXPECT_TRUE(bitsEqual({1, 4, 9}, re(a)));
    EXPECT_EQ(qornuLiveBlocks(), blocks) << "the old storage is released";
    // The divisor is also the destination and grows from 1x1 to 1x3; the host has already read the
    // 2 by then, giving 1/2, 4/2 and 9/2.
    vrtArrayRightDivide(two, a, two);
    EXPECT_TRUE(bitsEqual({0.5, 2, 4.5}, re(two)));
}

TEST(Delegated, HostErrorsAndComplexResults) {
    vshLineNumber = 7;
    Rec a = real(2, 2, {1, 2, 3, 4});
    Rec b = real(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    Rec dst = real(1, 1, {5});
    // The host raises this before returning a result, so the import is never reached and dst keeps
    // its 5.
    EXPECT_RAISES(vrtArrayPower(dst, a, b), "Matrix dimensions must agree for .^ (2x2 and 3x3)");
    EXPECT_TRUE(bitsEqual({5}, re(dst)));

    // A complex result needs a destination that can hold it.
    Rec base = real(1, 1, {-4});
    Rec half = real(1, 1, {0.5});
    Rec z(COMPLEX);
    vrtArrayPower(z, base, half);
    EXPECT_TRUE(bitsEqual({0}, re(z)));
    EXPECT_TRUE(bitsEqual({2}, vrt_test::im(z)));
    Rec r;
    // The power itself succeeds with 2i; the error comes from importing that result into a record
    // without COMPLEX.
    EXPECT_RAISES(vrtArrayPower(r, base, half),
                  "Runtime Error: Encountered a complex value where a real was expected, line 7");
    vshLineNumber = 0;
}

}  // namespace
