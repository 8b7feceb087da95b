// Transposition, conjugate transposition and reshaping: element placement
// across tile edges, vector relabelling, in-place results, text marks,
// and the reshape checks.
#include "reduce_test.hpp"

namespace {

using reduce_test::emptyShaped;
using vrt_test::Rec;
using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::im;

// Element (i, j) of an r x c source has a value that names its place.
std::vector<double> placeValues(int r, int c, double scale) {
    std::vector<double> v;
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < r; ++i) v.push_back(scale * (i * 10000.0 + j) + 0.5);
    return v;
}

std::vector<double> transposed(const std::vector<double>& v, int r, int c, double sign) {
    std::vector<double> t(v.size());
    for (int j = 0; j < c; ++j)
        for (int i = 0; i < r; ++i) t[j + static_cast<std::size_t>(i) * c] = sign * v[i + static_cast<std::size_t>(j) * r];
    return t;
}

// Both transposes of an r x c source, out of place (into a destination of
// `flags`), in place and from a real source into reused complex storage.
void checkTransposes(int r, int c, std::int32_t flags = 0) {
    SCOPED_TRACE(testing::Message() << r << "x" << c << " flags " << flags);
    const auto pr = placeValues(r, c, 1), pi = placeValues(r, c, -3);
    for (bool conjugate : {false, true}) {
        const auto transpose = conjugate ? vrtConjTrans : vrtTrans;
        Rec src = vrt_test::cplx(r, c, pr, pi);
        Rec dst(COMPLEX | flags);
        transpose(dst, src);
        EXPECT_EQ(dst->m, c);
        EXPECT_EQ(dst->n, r);
        EXPECT_TRUE(bitsEqual(transposed(pr, r, c, 1), re(dst)));
        EXPECT_TRUE(bitsEqual(transposed(pi, r, c, conjugate ? -1 : 1), im(dst)));

        transpose(src, src);
        EXPECT_EQ(src->m, c);
        EXPECT_TRUE(bitsEqual(re(dst), re(src)));
        EXPECT_TRUE(bitsEqual(im(dst), im(src)));

        // A real source gives zero imaginary parts, also in reused storage.
        Rec real = vrt_test::real(r, c, pr);
        transpose(dst, real);
        EXPECT_TRUE(bitsEqual(transposed(pr, r, c, 1), re(dst)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(pr.size(), 0.0), im(dst)));
    }
}

TEST(Transpose, ElementsMoveAcrossTileEdges) {
    const long live = qornuLiveBlocks();
    const std::pair<int, int> shapes[] = {{2, 3},   {31, 33}, {32, 32}, {33, 65},  {70, 31},
                                          {129, 2}, {2, 200}, {4, 8},   {5, 9},    {3, 7},
                                          {64, 64}, {65, 71}, {67, 130}, {130, 67}, {6, 13},
                                          {77, 384}, {3, 128}};
    for (const auto& [r, c] : shapes) checkTransposes(r, c);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// Sources large enough to be shared between threads by bands of rows:
// partial bands at the end, few rows and many columns, and the reverse.
TEST(Transpose, EveryThreadCountMovesTheSameElements) {
    const long live = qornuLiveBlocks();
    for (const std::string& count : vrt_test::kThreadCounts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        for (const auto& [r, c] :
             {std::pair{517, 263}, std::pair{70, 2100}, std::pair{4100, 35}, std::pair{517, 256}})
            checkTransposes(r, c);
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// From 16 MiB of result whose columns are whole cache lines (a multiple
// of 8 elements) the lines are streamed to memory. Heap and static arrays
// start at different places in a line, so the columns stored before the
// first line boundary differ; 1027 rows leave partial bands and tiles, and
// 2056 columns a partial last block.
TEST(Transpose, StreamedResultsAtEveryThreadCountMoveTheSameElements) {
    const long live = qornuLiveBlocks();
    for (const std::string& count : vrt_test::kThreadCounts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        for (const std::int32_t flags : {0, +STATIC}) checkTransposes(1027, 2056, flags);
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// The conjugate negates each imaginary part exactly as unary minus does:
// the sign bit flips, also of zeros, infinities and NaN.
TEST(Transpose, ConjugateFlipsEverySignBit) {
    const double specials[] = {0.0, -0.0, reduce_test::kNaN, -reduce_test::kNaN, reduce_test::kInf,
                               -reduce_test::kInf, 1e-310, -2.5};
    for (const auto& [r, c] : {std::pair{9, 17}, std::pair{68, 66}}) {
        std::vector<double> pr, pi;
        for (int k = 0; k < r * c; ++k) {
            pr.push_back(specials[k % 8]);
            pi.push_back(specials[(k * 3 + 1) % 8]);
        }
        Rec src = vrt_test::cplx(r, c, pr, pi);
        Rec dst(COMPLEX);
        vrtConjTrans(dst, src);
        std::vector<double> negated(pi.size());
        for (std::size_t k = 0; k < pi.size(); ++k) negated[k] = -pi[k];
        EXPECT_TRUE(bitsEqual(transposed(pr, r, c, 1), re(dst)));
        // sign * x would keep a NaN's sign; the expected values are built by
        // negation, transposed by multiplying with +1.
        EXPECT_TRUE(bitsEqual(transposed(negated, r, c, 1), im(dst)));
    }
}

TEST(Transpose, SmallCasesFromTheDefinition) {
    Rec m = vrt_test::real(2, 3, {1, 4, 2, 5, 3, 6});
    Rec dst;
    vrtTrans(dst, m);
    EXPECT_EQ(dst->m * 10 + dst->n, 32);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(dst)));

    Rec row = vrt_test::cplx(1, 2, {1, 3}, {2, -4});
    vrtConjTrans(dst, row);  // dst is real: no imaginary parts kept
    EXPECT_EQ(dst->m * 10 + dst->n, 21);
    Rec cdst(COMPLEX);
    vrtConjTrans(cdst, row);
    EXPECT_EQ(cdst->m * 10 + cdst->n, 21);
    EXPECT_TRUE(bitsEqual({1, 3}, re(cdst)));
    EXPECT_TRUE(bitsEqual({-2, 4}, im(cdst)));
    vrtTrans(cdst, row);
    EXPECT_TRUE(bitsEqual({2, -4}, im(cdst)));

    struct Case {
        int m, n, tm, tn;
    } cases[] = {{1, 0, 0, 1}, {0, 1, 1, 0}, {0, 5, 0, 0}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        Rec e = emptyShaped(c.m, c.n);
        Rec out = vrt_test::real(1, 1, {7});
        vrtTrans(out, e);
        EXPECT_EQ(out->m, c.tm) << c.m << "x" << c.n;
        EXPECT_EQ(out->n, c.tn) << c.m << "x" << c.n;
        vrtConjTrans(e, e);
        EXPECT_EQ(e->m, c.tm);
        EXPECT_EQ(e->n, c.tn);
    }
}

TEST(Transpose, InPlaceVectorsRelabelAndMatricesGetFreshHeapStorage) {
    Rec v = vrt_test::cplx(1, 4, {1, 2, 3, 4}, {1, -1, 0, 2});
    const double* storage = v->pr;
    const long live = qornuLiveBlocks();
    vrtConjTrans(v, v);
    EXPECT_EQ(qornuLiveBlocks(), live);
    EXPECT_EQ(v->m * 10 + v->n, 41);
    EXPECT_EQ(v->pr, storage);
    EXPECT_TRUE(bitsEqual({-1, 1, -0.0, -2}, im(v)));

    Rec s = vrt_test::real(2, 3, {1, 4, 2, 5, 3, 6}, STATIC);
    s->string_flag = 1;
    vrtTrans(s, s);
    EXPECT_EQ(s->m * 10 + s->n, 32);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(s)));
    EXPECT_EQ(s->flags & STATIC, 0);
    EXPECT_EQ(s->string_flag, 1);
    EXPECT_EQ(qornuLiveBlocks(), live + 1);
}

TEST(Transpose, TextStaysText) {
    Rec t = vrt_test::text("abcd");
    Rec dst;
    vrtTrans(dst, t);
    EXPECT_EQ(dst->m * 10 + dst->n, 41);
    EXPECT_EQ(dst->string_flag, 1);
    Rec m = vrt_test::real(2, 3, {97, 98, 99, 100, 101, 102});
    m->string_flag = 1;
    Rec other = vrt_test::real(1, 1, {0});
    vrtConjTrans(other, m);
    EXPECT_EQ(other->string_flag, 1);
    vrtTrans(m, m);
    EXPECT_EQ(m->string_flag, 1);
}

TEST(Transpose, NeverSetSourcesAreEmpty) {
    Rec dst = vrt_test::real(2, 2, {1, 2, 3, 4});
    Matrix never = vrt_test::neverSetRecord();
    vrtTrans(dst, &never);
    EXPECT_EQ(dst->m + dst->n, 0);
    Matrix self = vrt_test::neverSetRecord(COMPLEX);
    vrtConjTrans(&self, &self);
    EXPECT_EQ(self.m + self.n, 0);
    EXPECT_EQ(self.flags, COMPLEX);
    Matrix reshaped = vrt_test::neverSetRecord();
    vrtReshape(&reshaped, &reshaped, 0, 4);
    EXPECT_EQ(reshaped.m * 10 + reshaped.n, 4);
}

TEST(Reshape, KeepsStorageOrderAndChecksTheCount) {
    const std::vector<double> values{1, 2, 3, 4, 5, 6};
    for (const auto& [p, q] : {std::pair{3, 2}, std::pair{1, 6}, std::pair{6, 1}}) {
        Rec src = vrt_test::real(2, 3, values);
        src->string_flag = 1;
        Rec dst;
        vrtReshape(dst, src, p, q);
        EXPECT_EQ(dst->m, p);
        EXPECT_EQ(dst->n, q);
        EXPECT_TRUE(bitsEqual(values, re(dst)));
        EXPECT_EQ(dst->string_flag, 1);
        const double* storage = src->pr;
        const int capacity = src->capacity;
        vrtReshape(src, src, p, q);
        EXPECT_EQ(src->m * 10 + src->n, p * 10 + q);
        EXPECT_EQ(src->pr, storage);
        EXPECT_EQ(src->capacity, capacity);
        EXPECT_EQ(src->string_flag, 1);
    }

    Rec e = emptyShaped(0, 3);
    Rec dst;
    vrtReshape(dst, e, 3, 0);
    EXPECT_EQ(dst->m, 3);
    EXPECT_EQ(dst->n, 0);

    vshLineNumber = 7;
    Rec src = vrt_test::real(2, 3, values);
    Rec keep = vrt_test::real(1, 1, {9});
    // Negative sizes fail even when their product matches.
    const struct {
        int p, q;
        const char* text;
    } bad[] = {
        {4, 2, "Runtime Error: Can't reshape\n2x3 array to size 4x2, line 7"},
        {-2, -3, "Runtime Error: Can't reshape\n2x3 array to size -2x-3, line 7"},
        {-6, 0, "Runtime Error: Can't reshape\n2x3 array to size -6x0, line 7"},
    };
    for (const auto& b : bad) {
        EXPECT_RAISES(vrtReshape(keep, src, b.p, b.q), b.text);
        EXPECT_RAISES(vrtReshape(src, src, b.p, b.q), b.text);
        EXPECT_EQ(src->m * 10 + src->n, 23);
        EXPECT_EQ(keep->m * 10 + keep->n, 11);
        EXPECT_TRUE(bitsEqual({9}, re(keep)));
    }
    Rec zero = emptyShaped(0, 0);
    EXPECT_RAISES(vrtReshape(zero, zero, -1, 0), "Runtime Error: Can't reshape\n0x0 array to size -1x0, line 7");
    vshLineNumber = 0;
}

}  // namespace
