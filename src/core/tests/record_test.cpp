// The record, the NEVER_SET rule as the queries apply it, and the shape
// and truth queries.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "vrt_test.hpp"

namespace {

using vrt_test::Rec;
using vrt_test::neverSetRecord;
using vrt_test::real;

// NaN compares unequal to zero, so the truth and imaginary queries below have to count it as a
// nonzero element.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Going through raw bytes instead of fields also covers any padding. The size is pinned at 64
// bytes with four-byte pointers and 80 otherwise, so a field added or widened shows up here.
TEST(Record, InitialRecordIsAllZero) {
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(&vrtInitialMatrix);
    for (std::size_t i = 0; i < sizeof(Matrix); ++i) EXPECT_EQ(bytes[i], 0) << "byte " << i;
    EXPECT_EQ(sizeof(Matrix), sizeof(void*) == 4 ? 64u : 80u);
}

// Each query gets its own never-set record, because the first query to run clears NEVER_SET and
// would leave nothing for the next one to reset. The bits in kept, among them one with no name
// here, must survive while every other field returns to its initial value.
TEST(Record, QueriesWithTheNeverSetRuleResetTheRecordAndKeepItsFlags) {
    const std::int32_t kept = COMPLEX | STATIC | 0x100;
    // Starting at -1 makes a size query that writes nothing return -2 instead of the expected 0.
    int rows = -1, columns = -1;
    const std::vector<std::pair<const char*, std::function<int(Matrix*)>>> queries = {
        {"vrtIsEmpty", vrtIsEmpty},
        {"vrtGetLength", vrtGetLength},
        {"vrtGetMatrixSize", [&](Matrix* a) { vrtGetMatrixSize(&rows, &columns, a); return rows + columns; }},
        {"vrtGetDimensionSize", [](Matrix* a) { return vrtGetDimensionSize(a, 2); }},
        {"vrtIfCondition", vrtIfCondition},
    };
    // Matched to queries by position, so a new query needs its answer at the same index. Only
    // vrtIsEmpty says 1 for a record that was just reset.
    const int expected[] = {1, 0, 0, 0, 0};
    for (std::size_t q = 0; q < queries.size(); ++q) {
        SCOPED_TRACE(queries[q].first);
        Matrix a = neverSetRecord(kept);
        EXPECT_EQ(queries[q].second(&a), expected[q]);
        Matrix want = vrtInitialMatrix;
        want.flags = kept;
        EXPECT_TRUE(vrt_test::sameRecord(want, a));
    }
}

// Applying the rule would reset string_flag to 0. An answer of 1 and a surviving NEVER_SET bit
// therefore show that these two queries leave the record alone.
TEST(Record, QueriesWithoutTheRuleReadTheRecordAsItIs) {
    Rec a(NEVER_SET);
    a->string_flag = 1;
    a->pi = nullptr;
    EXPECT_EQ(vrtIsString(a), 1);
    EXPECT_EQ(vrtIsImag(a), 0);
    EXPECT_TRUE(a->flags & NEVER_SET);
}

// Length is the larger extent even when the record is empty: 0x3 has length 3, yet counts as empty
// because one extent is zero.
TEST(Record, LengthEmptinessAndSize) {
    struct Case {
        int m, n, length, empty;
    };
    for (const Case c : {Case{0, 3, 3, 1}, Case{4, 2, 4, 0}, Case{2, 4, 4, 0}, Case{1, 1, 1, 0},
                         Case{3, 0, 3, 1}, Case{0, 0, 0, 1}}) {
        SCOPED_TRACE(testing::Message() << c.m << "x" << c.n);
        Matrix a = vrtInitialMatrix;
        a.m = c.m;
        a.n = c.n;
        EXPECT_EQ(vrtGetLength(&a), c.length);
        EXPECT_EQ(vrtIsEmpty(&a), c.empty);
        int rows = -1, columns = -1;
        vrtGetMatrixSize(&rows, &columns, &a);
        EXPECT_EQ(rows, c.m);
        EXPECT_EQ(columns, c.n);
        EXPECT_EQ(vrtGetDimensionSize(&a, 1), c.m);
        EXPECT_EQ(vrtGetDimensionSize(&a, 2), c.n);
    }
}

// Both ends of the int range are markers for empty; their direct neighbours are ordinary values.
TEST(Record, IntEmptyMarkers) {
    for (const int v : {INT_MIN, INT_MAX}) EXPECT_EQ(vrtIntIsEmpty(v), 1) << v;
    for (const int v : {0, 1, -1, INT_MIN + 1, INT_MAX - 1}) EXPECT_EQ(vrtIntIsEmpty(v), 0) << v;
}

// The NEVER_SET rule runs before the argument is checked, so the record is already reset when the
// error is raised.
TEST(Record, DimensionOtherThanOneOrTwoIsReported) {
    vshLineNumber = 9;
    for (const int d : {0, 3, -1}) {
        Matrix a = neverSetRecord(COMPLEX);
        EXPECT_RAISES(vrtGetDimensionSize(&a, d),
                      "Runtime Error: Second argument of size must be 1 or 2, line 9");
        EXPECT_EQ(a.flags, COMPLEX);  // only the NEVER_SET rule changed it
        EXPECT_EQ(a.m, 0);
    }
    // The line number is global and would otherwise turn up in the reports of later tests.
    vshLineNumber = 0;
}

// Source and destination are one record, so both extents must be read before the result is shaped
// to 1x2. Reading them afterwards would give [1 2] instead of [3 5]. The text flag has to go as
// well, since the result is numeric.
TEST(Record, SizeOfARecordIntoItself) {
    Rec a = vrt_test::text("abcdefghijklmno");
    a->m = 3;
    a->n = 5;
    vrtSize(a, a);
    EXPECT_EQ(a->m, 1);
    EXPECT_EQ(a->n, 2);
    EXPECT_TRUE(vrt_test::bitsEqual({3, 5}, vrt_test::re(a)));
    EXPECT_EQ(a->string_flag, 0);
}

TEST(Record, SizeIntoAComplexRecordClearsItsImaginaryParts) {
    Rec a = real(2, 7, std::vector<double>(14, 1.0));
    Rec dst = vrt_test::cplx(1, 2, {9, 9}, {4, 4});
    vrtSize(dst, a);
    EXPECT_TRUE(vrt_test::bitsEqual({2, 7}, vrt_test::re(dst)));
    EXPECT_TRUE(vrt_test::bitsEqual({0, 0}, vrt_test::im(dst)));
}

// One nonzero element anywhere in pi is enough, so the scan may not stop early: the 1e-300 case
// has it last. Minus zero counts as zero, and a string_flag of exactly 1 makes the answer 0
// whatever pi holds.
TEST(Record, IsImag) {
    struct Case {
        const char* what;
        std::vector<double> im;
        int string_flag;
        int expected;
    };
    const Case cases[] = {
        {"all -0.0", {-0.0, -0.0, -0.0}, 0, 0},
        {"all +0.0", {0.0, 0.0, 0.0}, 0, 0},
        {"last nonzero", {0.0, -0.0, 1e-300}, 0, 1},
        {"NaN", {0.0, kNaN, 0.0}, 0, 1},
        {"text with a nonzero pi", {1.0, 2.0, 3.0}, 1, 0},
        {"string_flag 2 is numeric", {0.0, 2.0, 0.0}, 2, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec a = vrt_test::cplx(1, 3, {1, 2, 3}, c.im);
        a->string_flag = c.string_flag;
        EXPECT_EQ(vrtIsImag(a), c.expected);
    }
    Rec noPi = real(1, 2, {1, 2});
    EXPECT_EQ(vrtIsImag(noPi), 0);
}

TEST(Record, IsString) {
    for (const int flag : {0, 1, 2, -1}) {
        Matrix a = vrtInitialMatrix;
        a.string_flag = flag;
        EXPECT_EQ(vrtIsString(&a), flag == 1 ? 1 : 0) << flag;
    }
}

// True needs at least one element and no zero among the real parts. Imaginary parts are ignored,
// so 0 + 1i is false while 1 + 0i is true.
TEST(Record, IfCondition) {
    struct Case {
        const char* what;
        int m, n;
        std::vector<double> re, im;
        int expected;
    };
    const Case cases[] = {
        {"[1 2 0]", 1, 3, {1, 2, 0}, {}, 0},
        {"[]", 0, 0, {}, {}, 0},
        {"zeros(0,3)", 0, 3, {}, {}, 0},
        {"[NaN]", 1, 1, {kNaN}, {}, 1},
        {"[-0.0 1]", 1, 2, {-0.0, 1}, {}, 0},
        {"[1 -1; Inf 1e-300]", 2, 2, {1, -1, INFINITY, 1e-300}, {}, 1},
        {"0 + 1i", 1, 1, {0}, {1}, 0},
        {"1 + 0i", 1, 1, {1}, {0}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec a = c.im.empty() ? real(c.m, c.n, c.re) : vrt_test::cplx(c.m, c.n, c.re, c.im);
        a->m = c.m;  // the builders turn 0x3 into 0x0
        a->n = c.n;
        EXPECT_EQ(vrtIfCondition(a), c.expected);
    }
}

}  // namespace
