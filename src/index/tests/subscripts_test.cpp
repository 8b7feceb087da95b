// Growth on subscripted assignment, the size checks and the shape rules.
#include <climits>
#include <limits>

#include "index_test.hpp"

namespace {

using namespace index_test;

// Checks the calls that prepare a subscripted assignment: vrtGrowVector and vrtGrowMatrix enlarge
// a record, the check calls report positions or counts that do not fit, and the shape calls
// combine extents. Growth keeps the old elements, zeros the new ones and stays in the same storage
// while the capacity lasts, which the tests observe by comparing pr before and after. After
// several failing calls the record is compared with its former state, since a report must not
// leave it half changed.
class Growth : public IndexTest {};
class Checks : public IndexTest {};
class ShapeRules : public IndexTest {};

TEST_F(Growth, VectorGrowsAlongItsOrientation) {
    // Each case grows to position 4. Leftover extents of an empty record choose the direction but
    // add no length: 3x0 becomes a 4x1 column, while 0x3 becomes a 1x4 row, as do 0x0 and a
    // scalar. The 2x2 passes because its fourth element already exists.
    struct Case {
        const char* what;
        int m, n;
        std::vector<double> values;
        int wantM, wantN;
        std::vector<double> want;
    } cases[] = {
        {"0x0", 0, 0, {}, 1, 4, {0, 0, 0, 0}},
        {"scalar", 1, 1, {5}, 1, 4, {5, 0, 0, 0}},
        {"row", 1, 2, {5, 6}, 1, 4, {5, 6, 0, 0}},
        {"column", 3, 1, {1, 2, 3}, 4, 1, {1, 2, 3, 0}},
        {"0x3", 0, 3, {}, 1, 4, {0, 0, 0, 0}},
        {"3x0", 3, 0, {}, 4, 1, {0, 0, 0, 0}},
        {"2x2 holds 4 already", 2, 2, {1, 2, 3, 4}, 2, 2, {1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Empty cases go through shaped, which sets extents such as 0x3 without giving the record
        // storage.
        Rec a = c.values.empty() ? shaped(c.m, c.n) : real(c.m, c.n, c.values);
        vrtGrowVector(a, 4);
        EXPECT_EQ(a->m, c.wantM);
        EXPECT_EQ(a->n, c.wantN);
        EXPECT_TRUE(bitsEqual(c.want, re(a)));
    }
}

TEST_F(Growth, VectorWithinItsElementsIsUntouched) {
    Rec a = real(2, 3, {1, 2, 3, 4, 5, 6});
    double* pr = a->pr;
    // Positions count from one, so those up to 2 * 3 = 6 exist already, and zero or negative ones
    // ask for nothing; a small k must not shrink the record.
    for (int k : {-3, 0, 1, 6}) vrtGrowVector(a, k);
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 3);
}

TEST_F(Growth, TwoDimensionalRecordCannotGrowThroughOneSubscript) {
    Rec a = real(2, 2, {1, 2, 3, 4});
    double* pr = a->pr;
    // Position 5 is past the four elements, and a 2x2 shape has no single direction in which to
    // extend.
    EXPECT_RAISES(vrtGrowVector(a, 5),
                  runtimeError("Cannot grow vector reference to 2-d array: \n(element 5 in array of size 2x2)"));
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 2);
}

TEST_F(Growth, VectorGrowsInPlaceWhileCapacityLastsThenMovesToRoundedStorage) {
    Rec a = real(1, 3, {1, 2, 3});
    // Three elements are rounded up to room for eight. The writes to pr[3] to pr[5] below rely on
    // that, so the test stops here if it does not hold.
    ASSERT_EQ(a->capacity, 8);
    double* pr = a->pr;
    pr[3] = pr[4] = pr[5] = 99.0;  // stale values in the spare room
    vrtGrowVector(a, 6);
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->capacity, 8);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 0, 0, 0}, re(a)));

    // Nine elements no longer fit in eight. Half as much again is 12, which rounded up to a
    // multiple of 8 gives 16.
    vrtGrowVector(a, 9);
    EXPECT_EQ(a->capacity, 16);
    EXPECT_EQ(a->m, 1);
    EXPECT_EQ(a->n, 9);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 0, 0, 0, 0, 0, 0}, re(a)));
}

// Spare room may hold old values (storage reused after a smaller shape):
// in-place growth zeros every new position of both arrays, whether it adds
// one element, several, or whole columns.
TEST_F(Growth, InPlaceGrowthZerosStaleSpareRoom) {
    // The largest target is 2x3, six elements, so every case fits the capacity of eight and has no
    // reason to move.
    const struct {
        const char* what;
        int m, n;  // starting shape, elements 1 .. m*n
        bool vector;
        int k, j;  // vrtGrowVector(a, k) or vrtGrowMatrix(a, m, j)
        int wantM, wantN;
    } cases[] = {{"row by one", 1, 3, true, 4, 0, 1, 4},
                 {"column by one", 3, 1, true, 4, 0, 4, 1},
                 {"row by three", 1, 2, true, 5, 0, 1, 5},
                 {"scalar by one column", 1, 1, false, 0, 2, 1, 2},
                 {"two rows by two columns", 2, 1, false, 0, 3, 2, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const int len = c.m * c.n;
        std::vector<double> values(len), imag(len);
        for (int e = 0; e < len; ++e) {
            values[e] = e + 1;
            imag[e] = -(e + 1);
        }
        Rec a = cplx(c.m, c.n, values, imag);
        ASSERT_EQ(a->capacity, 8);
        double* pr = a->pr;
        // Marks the spare room of both arrays with a value growth never produces, so a position it
        // forgets to zero shows up as 99.
        std::fill(pr + len, pr + 8, 99.0);
        std::fill(a->pi + len, a->pi + 8, 99.0);
        if (c.vector)
            vrtGrowVector(a, c.k);
        else
            vrtGrowMatrix(a, c.m, c.j);
        EXPECT_EQ(a->pr, pr);
        EXPECT_EQ(a->m, c.wantM);
        EXPECT_EQ(a->n, c.wantN);
        values.resize(static_cast<std::size_t>(c.wantM) * c.wantN, 0.0);
        imag.resize(values.size(), 0.0);
        EXPECT_TRUE(bitsEqual(values, re(a)));
        EXPECT_TRUE(bitsEqual(imag, im(a)));
        // values now has the length of the new shape, so its size is the index of the first spare
        // element: 1x5 looks at pr[5], which must still hold the marker.
        EXPECT_EQ(a->pr[values.size()], 99.0);  // nothing beyond the new shape is written
    }
}

// Storage that must move reserves half as much again as the old capacity,
// so growing one element or one column at a time moves the elements a
// logarithmic number of times, not once per 8 elements; columns added to a
// record of the same height stay in place while the capacity lasts.
TEST_F(Growth, RepeatedGrowthMovesRarelyAndKeepsEveryElement) {
    const struct {
        const char* what;
        std::int32_t flags;
        int rows;  // 0: a row grown one element at a time
    } cases[] = {{"row", 0, 0}, {"complex row", COMPLEX, 0}, {"static row", STATIC, 0},
                 {"columns of 7", 0, 7}, {"complex columns of 3", COMPLEX, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Rec a(c.flags);
        // Enough steps for many moves: 100000 elements for a row, 140000 for columns of 7 and
        // 60000 for columns of 3.
        const int steps = c.rows == 0 ? 100000 : 20000;
        int moves = 0;
        const double* pr = nullptr;
        for (int k = 1; k <= steps; ++k) {
            if (c.rows == 0)
                vrtGrowVector(a, k);
            else
                vrtGrowMatrix(a, c.rows, k);
            // pr starts as null, so the first allocation counts as a move too.
            if (a->pr != pr) ++moves;
            pr = a->pr;
            // Offset of the first element added in this step: with 7 rows, column 3 starts at 7 *
            // 2 = 14.
            const std::size_t first = static_cast<std::size_t>(c.rows == 0 ? 1 : c.rows) * (k - 1);
            EXPECT_EQ(a->pr[first], 0.0);  // new elements are zero, also after reuse
            if (a->pi != nullptr) {
                EXPECT_EQ(a->pi[first], 0.0);
            }
            // Each new element or column is marked with its own number, which the loop after the
            // growth looks for; a move that lost or misplaced one would show there.
            a->pr[first] = k;
            EXPECT_GE(a->capacity, static_cast<std::int32_t>(first + 1));
            EXPECT_EQ(a->capacity % 8, 0);
        }
        // Growing by half from 8 reaches 140000 in about 24 moves, so 40 leaves slack, whereas
        // moving once per 8 elements would take 12500 moves for the row of 100000.
        EXPECT_LE(moves, 40);
        EXPECT_EQ(a->n, steps);
        EXPECT_EQ(a->m, c.rows == 0 ? 1 : c.rows);
        const std::size_t rows = static_cast<std::size_t>(a->m);
        for (int k = 1; k <= steps; ++k) ASSERT_EQ(a->pr[rows * (k - 1)], k) << k;
    }
    // A taller matrix moves, with its columns at the top of the new ones.
    Rec b = real(2, 2, {1, 2, 3, 4});
    vrtGrowMatrix(b, 2, 3);
    // The third row shifts the start of each later column, so the 3 goes from index 2 to index 3
    // and a zero fills the gap below the 2.
    vrtGrowMatrix(b, 3, 3);
    EXPECT_TRUE(bitsEqual({1, 2, 0, 3, 4, 0, 0, 0, 0}, re(b)));
}

TEST_F(Growth, GrownRecordKeepsFlagsTextMarkAndImaginaryParts) {
    Rec t = vrt_test::text("ab");
    vrtGrowVector(t, 3);  // in place
    EXPECT_EQ(t->string_flag, 1);
    vrtGrowVector(t, 20);  // moved
    EXPECT_EQ(t->string_flag, 1);
    EXPECT_EQ(t->n, 20);
    EXPECT_EQ(t->pr[1], 'b');

    Rec c = cplx(2, 1, {1, 2}, {-1, -2}, COMPLEX | STATIC);
    const long blocks = qornuLiveBlocks();
    // Twelve elements exceed the room for eight, so this STATIC record has to move; the host block
    // count taken before must not change.
    vrtGrowVector(c, 12);
    EXPECT_EQ(c->flags, COMPLEX | STATIC);
    EXPECT_EQ(qornuLiveBlocks(), blocks);  // chain storage, not host storage
    EXPECT_EQ(c->m, 12);
    EXPECT_EQ(c->n, 1);
    std::vector<double> wantIm(12, 0.0);
    wantIm[0] = -1;
    wantIm[1] = -2;
    EXPECT_TRUE(bitsEqual(wantIm, im(c)));
}

TEST_F(Growth, NeverSetRecordGrowsFromNothing) {
    // m, n and the pointers hold 0xA5 bytes here, so growth must go by NEVER_SET and treat the
    // record as empty. Afterwards that flag is gone and COMPLEX remains.
    Matrix a = neverSet(COMPLEX);
    vrtGrowVector(&a, 3);
    EXPECT_EQ(a.flags, COMPLEX);
    EXPECT_TRUE(bitsEqual({0, 0, 0}, re(&a)));
    EXPECT_TRUE(bitsEqual({0, 0, 0}, im(&a)));
    // a is a plain Matrix and not a Rec, so the test releases the storage itself.
    vrtFreeStorage(&a, 3);

    Matrix b = neverSet();
    vrtGrowMatrix(&b, 2, 3);
    EXPECT_EQ(b.m, 2);
    EXPECT_EQ(b.n, 3);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 0.0), re(&b)));
    vrtFreeStorage(&b, 3);
}

TEST_F(Growth, TargetsBeyondTheElementLimitAreTooLargeAndChangeNothing) {
    Rec row = real(1, 2, {1, 2});
    Rec column = real(2, 1, {1, 2});
    // Rounding 2147483645 up to a multiple of 8 gives 2147483648, one more than an int holds, so
    // the limit has to be tested before the capacity is computed in that type.
    EXPECT_RAISES(vrtGrowVector(row, 2147483645), runtimeError("Matrix too large: 1x2147483645"));
    EXPECT_RAISES(vrtGrowVector(column, INT_MAX), runtimeError("Matrix too large: 2147483647x1"));
    // 50000 * 50000 is 2500000000, which also exceeds an int although both extents are small.
    EXPECT_RAISES(vrtGrowMatrix(row, 50000, 50000), runtimeError("Matrix too large: 50000x50000"));
    EXPECT_TRUE(bitsEqual({1, 2}, re(row)));
    EXPECT_EQ(row->n, 2);
    EXPECT_EQ(column->m, 2);
}

TEST_F(Growth, MatrixCopiesOldColumnsIntoTheLargerShape) {
    // Each extent becomes the larger of the old and the requested one: asking a 2x2 for (1, 3)
    // gives 2x3, not 1x3. When rows are added the old columns are spread apart, in both arrays
    // alike; when only columns are added the old elements keep their offsets.
    struct Case {
        int i, j, wantM, wantN;
        std::vector<double> want, wantIm;
    } cases[] = {
        {3, 2, 3, 2, {1, 2, 0, 3, 4, 0}, {-1, -2, 0, -3, -4, 0}},
        {1, 3, 2, 3, {1, 2, 3, 4, 0, 0}, {-1, -2, -3, -4, 0, 0}},
        {3, 3, 3, 3, {1, 2, 0, 3, 4, 0, 0, 0, 0}, {-1, -2, 0, -3, -4, 0, 0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.i << "," << c.j);
        Rec a = cplx(2, 2, {1, 2, 3, 4}, {-1, -2, -3, -4});
        vrtGrowMatrix(a, c.i, c.j);
        EXPECT_EQ(a->m, c.wantM);
        EXPECT_EQ(a->n, c.wantN);
        EXPECT_TRUE(bitsEqual(c.want, re(a)));
        EXPECT_TRUE(bitsEqual(c.wantIm, im(a)));
    }
}

TEST_F(Growth, MatrixGrowthDropsExtentsOfAnEmptyRecordAndKeepsItsTextMark) {
    Rec a = shaped(0, 4);
    // The four columns of an empty record do not take part in the maximum, otherwise this would
    // give 2x4.
    vrtGrowMatrix(a, 2, 1);
    EXPECT_EQ(a->m, 2);
    EXPECT_EQ(a->n, 1);

    Rec t = vrt_test::text("ab");
    double* pr = t->pr;
    vrtGrowMatrix(t, 1, 2);  // inside: nothing moves
    EXPECT_EQ(t->pr, pr);
    // The second row moves 'b' from index 1 to index 2, with zeros beneath both letters.
    vrtGrowMatrix(t, 2, 2);
    EXPECT_EQ(t->string_flag, 1);
    EXPECT_TRUE(bitsEqual({'a', 0, 'b', 0}, re(t)));
}

TEST_F(Growth, FailedAllocationLeavesTheRecord) {
    Rec a = cplx(1, 2, {1, 2}, {3, 4});
    double* pr = a->pr;
    const long blocks = qornuLiveBlocks();
    qornuFailNextCalloc();
    // Forty elements need new storage, which must be obtained before the old is given up, or pr
    // and the values could not survive the failure. This text carries neither the usual prefix nor
    // a line number.
    EXPECT_RAISES(vrtGrowVector(a, 40), "Out of memory");
    EXPECT_EQ(qornuLiveBlocks(), blocks);
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->n, 2);
    EXPECT_TRUE(bitsEqual({3, 4}, im(a)));
}

// A COMPLEX record whose pi request failed is left 0x0 owning only its
// pr; growing it within that pr's capacity must still give it a pi.
TEST_F(Growth, ComplexRecordLeftWithoutItsPiGetsOneWhenItGrows) {
    // Both growth calls run, since each has to notice the missing array by itself when the
    // capacity of pr alone would suffice.
    for (const bool byMatrix : {false, true}) {
        Rec a = vrt_test::lackingItsPi();
        byMatrix ? vrtGrowMatrix(a, 1, 3) : vrtGrowVector(a, 3);
        ASSERT_NE(a->pi, nullptr) << (byMatrix ? "vrtGrowMatrix" : "vrtGrowVector");
        EXPECT_TRUE(bitsEqual({0, 0, 0}, re(a)));
        EXPECT_TRUE(bitsEqual({0, 0, 0}, im(a)));
    }
}

TEST_F(Checks, VectorSizeReportsUseTheRecordsShapeForTheirWording) {
    Rec row = real(1, 5, {1, 2, 3, 4, 5});
    Rec square = real(2, 2, {1, 2, 3, 4});
    Rec empty;
    // The last position, zero and negative ones pass silently, even for a 2x2; what is reported is
    // a position above the element count.
    vrtCheckVectorSize(row, 5);
    vrtCheckVectorSize(empty, 0);
    vrtCheckVectorSize(square, -7);
    EXPECT_RAISES(vrtCheckVectorSize(row, 6),
                  runtimeError("Vector bounds exceeded: \n(element 6 in array of size 1x5)"));
    EXPECT_RAISES(vrtCheckVectorSize(empty, 1),
                  runtimeError("Vector bounds exceeded: \n(element 1 in array of size 0x0)"));
    // The same kind of overrun gets the growth wording here because the record is neither a vector
    // nor empty.
    EXPECT_RAISES(vrtCheckVectorSize(square, 5),
                  runtimeError("Cannot grow vector reference to 2-d array: \n(element 5 in array of size 2x2)"));
}

TEST_F(Checks, MatrixSizeReportsTheBadPair) {
    Rec a = real(2, 3, {1, 2, 3, 4, 5, 6});
    vrtCheckMatrixSize(a, 2, 3);
    vrtCheckMatrixSize(a, 0, 0);
    // Only the upper bounds are checked, so a negative row passes here.
    vrtCheckMatrixSize(a, -5, 1);
    // Element (3,1) would be position 3 of six if just the linear offset counted, so rows and
    // columns must be compared separately.
    EXPECT_RAISES(vrtCheckMatrixSize(a, 3, 1),
                  runtimeError("Array bounds exceeded: \nReference to element (3,1) in array of size 2x3"));
    EXPECT_RAISES(vrtCheckMatrixSize(a, 1, 4),
                  runtimeError("Array bounds exceeded: \nReference to element (1,4) in array of size 2x3"));
}

TEST_F(Checks, ColonOnLhsSizesAnEmptyVariableAndChecksAnyOther) {
    Rec a = real(2, 3, {1, 2, 3, 4, 5, 6});
    // Six values fit the six elements, and the 2x3 shape stays instead of becoming a column.
    vrtColonOnLhs(a, 6);
    EXPECT_EQ(a->m, 2);
    Rec row = real(1, 5, {1, 2, 3, 4, 5});
    EXPECT_RAISES(vrtColonOnLhs(row, 6), runtimeError("Array size mismatch:\n    6 elements assigned to 5"));
    Rec empty;
    // An empty variable has no size to enforce, so it takes the count as a column, 6x1.
    vrtColonOnLhs(empty, 6);
    EXPECT_EQ(empty->m, 6);
    EXPECT_EQ(empty->n, 1);
    Matrix never = neverSet();
    // A count of zero turns the never-set variable into 0x0, not 0x1.
    vrtColonOnLhs(&never, 0);
    EXPECT_EQ(never.m, 0);
    EXPECT_EQ(never.n, 0);
    // The first argument is the size of the target and the second the number of values given, as
    // the report below shows.
    vshCheck(4, 4);
    EXPECT_RAISES(vshCheck(4, 3), runtimeError("Array size mismatch:\n    3 elements assigned to 4"));
}

TEST_F(Checks, MaxIndexAndSubscriptsThatLookLikeMasks) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The results fit adding 0.5 and cutting toward zero: 2.6 becomes 3, while 0.4 and also -1
    // become 0, which is reported. Values that come out below zero are passed over, so {-3, -2}
    // gives 0, and so is NaN. Ones throughout are reported when their number equals count, as {1,
    // 1.4} with 2, but {1, 1} with 3 is a valid list and so is a single 1.
    struct Case {
        std::vector<double> s;
        int count;
        int want;  // -1: the 0-1 report
    } cases[] = {
        {{3, 1, 2}, 3, 3}, {{1, 1, 1}, 3, -1}, {{1, 1}, 3, 1}, {{1}, 1, 1},
        {{2, 0}, 2, -1},   {{2, 0}, 9, -1},    {{2.6, -4}, 2, 3}, {{}, 0, 0},
        {{}, 5, 0},        {{0.4}, 1, -1},     {{nan, 7}, 2, 7},  {{-3, -2}, 2, 0}, {{-1, 5}, 2, -1},
        {{1, 1.4}, 2, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.s.size() << " elements, count " << c.count);
        Rec s = real(1, static_cast<int>(c.s.size()), c.s);
        if (c.want < 0)
            EXPECT_RAISES(vrtGetMaxIndex(s, c.count), internalError("0-1 subscripting error"));
        else
            EXPECT_EQ(vrtGetMaxIndex(s, c.count), c.want);
    }
    // A never-set subscript counts as empty, so its garbage extents must not be read.
    Matrix never = neverSet();
    EXPECT_EQ(vrtGetMaxIndex(&never, 3), 0);
}

TEST_F(ShapeRules, ResultSizeCombinesARunningShapeWithAnOperand) {
    // A 1x1 on either side gives way to the other shape, so 1x1 with 4x1 is 4x1 and 0x0 with a
    // scalar stays 0x0. An operand with a zero extent empties the result entirely: 2x3 with 0x5
    // gives 0x0.
    struct Case {
        int rows, cols, r, c, wantRows, wantCols;
    } cases[] = {
        {2, 3, 1, 1, 2, 3}, {2, 3, 2, 3, 2, 3}, {2, 3, 0, 5, 0, 0}, {2, 3, 5, 0, 0, 0},
        {1, 1, 4, 1, 4, 1}, {1, 1, 1, 1, 1, 1}, {0, 0, 1, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.rows << "x" << c.cols << " with " << c.r << "x" << c.c);
        // cols goes in as the running column count and comes back as the new one; the row count is
        // the return value.
        int cols = c.cols;
        EXPECT_EQ(vshCalcResultSize(c.rows, &cols, c.r, c.c), c.wantRows);
        EXPECT_EQ(cols, c.wantCols);
    }
    int cols = 3;
    EXPECT_RAISES(vshCalcResultSize(2, &cols, 3, 2), runtimeError("Array shape mismatch: combining 3x2 with 2x3"));
    // The empty rule works one way only: an empty operand empties a 2x3, but an empty running
    // shape meeting a 2x2 operand is a mismatch.
    cols = 0;
    EXPECT_RAISES(vshCalcResultSize(0, &cols, 2, 2), runtimeError("Array shape mismatch: combining 2x2 with 0x0"));
    // 9 * 954437177 is 1 modulo 2^32: the operand is no scalar.
    cols = 3;
    EXPECT_RAISES(vshCalcResultSize(2, &cols, 9, 954437177),
                  runtimeError("Array shape mismatch: combining 9x954437177 with 2x3"));
    // The same pair with the roles exchanged, so the running shape too must be judged by its
    // extents and not by a wrapped product.
    cols = 954437177;
    EXPECT_RAISES(vshCalcResultSize(9, &cols, 2, 3),
                  runtimeError("Array shape mismatch: combining 2x3 with 9x954437177"));
}

TEST_F(ShapeRules, SubscriptDimensionsFollowAVectorVariablesOrientation) {
    // When the variable is a vector, the 2x3 subscript is laid out as its six elements along that
    // vector: 6x1 for a column, 1x6 for a row. A scalar, an empty or a 4x4 variable leaves it 2x3.
    struct Case {
        int m, n, wantRows, wantCols;
    } cases[] = {{5, 1, 6, 1}, {1, 5, 1, 6}, {4, 4, 2, 3}, {1, 1, 2, 3}, {0, 0, 2, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.m << "x" << c.n);
        Rec a = shaped(c.m, c.n);
        // A running shape of 1x1 adds nothing, so the result is the operand's shape alone.
        int cols = 1;
        EXPECT_EQ(vrtCalcSubscriptDimensions(1, &cols, 2, 3, a), c.wantRows);
        EXPECT_EQ(cols, c.wantCols);
    }
    Rec column = shaped(5, 1);
    int cols = 3;
    // The running 2x3 would match the subscript's own 2x3; the mismatch arises because the column
    // variable turns the subscript into 6x1 first.
    EXPECT_RAISES(vrtCalcSubscriptDimensions(2, &cols, 2, 3, column),
                  runtimeError("Array shape mismatch: combining 6x1 with 2x3"));
}

}  // namespace
