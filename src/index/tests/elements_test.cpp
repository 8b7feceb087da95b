// Single-element reads with their bounds reports, the Temp reads, and
// writes that grow.
#include <climits>
#include <limits>

#include "index_test.hpp"

namespace {

using namespace index_test;

class ElementReads : public IndexTest {};
class ElementWrites : public IndexTest {};

// Builds the whole expected report, with the element as "7" or "2,1" and the size as "3x4", so
// that a test compares the full text and not just the fact of an error.
std::string bounds(const std::string& element, const std::string& size) {
    return runtimeError("Array bounds exceeded: \n    Reference to element (" + element +
                        ") in array of size " + size);
}

TEST_F(ElementReads, MatrixReadsAddressColumnMajorAndReportEverySideOfTheBounds) {
    Rec a = cplx(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}, {-1, -2, -3, -4, -5, -6, -7, -8, -9, -10, -11, -12});
    // In a 3x4 the element (2,3) is number (3-1)*3+2 = 8 in storage order, and (3,4) is the last,
    // number 12.
    EXPECT_EQ(vrtGetRealMatrixElement(a, 2, 3), 8.0);
    EXPECT_EQ(vrtGetImagMatrixElement(a, 3, 4), -12.0);
    EXPECT_EQ(vrtGetRealMatrixElement(a, 1, 1), 1.0);
    // Each subscript is checked against its own extent. (4,1) would be the fourth stored value,
    // well inside the storage, yet it is out of bounds. INT_MIN is printed as -Inf.
    const struct {
        int i, j;
        const char* element;
    } bad[] = {{0, 1, "0,1"}, {1, 0, "1,0"}, {4, 1, "4,1"}, {1, 5, "1,5"}, {-1, 2, "-1,2"},
               {INT_MIN, 1, "-Inf,1"}, {INT_MAX, INT_MAX, "2147483647,2147483647"}};
    for (const auto& b : bad) {
        SCOPED_TRACE(b.element);
        EXPECT_RAISES(vrtGetRealMatrixElement(a, b.i, b.j), bounds(b.element, "3x4"));
        EXPECT_RAISES(vrtGetImagMatrixElement(a, b.i, b.j), bounds(b.element, "3x4"));
    }
    Rec row = real(1, 5, {1, 2, 3, 4, 5});
    EXPECT_RAISES(vrtGetRealMatrixElement(row, 2, 1), bounds("2,1", "1x5"));
    // Reading the imaginary part of a record without pi gives 0 and no error, but its bounds are
    // still checked.
    EXPECT_EQ(vrtGetImagMatrixElement(row, 1, 5), 0.0);
}

TEST_F(ElementReads, VectorReadsReachEveryElementAndTreatSubscriptZeroDifferently) {
    Rec a = real(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // A single subscript counts through the columns of a matrix, so it may run to m*n = 12, not
    // just to the larger extent.
    EXPECT_EQ(vrtGetRealVectorElement(a, 12), 12.0);
    EXPECT_EQ(vrtGetRealVectorElement(a, 5), 5.0);
    EXPECT_EQ(vrtGetImagVectorElement(a, 12), 0.0);
    Rec empty;
    // The real read returns +0.0 for subscript 0, even on an empty array, while the imaginary read
    // reports the same subscript as out of bounds.
    EXPECT_TRUE(vrt_test::sameBits(vrtGetRealVectorElement(empty, 0), 0.0));
    EXPECT_RAISES(vrtGetImagVectorElement(a, 0), bounds("0", "3x4"));

    Rec row = real(1, 5, {1, 2, 3, 4, 5});
    EXPECT_RAISES(vrtGetRealVectorElement(row, 7), bounds("7", "1x5"));
    EXPECT_RAISES(vrtGetRealVectorElement(row, -1), bounds("-1", "1x5"));
    EXPECT_RAISES(vrtGetImagVectorElement(row, 6), bounds("6", "1x5"));
    EXPECT_RAISES(vrtGetRealVectorElement(empty, 1), bounds("1", "0x0"));
    // The second argument is the number of subscripts to print: with 1 the trailing 123 is left
    // out, with 2 it appears after the comma.
    EXPECT_RAISES(vrtBounds(a, 1, 9, 123), bounds("9", "3x4"));
    EXPECT_RAISES(vrtBounds(a, 2, 9, 123), bounds("9,123", "3x4"));
}

TEST_F(ElementReads, TempReadsRoundTheirSubscriptsAndCarryTextAndImaginaryParts) {
    Rec a = real(1, 4, {10, 20, 30, 40});
    // Subscripts are rounded by adding 0.5 and truncating: 2.5 becomes 3, 2.49 becomes 2 by way of
    // 2.99, and 0.5 is the smallest value that still reaches element 1.
    const struct {
        double x;
        double want;
    } good[] = {{2.5, 30}, {2.49, 20}, {0.5, 10}, {4.4, 40}};
    for (const auto& g : good) {
        SCOPED_TRACE(g.x);
        Matrix* t = vrtTempVectorElement(a, g.x);
        EXPECT_EQ(t->m, 1);
        EXPECT_EQ(t->n, 1);
        EXPECT_EQ(t->pr[0], g.want);
        EXPECT_EQ(t->string_flag, 0);
        EXPECT_EQ(t->pi, nullptr);
    }
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // Truncation goes toward zero, so 0.4 and -1.2 (which becomes -0.7) are both reported as 0,
    // and -1.6 (which becomes -1.1) as -1. NaN and 3e9 have no int value and are reported as -Inf.
    EXPECT_RAISES(vrtTempVectorElement(a, 0.4), bounds("0", "1x4"));
    EXPECT_RAISES(vrtTempVectorElement(a, -1.2), bounds("0", "1x4"));
    EXPECT_RAISES(vrtTempVectorElement(a, -1.6), bounds("-1", "1x4"));
    EXPECT_RAISES(vrtTempVectorElement(a, 4.5), bounds("5", "1x4"));
    EXPECT_RAISES(vrtTempVectorElement(a, nan), bounds("-Inf", "1x4"));
    EXPECT_RAISES(vrtTempVectorElement(a, 3e9), bounds("-Inf", "1x4"));

    Rec t = vrt_test::text("xyz");
    Matrix* tt = vrtTempVectorElement(t, 2);
    EXPECT_EQ(tt->pr[0], 'y');
    EXPECT_EQ(tt->string_flag, 1);

    Rec c = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    // The subscripts round to (2,1), the second stored element, so the result carries 2 and its
    // imaginary part 6.
    Matrix* tc = vrtTempMatrixElement(c, 1.6, 1.2);
    EXPECT_EQ(tc->pr[0], 2.0);
    ASSERT_NE(tc->pi, nullptr);
    EXPECT_EQ(tc->pi[0], 6.0);
    EXPECT_RAISES(vrtTempMatrixElement(c, 2.5, 1), bounds("3,1", "2x2"));
    EXPECT_RAISES(vrtTempMatrixElement(c, 1, 0.2), bounds("1,0", "2x2"));
}

TEST_F(ElementWrites, MatrixWritesGrowAndZeroTheRest) {
    Rec a;
    vrtSetRealMatrixElement(a, 2, 3, 7.0);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 3);
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0, 0, 7}, re(a)));
    vrtSetRealMatrixElement(a, 1, 2, 5.0);  // inside: no growth
    EXPECT_TRUE(bitsEqual({0, 0, 5, 0, 0, 7}, re(a)));
    // A new row count moves the stored elements: 5 at (1,2) goes from index 2 to index 3, and 7 at
    // (2,3) from index 5 to index 7. The cells added must read 0.
    vrtSetRealMatrixElement(a, 3, 1, 9.0);  // grows with the new row count
    EXPECT_TRUE(bitsEqual({0, 0, 9, 5, 0, 0, 0, 7, 0}, re(a)));

    // A never-set record grows from nothing like an empty one. It is a plain Matrix and not a Rec,
    // so the test frees its storage itself.
    Matrix never = neverSet();
    vrtSetRealMatrixElement(&never, 2, 3, 1.0);
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0, 0, 1}, re(&never)));
    vrtFreeStorage(&never, 3);

    for (auto ij : {std::pair{0, 1}, std::pair{1, 0}, std::pair{-2, 3}}) {
        EXPECT_RAISES(vrtSetRealMatrixElement(a, ij.first, ij.second, 1.0), runtimeError("Nonpositive subscript"));
        EXPECT_RAISES(vrtSetMatrixElement(a, ij.first, ij.second, 1.0, 2.0), runtimeError("Nonpositive subscript"));
    }
    EXPECT_EQ(a->m, 3);
}

TEST_F(ElementWrites, ImaginaryPartsAreWrittenWhenTheRecordHasThem) {
    Rec c = cplx(1, 2, {1, 2}, {3, 4});
    // Writing only a real value also sets the imaginary part of that element to 0, so the 4 stored
    // there is gone.
    vrtSetRealMatrixElement(c, 1, 2, 9.0);
    vrtSetVectorElement(c, 1, 5.0, 6.0);
    EXPECT_TRUE(bitsEqual({5, 9}, re(c)));
    EXPECT_TRUE(bitsEqual({6, 0}, im(c)));
    // Row 2 does not exist yet, so the 1x2 grows to 2x2. Both parts are moved to the new layout,
    // and the new cell (2,2) is 0 in each.
    vrtSetMatrixElement(c, 2, 1, 7.0, 8.0);
    EXPECT_TRUE(bitsEqual({5, 7, 9, 0}, re(c)));
    EXPECT_TRUE(bitsEqual({6, 8, 0, 0}, im(c)));
    vrtSetRealVectorElement(c, 4, -1.0);
    EXPECT_TRUE(bitsEqual({6, 8, 0, 0}, im(c)));

    Rec r = real(1, 1, {1});
    vrtSetVectorElement(r, 1, 2.0, 3.0);  // no pi: the imaginary part is dropped
    vrtSetMatrixElement(r, 1, 1, 4.0, 5.0);
    EXPECT_EQ(r->pi, nullptr);
    EXPECT_TRUE(bitsEqual({4}, re(r)));
}

TEST_F(ElementWrites, VectorWritesGrowAlongTheOrientationAndKeepTheTextMark) {
    Rec row = real(1, 2, {1, 2});
    // A row grows in columns and a column in rows. The element skipped between the old end and the
    // new one, number 3 here, is filled with 0.
    vrtSetRealVectorElement(row, 4, 9.0);
    EXPECT_EQ(row->m, 1);
    EXPECT_TRUE(bitsEqual({1, 2, 0, 9}, re(row)));

    Rec column = real(2, 1, {1, 2});
    vrtSetVectorElement(column, 4, 9.0, 1.0);
    EXPECT_EQ(column->n, 1);
    EXPECT_TRUE(bitsEqual({1, 2, 0, 9}, re(column)));

    Rec square = real(2, 2, {1, 2, 3, 4});
    // A 2x2 has no single direction to grow in, so element 5 is an error, while element 4 lies
    // inside and is simply written.
    EXPECT_RAISES(vrtSetRealVectorElement(square, 5, 1.0),
                  runtimeError("Cannot grow vector reference to 2-d array: \n(element 5 in array of size 2x2)"));
    vrtSetRealVectorElement(square, 4, 8.0);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 8}, re(square)));

    Rec t = vrt_test::text("ab");
    // Growing must not lose the text mark, although the value written is a plain number.
    vrtSetRealVectorElement(t, 3, 'c');
    EXPECT_EQ(t->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'a', 'b', 'c'}, re(t)));

    Matrix never = neverSet();
    vrtSetVectorElement(&never, 2, 3.0, 0.0);
    EXPECT_TRUE(bitsEqual({0, 3}, re(&never)));
    vrtFreeStorage(&never, 3);
}

TEST_F(ElementWrites, SubscriptZeroAndNegativeSubscripts) {
    Rec a = real(1, 2, {1, 2});
    // The real-only write ignores subscript 0 and raises an error only below it. The write that
    // takes both parts rejects 0 as well, which is why the two messages differ.
    vrtSetRealVectorElement(a, 0, 5.0);
    EXPECT_TRUE(bitsEqual({1, 2}, re(a)));
    Matrix never = neverSet();
    vrtSetRealVectorElement(&never, 0, 5.0);  // nothing at all happens
    EXPECT_EQ(never.flags, NEVER_SET);
    EXPECT_RAISES(vrtSetRealVectorElement(a, -1, 5.0), runtimeError("Negative subscript"));
    EXPECT_RAISES(vrtSetVectorElement(a, 0, 5.0, 0.0), runtimeError("Nonpositive subscript"));
    EXPECT_RAISES(vrtSetVectorElement(a, -3, 5.0, 0.0), runtimeError("Nonpositive subscript"));
    EXPECT_TRUE(bitsEqual({1, 2}, re(a)));
}

}  // namespace
