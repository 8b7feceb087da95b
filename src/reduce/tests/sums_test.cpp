// Sums, products, maxima and minima: fixed order of operations, NaN and
// signed-zero rules, empty results, record shapes and in-place reduction.
#include <climits>
#include <cmath>
#include <random>

#include "reduce_test.hpp"

namespace {

using reduce_test::emptyShaped;
using reduce_test::kNaN;
using reduce_test::kInf;
using reduce_test::sameValues;
using vrt_test::Rec;
using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::im;
using vrt_test::sameBits;

TEST(Reductions, EmptySourcesGiveTheNeutralValues) {
    for (const auto& shape : {std::pair{0, 0}, std::pair{0, 5}, std::pair{5, 0}}) {
        SCOPED_TRACE(testing::Message() << shape.first << "x" << shape.second);
        Rec e = emptyShaped(shape.first, shape.second);
        EXPECT_TRUE(sameBits(vrtRealVectorSum(e), 0.0));
        EXPECT_TRUE(sameBits(vrtRealVectorProduct(e), 1.0));
        double r = 9, i = 9;
        vrtVectorSum(&r, &i, e);
        EXPECT_TRUE(sameBits(r, 0.0) && sameBits(i, 0.0));
        vrtVectorProduct(&r, &i, e);
        EXPECT_TRUE(sameBits(r, 1.0) && sameBits(i, 0.0));
        EXPECT_EQ(vrtRealVectorMax(e), -kInf);
        EXPECT_EQ(vrtRealVectorMin(e), kInf);
        EXPECT_EQ(vrtIntMax(e), INT_MIN);
        EXPECT_EQ(vrtIntMin(e), INT_MAX);
        EXPECT_TRUE(vrtIntIsEmpty(vrtIntMax(e)) && vrtIntIsEmpty(vrtIntMin(e)));
    }
}

// A COMPLEX record left owning only its pr by a failed pi request, summed
// into itself: the 1x1 result gets its pi (zero) like any other.
TEST(Reductions, InPlaceSumOfARecordLackingItsPiGivesItOne) {
    Rec a = vrt_test::lackingItsPi();
    vrtSum(a, a);
    ASSERT_NE(a->pi, nullptr);
    EXPECT_TRUE(bitsEqual({0.0}, re(a)));
    EXPECT_TRUE(bitsEqual({0.0}, im(a)));
}

TEST(Reductions, SumsAddInStorageOrderFromPositiveZero) {
    // Left to right, 1e16 absorbs each 1 in turn; any other grouping gives
    // 1e16 + 2.
    Rec big = vrt_test::real(1, 3, {1e16, 1, 1});
    EXPECT_EQ(vrtRealVectorSum(big), 1e16);
    Rec tail = vrt_test::real(3, 1, {1, 1, 1e16});
    EXPECT_EQ(vrtRealVectorSum(tail), 1e16 + 2);

    // The scalar form starts at +0, so a sum of -0 is +0...
    Rec negZeros = vrt_test::real(1, 2, {-0.0, -0.0});
    EXPECT_TRUE(sameBits(vrtRealVectorSum(negZeros), 0.0));
    // ...while a column of a matrix starts from its first element.
    Rec columns = vrt_test::real(2, 2, {-0.0, -0.0, 1, 2});
    Rec dst;
    vrtSum(dst, columns);
    EXPECT_TRUE(bitsEqual({-0.0, 3}, re(dst)));

    Rec c = vrt_test::cplx(1, 3, {1, 2, kInf}, {1e16, 1, 1});
    double r, i;
    vrtVectorSum(&r, &i, c);
    EXPECT_EQ(r, kInf);
    EXPECT_EQ(i, 1e16);
}

TEST(Reductions, ProductsMultiplyInOrder) {
    Rec ii = vrt_test::cplx(1, 2, {0, 0}, {1, 1});
    double r, i;
    vrtVectorProduct(&r, &i, ii);
    EXPECT_EQ(r, -1);
    EXPECT_EQ(i, 0);

    Rec c = vrt_test::cplx(1, 2, {1, 3}, {2, 4});  // (1+2i)(3+4i)
    vrtVectorProduct(&r, &i, c);
    EXPECT_EQ(r, -5);
    EXPECT_EQ(i, 10);

    // (1e200 * 1e200) overflows before 1e-200 could bring it back.
    Rec x = vrt_test::real(1, 3, {1e200, 1e200, 1e-200});
    EXPECT_EQ(vrtRealVectorProduct(x), kInf);
    vrtVectorProduct(&r, &i, x);
    EXPECT_EQ(r, kInf);
    EXPECT_TRUE(sameBits(i, 0.0));
    Rec infZero = vrt_test::real(1, 2, {kInf, 0});
    EXPECT_TRUE(std::isnan(vrtRealVectorProduct(infZero)));
}

TEST(Reductions, ExtremesKeepTheFirstOfEqualsAndSkipNaN) {
    struct Case {
        std::vector<double> x;
        double max, min;
    } cases[] = {
        {{3, kNaN, 1}, 3, 1},
        {{kNaN, 3, 1}, kNaN, kNaN},
        {{-0.0, 0.0}, -0.0, -0.0},
        {{0.0, -0.0}, 0.0, 0.0},
        {{-kInf, 2, kInf}, kInf, -kInf},
        {{7}, 7, 7},
    };
    for (const Case& k : cases) {
        Rec x = vrt_test::real(1, static_cast<int>(k.x.size()), k.x);
        EXPECT_TRUE(sameBits(vrtRealVectorMax(x), k.max)) << k.x[0];
        EXPECT_TRUE(sameBits(vrtRealVectorMin(x), k.min)) << k.x[0];
    }
}

TEST(Reductions, IntegerExtremesTruncateEachElement) {
    Rec x = vrt_test::real(1, 2, {2.7, -3.9});
    EXPECT_EQ(vrtIntMax(x), 2);
    EXPECT_EQ(vrtIntMin(x), -3);
    // NaN and out-of-range elements convert to INT_MIN and then compete.
    Rec nan = vrt_test::real(1, 3, {kNaN, 5, 3e9});
    EXPECT_EQ(vrtIntMax(nan), 5);
    EXPECT_EQ(vrtIntMin(nan), INT_MIN);
}

TEST(Reductions, RecordFormsReduceColumnsOfAMatrixAndAllOfAVector) {
    Rec m = vrt_test::real(5, 3, {1, 2, 3, 4, 5, 10, 20, 30, 40, 50, -1, 7, kNaN, 9, 2});
    Rec dst;
    vrtSum(dst, m);
    EXPECT_EQ(dst->m, 1);
    EXPECT_EQ(dst->n, 3);
    EXPECT_EQ(re(dst)[0], 15);
    EXPECT_EQ(re(dst)[1], 150);
    EXPECT_TRUE(std::isnan(re(dst)[2]));
    vrtMax(dst, m);
    EXPECT_TRUE(bitsEqual({5, 50, 9}, re(dst)));
    vrtMin(dst, m);
    EXPECT_TRUE(bitsEqual({1, 10, -1}, re(dst)));

    for (const auto& shape : {std::pair{1, 5}, std::pair{5, 1}}) {
        Rec v = vrt_test::real(shape.first, shape.second, {4, -2, 8, 1, 3});
        vrtSum(dst, v);
        EXPECT_EQ(dst->m * 10 + dst->n, 11);
        EXPECT_TRUE(bitsEqual({14}, re(dst)));
        vrtMax(dst, v);
        EXPECT_TRUE(bitsEqual({8}, re(dst)));
        vrtMin(dst, v);
        EXPECT_TRUE(bitsEqual({-2}, re(dst)));
    }

    Rec empty = emptyShaped(0, 5);
    vrtSum(dst, empty);
    EXPECT_EQ(dst->m * 10 + dst->n, 11);
    EXPECT_TRUE(bitsEqual({0}, re(dst)));
    Rec empty3 = emptyShaped(0, 3);
    vrtMax(dst, empty3);
    EXPECT_EQ(dst->m + dst->n, 0);
    vrtAllocateMatrix(dst, 1, 1);
    vrtMin(dst, empty3);
    EXPECT_EQ(dst->m + dst->n, 0);
}

// Column folds by the literal definition: each column from its first
// element, top to bottom.
std::vector<double> literalColumns(const std::vector<double>& x, int m, int n, int which) {
    std::vector<double> out;
    for (int j = 0; j < n; ++j) {
        const double* column = x.data() + static_cast<std::size_t>(j) * m;
        double v = column[0];
        for (int l = 1; l < m; ++l) {
            const double y = column[l];
            v = which == 0 ? v + y : which == 1 ? (y > v ? y : v) : (y < v ? y : v);
        }
        out.push_back(v);
    }
    return out;
}

// Values with signed zeros, NaN (also first in a column), infinities,
// repeated values and widely different magnitudes; each column fold of an
// m x n matrix of them, out of place and in place, against the literal one.
void checkColumnFolds(std::mt19937_64& rng, int m, int n) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-40, 40);
    const double specials[] = {kNaN, -kNaN, kInf, -kInf, 0.0, -0.0, 1.0, 1.0};
    auto value = [&] {
        const double u = unit(rng);
        if (u < 0.15) return specials[static_cast<std::size_t>(unit(rng) * 8) % 8];
        const double v = std::ldexp(1.0 + unit(rng), exponent(rng));
        return u < 0.55 ? -v : v;
    };
    std::vector<double> x(static_cast<std::size_t>(m) * n);
    for (double& v : x) v = value();
    const auto reductions = {vrtSum, vrtMax, vrtMin};
    int which = 0;
    for (auto reduce : reductions) {
        SCOPED_TRACE(testing::Message() << m << "x" << n << " fold " << which);
        const std::vector<double> expected = literalColumns(x, m, n, which);
        Rec src = vrt_test::real(m, n, x);
        Rec dst;
        reduce(dst, src);
        reduce(src, src);
        if (which == 0) {
            EXPECT_TRUE(sameValues(expected, re(dst)));
            EXPECT_TRUE(sameValues(expected, re(src)));
        } else {
            // Extremes select elements: even a NaN's bits are kept.
            EXPECT_TRUE(bitsEqual(expected, re(dst)));
            EXPECT_TRUE(bitsEqual(expected, re(src)));
        }
        ++which;
    }
}

// Every remainder of the vector kernels' groups of columns (up to 8) and
// blocks of rows (up to 8).
TEST(Reductions, ColumnFoldsMatchTheLiteralDefinitionBitForBit) {
    std::mt19937_64 rng(4242);
    const long live = qornuLiveBlocks();
    for (int m : {2, 3, 4, 5, 6, 7, 8, 9, 13, 64, 67})
        for (int n : {2, 3, 4, 5, 7, 8, 15, 16, 17, 19, 20, 33, 37}) checkColumnFolds(rng, m, n);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// Long columns are read straight down by several vectors of lanes, which
// are then combined; the result must still be the element the fold keeps:
// the first of equal zeros, a NaN only when it comes first, the extreme
// wherever it lies (first element, any lane, the tail). One column per
// case, over negative elements (the maximum decides) and their negations
// (the minimum decides).
TEST(Reductions, LongColumnExtremesKeepTheFoldsElement) {
    struct Plant {
        int row;  // -1: the last row
        double value;
    };
    const std::vector<std::vector<Plant>> cases = {
        {},
        {{0, kNaN}},
        {{1, kNaN}, {2, kNaN}, {3, kNaN}, {4, kNaN}, {5, kNaN}, {6, kNaN}, {7, kNaN}, {8, kNaN},
         {9, kNaN}, {10, kNaN}, {11, kNaN}, {12, kNaN}, {13, kNaN}, {14, kNaN}, {15, kNaN}, {16, kNaN}},
        {{0, 0.0}},
        {{0, -0.0}, {9, 0.0}},
        {{3, -0.0}, {40, 0.0}},
        {{3, 0.0}, {40, -0.0}},
        {{4, -0.0}, {5, 0.0}},
        {{12, 0.0}, {13, -0.0}},
        {{17, 0.0}, {18, -0.0}, {-1, 0.0}},
        {{-1, -0.0}},
        {{0, 7.0}},
        {{-1, 7.0}},
        {{2, 7.0}, {50, 7.0}, {1, kNaN}},
        {{10, kInf}, {11, -kInf}},
    };
    const int n = static_cast<int>(cases.size());
    for (int m : {64, 67, 83, 1031})
        for (double sign : {1.0, -1.0}) {
            std::vector<double> x;
            for (const auto& plants : cases) {
                for (int l = 0; l < m; ++l) x.push_back(-sign * (1.0 + l * 37 % 101));
                for (const Plant& p : plants) x[x.size() - m + (p.row < 0 ? m - 1 : p.row)] = p.value;
            }
            for (int which : {1, 2}) {
                SCOPED_TRACE(testing::Message() << m << " rows, sign " << sign << ", fold " << which);
                Rec src = vrt_test::real(m, n, x);
                Rec dst;
                (which == 1 ? vrtMax : vrtMin)(dst, src);
                EXPECT_TRUE(bitsEqual(literalColumns(x, m, n, which), re(dst)));
            }
        }
}

// Matrices large enough to be shared between threads (many short columns,
// few long ones, a count of columns no group size divides), in place too:
// the results of every thread count are those of the literal folds.
TEST(Reductions, ColumnFoldsAtEveryThreadCount) {
    const long live = qornuLiveBlocks();
    for (const std::string& count : vrt_test::kThreadCounts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        std::mt19937_64 rng(17);
        for (const auto& [m, n] : {std::pair{3, 50001}, std::pair{67, 2001}, std::pair{1031, 131}})
            checkColumnFolds(rng, m, n);
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

TEST(Reductions, RecordFormsReadRealPartsAndClearTheResultsImaginaryParts) {
    Rec v = vrt_test::cplx(1, 2, {1, 2}, {5, 0});
    Rec dst = vrt_test::cplx(1, 1, {3}, {4});
    vrtMax(dst, v);
    EXPECT_TRUE(bitsEqual({2}, re(dst)));
    EXPECT_TRUE(bitsEqual({0}, im(dst)));

    // The allocation spreads the old 1x1 value 3+4i over the new row; the
    // imaginary parts must not keep it.
    Rec m = vrt_test::cplx(2, 3, {1, 2, 3, 4, 5, 6}, {9, 9, 9, 9, 9, 9});
    Rec dst2 = vrt_test::cplx(1, 1, {3}, {4});
    vrtSum(dst2, m);
    EXPECT_TRUE(bitsEqual({3, 7, 11}, re(dst2)));
    EXPECT_TRUE(bitsEqual({0, 0, 0}, im(dst2)));
}

TEST(Reductions, InPlaceKeepsStorageFlagsAndTextMark) {
    Rec x = vrt_test::real(3, 2, {1, 2, 3, 4, 5, 6});
    x->string_flag = 1;
    const double* storage = x->pr;
    const int capacity = x->capacity;
    const long live = qornuLiveBlocks();
    vrtSum(x, x);
    EXPECT_EQ(qornuLiveBlocks(), live);
    EXPECT_EQ(x->m, 1);
    EXPECT_EQ(x->n, 2);
    EXPECT_EQ(x->pr, storage);
    EXPECT_EQ(x->capacity, capacity);
    EXPECT_EQ(x->string_flag, 1);
    EXPECT_TRUE(bitsEqual({6, 15}, re(x)));

    Rec t = vrt_test::text("abcd");
    const long withText = qornuLiveBlocks();
    vrtSum(t, t);
    EXPECT_EQ(t->m * 10 + t->n, 11);
    EXPECT_EQ(t->string_flag, 1);
    EXPECT_TRUE(bitsEqual({97 + 98 + 99 + 100}, re(t)));
    EXPECT_EQ(qornuLiveBlocks(), withText);
}

TEST(Reductions, InPlaceColumnResultsNeverOverwriteUnreadColumns) {
    // Results land in column 0 and 1 while later columns are still unread;
    // the in-place row must equal the out-of-place one for every shape.
    for (int m = 2; m <= 4; ++m)
        for (int n = 2; n <= 9; ++n) {
            std::vector<double> values(static_cast<std::size_t>(m) * n);
            for (std::size_t k = 0; k < values.size(); ++k)
                values[k] = static_cast<double>((k * 7919) % 23) - 11.0;
            for (auto reduce : {vrtSum, vrtMax, vrtMin}) {
                Rec src = vrt_test::real(m, n, values);
                Rec expected;
                reduce(expected, src);
                reduce(src, src);
                EXPECT_EQ(src->m, 1);
                EXPECT_EQ(src->n, n);
                EXPECT_TRUE(bitsEqual(re(expected), re(src))) << m << "x" << n;
            }
        }
}

TEST(Reductions, InPlaceOnEmptyRecordsAndComplexRecords) {
    // An empty record without any array still receives the 1x1 sum.
    Rec nothing;
    vrtSum(nothing, nothing);
    EXPECT_EQ(nothing->m * 10 + nothing->n, 11);
    EXPECT_TRUE(bitsEqual({0}, re(nothing)));

    Rec emptyMax;
    vrtMax(emptyMax, emptyMax);
    EXPECT_EQ(emptyMax->m + emptyMax->n, 0);

    Rec c = vrt_test::cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    vrtMin(c, c);
    EXPECT_TRUE(bitsEqual({1, 3}, re(c)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(c)));
    Rec v = vrt_test::cplx(1, 3, {1, 2, 3}, {5, 6, 7});
    vrtSum(v, v);
    EXPECT_TRUE(bitsEqual({6}, re(v)));
    EXPECT_TRUE(bitsEqual({0}, im(v)));
}

}  // namespace
