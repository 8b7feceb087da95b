// Deletion of elements, rows and columns: masks and lists, shapes, text,
// imaginary parts, in-place use and large (heap) masks.
#include <limits>

#include "index_test.hpp"

namespace {

using namespace index_test;

class Delete : public IndexTest {};

TEST_F(Delete, ElementsByListOrMask) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // A subscript is a mask when it has as many elements as the array and its first element other
    // than 1 is 0, or when every element is 1. That is why {1, 1, 1, 1} deletes all four; as a
    // list it would delete only the first. -0.0 counts as 0, so {-0.0, 0, 1, 1} is a mask that
    // deletes positions 3 and 4.
    struct Case {
        std::vector<double> s, want;
    } cases[] = {
        {{2, 4}, {10, 30}},
        {{4, 2, 2}, {10, 30}},
        {{5, 7}, {10, 20, 30, 40}},
        {{0, 2}, {10, 30, 40}},
        {{1, 0, 1, 0}, {20, 40}},           // a mask: as many elements, first non-one is 0
        {{1, 3, 1, 0}, {20, 40}},           // first non-one is 3: a list
        {{1, 0, 3, 1}, {20, 30}},           // first non-one is 0: a mask, 3 marks nothing
        {{1.4, 2.5, nan, -1, 3e9}, {20, 40}},  // 1.4 names 1, 2.5 names 3
        {{}, {10, 20, 30, 40}},
        {{1, 1, 1, 1}, {}},
        {{4, 3, 2, 1}, {}},
        {{-0.0, 0, 1, 1}, {10, 20}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Rec a = row({10, 20, 30, 40});
        Rec s = row(c.s);
        Rec d;
        vrtZapElements(d, a, s);
        EXPECT_TRUE(bitsEqual(c.want, re(d)));
        // Deleting everything gives 0x0, not 1x0, whether a mask or a list did it. An empty
        // subscript deletes nothing and keeps the row.
        if (c.want.empty()) {
            EXPECT_EQ(d->m, 0);
            EXPECT_EQ(d->n, 0);
        } else {
            EXPECT_EQ(d->m, 1);
        }
    }
}

TEST_F(Delete, ElementsKeepTheOrientationAndNeedAVector) {
    Rec column = real(3, 1, {1, 2, 3});
    Rec two = row({2});
    Rec d;
    vrtZapElements(d, column, two);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(d->n, 1);
    EXPECT_TRUE(bitsEqual({1, 3}, re(d)));
    // A 1x1 counts as a vector here, and losing its one element makes it 0x0.
    Rec scalar = real(1, 1, {5}), one = row({1});
    vrtZapElements(d, scalar, one);
    EXPECT_EQ(d->m, 0);
    EXPECT_EQ(d->n, 0);

    const char* const text = "Cannot assign [] to 2 dimen. array with one subscript";
    Rec square = real(2, 2, {1, 2, 3, 4}), empty;
    // One subscript needs an array with an extent of 1. The 2x2 and the 0x0 both lack one and get
    // the same text, which says 2 dimen. even for the empty array.
    EXPECT_RAISES(vrtZapElements(d, square, one), runtimeError(text));
    EXPECT_RAISES(vrtZapElements(d, empty, one), runtimeError(text));
}

TEST_F(Delete, RowsAndColumnsCopyWhatIsNotMarked) {
    // [1 2 3; 4 5 6]
    Rec a = real(2, 3, {1, 4, 2, 5, 3, 6});
    Rec d;
    Rec first = row({1});
    vrtZapRows(d, a, first);
    EXPECT_EQ(d->m, 1);
    EXPECT_EQ(d->n, 3);
    EXPECT_TRUE(bitsEqual({4, 5, 6}, re(d)));
    Rec second = row({2});
    vrtZapColumns(d, a, second);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(d->n, 2);
    EXPECT_TRUE(bitsEqual({1, 4, 3, 6}, re(d)));
    // Three elements for three columns could be a mask, but the first element other than 1 is 2,
    // so this is a list. With no column left the result is 0x0, although a has two rows.
    Rec all = row({1, 2, 3});
    vrtZapColumns(d, a, all);
    EXPECT_EQ(d->m, 0);
    EXPECT_EQ(d->n, 0);

    // Rows 2 and 4 of a 5x3: runs of kept rows in every column.
    Rec b = real(5, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    // Five elements for five rows, the first of them 0, make a mask. Rows 1, 3 and 5 stay, so
    // column 1 gives 1 3 5, column 2 gives 6 8 10 and column 3 gives 11 13 15.
    Rec mask = row({0, 1, 0, 1, 0});
    vrtZapRows(d, b, mask);
    EXPECT_EQ(d->m, 3);
    EXPECT_TRUE(bitsEqual({1, 3, 5, 6, 8, 10, 11, 13, 15}, re(d)));
    // The order of a list does not matter: 3 and 1 are only marked, and column 2 is copied.
    Rec cols = row({3, 1});
    vrtZapColumns(d, b, cols);
    EXPECT_EQ(d->n, 1);
    EXPECT_TRUE(bitsEqual({6, 7, 8, 9, 10}, re(d)));

    // No columns: the allocation makes the result 0x0, keeping the text mark.
    Rec noColumns = shaped(3, 0);
    noColumns->string_flag = 1;
    vrtZapRows(d, noColumns, first);
    EXPECT_EQ(d->m, 0);
    EXPECT_EQ(d->n, 0);
    EXPECT_EQ(d->string_flag, 1);
}

TEST_F(Delete, TextMarkSurvivesUnlessEverythingGoes) {
    Rec t = vrt_test::text("abcd");
    Rec two = row({2});
    Rec d;
    vrtZapElements(d, t, two);
    EXPECT_EQ(d->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'a', 'c', 'd'}, re(d)));
    Rec all = row({1, 1, 1, 1});
    // d carries the text mark from the deletion above, so the 0 expected next shows that the mark
    // is cleared, not merely left unset.
    vrtZapElements(d, t, all);
    EXPECT_EQ(d->string_flag, 0);
    EXPECT_EQ(d->m, 0);
}

TEST_F(Delete, DestinationMayBeTheVariableOrTheSubscript) {
    Rec a = real(1, 4, {10, 20, 30, 40}, STATIC);
    Rec s = row({1, 4});
    // The result cannot stay in the static storage: afterwards the flags are 0 and the capacity is
    // positive, as for heap storage.
    vrtZapElements(a, a, s);
    EXPECT_TRUE(bitsEqual({20, 30}, re(a)));
    EXPECT_EQ(a->flags, 0);
    EXPECT_GT(a->capacity, 0);

    Rec b = row({1, 2, 3});
    Rec list = row({2});
    // The destination is also the subscript, so its 2 has to be read before the result 1 3 is
    // written over it.
    vrtZapElements(list, b, list);
    EXPECT_TRUE(bitsEqual({1, 3}, re(list)));
    // list is now the 1x2 row 1 3, so the subscripts 1 and 2 name both of its columns and nothing
    // remains.
    Rec everything = row({1, 2});
    vrtZapColumns(everything, list, everything);
    EXPECT_EQ(everything->m, 0);
    EXPECT_EQ(everything->n, 0);
}

TEST_F(Delete, ImaginaryPartsMoveWithTheirElements) {
    Rec c = cplx(3, 2, {1, 2, 3, 4, 5, 6}, {-1, -2, -3, -4, -5, -6});
    Rec middle = row({2});
    Rec d(COMPLEX);
    vrtZapRows(d, c, middle);
    EXPECT_TRUE(bitsEqual({1, 3, 4, 6}, re(d)));
    EXPECT_TRUE(bitsEqual({-1, -3, -4, -6}, im(d)));

    Rec r = real(1, 3, {1, 2, 3});
    Rec stale = cplx(1, 3, {9, 9, 9}, {9, 9, 9});
    // The destination has a pi full of nines and the source has none, so zeros must be written for
    // the two elements kept.
    vrtZapElements(stale, r, middle);
    EXPECT_TRUE(bitsEqual({1, 3}, re(stale)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(stale)));

    Rec realDst;
    // A complex source needs a destination with imaginary storage. Deletion raises an error here,
    // where the joins drop the imaginary parts.
    EXPECT_RAISES(vrtZapRows(realDst, c, middle), internalError("Inconsistent complexity in [] assignment"));
}

TEST_F(Delete, LargeMasksLiveOnTheHeapAndAreReleased) {
    std::vector<double> values(2000);
    for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<double>(i + 1);
    Rec a = row(values), all = row(values), c = cplx(1, 2000, values, values);
    // 5000 lies past the end and marks nothing, so four of the 2000 go and 1996 stay. Values 2 to
    // 999 fill indexes 0 to 997, and 1002 to 1999 follow from index 998.
    Rec list = row({2000, 1, 1000, 1001, 5000});
    Rec d, realDst;
    const long blocks = qornuLiveBlocks();
    vrtZapElements(d, a, list);
    EXPECT_EQ(d->n, 1996);
    EXPECT_EQ(d->pr[0], 2.0);
    EXPECT_EQ(d->pr[997], 999.0);
    EXPECT_EQ(d->pr[998], 1002.0);
    EXPECT_EQ(d->pr[1995], 1999.0);
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1);  // only the result's storage

    // The values 1 to 2000 form a list, since the first element other than 1 is 2. The result is
    // empty, but d still holds its block, so the count does not move.
    vrtZapElements(d, a, all);
    EXPECT_EQ(d->n, 0);
    EXPECT_EQ(qornuLiveBlocks(), blocks + 1);

    // A mask that does not fit reports after its block was obtained; the
    // block is still released.
    EXPECT_RAISES(vrtZapElements(realDst, c, list), internalError("Inconsistent complexity in [] assignment"));
    EXPECT_EQ(qornuLiveBlocks(), blocks + 2);  // d and realDst's storage

    // The static buffer of 1024 positions is reused cleanly after a use.
    Rec small = row({1, 2, 3});
    // Only position 3 is named, so a mark left at position 1 or 2 by an earlier call would show up
    // as a missing element.
    Rec three = row({3});
    vrtZapElements(d, small, three);
    EXPECT_TRUE(bitsEqual({1, 2}, re(d)));
}

}  // namespace
