// any, all and find: zero test, shape rule, internal errors, find's result
// shape, in-place replacement and numeric result.
#include <algorithm>
#include <string>

#include "reduce_test.hpp"

namespace {

using reduce_test::emptyShaped;
using reduce_test::kNaN;
using vrt_test::Rec;
using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::im;

// Both results are compared bit for bit, so a truth value has to be exactly 0.0 or 1.0. An empty
// source of any of the three shapes gives one value, not one per column: 0 for any and 1 for all.
TEST(AnyAll, TruthValuesPerColumnOrForTheWholeVector) {
    struct Case {
        const char* what;
        Rec src;
        std::vector<double> any, all;
    };
    // Elements are listed column by column: in "columns" the 3x2 source has {0, 0, 0} then {1, 2,
    // 3}, so any and all both give {0, 1}.
    Case cases[] = {
        {"0x0", emptyShaped(0, 0), {0}, {1}},
        {"0x3", emptyShaped(0, 3), {0}, {1}},
        {"3x0", emptyShaped(3, 0), {0}, {1}},
        {"signed zeros", vrt_test::real(1, 2, {0.0, -0.0}), {0}, {0}},
        {"NaN is nonzero", vrt_test::real(1, 2, {0, kNaN}), {1}, {0}},
        {"subnormal", vrt_test::real(2, 1, {5e-324, 1}), {1}, {1}},
        {"imaginary part counts", vrt_test::cplx(1, 1, {0}, {2}), {1}, {1}},
        {"complex zero", vrt_test::cplx(1, 2, {1, 0}, {0, -0.0}), {1}, {0}},
        {"columns", vrt_test::real(3, 2, {0, 0, 0, 1, 2, 3}), {0, 1}, {0, 1}},
        {"row", vrt_test::real(1, 5, {0, 0, 0, 0, 4}), {1}, {0}},
        {"column", vrt_test::real(5, 1, {1, 1, 1, 1, 1}), {1}, {1}},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec dst;
        vrtAny(dst, c.src);
        EXPECT_EQ(dst->m, 1);
        EXPECT_TRUE(bitsEqual(c.any, re(dst)));
        vrtAll(dst, c.src);
        EXPECT_TRUE(bitsEqual(c.all, re(dst)));
        // The int forms raise an error for a true matrix, so the 3x2 case skips them. Comparing
        // with a bool, which promotes to 0 or 1, also rejects any other nonzero return.
        if (c.src->m <= 1 || c.src->n <= 1) {
            EXPECT_EQ(vrtIntAny(c.src), c.any[0] == 1.0);
            EXPECT_EQ(vrtIntAll(c.src), c.all[0] == 1.0);
        }
    }
}

// A large complex matrix whose columns are all zero, all nonzero, or zero
// but for one element (in either part, at the top, the bottom or between):
// every thread count gives the column-by-column definition.
TEST(AnyAll, EveryThreadCountGivesEachColumnsValue) {
    const int m = 301, n = 1003;
    std::vector<double> pr(static_cast<std::size_t>(m) * n, 0.0), pi = pr, any, all;
    for (int j = 0; j < n; ++j) {
        double* column = pr.data() + static_cast<std::size_t>(j) * m;
        // Since 7 leaves remainder 2 modulo 5, columns 0 to 4 get kinds 0, 2, 4, 1, 3 and the
        // pattern then repeats, so neighbouring columns always differ in kind.
        const int kind = (j * 7) % 5;
        if (kind == 1) std::fill(column, column + m, -3.5);
        if (kind == 2) column[(j * 13) % m] = kNaN;
        // The real parts of this column stay zero, so any is 1 only if the imaginary array is read
        // too. Column 4 has its element at the top, column 9 at the bottom.
        if (kind == 3) pi[static_cast<std::size_t>(j) * m + (j % 2 == 0 ? 0 : m - 1)] = -1e-300;
        // Only the last row is zero, so a scan for all that stops a row early would wrongly give
        // 1.
        if (kind == 4) std::fill(column, column + m - 1, 1.0);
        any.push_back(kind == 0 ? 0.0 : 1.0);
        all.push_back(kind == 1 ? 1.0 : 0.0);
    }
    Rec src = vrt_test::cplx(m, n, pr, pi);
    for (const std::string& count : vrt_test::kThreadCounts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        Rec dst;
        vrtAny(dst, src);
        EXPECT_TRUE(bitsEqual(any, re(dst)));
        vrtAll(dst, src);
        EXPECT_TRUE(bitsEqual(all, re(dst)));
    }
}

TEST(AnyAll, ComplexDestinationGetsRealTruthValues) {
    Rec src = vrt_test::real(2, 2, {0, 1, 0, 0});
    Rec dst = vrt_test::cplx(1, 1, {3}, {4});  // spread over the new row
    vrtAny(dst, src);
    EXPECT_TRUE(bitsEqual({1, 0}, re(dst)));
    // The old imaginary 4 must not survive in either element of the reused record.
    EXPECT_TRUE(bitsEqual({0, 0}, im(dst)));
}

TEST(AnyAll, CallsCompiledCodeNeverMakesAreInternalErrors) {
    // One 2x2 matrix serves both kinds of error: it is its own destination in the first two calls
    // and not a vector in the last two.
    Rec x = vrt_test::real(2, 2, {1, 2, 3, 4});
    EXPECT_RAISES(vrtAny(x, x), "Internal Compiler Runtime Error: Compiler computes any in place");
    EXPECT_RAISES(vrtAll(x, x), "Internal Compiler Runtime Error: Compiler computes 'all' in place");
    EXPECT_RAISES(vrtIntAny(x), "Internal Compiler Runtime Error: 'any' yields int, but arg not a vector");
    EXPECT_RAISES(vrtIntAll(x), "Internal Compiler Runtime Error: 'all' yields int, but arg not a vector");
    // The errors must come before anything is written: values and extents are still those of the
    // 2x2 source.
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(x)));
    EXPECT_EQ(x->m * 10 + x->n, 22);
}

// Indices count from 1 in storage order. A row gives a row, while a column or a matrix gives a
// column: {1, 0, -0.0, NaN} as 2x2 yields 1 and 4. With nothing found the result is 0x0, whatever
// the orientation.
TEST(Find, IndicesTakeTheSourcesOrientation) {
    struct Case {
        Rec src;
        int m, n;
        std::vector<double> indices;
    };
    Case cases[] = {
        {vrt_test::real(1, 4, {0, 3, 0, 5}), 1, 2, {2, 4}},
        {vrt_test::real(4, 1, {0, 3, 0, 5}), 2, 1, {2, 4}},
        {vrt_test::real(2, 2, {1, 0, -0.0, kNaN}), 2, 1, {1, 4}},
        {vrt_test::real(1, 3, {0, 0, -0.0}), 0, 0, {}},
        {emptyShaped(0, 4), 0, 0, {}},
        {vrt_test::cplx(1, 1, {0}, {2}), 0, 0, {}},  // real parts alone count
    };
    for (Case& c : cases) {
        // The destination starts as 7+7i so that a leftover value in either part would show up in
        // the comparisons below.
        Rec dst = vrt_test::cplx(1, 1, {7}, {7});
        vrtFind(dst, c.src);
        EXPECT_EQ(dst->m, c.m);
        EXPECT_EQ(dst->n, c.n);
        EXPECT_TRUE(bitsEqual(c.indices, re(dst)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(c.indices.size(), 0.0), im(dst)));
    }
}

TEST(Find, InPlaceReplacesTheSourceAndTheResultIsNumeric) {
    // Counted before the inner block and compared after it closes, when its records have been
    // destroyed, so storage replaced in place must have been given back.
    const long live = qornuLiveBlocks();
    {
        // The explicit length keeps the embedded NUL, which a plain literal would end at. Its code
        // is 0, so find skips position 2.
        Rec t = vrt_test::text(std::string("a\0b", 3));
        vrtFind(t, t);
        EXPECT_TRUE(bitsEqual({1, 3}, re(t)));
        EXPECT_EQ(t->string_flag, 0);

        Rec out;
        Rec t2 = vrt_test::text("xy");
        vrtFind(out, t2);
        EXPECT_TRUE(bitsEqual({1, 2}, re(out)));
        EXPECT_EQ(out->string_flag, 0);

        Matrix never = vrt_test::neverSetRecord();
        vrtFind(&never, &never);
        EXPECT_EQ(never.m + never.n, 0);
        EXPECT_EQ(never.flags & NEVER_SET, 0);
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

}  // namespace
