// ones, zeros, zeros shaped like a model, and scalars replicated by
// subscripts of ones.
#include <limits>

#include "index_test.hpp"

namespace {

using namespace index_test;

// Exercises the calls that fill a destination record with one repeated value: ones, zeros, zeros
// in another record's shape, and a scalar spread over the shape its subscripts imply. Shape and
// contents are checked apart, and the expected vectors tell -0.0 from 0.0. Several tests reuse one
// destination from call to call, so the storage, shape and values an earlier call leaves are the
// starting point of the next and the calls cannot be reordered freely.
class Fill : public IndexTest {};

// The two blanks before "Try" belong to the expected text.
const char* const kOnesNegative = "Negative matrix size in ones(A).  Try ones(size(A)).";
const char* const kZerosNegative = "Negative matrix size in zeros(A).  Try zeros(size(A)).";

TEST_F(Fill, SizeVectorsGiveTheirFirstOneOrTwoSizes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A 2x1 size holding {2, 3} gives 2x2: its first value serves for both extents, as with a
    // scalar. Values are cut toward zero before their sign is judged, so {2.9, 3.1} gives 2x3 and
    // -0.5 gives an empty result, while NaN and 3e9, which an int cannot hold, end in the
    // negative-size report.
    struct Case {
        int m, n;
        std::vector<double> size;
        int wantM, wantN;  // -1: the negative-size report
    } cases[] = {
        {1, 2, {2, 3}, 2, 3},   {1, 1, {4}, 4, 4},       {1, 3, {2, 3, 7}, 2, 3},
        {2, 1, {2, 3}, 2, 2},   {1, 2, {2.9, 3.1}, 2, 3}, {1, 2, {0, 5}, 0, 0},
        {1, 2, {-0.5, 2}, 0, 0}, {1, 2, {-1, 2}, -1, -1}, {1, 2, {2, -1}, -1, -1},
        {1, 2, {nan, 2}, -1, -1}, {1, 2, {2, 3e9}, -1, -1}, {0, 0, {}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Rec size = real(c.m, c.n, c.size);
        // Only ones has an imaginary array, so its fill must write 1.0 to one array and 0.0 to the
        // other.
        Rec ones(COMPLEX), zeros;
        if (c.wantM < 0) {
            EXPECT_RAISES(vrtOnes(ones, size), runtimeError(kOnesNegative));
            EXPECT_RAISES(vrtZeros(zeros, size), runtimeError(kZerosNegative));
            continue;
        }
        vrtOnes(ones, size);
        vrtZeros(zeros, size);
        // The reporting cases have left this turn of the loop by now; a wantM of -1 would convert
        // to a huge count.
        const std::size_t count = static_cast<std::size_t>(c.wantM) * c.wantN;
        EXPECT_EQ(ones->m, c.wantM);
        EXPECT_EQ(ones->n, c.wantN);
        EXPECT_EQ(zeros->m, c.wantM);
        EXPECT_EQ(zeros->n, c.wantN);
        EXPECT_TRUE(bitsEqual(std::vector<double>(count, 1.0), re(ones)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(count, 0.0), im(ones)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(count, 0.0), re(zeros)));
    }
}

TEST_F(Fill, ReusedStorageIsOverwrittenEverywhere) {
    Rec a = cplx(1, 1, {7}, {-0.0});  // the allocation spreads the old value
    vrtZerosMN(a, 2, 2);
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, re(a)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(a)));
    a->pi[3] = 5.0;
    vrtOnesMN(a, 1, 3);
    EXPECT_TRUE(bitsEqual({1, 1, 1}, re(a)));
    EXPECT_TRUE(bitsEqual({0, 0, 0}, im(a)));
    // Negative zero compares equal to zero, so a fill that skipped a zero imaginary part would
    // leave the +0.0 stored by vrtOnesMN.
    vrtXpnd(a, -0.0, -0.0, 2, 1);
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, re(a)));
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, im(a)));

    Rec fresh(COMPLEX);
    vrtXpnd(fresh, -0.0, -0.0, 1, 2);  // fresh zeros are +0.0
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, re(fresh)));
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, im(fresh)));
}

TEST_F(Fill, ExtentsBelowOneGiveAnEmptyResult) {
    Rec a = real(2, 2, {1, 2, 3, 4});
    // The product of -2 and -3 is 6, so emptiness has to be judged from the extents and not from
    // their product.
    vrtOnesMN(a, -2, -3);
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->n, 0);
    // Read through pr because the 0x0 shape no longer covers the four old values.
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, std::vector<double>(a->pr, a->pr + 4)));  // nothing written
    vrtZerosMN(a, 0, 5);
    EXPECT_EQ(a->n, 0);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, std::vector<double>(a->pr, a->pr + 4)));
}

TEST_F(Fill, ZerosCopyShapeNeedsADefinedModel) {
    Rec model = real(3, 2, {1, 2, 3, 4, 5, 6});
    Rec a;
    vrtZerosCopyShape(a, model);
    EXPECT_EQ(a->m, 3);
    EXPECT_EQ(a->n, 2);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 0.0), re(a)));
    // With model and destination the same record, the shape must survive while the values go to
    // zero.
    vrtZerosCopyShape(model, model);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 0.0), re(model)));
    // Apart from its flags this record is filled with 0xA5 bytes, extents and pointers included,
    // so the report must come before any of them is used.
    Matrix never = neverSet();
    EXPECT_RAISES(vrtZerosCopyShape(a, &never), internalError("Taking 'imag' of an undefined variable"));
}

TEST_F(Fill, XpndWritesTheRealPartsBeforeReportingALostImaginaryPart) {
    Rec c(COMPLEX);
    vrtXpnd(c, 3.0, -4.0, 2, 2);
    EXPECT_TRUE(bitsEqual({3, 3, 3, 3}, re(c)));
    EXPECT_TRUE(bitsEqual({-4, -4, -4, -4}, im(c)));

    Rec r;
    // A real destination cannot hold an imaginary part, and 1e-300 counts as nontrivial however
    // small it is. NaN counts too, while the -0.0 further down equals zero and is dropped
    // silently.
    EXPECT_RAISES(vrtXpnd(r, 3.0, 1e-300, 1, 2), internalError("Nontrivial imaginary part was lost"));
    EXPECT_TRUE(bitsEqual({3, 3}, re(r)));
    EXPECT_RAISES(vrtXpnd(r, 3.0, std::numeric_limits<double>::quiet_NaN(), 1, 2),
                  internalError("Nontrivial imaginary part was lost"));
    vrtXpnd(r, 2.0, -0.0, 1, 2);
    EXPECT_TRUE(bitsEqual({2, 2}, re(r)));
    // Nothing is lost when there are no elements: a fresh COMPLEX record
    // sized 0x0 has no pi array and does not report.
    Rec empty(COMPLEX);
    vrtXpnd(empty, 1.0, 2.0, 0, 3);
    EXPECT_EQ(empty->m, 0);
}

TEST_F(Fill, ScalarsReplicateToTheShapeOfSubscriptsOfOnes) {
    Rec a;
    Rec s = real(1, 3, {1, 1, 1});
    vrtCreateRealConstantMatrix(a, 5.0, s);
    EXPECT_EQ(a->m, 1);
    EXPECT_TRUE(bitsEqual({5, 5, 5}, re(a)));
    Rec square = real(2, 2, {1, 1, 1, 1});
    vrtCreateRealConstantMatrix(a, 5.0, square);
    EXPECT_EQ(a->m, 2);
    EXPECT_TRUE(bitsEqual({5, 5, 5, 5}, re(a)));
    Rec empty;
    // An empty subscript has no element that breaks the all-ones rule, so it is accepted and
    // empties the 2x2 destination.
    vrtCreateRealConstantMatrix(a, 5.0, empty);
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->n, 0);
    // The destination may be the subscript itself.
    vrtCreateRealConstantMatrix(s, 2.0, s);
    EXPECT_TRUE(bitsEqual({2, 2, 2}, re(s)));

    // With two subscripts the extents are their element counts: two ones and three ones give 2x3,
    // hence six values.
    Rec i = real(1, 2, {1, 1}), j = real(1, 3, {1, 1, 1});
    Rec c(COMPLEX);
    vrtCreateConstant2DMatrix(c, 1.0, 2.0, i, j);
    EXPECT_EQ(c->m, 2);
    EXPECT_EQ(c->n, 3);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 1.0), re(c)));
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 2.0), im(c)));
    Rec r;
    EXPECT_RAISES(vrtCreateConstant2DMatrix(r, 1.0, 2.0, i, j), internalError("Nontrivial imaginary part was lost"));
    // i is subscript and destination at once, so its count of 2 must be read before the result
    // replaces its shape.
    vrtCreateRealConstant2DMatrix(i, 7.0, i, j);
    EXPECT_EQ(i->m, 2);
    EXPECT_EQ(i->n, 3);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 7.0), re(i)));
}

TEST_F(Fill, SubscriptsOfAScalarMustBeAllOnes) {
    const char* const text = "Subscript of scalar must be all ones";
    Rec a = real(1, 1, {9});
    // The comparison with one is exact: 1.0000000000000002 is the next double above 1 and is
    // refused. {1, 2} shows that a good first element is not enough.
    const std::vector<double> bad[] = {{1, 2}, {1, 0}, {1.0000000000000002}, {std::numeric_limits<double>::quiet_NaN()}};
    for (const auto& values : bad) {
        Rec s = real(1, static_cast<int>(values.size()), values);
        EXPECT_RAISES(vrtCreateRealConstantMatrix(a, 5.0, s), runtimeError(text));
    }
    Rec ones = real(1, 2, {1, 1});
    Rec two = real(1, 1, {2});
    // The bad subscript stands second here and first in the next call, so both positions have to
    // be checked.
    EXPECT_RAISES(vrtCreateConstant2DMatrix(a, 5.0, 0.0, ones, two), runtimeError(text));
    EXPECT_RAISES(vrtCreateRealConstant2DMatrix(a, 5.0, two, ones), runtimeError(text));
    EXPECT_TRUE(bitsEqual({9}, re(a)));  // the destination is untouched

    // An imaginary part of -0.0 still makes a one, but 1e-300 below does not.
    Rec negZero = cplx(1, 2, {1, 1}, {-0.0, 0.0});
    vrtCreateRealConstantMatrix(a, 5.0, negZero);
    EXPECT_TRUE(bitsEqual({5, 5}, re(a)));
    Rec tiny = cplx(1, 2, {1, 1}, {0.0, 1e-300});
    EXPECT_RAISES(vrtCreateRealConstantMatrix(a, 5.0, tiny), runtimeError(text));
}

}  // namespace
