// Hostile input across the library, one table per kind: sizes near and
// beyond the 32-bit range and negative sizes wherever a size is taken;
// subscripts of 0, -1, +-(2^31 - 1) and the most negative int; NaN and
// infinite subscripts, range bounds and steps; text codes outside 0..255;
// names, labels and texts of 10,000 characters; null pointers where they
// are allowed. Each case has a defined result or an exact report, and a
// report leaves its record as it was where the library promises that.
// Every test also checks that no host block is left behind.
//
// The last group holds the faults the fuzzer (fuzz/vrt_fuzz.cpp) found,
// one regression test each.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::raised;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;
using vrt_test::sameRecord;
using vrt_test::text;

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr int kMaxInt = INT_MAX;
constexpr int kMinInt = INT_MIN;

const std::string kNoLine = "\n(compiling with -l may give line number)";
const std::string kNothing = "<nothing raised>";

std::string runtimeError(const std::string& t) { return "Runtime Error: " + t + kNoLine; }
std::string internalError(const std::string& t) { return "Internal Compiler Runtime Error: " + t; }
std::string tooLarge(const std::string& shape) {
    return runtimeError("Matrix too large: " + shape);
}

class Hostile : public testing::Test {
 protected:
    void SetUp() override { vshLineNumber = 0; }
    void TearDown() override {
        vshLineNumber = 0;
        EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks left behind";
    }

 private:
    const long blocks_ = qornuLiveBlocks();
};

// The outcome of one hostile call on a record: the exact report (the
// record then as it was, where `unchanged`), or no report and the shape
// the record has afterwards.
struct Outcome {
    std::string report;  // empty: the call returns
    int m = 0, n = 0;
    bool unchanged = true;
};

Outcome shape(int m, int n) { return {"", m, n}; }
Outcome reports(const std::string& text, bool unchanged = true) {
    return {text, -1, -1, unchanged};
}

void expectOutcome(Matrix* a, const std::function<void(Matrix*)>& call, const Outcome& o) {
    const Matrix before = *a;
    const std::string text = raised([&] { call(a); });
    if (o.report.empty()) {
        EXPECT_EQ(text, kNothing);
        EXPECT_EQ(a->m, o.m);
        EXPECT_EQ(a->n, o.n);
    } else {
        EXPECT_EQ(text, o.report);
        if (o.unchanged) {
            EXPECT_TRUE(sameRecord(before, *a)) << "the report changed the record";
        }
    }
}

// The records a case starts from.
enum class Start { kMatrix2x3, kStaticComplex2x3, kRow1x3, kColumn3x1, kScalar, kEmpty };

Rec startRecord(Start s) {
    switch (s) {
        case Start::kMatrix2x3: return real(2, 3, {1, 2, 3, 4, 5, 6});
        case Start::kStaticComplex2x3:
            return cplx(2, 3, {1, 2, 3, 4, 5, 6}, {6, 5, 4, 3, 2, 1}, COMPLEX | STATIC);
        case Start::kRow1x3: return real(1, 3, {1, 2, 3});
        case Start::kColumn3x1: return real(3, 1, {1, 2, 3});
        case Start::kScalar: return real(1, 1, {7});
        case Start::kEmpty: return Rec();
    }
    return Rec();
}

std::string decimal(int v) { return v == kMinInt ? "-Inf" : std::to_string(v); }

// ------------------------------------------------------------------ sizes

// Requested shapes: any extent below 1 gives 0x0; more than 2,147,483,640
// elements is "Matrix too large" before anything changes. Several products
// wrap around in 32-bit arithmetic (to 0, 1, 6, a negative count, or a
// small positive one), so a product taken in int would pass for a small
// shape.
TEST_F(Hostile, ShapesNearAndBeyondTheLimit) {
    const struct {
        int m, n;
        bool empty;
    } shapes[] = {
        {0, 0, true},
        {-1, -1, true},
        {kMinInt, kMinInt, true},
        {-1, 5, true},
        {5, -1, true},
        {0, kMaxInt, true},
        {kMaxInt, 0, true},
        {kMinInt, kMaxInt, true},
        {1, 2147483641, false},
        {2147483641, 1, false},
        {kMaxInt, kMaxInt, false},
        {46341, 46341, false},
        {65536, 65536, false},
        {65536, 65537, false},
        {641, 6700417, false},
        {2, 1073741824, false},
        {3, 715827883, false},
        {18, 715827883, false},
        {kMaxInt, 2, false},
    };
    const std::pair<const char*, std::function<void(Matrix*, int, int)>> operations[] = {
        {"vrtAllocateMatrix", [](Matrix* a, int m, int n) { vrtAllocateMatrix(a, m, n); }},
        {"vrtOnesMN", [](Matrix* a, int m, int n) { vrtOnesMN(a, m, n); }},
        {"vrtZerosMN", [](Matrix* a, int m, int n) { vrtZerosMN(a, m, n); }},
        {"vrtXpnd", [](Matrix* a, int m, int n) { vrtXpnd(a, 2.0, 0.0, m, n); }},
        {"vrtMr", [](Matrix* a, int m, int n) { vrtMr(a, m, n, nullptr); }},
    };
    for (const auto& [name, operation] : operations) {
        for (const auto& s : shapes) {
            for (const Start start : {Start::kMatrix2x3, Start::kStaticComplex2x3}) {
                SCOPED_TRACE(std::string(name) + " " + decimal(s.m) + "x" + decimal(s.n));
                Rec a = startRecord(start);
                const auto call = [&, op = operation](Matrix* r) { op(r, s.m, s.n); };
                expectOutcome(
                    a, call,
                    s.empty ? shape(0, 0) : reports(tooLarge(decimal(s.m) + "x" + decimal(s.n))));
            }
        }
    }
}

// ones(s) and zeros(s): sizes truncate toward zero; NaN and values beyond
// int become the most negative int (a negative size); -0.5 and -1e-300
// become 0.
TEST_F(Hostile, SizeVectorsOfOnesAndZeros) {
    const struct {
        std::vector<double> sizes;
        const char* tooLargeShape;  // the "Matrix too large" shape, or null
        bool negative;              // the negative-size report; else 0x0
    } cases[] = {
        {{2147483641, 1}, "2147483641x1", false},
        {{46341}, "46341x46341", false},
        {{65536, 65536}, "65536x65536", false},
        {{641, 6700417}, "641x6700417", false},
        {{kMaxInt, 2.9}, "2147483647x2", false},
        {{1e10, 1}, nullptr, true},
        {{3e9}, nullptr, true},
        {{kNaN, 2}, nullptr, true},
        {{kInf, 2}, nullptr, true},
        {{2, -kInf}, nullptr, true},
        {{-1, 0}, nullptr, true},
        {{-0.5, 3}, nullptr, false},
        {{-1e-300, 3}, nullptr, false},
        {{-0.0, -0.0}, nullptr, false},
        {{0, kMaxInt}, nullptr, false},
    };
    for (const bool ones : {true, false}) {
        const std::string negative = ones
                                         ? "Negative matrix size in ones(A).  Try ones(size(A))."
                                         : "Negative matrix size in zeros(A).  Try zeros(size(A)).";
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.sizes));
            const Outcome outcome = c.tooLargeShape != nullptr ? reports(tooLarge(c.tooLargeShape))
                                    : c.negative               ? reports(runtimeError(negative))
                                                               : shape(0, 0);
            Rec s = real(1, static_cast<int>(c.sizes.size()), c.sizes);
            Rec a = startRecord(Start::kMatrix2x3);
            expectOutcome(
                a, [&](Matrix* r) { ones ? vrtOnes(r, s) : vrtZeros(r, s); }, outcome);
        }
    }
}

// Growth by one subscript: nothing for a subscript the record already
// holds (0 and negatives included), "Cannot grow" for a two-dimensional
// record, "Matrix too large" for the grown shape, record unchanged.
TEST_F(Hostile, GrowthTargetsNearAndBeyondTheLimit) {
    const struct {
        Start start;
        int k;
        Outcome outcome;
    } vectors[] = {
        {Start::kRow1x3, 0, shape(1, 3)},
        {Start::kRow1x3, -1, shape(1, 3)},
        {Start::kRow1x3, kMinInt, shape(1, 3)},
        {Start::kRow1x3, -kMaxInt, shape(1, 3)},
        {Start::kRow1x3, 2147483641, reports(tooLarge("1x2147483641"))},
        {Start::kRow1x3, kMaxInt, reports(tooLarge("1x2147483647"))},
        {Start::kColumn3x1, kMaxInt, reports(tooLarge("2147483647x1"))},
        {Start::kEmpty, kMaxInt, reports(tooLarge("1x2147483647"))},
        {Start::kEmpty, kMinInt, shape(0, 0)},
        {Start::kMatrix2x3, kMaxInt,
         reports(runtimeError("Cannot grow vector reference to 2-d array: \n(element 2147483647 in "
                              "array of size 2x3)"))},
    };
    for (const auto& v : vectors) {
        SCOPED_TRACE("vrtGrowVector " + decimal(v.k));
        Rec a = startRecord(v.start);
        expectOutcome(
            a, [&](Matrix* r) { vrtGrowVector(r, v.k); }, v.outcome);
    }

    const struct {
        int i, j;
        Outcome outcome;
    } matrices[] = {
        {0, 0, shape(2, 3)},
        {-1, -1, shape(2, 3)},
        {kMinInt, kMinInt, shape(2, 3)},
        {kMaxInt, 1, reports(tooLarge("2147483647x3"))},
        {1, kMaxInt, reports(tooLarge("2x2147483647"))},
        {46341, 46341, reports(tooLarge("46341x46341"))},
        {65536, 65536, reports(tooLarge("65536x65536"))},
        {641, 6700417, reports(tooLarge("641x6700417"))},
        {kMinInt, 4, shape(2, 4)},
    };
    for (const auto& g : matrices) {
        SCOPED_TRACE("vrtGrowMatrix " + decimal(g.i) + "," + decimal(g.j));
        Rec a = startRecord(Start::kMatrix2x3);
        expectOutcome(
            a, [&](Matrix* r) { vrtGrowMatrix(r, g.i, g.j); }, g.outcome);
    }
}

// A(:) = B sizes an empty A to count x 1; for any other A the counts must
// agree, and the report shows both.
TEST_F(Hostile, ColonAssignmentCounts) {
    const struct {
        Start start;
        int count;
        Outcome outcome;
    } cases[] = {
        {Start::kEmpty, kMaxInt, reports(tooLarge("2147483647x1"))},
        {Start::kEmpty, 2147483641, reports(tooLarge("2147483641x1"))},
        {Start::kEmpty, -1, shape(0, 0)},
        {Start::kEmpty, kMinInt, shape(0, 0)},
        {Start::kMatrix2x3, kMaxInt,
         reports(runtimeError("Array size mismatch:\n    2147483647 elements assigned to 6"))},
        {Start::kMatrix2x3, kMinInt,
         reports(runtimeError("Array size mismatch:\n    -Inf elements assigned to 6"))},
        {Start::kMatrix2x3, -6,
         reports(runtimeError("Array size mismatch:\n    -6 elements assigned to 6"))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(decimal(c.count));
        Rec a = startRecord(c.start);
        expectOutcome(
            a, [&](Matrix* r) { vrtColonOnLhs(r, c.count); }, c.outcome);
    }
    EXPECT_RAISES(vshCheck(kMinInt, kMaxInt),
                  runtimeError("Array size mismatch:\n    2147483647 elements assigned to -Inf"));
    EXPECT_RAISES(vshCheck(-1, -1), kNothing);
}

// reshape compares whole products (a product that wraps to 6 in 32 bits is
// no 2x3) and refuses negative sizes even when their product matches.
TEST_F(Hostile, ReshapeSizes) {
    const struct {
        int p, q;
    } bad[] = {{-2, -3},           {-1, -6}, {18, 715827883}, {kMinInt, kMinInt},
               {kMaxInt, kMaxInt}, {0, 6},   {6, 0}};
    for (const auto& b : bad) {
        SCOPED_TRACE(decimal(b.p) + "x" + decimal(b.q));
        const std::string report =
            runtimeError("Can't reshape\n2x3 array to size " + decimal(b.p) + "x" + decimal(b.q));
        Rec a = startRecord(Start::kMatrix2x3);
        Rec d = startRecord(Start::kScalar);
        expectOutcome(
            a, [&](Matrix* r) { vrtReshape(r, r, b.p, b.q); }, reports(report));
        expectOutcome(
            d, [&](Matrix* r) { vrtReshape(r, a, b.p, b.q); }, reports(report));
    }
    Rec empty;
    Rec d = startRecord(Start::kScalar);
    expectOutcome(
        d, [&](Matrix* r) { vrtReshape(r, empty, 0, kMaxInt); }, shape(0, kMaxInt));
}

// Shape rules of element-wise and subscripted results take products in
// 64 bits: 641 x 6700417 wraps to 1 in 32 bits and would pass for a scalar.
TEST_F(Hostile, ShapeRulesWithExtremeExtents) {
    int columns = 3;
    EXPECT_RAISES(vshCalcResultSize(2, &columns, 641, 6700417),
                  runtimeError("Array shape mismatch: combining 641x6700417 with 2x3"));
    columns = 6700417;
    EXPECT_RAISES(vshCalcResultSize(641, &columns, 4, 1),
                  runtimeError("Array shape mismatch: combining 4x1 with 641x6700417"));
    columns = kMaxInt;
    EXPECT_EQ(vshCalcResultSize(kMaxInt, &columns, kMaxInt, kMaxInt), kMaxInt);
    EXPECT_EQ(columns, kMaxInt);
    EXPECT_EQ(vshCalcResultSize(kMaxInt, &columns, 0, kMaxInt), 0);
    EXPECT_EQ(columns, 0);
    columns = 65536;
    EXPECT_RAISES(vshCalcResultSize(65536, &columns, 1, 2),
                  runtimeError("Array shape mismatch: combining 1x2 with 65536x65536"));
    EXPECT_RAISES(vshCalcResultSize(kMinInt, &columns, 2, 2),
                  runtimeError("Array shape mismatch: combining 2x2 with -Infx65536"));
}

// Counts, indexes and selectors that name nothing.
TEST_F(Hostile, IndexesThatNameNothing) {
    for (const int d : {0, 3, -1, kMinInt, kMaxInt}) {
        SCOPED_TRACE(d);
        Rec a = startRecord(Start::kMatrix2x3);
        EXPECT_RAISES(vrtGetDimensionSize(a, d),
                      runtimeError("Second argument of size must be 1 or 2"));
    }
    for (const int j : {-1, 3, kMaxInt, kMinInt}) {
        SCOPED_TRACE(j);
        Rec a = startRecord(Start::kMatrix2x3);
        Rec d = startRecord(Start::kScalar);
        expectOutcome(
            d, [&](Matrix* r) { vrtForCol(r, a, j); },
            reports(internalError("Impossible 'for' column")));
    }
    // A selector other than 0, 1, 2 gives a dimension of no positions: the
    // subscript is a list and is copied.
    for (const int k : {3, -1, kMinInt, kMaxInt}) {
        SCOPED_TRACE(k);
        Rec a = startRecord(Start::kMatrix2x3);
        Rec s = real(1, 2, {1, 0});
        Rec d;
        vrtFindIndex(d, s, a, k);
        EXPECT_TRUE(bitsEqual({1, 0}, re(d)));
    }
    const char* argv[] = {"prog", "one", nullptr};
    vrtSetArgs(2, const_cast<char**>(argv));
    for (const int index : {-1, 2, kMinInt, kMaxInt}) {
        SCOPED_TRACE(index);
        Rec d = startRecord(Start::kMatrix2x3);
        expectOutcome(
            d, [&](Matrix* r) { vrtArgv(r, index); }, shape(0, 0));
    }
    vrtSetArgs(0, nullptr);
    // vrtGetMaxIndex: a count that matches no subscript, and subscripts
    // that round to the extremes.
    Rec s = real(1, 3, {2, 3, 2147483646.6});
    EXPECT_EQ(vrtGetMaxIndex(s, kMinInt), kMaxInt);
    EXPECT_EQ(vrtGetMaxIndex(s, kMaxInt), kMaxInt);
    Rec none = real(1, 3, {-kMaxInt, kMinInt, -1e300});
    EXPECT_EQ(vrtGetMaxIndex(none, 3), 0);
    // Static chain blocks of no elements still are blocks.
    for (const int count : {0, -1, kMinInt}) {
        void* p = vshStaticCalloc(count);
        EXPECT_NE(p, nullptr);
        EXPECT_RAISES(vshStaticFree(p), kNothing);
    }
}

// ------------------------------------------------------------- subscripts

// Reads of 0, -1, +-(2^31 - 1) and the most negative int report with the
// subscript as given (the most negative int reads as -Inf), and leave the
// record as it was; a real read of subscript 0 alone answers 0.
TEST_F(Hostile, IntegerSubscriptsOnReads) {
    const int subscripts[] = {0, -1, kMaxInt, -kMaxInt, kMinInt};
    const auto bounds = [](const std::string& element) {
        return reports(runtimeError("Array bounds exceeded: \n    Reference to element (" +
                                    element + ") in array of size 2x3"));
    };
    for (const int k : subscripts) {
        SCOPED_TRACE(k);
        for (const Start start : {Start::kMatrix2x3, Start::kStaticComplex2x3}) {
            Rec a = startRecord(start);
            const std::string ks = decimal(k);
            expectOutcome(
                a, [&](Matrix* r) { vrtGetRealMatrixElement(r, k, 1); }, bounds(ks + ",1"));
            expectOutcome(
                a, [&](Matrix* r) { vrtGetImagMatrixElement(r, 1, k); }, bounds("1," + ks));
            expectOutcome(
                a, [&](Matrix* r) { vrtGetImagVectorElement(r, k); }, bounds(ks));
            expectOutcome(
                a, [&](Matrix* r) { vrtBounds(r, 2, k, k); }, bounds(ks + "," + ks));
            if (k == 0) {
                EXPECT_TRUE(vrt_test::sameBits(vrtGetRealVectorElement(a, 0), 0.0));
            } else {
                expectOutcome(
                    a, [&](Matrix* r) { vrtGetRealVectorElement(r, k); }, bounds(ks));
            }
        }
    }
}

// The bounds message of vrtCheckMatrixSize and vrtCheckVectorSize for the
// largest subscript (their texts differ from vrtBounds').
TEST_F(Hostile, IntegerSubscriptsOnChecks) {
    Rec a = startRecord(Start::kMatrix2x3);
    expectOutcome(
        a, [](Matrix* r) { vrtCheckMatrixSize(r, kMaxInt, 1); },
        reports(runtimeError(
            "Array bounds exceeded: \nReference to element (2147483647,1) in array of size 2x3")));
    expectOutcome(
        a, [](Matrix* r) { vrtCheckVectorSize(r, kMaxInt); },
        reports(runtimeError("Cannot grow vector reference to 2-d array: \n(element 2147483647 in "
                             "array of size 2x3)")));
    Rec row = startRecord(Start::kRow1x3);
    expectOutcome(
        row, [](Matrix* r) { vrtCheckVectorSize(r, kMaxInt); },
        reports(
            runtimeError("Vector bounds exceeded: \n(element 2147483647 in array of size 1x3)")));
    for (const int k : {0, -1, -kMaxInt, kMinInt}) {
        expectOutcome(
            row, [&](Matrix* r) { vrtCheckVectorSize(r, k); }, shape(1, 3));
        expectOutcome(
            row, [&](Matrix* r) { vrtCheckMatrixSize(r, k, k); }, shape(1, 3));
    }
}

// Writes: subscripts below 1 are refused before anything changes (a real
// vector write of 0 stores nothing); the largest subscript asks for a shape
// beyond the limit.
TEST_F(Hostile, IntegerSubscriptsOnWrites) {
    const std::string nonpositive = runtimeError("Nonpositive subscript");
    for (const int k : {-1, -kMaxInt, kMinInt}) {
        SCOPED_TRACE(k);
        Rec a = startRecord(Start::kRow1x3);
        expectOutcome(
            a, [&](Matrix* r) { vrtSetRealVectorElement(r, k, 9); },
            reports(runtimeError("Negative subscript")));
        expectOutcome(
            a, [&](Matrix* r) { vrtSetVectorElement(r, k, 9, 0); }, reports(nonpositive));
        expectOutcome(
            a, [&](Matrix* r) { vrtSetRealMatrixElement(r, k, 1, 9); }, reports(nonpositive));
        expectOutcome(
            a, [&](Matrix* r) { vrtSetMatrixElement(r, 1, k, 9, 0); }, reports(nonpositive));
    }
    Rec a = startRecord(Start::kRow1x3);
    expectOutcome(
        a, [](Matrix* r) { vrtSetRealVectorElement(r, 0, 9); }, shape(1, 3));
    EXPECT_TRUE(bitsEqual({1, 2, 3}, re(a)));
    expectOutcome(
        a, [](Matrix* r) { vrtSetVectorElement(r, 0, 9, 0); }, reports(nonpositive));
    expectOutcome(
        a, [](Matrix* r) { vrtSetRealMatrixElement(r, 0, 0, 9); }, reports(nonpositive));
    expectOutcome(
        a, [](Matrix* r) { vrtSetRealVectorElement(r, kMaxInt, 9); },
        reports(tooLarge("1x2147483647")));
    expectOutcome(
        a, [](Matrix* r) { vrtSetVectorElement(r, 2147483641, 9, 1); },
        reports(tooLarge("1x2147483641")));
    expectOutcome(
        a, [](Matrix* r) { vrtSetRealMatrixElement(r, kMaxInt, 1, 9); },
        reports(tooLarge("2147483647x3")));
    expectOutcome(
        a, [](Matrix* r) { vrtSetMatrixElement(r, 65536, 65536, 9, 0); },
        reports(tooLarge("65536x65536")));
    Rec m = startRecord(Start::kMatrix2x3);
    expectOutcome(
        m, [](Matrix* r) { vrtSetRealVectorElement(r, kMaxInt, 9); },
        reports(runtimeError("Cannot grow vector reference to 2-d array: \n(element 2147483647 in "
                             "array of size 2x3)")));
    Matrix never = vrt_test::neverSetRecord(COMPLEX);
    EXPECT_RAISES(vrtSetVectorElement(&never, kMaxInt, 1, 2), tooLarge("1x2147483647"));
    EXPECT_EQ(never.m, 0);  // the NEVER_SET rule came first; nothing else changed
    EXPECT_EQ(never.pr, nullptr);
}

// ------------------------------------------- NaN and infinite subscripts

// A double subscript adds 0.5 and truncates; NaN, infinities and values
// beyond int give the most negative int, shown as -Inf.
TEST_F(Hostile, DoubleSubscripts) {
    const struct {
        double x;
        const char* element;  // what the report shows, or null for a valid read
        double value;
    } cases[] = {
        {kNaN, "-Inf", 0},
        {kInf, "-Inf", 0},
        {-kInf, "-Inf", 0},
        {2147483647.5, "-Inf", 0},
        {-2147483648.6, "-Inf", 0},
        {1e300, "-Inf", 0},
        {2147483646.5, "2147483647", 0},
        {-2147483647.0, "-2147483646", 0},
        {-0.5, "0", 0},
        {-1.0, "0", 0},
        {0.49, "0", 0},
        {0.49999999999999994, nullptr, 1},
        {6.49, nullptr, 6},
        {-0.0, "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.x);
        Rec a = startRecord(Start::kMatrix2x3);
        if (c.element == nullptr) {
            EXPECT_EQ(vrtTempVectorElement(a, c.x)->pr[0], c.value);
            continue;
        }
        const std::string tail = ") in array of size 2x3";
        expectOutcome(
            a, [&](Matrix* r) { vrtTempVectorElement(r, c.x); },
            reports(runtimeError("Array bounds exceeded: \n    Reference to element (" +
                                 std::string(c.element) + tail)));
        expectOutcome(
            a, [&](Matrix* r) { vrtTempMatrixElement(r, 1, c.x); },
            reports(runtimeError("Array bounds exceeded: \n    Reference to element (1," +
                                 std::string(c.element) + tail)));
    }
}

// Subscripts that name no position delete nothing, are no mask, have no
// largest positive value, and are no subscript of ones.
TEST_F(Hostile, NonFiniteSubscriptRecords) {
    const std::vector<double> strange = {kNaN, kInf, -kInf, 2147483647.5, -1e300};
    Rec s = real(1, 5, strange);
    Rec a = real(1, 5, {10, 20, 30, 40, 50});
    Rec d;
    vrtZapElements(d, a, s);
    EXPECT_TRUE(bitsEqual({10, 20, 30, 40, 50}, re(d)));
    vrtZapColumns(d, a, s);
    EXPECT_TRUE(bitsEqual({10, 20, 30, 40, 50}, re(d)));
    vrtZapRows(d, a, s);
    EXPECT_TRUE(bitsEqual({10, 20, 30, 40, 50}, re(d)));
    vrtFindIndex(d, s, a, 0);
    EXPECT_TRUE(bitsEqual(strange, re(d)));
    EXPECT_EQ(vrtGetMaxIndex(s, 5), 0);
    // Whole-number extremes as a list (four subscripts for five elements):
    // each rounds to a position outside 1..5 and deletes nothing.
    Rec extremes = real(1, 4, {-1, 0, kMaxInt, kMinInt});
    vrtZapElements(d, a, extremes);
    EXPECT_TRUE(bitsEqual({10, 20, 30, 40, 50}, re(d)));
    EXPECT_RAISES(vrtCreateRealConstantMatrix(d, 5, s),
                  runtimeError("Subscript of scalar must be all ones"));
    Rec nanImaginary = cplx(1, 1, {1}, {kNaN});
    EXPECT_RAISES(vrtCreateRealConstantMatrix(d, 5, nanImaginary),
                  runtimeError("Subscript of scalar must be all ones"));
}

// Ranges with NaN or infinite bounds and steps, and ranges whose count does
// not fit: defined results, the count and largest element agreeing.
TEST_F(Hostile, RangeBoundsAndSteps) {
    const struct {
        double start, step, stop;
        std::vector<double> elements;
        int max;  // what vshColonMax gives: the largest element as a subscript
    } ranges[] = {
        {kNaN, 1, 5, {}, 0},
        {1, kNaN, 5, {}, 0},
        {1, 1, kNaN, {}, 0},
        {kInf, 1, 5, {}, 0},
        {kInf, 1, kInf, {}, 0},
        {1, kInf, 5, {1}, 1},
        {1, -kInf, -5, {1}, 1},
        {1, 1e-320, 1, {1}, 1},
        {1, 5e-324, 1, {1}, 1},
        {-0.0, 1, 0, {-0.0}, 0},
        {1, 0, 5, {}, 0},
        {1, -0.0, 5, {}, 0},
        {1e10, 1e-6, 1e10, {1e10}, kMinInt},
        {-3e9, 1, -3e9, {-3e9}, kMinInt},
    };
    for (const auto& r : ranges) {
        SCOPED_TRACE(testing::PrintToString(std::vector<double>{r.start, r.step, r.stop}));
        Rec a = startRecord(Start::kMatrix2x3);
        vrtColon(a, r.start, r.step, r.stop);
        EXPECT_TRUE(bitsEqual(r.elements, re(a)));
        EXPECT_EQ(a->m, r.elements.empty() ? 0 : 1);
        EXPECT_EQ(vshColonCount(r.start, r.step, r.stop), static_cast<int>(r.elements.size()));
        EXPECT_EQ(vshColonMax(r.start, r.step, r.stop), r.max);
    }
    const struct {
        double start, stop;
        std::vector<double> elements;
    } units[] = {
        {kNaN, 5, {}},
        {1, kNaN, {}},
        {kInf, kInf, {}},
        {kMaxInt, kMaxInt, {2147483647}},
        {kMinInt, kMinInt, {-2147483648.0}},
        {2147483646, 2147483648.0, {2147483646, 2147483647, 2147483648.0}},
    };
    for (const auto& u : units) {
        SCOPED_TRACE(testing::PrintToString(std::vector<double>{u.start, u.stop}));
        Rec a = startRecord(Start::kMatrix2x3);
        vrtColon2(a, u.start, u.stop);
        EXPECT_TRUE(bitsEqual(u.elements, re(a)));
    }
    // Counts beyond the limit and unbounded ranges: "Matrix too large",
    // the destination unchanged.
    Rec a = startRecord(Start::kMatrix2x3);
    const struct {
        double start, step, stop;
        const char* shape;
    } overlong[] = {
        {-kInf, 1, 5, "1xInf"},    {1, 1, kInf, "1xInf"},          {5, -1, -kInf, "1xInf"},
        {-kInf, 1, kInf, "1xInf"}, {0, 1e-300, 1, "1xInf"},        {1, 1, 3e9, "1x3000000000"},
        {1, 1, 2147483641, "1x2147483641"}, {-3e9, 1, -8e8, "1x2200000001"}, {kInf, -1, -kInf, "1xInf"},
    };
    for (const auto& r : overlong) {
        SCOPED_TRACE(testing::PrintToString(std::vector<double>{r.start, r.step, r.stop}));
        expectOutcome(
            a, [&](Matrix* d) { vrtColon(d, r.start, r.step, r.stop); }, reports(tooLarge(r.shape)));
        expectOutcome(
            a, [&](Matrix*) { vshColonCount(r.start, r.step, r.stop); }, reports(tooLarge(r.shape)));
    }
    for (auto u : {std::pair{1.0, kInf}, std::pair{-kInf, 1.0}, std::pair{-kInf, kInf}})
        expectOutcome(
            a, [&](Matrix* d) { vrtColon2(d, u.first, u.second); }, reports(tooLarge("1xInf")));
    expectOutcome(
        a, [](Matrix* r) { vrtColon2(r, 1, 3e9); }, reports(tooLarge("1x3000000000")));
    expectOutcome(
        a, [](Matrix* r) { vrtColon(r, 1, 1, 2147483647); }, reports(tooLarge("1x2147483647")));
    expectOutcome(
        a, [](Matrix* r) { vrtColon2(r, 1, 2147483647); }, reports(tooLarge("1x2147483647")));
    expectOutcome(
        a, [](Matrix* r) { vrtColon2(r, 0.5, 2147483647); }, reports(tooLarge("1x2147483647")));
    // Record operands with non-finite first elements.
    Rec nan = real(1, 1, {kNaN}), one = real(1, 1, {1}), inf = real(1, 1, {kInf});
    vrtMatrixColon(a, one, nan, one);
    EXPECT_EQ(a->m, 0);
    expectOutcome(
        a, [&](Matrix* r) { vrtMatrixColon2(r, one, inf); }, reports(tooLarge("1xInf")));
}

// A real result written into a used COMPLEX record leaves no imaginary
// part of the old value behind, in whatever way the result is formed.
TEST_F(Hostile, RealResultsInUsedComplexRecordsHaveNoStaleImaginaryParts) {
    Rec zeros34 = real(3, 4, std::vector<double>(12, 0.0));
    Rec mask = real(1, 4, {1, 0, 1, 1});
    Rec row4 = real(1, 4, {5, 6, 7, 8});
    const std::pair<const char*, std::function<void(Matrix*)>> ops[] = {
        {"vrtCreateString", [](Matrix* d) { vrtCreateString(d, "abc"); }},
        {"vrtSize", [&](Matrix* d) { vrtSize(d, zeros34); }},
        {"vrtSize of itself", [](Matrix* d) { vrtSize(d, d); }},
        {"vrtFindIndex", [&](Matrix* d) { vrtFindIndex(d, mask, row4, 0); }},
        {"vrtFind", [&](Matrix* d) { vrtFind(d, mask); }},
        {"vrtColon", [](Matrix* d) { vrtColon(d, 1, 1, 5); }},
        {"vrtCreateRealScalar", [](Matrix* d) { vrtCreateRealScalar(d, 4); }},
    };
    for (const auto& op : ops) {
        SCOPED_TRACE(op.first);
        Rec z = cplx(2, 3, {1, 2, 3, 4, 5, 6}, {5, 5, 5, 5, 5, 5});
        op.second(z);
        ASSERT_NE(z->pi, nullptr);
        EXPECT_TRUE(bitsEqual(std::vector<double>(static_cast<std::size_t>(z->m * z->n), 0.0), im(z)));
        EXPECT_GT(z->m * z->n, 0);
    }
}

// A refused import changes nothing: the checks come before the take-over,
// and a consumed host matrix is released on the report path too, so 1,000
// refusals leave no host block behind (the fixture counts them).
TEST_F(Hostile, RefusedImportsChangeNothingAndLeaveNoBlocks) {
    const auto complexHost = [] {
        Matrix* h = hstCreateFull(1, 3, 1);
        h->pi[1] = 0.5;
        return h;
    };
    // A host matrix larger than a record can describe, with token arrays.
    const auto hugeHost = [] {
        Matrix* h = hstCreateFull(1, 1, 0);
        h->m = 46341;
        h->n = 46341;
        return h;
    };
    const std::string complexText = "Runtime Error: Encountered a complex value where a real was expected, line 7";
    const struct {
        const char* what;
        Matrix* (*host)();
        std::string text;
    } cases[] = {
        {"complex into real", +complexHost, complexText},
        {"beyond the element limit", +hugeHost, "Runtime Error: Matrix too large: 46341x46341, line 7"},
    };
    for (const auto& c : cases) {
        for (const int consume : {1, 0}) {
            for (auto import : {vrtImport, vrtImportCopy}) {
                SCOPED_TRACE(testing::Message() << c.what << ", consume " << consume
                                                << (import == vrtImport ? ", take-over" : ", copy"));
                Rec y = real(1, 2, {7, 8});
                const double* pr = y->pr;
                for (int k = 0; k < 1000; ++k) {
                    Matrix* h = c.host();
                    EXPECT_EQ(raised([&] { import(y, h, consume, 7); }), c.text);
                    if (!consume) hstFreeMatrix(h);
                }
                EXPECT_EQ(y->pr, pr);
                EXPECT_EQ(y->pi, nullptr);
                EXPECT_EQ(y->flags, 0);
                EXPECT_TRUE(bitsEqual({7, 8}, re(y)));
            }
        }
    }
    // A COMPLEX destination takes the complex value; a real one takes a
    // host matrix whose imaginary parts are all zero, without them.
    Rec z(COMPLEX);
    vrtImport(z, complexHost(), 1, 7);
    EXPECT_TRUE(bitsEqual({0, 0.5, 0}, im(z)));
    Rec y;
    vrtImport(y, hstCreateFull(1, 3, 1), 1, 7);
    EXPECT_EQ(y->pi, nullptr);
    EXPECT_EQ(y->n, 3);
}

// ----------------------------------------------- codes outside 0 .. 255

// A character code is the truncated value's low 8 bits; NaN and values
// beyond int truncate to the most negative int, code 0.
TEST_F(Hostile, TextCodesOutsideTheByteRange) {
    const std::vector<double> codes = {321,  -191, 256,   -1,           65.9,        -0.0,
                                       kNaN, kInf, 1e300, 2147483648.0, 4294967361.0};
    Rec t = real(1, static_cast<int>(codes.size()), codes);
    t->string_flag = 1;
    Rec d;
    vrtIsLetter(d, t);
    EXPECT_TRUE(bitsEqual({1, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0}, re(d)));
    vrtLower(d, t);
    EXPECT_TRUE(bitsEqual({97, 97, 0, 255, 97, 0, 0, 0, 0, 0, 0}, re(d)));
    EXPECT_EQ(d->string_flag, 1);
    Rec upper = real(1, 3, {353, -159, 255});  // 0x61, 0x61, 0xff
    upper->string_flag = 1;
    vrtUpper(d, upper);
    EXPECT_TRUE(bitsEqual({65, 65, 0x9f}, re(d)));

    Rec name = real(1, 3, {321, -190, 4294967363.0});
    name->string_flag = 1;
    EXPECT_STREQ(vrtGetString(name), "AB");  // the third code is 0 and ends the text
    EXPECT_RAISES(vrtUndefVariable1(name), runtimeError("Use of non-existent argument AB"));
    EXPECT_RAISES(vrtError(name), runtimeError("AB"));
    char out[8];
    vshDString(name->pr, 2, out);
    EXPECT_STREQ(out, "AB");

    // The dump shows only whole codes from 0 to 255.
    for (const double bad : {256.0, -1.0, 65.5, kNaN, kInf}) {
        SCOPED_TRACE(bad);
        Rec b = real(1, 2, {65, bad});
        b->string_flag = 1;
        testing::internal::CaptureStdout();
        EXPECT_RAISES(vrtDEBUG(b, "t"), runtimeError("Illegal character value in string\n"));
        testing::internal::GetCapturedStdout();
    }

    // Globals are keyed by codes: 321 names the same global as "A".
    Rec value = real(1, 1, {5});
    vrtSetGlobal(name, value);
    Rec got;
    Rec ab = text("AB");
    vrtGetGlobal(got, ab);
    EXPECT_TRUE(bitsEqual({5}, re(got)));
    vrtGlobalClear(nullptr, ab);
    vrtGetGlobal(got, name);
    EXPECT_EQ(got->m, 0);

    // Comparison is by value, not by code.
    Rec a321 = real(1, 1, {321}), a = text("A");
    EXPECT_EQ(vrtStrcmp(a321, a), 0);
    Rec bytes;
    vrtCreateString(bytes, "\xc8\xff");
    EXPECT_TRUE(bitsEqual({200, 255}, re(bytes)));
}

// ------------------------------------------------- 10,000 characters

// Report texts are cut to fit 256 bytes, the line ending always kept.
TEST_F(Hostile, LongTextsInReports) {
    const std::string t(10000, 'a');
    const auto expectCut = [](const std::string& raisedText, const std::string& prefix,
                              const std::string& ending) {
        EXPECT_EQ(raisedText.size(), 255u);
        EXPECT_EQ(raisedText.substr(0, prefix.size()), prefix);
        ASSERT_GE(raisedText.size(), ending.size());
        EXPECT_EQ(raisedText.substr(raisedText.size() - ending.size()), ending);
    };
    expectCut(raised([&] { vshError(t.c_str()); }), "Runtime Error: aaa", kNoLine);
    expectCut(raised([&] { vshErrorWithLine(t.c_str(), kMinInt); }), "Runtime Error: aaa",
              ", line -Inf");
    vshLineNumber = kMaxInt;
    expectCut(raised([&] { vshError(t.c_str()); }), "Runtime Error: aaa", ", line 2147483647");
    vshLineNumber = 0;
    expectCut(raised([&] { vshFatal(t.c_str()); }), "Internal Compiler Runtime Error: aaa", "aaa");
    expectCut(raised([&] { vshInternal(t.c_str(), kMinInt); }),
              "Internal Compiler Runtime Error: IL=-Inf: aaa", "aaa");

    Matrix* src = vrt_test::hostReal(2, 2, {1, 2, 3, 4});
    expectCut(raised([&] { vrtGetReal(nullptr, src, t.c_str()); }), "Runtime Error: aaa",
              " was compiled as scalar, but is not 1x1" + kNoLine);
    expectCut(raised([&] { vrtImportScalar(nullptr, nullptr, src, t.c_str()); }),
              "Runtime Error: aaa", " was compiled as scalar, but is not 1x1" + kNoLine);
    hstFreeMatrix(src);

    Rec name;
    vrtCreateString(name, t.c_str());
    expectCut(raised([&] { vrtUndefVariable1(name); }),
              "Runtime Error: Use of non-existent argument aaa", kNoLine);
    expectCut(raised([&] { vrtError(name); }), "Runtime Error: aaa", kNoLine);
    EXPECT_RAISES(vrtGetString(name),
                  runtimeError("Callback function name must be less than 64 characters"));
}

// Labels and names are cut to their buffers; texts of any length become
// records.
TEST_F(Hostile, LongNamesLabelsAndTexts) {
    const std::string t(10000, 'n');
    Rec a = startRecord(Start::kScalar);
    testing::internal::CaptureStdout();
    vrtDEBUG(a, t.c_str());
    const std::string dump = testing::internal::GetCapturedStdout();
    const std::string header = dump.substr(0, dump.find('\n') + 1);
    const std::string rest = ": 1 x 1, flags 0 ( ), sz=8\n";  // the label is cut, never the rest
    EXPECT_EQ(header.size(), 255u);
    EXPECT_EQ(header.substr(header.size() - rest.size()), rest);

    testing::internal::CaptureStdout();
    vrtPrint(a, t.c_str());
    const std::string printed = testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed.substr(0, printed.find('\n')), std::string(19, 'n') + " =");
    EXPECT_EQ(a->name[0], '\0');

    Rec s;
    vrtCreateString(s, t.c_str());
    EXPECT_EQ(s->n, 10000);
    EXPECT_EQ(s->string_flag, 1);
    Rec found;
    Rec pattern = text("nn");
    vrtFindstr(found, s, pattern);
    EXPECT_EQ(found->n, 9999);
    EXPECT_EQ(found->pr[9998], 9999.0);

    Matrix* ring = vrtTempQORStr(t.c_str());
    EXPECT_EQ(ring->n, 10000);
    EXPECT_EQ(ring->pr[9999], 'n');
    for (int k = 0; k < 16; ++k) vrtTempQORStr("");  // each slot gives long storage back

    // Globals are keyed by the first 20 codes.
    Rec value = real(1, 1, {3});
    vrtSetGlobal(s, value);
    Rec twenty = text(std::string(20, 'n')), got;
    vrtGetGlobal(got, twenty);
    EXPECT_TRUE(bitsEqual({3}, re(got)));
    vrtGlobalClear(nullptr, s);

    std::string arg(10000, 'q');
    char* argv[] = {const_cast<char*>("prog"), arg.data(), nullptr};
    vrtSetArgs(2, argv);
    Rec d;
    vrtArgv(d, 1);
    EXPECT_EQ(d->n, 10000);
    vrtSetArgs(0, nullptr);
}

// ----------------------------------------------------------- null pointers

TEST_F(Hostile, NullPointersWhereTheyAreAllowed) {
    Matrix never = vrt_test::neverSetRecord(COMPLEX);
    vrtImport(&never, nullptr, 1, 0);
    EXPECT_EQ(never.flags, COMPLEX | NEVER_SET);  // an argument that was not supplied
    Rec set = startRecord(Start::kScalar);
    expectOutcome(
        set, [](Matrix* r) { vrtImport(r, nullptr, 1, 0); },
        reports(internalError("uninitialized import array")));
    expectOutcome(
        set, [](Matrix* r) { vrtImportCopy(r, nullptr, 1, 0); }, shape(0, 0));

    int attr = 0x55;
    double imag = 9;
    EXPECT_EQ(vrtGetReal(&attr, nullptr, "x"), 0.0);
    EXPECT_EQ(vrtImportReal(&attr, nullptr, "x"), 0.0);
    EXPECT_EQ(vrtGetScalar(&imag, &attr, nullptr, "x"), 0.0);
    EXPECT_EQ(imag, 0.0);
    imag = 9;
    EXPECT_EQ(vrtImportScalar(&imag, &attr, nullptr, "x"), 0.0);
    EXPECT_EQ(imag, 0.0);
    EXPECT_EQ(attr, 0x55);
    EXPECT_EQ(vrtGetReal(nullptr, vrt_test::hostReal(1, 1, {4}), "x"), 4.0);  // released

    Rec a = startRecord(Start::kMatrix2x3);
    const Matrix before = *a.get();
    vrtReturnValue(nullptr, a);
    vrtReturnFirstValue(nullptr, a);
    EXPECT_TRUE(sameRecord(before, *a.get()));
    vrtReturnFirstValue(nullptr, &never);
    vrtReturnScalar(nullptr, 1, 2, ATTR_SET | ATTR_COMPLEX);

    vrtPrint(nullptr, "x");
    testing::internal::CaptureStdout();
    vrtPrint(a, nullptr);
    EXPECT_EQ(testing::internal::GetCapturedStdout().substr(0, 5), "ans =");
    vrtFreeStorage(nullptr, 3);
    vrtFreeMatrix(nullptr);
    vhaAtExit(nullptr);
    vrtMr(a, 2, 2, nullptr);
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, re(a)));
    Matrix neverOperand = vrt_test::neverSetRecord(STATIC);
    EXPECT_RAISES(vrtCallSTANDALONE(a, &neverOperand, nullptr, hqoPower),
                  runtimeError("unary STANDALONE call"));
    EXPECT_EQ(neverOperand.flags, STATIC);  // reset first
    Rec name = text("g");
    vrtGlobalClear(nullptr, name);
    EXPECT_RAISES(vrtUndefVariable(nullptr, name), runtimeError("Use of non-existent argument g"));
    EXPECT_RAISES(vshStaticFree(nullptr),
                  internalError("IL=0: failed to find Static variable on allocation chain"));
    vrtSetArgs(1, nullptr);
    EXPECT_EQ(vrtArgc(), 0);
    expectOutcome(
        a, [](Matrix* r) { vrtArgv(r, 0); }, shape(0, 0));
    vrtSetArgs(0, nullptr);
}

// ------------------------------------------------ faults the fuzzer found

// vrtMr into a record left without storage moved zero values from a null
// array (memmove with a null destination is undefined even for 0 bytes).
TEST_F(Hostile, FoundMrOfNoElementsIntoARecordWithoutStorage) {
    double values[] = {1, 2, 3};
    Rec a;
    vrtMr(a, 0, 3, values);
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->n, 0);
    EXPECT_EQ(a->pr, nullptr);
}

// An emptied record that kept its storage returns as a 0x0 host matrix
// that still carries the arrays; importing it adopted them with capacity 0,
// so nothing owned them any more and they were lost.
TEST_F(Hostile, FoundImportOfAnEmptyHostMatrixThatCarriesArrays) {
    for (const int consume : {1, 0}) {
        SCOPED_TRACE(consume);
        Rec a = real(2, 2, {1, 2, 3, 4}, COMPLEX);
        vrtCreateEmpty(a);
        Matrix* h = nullptr;
        vrtReturnValue(&h, a);
        ASSERT_NE(h, nullptr);
        Rec d;
        vrtImport(d, h, consume, 0);
        EXPECT_EQ(d->m, 0);
        EXPECT_EQ(d->n, 0);
        EXPECT_EQ(d->pr, nullptr);
        if (consume == 0) hstFreeMatrix(h);  // still the host's, arrays and all
    }
}

}  // namespace
