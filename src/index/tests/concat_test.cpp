// [A, B] and [A; B]: layout, empty operands, text, imaginary parts and a
// destination that is one of the operands.
#include "index_test.hpp"

namespace {

using namespace index_test;

class Concat : public IndexTest {};

TEST_F(Concat, RowAndColumnBuildsLayOutTheOperandsInColumnMajorOrder) {
    // Storage is column-major, so joining columns appends b's four values after a's two. Column 1
    // holds 1 2, column 2 holds 3 4 and column 3 holds 5 6.
    Rec a = real(2, 1, {1, 2}), b = real(2, 2, {3, 4, 5, 6});
    Rec d;
    vrtCatenateColumns(d, a, b);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(d->n, 3);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(d)));

    // Stacking has to interleave the operands in each column: bottom is [3 4; 5 6], so column 1
    // takes 1 from top and then 3 5, and column 2 takes 2 and then 4 6.
    Rec top = real(1, 2, {1, 2}), bottom = real(2, 2, {3, 5, 4, 6});
    vrtCatenateRows(d, top, bottom);
    EXPECT_EQ(d->m, 3);
    EXPECT_EQ(d->n, 2);
    EXPECT_TRUE(bitsEqual({1, 3, 5, 2, 4, 6}, re(d)));
}

TEST_F(Concat, ShapeMismatchesAreReportedBeforeTheDestinationChanges) {
    Rec a = real(2, 2, {1, 2, 3, 4}), b = real(3, 1, {5, 6, 7});
    Rec d = vrt_test::text("keep");
    double* pr = d->pr;
    EXPECT_RAISES(vrtCatenateColumns(d, a, b),
                  runtimeError("Array shape mismatch:\n    [ ... ] row build combines 2x2 with 3x1\n"));
    Rec row2 = real(1, 2, {1, 2}), row3 = real(1, 3, {1, 2, 3});
    EXPECT_RAISES(vrtCatenateRows(d, row2, row3),
                  runtimeError("Array shape mismatch:\n    [ ... ; ... ] column build  combines 1x2 with 1x3\n"));
    // The storage and the extents outlive both errors, but the text mark does not: d was built as
    // text and its flag reads 0 here.
    EXPECT_EQ(d->pr, pr);
    EXPECT_EQ(d->n, 4);
    EXPECT_EQ(d->string_flag, 0);
    // With a as both destination and operand, a failed join must leave its values readable, since
    // no other copy of them exists.
    EXPECT_RAISES(vrtCatenateColumns(a, a, b),
                  runtimeError("Array shape mismatch:\n    [ ... ] row build combines 2x2 with 3x1\n"));
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(a)));
}

TEST_F(Concat, ResultsBeyondTheElementLimitAreTooLarge) {
    // Extents only, no storage: the report comes before any element is read.
    Rec wide = shaped(1, 2000000000), tall = shaped(2000000000, 1);
    Rec d;
    // The joined extent, 4000000000, is past the int range and must be printed in full, so the sum
    // cannot be formed in an int.
    EXPECT_RAISES(vrtCatenateColumns(d, wide, wide), runtimeError("Matrix too large: 1x4000000000"));
    EXPECT_RAISES(vrtCatenateRows(d, tall, tall), runtimeError("Matrix too large: 4000000000x1"));
    // Here the column count 1073742000 fits an int, but twice that is 2147484000 elements, so the
    // product of the extents has to be tested as well.
    Rec a = shaped(2, 1073741000), b = shaped(2, 1000);
    EXPECT_RAISES(vrtCatenateColumns(d, a, b), runtimeError("Matrix too large: 2x1073742000"));
    EXPECT_EQ(d->m, 0);
}

TEST_F(Concat, EmptyOperandsVanishAndLendOnlyTheirTextMark) {
    Rec zeroByThree = shaped(0, 3);
    Rec b = real(2, 2, {1, 2, 3, 4});
    Matrix never = neverSet();
    // Both joins follow the same rules for empty operands. A 0x3 fits a 2x2 neither by rows nor by
    // columns, yet no mismatch is raised, because an empty operand is left out of the shape check.
    for (auto join : {vrtCatenateColumns, vrtCatenateRows}) {
        Rec d;
        join(d, zeroByThree, b);
        EXPECT_EQ(d->m, 2);
        EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(d)));
        join(d, b, &never);
        EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(d)));
        Rec emptyB = shaped(4, 0);
        // Two empty operands give 0x0; neither the 3 columns of one nor the 4 rows of the other
        // carry over.
        join(d, zeroByThree, emptyB);
        EXPECT_EQ(d->m, 0);
        EXPECT_EQ(d->n, 0);
    }
    // '' joined with 65 is text.
    Rec emptyText;
    emptyText->string_flag = 1;
    Rec number = real(1, 1, {65});
    Rec d;
    vrtCatenateColumns(d, emptyText, number);
    EXPECT_EQ(d->string_flag, 1);
    EXPECT_TRUE(bitsEqual({65}, re(d)));
    vrtCatenateRows(d, number, emptyText);
    EXPECT_EQ(d->string_flag, 1);
}

TEST_F(Concat, TextWinsAndImaginaryPartsFollowTheDestination) {
    Rec t = vrt_test::text("ab"), n = real(1, 1, {67});
    Rec d;
    vrtCatenateColumns(d, t, n);
    EXPECT_EQ(d->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'a', 'b', 'C'}, re(d)));
    // d is still marked as text from the join before, so two numeric operands must actively clear
    // the mark.
    vrtCatenateColumns(d, n, n);
    EXPECT_EQ(d->string_flag, 0);

    Rec r = real(1, 2, {1, 2}), c = cplx(1, 1, {3}, {4});
    // The destination decides whether imaginary parts are kept: complexDst gets zeros for the real
    // operand and then 4, while realDst has no pi and drops the 4 without an error.
    Rec complexDst(COMPLEX), realDst;
    vrtCatenateColumns(complexDst, r, c);
    EXPECT_TRUE(bitsEqual({1, 2, 3}, re(complexDst)));
    EXPECT_TRUE(bitsEqual({0, 0, 4}, im(complexDst)));
    vrtCatenateColumns(realDst, r, c);
    EXPECT_TRUE(bitsEqual({1, 2, 3}, re(realDst)));
    EXPECT_EQ(realDst->pi, nullptr);

    // Reused storage with stale imaginary parts gets its zeros written.
    Rec rows = cplx(4, 2, {9, 9, 9, 9, 9, 9, 9, 9}, {9, 9, 9, 9, 9, 9, 9, 9});
    Rec c2 = cplx(1, 2, {5, 6}, {7, 8}), r2 = real(1, 2, {1, 2});
    vrtCatenateRows(rows, r2, c2);
    EXPECT_TRUE(bitsEqual({1, 5, 2, 6}, re(rows)));
    EXPECT_TRUE(bitsEqual({0, 7, 0, 8}, im(rows)));
}

TEST_F(Concat, DestinationAsOperandGetsFreshHeapStorage) {
    Rec a = real(1, 2, {1, 2}, STATIC);
    Rec x = real(1, 1, {3});
    const long blocks = qornuLiveBlocks();
    vrtCatenateColumns(a, a, x);
    EXPECT_EQ(a->flags, 0);
    EXPECT_GT(a->capacity, 0);
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1);  // heap storage now, the chain block released
    EXPECT_TRUE(bitsEqual({1, 2, 3}, re(a)));
    vrtCatenateColumns(a, a, x);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 3}, re(a)));
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1);

    // All three arguments are one record, so the old values must stay readable until both copies
    // are made. Overwriting them early would spoil the second half.
    vrtCatenateColumns(a, a, a);
    EXPECT_EQ(a->n, 8);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 3, 1, 2, 3, 3}, re(a)));
    vrtCatenateRows(a, a, a);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 8);
    EXPECT_TRUE(bitsEqual({1, 1, 2, 2, 3, 3, 3, 3, 1, 1, 2, 2, 3, 3, 3, 3}, re(a)));
}

}  // namespace
