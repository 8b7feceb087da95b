// 0-1 masks turned into position lists, and for-loop columns.
#include "index_test.hpp"

namespace {

using namespace index_test;

// Checks vrtFindIndex, which turns a 0-1 mask into a column of one-based positions or copies a
// subscript list as it is, and vrtForCol, which copies one column, counted from zero, into a loop
// variable. Matrix values are listed column by column. Destinations often hold older contents, so
// a result must also replace the former shape, text mark and imaginary parts.
class FindIndex : public IndexTest {};
class ForCol : public IndexTest {};

TEST_F(FindIndex, MasksBecomeColumnsOfPositionsAndListsAreCopied) {
    // A subscript is a mask when it holds just zeros and ones and its length equals the extent
    // that dimension picks: 0 takes the element count, 1 the rows, 2 the columns. For a 3x4
    // variable {0, 1, 1, 0} is a mask under 2 but a list under 1; under 7 only the empty subscript
    // passes as one here.
    struct Case {
        int m, n, dimension;
        std::vector<double> s;
        bool mask;
        std::vector<double> want;  // the positions, for a mask
    } cases[] = {
        {1, 5, 0, {1, 0, 1, 1, 0}, true, {1, 3, 4}},
        {1, 5, 0, {0, 0, 0, 0, 0}, true, {}},
        {1, 5, 0, {1, 1, 1, 1, 1}, true, {1, 2, 3, 4, 5}},
        {1, 5, 0, {1, -0.0, 1, 0, 0}, true, {1, 3}},
        {1, 5, 0, {1, 0, 2, 1, 0}, false, {}},
        {1, 5, 0, {1, 0, 1}, false, {}},
        {3, 4, 2, {0, 1, 1, 0}, true, {2, 3}},
        {3, 4, 1, {0, 1, 1, 0}, false, {}},
        {3, 4, 1, {0, 1, 1}, true, {2, 3}},
        {3, 4, 7, {0, 1, 1}, false, {}},
        {3, 4, 7, {}, true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
        Rec a = real(c.m, c.n, std::vector<double>(static_cast<std::size_t>(c.m) * c.n, 5.0));
        Rec s = row(c.s);
        // Starting from text makes a mask result prove that it clears string_flag.
        Rec d = vrt_test::text("old");
        vrtFindIndex(d, s, a, c.dimension);
        if (c.mask) {
            EXPECT_TRUE(bitsEqual(c.want, re(d)));
            EXPECT_EQ(d->m, static_cast<int>(c.want.size()));
            // A mask without ones gives 0x0, not 0x1.
            EXPECT_EQ(d->n, c.want.empty() ? 0 : 1);
            EXPECT_EQ(d->string_flag, 0);
        } else {
            EXPECT_TRUE(bitsEqual(c.s, re(d)));
            EXPECT_EQ(d->m, 1);
            EXPECT_EQ(d->n, static_cast<int>(c.s.size()));
        }
    }
}

TEST_F(FindIndex, TextListsStayTextAndTheDestinationMustNotBeTheSubscript) {
    Rec a = real(1, 2, {1, 2});
    Rec t = vrt_test::text("abc");
    Rec d;
    vrtFindIndex(d, t, a, 0);
    EXPECT_EQ(d->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'a', 'b', 'c'}, re(d)));
    EXPECT_RAISES(vrtFindIndex(t, t, a, 0), internalError("FindIndex self referent"));

    // The variable may be the destination; a never-set one has no positions.
    Rec mask = row({0, 1});
    // The extents of a decide whether {0, 1} is a mask, so they must be read before a becomes the
    // 1x1 result.
    vrtFindIndex(a, mask, a, 0);
    EXPECT_TRUE(bitsEqual({2}, re(a)));
    Matrix never = neverSet();
    Rec none;
    vrtFindIndex(d, none, &never, 0);
    EXPECT_EQ(d->m, 0);
    // The call also turns the never-set variable into a defined one, clearing NEVER_SET.
    EXPECT_EQ(never.flags, 0);
}

TEST_F(ForCol, FetchesOneColumnWithItsTextMarkAndImaginaryParts) {
    // [1 2 3; 4 5 6]
    Rec a = real(2, 3, {1, 4, 2, 5, 3, 6});
    Rec x;
    vrtForCol(x, a, 1);
    EXPECT_EQ(x->m, 2);
    EXPECT_EQ(x->n, 1);
    EXPECT_TRUE(bitsEqual({2, 5}, re(x)));

    Rec c = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    Rec xc(COMPLEX);
    vrtForCol(xc, c, 1);
    EXPECT_TRUE(bitsEqual({3, 4}, re(xc)));
    EXPECT_TRUE(bitsEqual({7, 8}, im(xc)));
    vrtForCol(xc, a, 2);  // reused storage: the stale imaginary parts become 0
    EXPECT_TRUE(bitsEqual({3, 6}, re(xc)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(xc)));
    // A real loop variable takes the real parts alone, and dropping the imaginary ones raises no
    // report.
    vrtForCol(x, c, 0);
    EXPECT_TRUE(bitsEqual({1, 2}, re(x)));
    EXPECT_EQ(x->pi, nullptr);

    Rec t = vrt_test::text("ab");
    vrtForCol(x, t, 1);
    EXPECT_EQ(x->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'b'}, re(x)));
}

TEST_F(ForCol, ImpossibleColumnsReadNothing) {
    Rec a = real(2, 3, {1, 4, 2, 5, 3, 6});
    Rec x = real(1, 1, {9});
    // With two rows, column 1 << 30 would start at element 2^31, beyond int, so j must be compared
    // with n before an offset is formed.
    for (int j : {-1, 3, 1 << 30}) {
        SCOPED_TRACE(j);
        EXPECT_RAISES(vrtForCol(x, a, j), internalError("Impossible 'for' column"));
    }
    // Column 0 exists, but the loop variable may not be the matrix itself.
    EXPECT_RAISES(vrtForCol(a, a, 0), internalError("Impossible 'for' column"));
    Matrix never = neverSet();
    EXPECT_RAISES(vrtForCol(x, &never, 0), internalError("Impossible 'for' column"));
    EXPECT_TRUE(bitsEqual({9}, re(x)));
    EXPECT_TRUE(bitsEqual({1, 4, 2, 5, 3, 6}, re(a)));
}

}  // namespace
