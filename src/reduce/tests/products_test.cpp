// Inner products and matrix products.
//
// The matrix products are checked bit for bit against a literal reference
// of their definition (each element a sum from +0.0 over ascending l, the
// scalar cases element by element, absent imaginary parts read as zeros)
// on random operands holding -0.0, NaN, infinities and widely different
// magnitudes, for many shapes, real and complex, in place and not. The
// reference lives here so that the check holds against any kernel.
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <thread>

#if defined(_WIN32)
#include <windows.h>
#include <tlhelp32.h>
#else
#include <dirent.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

// ---- Literal reference ---------------------------------------------------

struct Dense {
    int m = 0, n = 0;
    std::vector<double> re, im;  // im empty: no imaginary array
    double r(std::size_t i) const { return re[i]; }
    double i(std::size_t k) const { return im.empty() ? 0.0 : im[k]; }
};

Dense scaled(const Dense& x, const Dense& s, bool outIm, bool realOnly) {
    Dense c{x.m, x.n, {}, {}};
    const double sr = s.r(0), si = s.i(0);
    for (std::size_t k = 0; k < x.re.size(); ++k) {
        const double xr = x.r(k), xi = x.i(k);
        c.re.push_back(realOnly ? xr * sr : xr * sr - xi * si);
        if (outIm) c.im.push_back(realOnly ? 0.0 : xr * si + xi * sr);
    }
    return c;
}

Dense referenceProduct(const Dense& a, const Dense& b, bool outIm, bool realOnly) {
    if (a.m == 0 || b.n == 0 || a.n == 0 || b.m == 0) return {};
    if (a.m == 1 && a.n == 1) return scaled(b, a, outIm, realOnly);
    if (b.m == 1 && b.n == 1) return scaled(a, b, outIm, realOnly);
    Dense c{a.m, b.n, {}, {}};
    const std::size_t r = a.m, k = a.n;
    for (std::size_t j = 0; j < static_cast<std::size_t>(b.n); ++j)
        for (std::size_t i = 0; i < r; ++i) {
            double accRe = 0.0, accIm = 0.0;
            for (std::size_t l = 0; l < k; ++l) {
                const std::size_t ia = i + l * r, ib = l + j * k;
                if (realOnly) {
                    accRe += a.r(ia) * b.r(ib);
                } else {
                    accRe += a.r(ia) * b.r(ib) - a.i(ia) * b.i(ib);
                    accIm += a.i(ia) * b.r(ib) + a.r(ia) * b.i(ib);
                }
            }
            c.re.push_back(accRe);
            if (outIm) c.im.push_back(realOnly ? 0.0 : accIm);
        }
    return c;
}

void expectProduct(const Dense& expected, Matrix* got) {
    EXPECT_EQ(got->m, expected.m);
    EXPECT_EQ(got->n, expected.n);
    EXPECT_TRUE(sameValues(expected.re, re(got)));
    EXPECT_TRUE(sameValues(expected.im, im(got)));
    EXPECT_EQ(got->string_flag, 0);
}

// ---- Random operands -----------------------------------------------------

// Mostly finite values between 2^-60 and 2^60 of either sign, many signed
// zeros, and a few specials per operand (NaN, infinities, values whose
// products overflow or underflow). One row (of a left operand) or column
// (of a right one) may be all -0.0, which only a sum started from +0.0
// turns into +0.0.
Dense randomOperand(std::mt19937_64& rng, int m, int n, bool complex, bool left) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> exponent(-60, 60);
    const std::size_t count = static_cast<std::size_t>(m) * n;
    const double special = std::min(0.05, 3.0 / static_cast<double>(count));
    const double specials[] = {kNaN, kInf, -kInf, 1e300, -1e300, 1e-300};
    auto value = [&] {
        const double u = unit(rng);
        if (u < special) return specials[static_cast<std::size_t>(unit(rng) * 6) % 6];
        if (u < special + 0.10) return -0.0;
        if (u < special + 0.15) return 0.0;
        const double v = std::ldexp(1.0 + unit(rng), exponent(rng));
        return unit(rng) < 0.5 ? -v : v;
    };
    Dense d{m, n, {}, {}};
    for (std::size_t k = 0; k < count; ++k) d.re.push_back(value());
    if (complex)
        for (std::size_t k = 0; k < count; ++k) d.im.push_back(value());
    if (unit(rng) < 0.5) {
        if (left) {
            const int row = static_cast<int>(unit(rng) * m) % m;
            for (int l = 0; l < n; ++l) d.re[row + static_cast<std::size_t>(l) * m] = -0.0;
        } else {
            const int col = static_cast<int>(unit(rng) * n) % n;
            for (int l = 0; l < m; ++l) d.re[l + static_cast<std::size_t>(col) * m] = -0.0;
        }
    }
    return d;
}

Rec record(const Dense& d) {
    return d.im.empty() ? vrt_test::real(d.m, d.n, d.re) : vrt_test::cplx(d.m, d.n, d.re, d.im);
}

using Product = void (*)(Matrix*, Matrix*, Matrix*);

// Every operand kind, destination kind and aliasing for one shape.
void checkShape(std::mt19937_64& rng, int r, int k, int c) {
    for (int kind = 0; kind < 4; ++kind) {
        const Dense a = randomOperand(rng, r, k, kind & 1, true);
        const Dense b = randomOperand(rng, k, c, kind & 2, false);
        for (bool realOnly : {false, true}) {
            const Product product = realOnly ? vrtRealMatrixMultiply : vrtMultiply;
            SCOPED_TRACE(testing::Message() << r << "x" << k << " * " << k << "x" << c << " A "
                                            << (kind & 1 ? "complex" : "real") << ", B "
                                            << (kind & 2 ? "complex" : "real")
                                            << (realOnly ? ", real product" : ""));
            Rec ra = record(a), rb = record(b);
            for (bool complexDst : {false, true}) {
                // The old 1x1 value is spread over the reused storage first.
                Rec dst = complexDst ? vrt_test::cplx(1, 1, {12345}, {678}) : vrt_test::real(1, 1, {12345});
                dst->string_flag = 1;
                product(dst, ra, rb);
                expectProduct(referenceProduct(a, b, complexDst, realOnly), dst);
            }
            {
                Rec inA = record(a);
                product(inA, inA, rb);
                expectProduct(referenceProduct(a, b, kind & 1, realOnly), inA);
            }
            {
                Rec inB = record(b);
                product(inB, ra, inB);
                expectProduct(referenceProduct(a, b, kind & 2, realOnly), inB);
            }
            if (r == k && k == c) {
                Rec both = record(a);
                product(both, both, both);
                expectProduct(referenceProduct(a, a, kind & 1, realOnly), both);
            }
        }
    }
}

TEST(MatrixProduct, MatchesTheLiteralDefinitionBitForBit) {
    const long live = qornuLiveBlocks();
    std::mt19937_64 rng(20240611);
    const int sizes[] = {1, 2, 3, 5, 8, 13, 16, 17};
    for (int r : sizes)
        for (int k : sizes)
            for (int c : sizes) checkShape(rng, r, k, c);
    // Inner and outer products, a row or column on one side, odd sizes.
    for (int n = 1; n <= 17; ++n) {
        checkShape(rng, 1, n, 1);
        checkShape(rng, n, 1, n);
    }
    for (int n : {33, 65, 200}) {
        checkShape(rng, 1, n, 1);
        checkShape(rng, n, 1, n);
        checkShape(rng, 1, n, 17);
        checkShape(rng, 17, n, 1);
        checkShape(rng, n, 7, 3);
    }
    checkShape(rng, 33, 65, 17);
    checkShape(rng, 65, 33, 65);
    checkShape(rng, 100, 77, 130);
    checkShape(rng, 128, 128, 128);
    checkShape(rng, 257, 3, 129);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// Shapes large enough for the blocked product: every remainder of the
// register tiles' rows and columns (tiles are at most 24 x 8), more rows
// than one block of rows, more columns than one block of columns, blocks
// of l continued from the partial sums, and rows or columns of one.
TEST(MatrixProduct, BlockedShapesMatchTheLiteralDefinitionBitForBit) {
    const long live = qornuLiveBlocks();
    std::mt19937_64 rng(77);
    for (int r = 1; r <= 25; ++r) checkShape(rng, r, 100, 13);
    for (int c = 1; c <= 13; ++c) checkShape(rng, 33, 40, c);
    for (int r : {63, 65, 95, 97, 127, 129, 200}) checkShape(rng, r, 11, 9);
    for (int k : {191, 193, 255, 257, 385, 520}) checkShape(rng, 9, k, 7);
    checkShape(rng, 3, 2, 4100);
    checkShape(rng, 1, 3000, 1);
    checkShape(rng, 1, 300, 17);
    checkShape(rng, 17, 300, 1);
    checkShape(rng, 2000, 1, 3);
    checkShape(rng, 3, 1, 2000);
    checkShape(rng, 40, 40, 40);
    checkShape(rng, 130, 300, 70);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// Products large enough to be split over threads, into a grid of row
// bands and column shares (bands of unequal thread counts at 3 and 7
// threads), into rows alone (few columns, or one: the matrix times a
// column, in bands of rows) or columns alone (few rows), with
// edge tiles, continued blocks of l and every aliasing: each thread count
// must give the literal definition, and the very bits (NaN payloads too) of
// the single thread.
TEST(MatrixProduct, EveryThreadCountGivesTheSameBits) {
    const long live = qornuLiveBlocks();
    struct Shape { int r, k, c; };
    const Shape shapes[] = {{131, 97, 67}, {2000, 130, 3}, {2000, 130, 1}, {5, 200, 1100},
                            {67, 600, 61}};
    std::vector<std::string> counts = vrt_test::kThreadCounts;
    counts.push_back("7");
    for (const std::string& count : counts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        std::mt19937_64 rng(4242);
        for (const Shape& s : shapes) checkShape(rng, s.r, s.k, s.c);
    }
    std::mt19937_64 rng(99);
    const Dense a = randomOperand(rng, 301, 211, true, true);
    const Dense b = randomOperand(rng, 211, 97, true, false);
    for (const Product product : {vrtMultiply, vrtRealMatrixMultiply}) {
        Rec ra = record(a), rb = record(b), single = vrt_test::real(1, 1, {0});
        {
            vrt_test::ScopedThreads threads("1");
            product(single, ra, rb);
        }
        for (const std::string& count : counts) {
            SCOPED_TRACE("VRT_NUM_THREADS=" + count);
            vrt_test::ScopedThreads threads(count);
            Rec dst = vrt_test::real(1, 1, {0});
            product(dst, ra, rb);
            EXPECT_TRUE(vrt_test::bitsEqual(re(single), re(dst)));
            EXPECT_TRUE(vrt_test::bitsEqual(im(single), im(dst)));
        }
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
}

Dense transposed(const Dense& x) {
    Dense t{x.n, x.m, std::vector<double>(x.re.size()), {}};
    for (std::size_t j = 0; j < static_cast<std::size_t>(x.n); ++j)
        for (std::size_t i = 0; i < static_cast<std::size_t>(x.m); ++i)
            t.re[j + i * x.n] = x.re[i + j * x.m];
    return t;
}

double withBits(std::uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A * A' and A' * A of real operands, whose B is A transposed: the library
// sums only the elements on and above the diagonal and copies the others
// from their mirrors, which must give the very bits of the general path
// (the same product in two halves of B's columns, each a non-square
// product) with NaNs of one payload, infinities, signed zeros and all-zero
// rows, at every thread count. A B one bit away from A' must still give
// each element its own sum, and so must NaNs of two payloads in one column
// of A: a product of two NaNs keeps the payload of one of its factors
// (which one, the compiler chooses per instruction, as the product
// commutes for it), so (2, 5) and (5, 2) may differ.
TEST(MatrixProduct, SymmetricProductsGiveTheGeneralPathsBitsAtEveryThreadCount) {
    const long live = qornuLiveBlocks();
    auto product = [](Product op, const Dense& a, const Dense& b) {
        Rec ra = record(a), rb = record(b), dst = vrt_test::real(1, 1, {0});
        op(dst, ra, rb);
        EXPECT_EQ(dst->m, a.m);
        EXPECT_EQ(dst->n, b.n);
        return re(dst);
    };
    auto check = [&](const Dense& a, const Dense& b) {
        if (b.n < 2) return;  // x' * x of a column: an inner product
        const int h = b.n / 2;
        const std::size_t split = static_cast<std::size_t>(h) * b.m;
        const Dense left{b.m, h, {b.re.begin(), b.re.begin() + split}, {}};
        const Dense right{b.m, b.n - h, {b.re.begin() + split, b.re.end()}, {}};
        for (const Product op : {vrtRealMatrixMultiply, vrtMultiply}) {
            std::vector<double> general = product(op, a, left);
            const std::vector<double> rest = product(op, a, right);
            general.insert(general.end(), rest.begin(), rest.end());
            EXPECT_TRUE(bitsEqual(general, product(op, a, b)));
        }
    };
    struct Shape { int r, k; };
    const Shape shapes[] = {{64, 64}, {65, 70}, {97, 130}, {200, 33}, {300, 300}, {600, 1}, {13, 2000}};
    for (const std::string& count : vrt_test::kThreadCounts) {
        SCOPED_TRACE("VRT_NUM_THREADS=" + count);
        vrt_test::ScopedThreads threads(count);
        std::mt19937_64 rng(5150);
        for (const Shape& s : shapes) {
            SCOPED_TRACE(testing::Message() << "A " << s.r << "x" << s.k);
            const Dense a = randomOperand(rng, s.r, s.k, false, true);
            check(a, transposed(a));
            check(transposed(a), a);
        }
    }
    std::mt19937_64 rng(6);
    Dense a = randomOperand(rng, 120, 40, false, true);
    for (double& x : a.re)
        if (std::isnan(x)) x = 1.5;
    a.re[2] = withBits(0x7ff8000000000001u);
    a.re[5] = withBits(0xfff8000000000000u);
    check(a, transposed(a));
    a.re[2] = 2.5;
    a.re[5] = 0.0;
    Dense b = transposed(a);
    b.re[5 * 40] = -0.0;  // a(5, 0) is +0.0
    check(a, b);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// The threads of this process, or 0 if they cannot be counted.
long processThreads() {
#if defined(_WIN32)
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE) return 0;
    THREADENTRY32 entry;
    entry.dwSize = sizeof entry;
    long n = 0;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        if (entry.th32OwnerProcessID == GetCurrentProcessId()) ++n;
    CloseHandle(snapshot);
    return n;
#else
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return 0;
    long n = 0;
    while (const dirent* entry = readdir(tasks))
        if (entry->d_name[0] != '.') ++n;
    closedir(tasks);
    return n;
#endif
}

// A product split over fewer threads than the one before it ends none of
// the worker threads: a thread that is still ending when the process exits
// can keep the exit from finishing on Windows.
TEST(MatrixProduct, ASmallerTeamEndsNoThread) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "this build starts and joins its threads in each call";
#endif
    std::mt19937_64 rng(8);
    const Dense a = randomOperand(rng, 400, 400, false, false);
    Rec ra = record(a), dst = vrt_test::real(1, 1, {0});
    {
        vrt_test::ScopedThreads threads("6");
        vrtMultiply(dst, ra, ra);
    }
    const long before = processThreads();
    ASSERT_GT(before, 0);
    {
        vrt_test::ScopedThreads threads("2");
        vrtMultiply(dst, ra, ra);
    }
    // Ending threads leave on their own time: look for a while.
    long least = before;
    for (int i = 0; i < 40 && least == before; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        const long now = processThreads();
        if (now < least) least = now;
    }
    EXPECT_EQ(least, before);
}

#if !defined(_WIN32)
// The worker threads of the parent do not exist in a child made by fork; a
// child that multiplies must finish, with the parent's bits.
TEST(MatrixProduct, AForkedChildMultipliesWithoutHanging) {
    std::mt19937_64 rng(5);
    const Dense a = randomOperand(rng, 300, 300, false, true);
    Rec ra = record(a), parent = vrt_test::real(1, 1, {0});
    vrt_test::ScopedThreads threads("4");
    vrtMultiply(parent, ra, ra);  // the team of threads now exists
    const pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        alarm(20);
        Rec child = vrt_test::real(1, 1, {0});
        vrtMultiply(child, ra, ra);
        _exit(vrt_test::bitsEqual(re(parent), re(child)) ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status)) << "child ended by signal " << WTERMSIG(status);
    EXPECT_EQ(WEXITSTATUS(status), 0);
}
#endif

TEST(MatrixProduct, ElementSumsStartFromPositiveZeroButScalarCasesDoNot) {
    Rec a = vrt_test::real(3, 1, {-0.0, 1, 2});
    Rec b = vrt_test::real(1, 2, {1, 1});
    Rec dst;
    vrtMultiply(dst, a, b);
    EXPECT_TRUE(bitsEqual({0.0, 1, 2, 0.0, 1, 2}, re(dst)));

    Rec s = vrt_test::real(1, 1, {-0.0});
    vrtRealMatrixMultiply(dst, s, b);
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, re(dst)));
    vrtMultiply(dst, b, s);
    EXPECT_TRUE(bitsEqual({-0.0, -0.0}, re(dst)));
}

TEST(MatrixProduct, ScalarCasesAndTheResultsComplexity) {
    Rec x = vrt_test::cplx(1, 1, {1}, {2});
    Rec y = vrt_test::cplx(1, 1, {3}, {4});
    Rec c(COMPLEX);
    vrtMultiply(c, x, y);
    EXPECT_TRUE(bitsEqual({-5}, re(c)));
    EXPECT_TRUE(bitsEqual({10}, im(c)));
    Rec r;
    vrtMultiply(r, x, y);
    EXPECT_TRUE(bitsEqual({-5}, re(r)));
    EXPECT_EQ(r->pi, nullptr);

    Rec b = vrt_test::real(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    Rec two = vrt_test::real(1, 1, {2});
    vrtMultiply(r, two, b);
    EXPECT_EQ(r->m * 10 + r->n, 34);
    EXPECT_TRUE(bitsEqual({2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24}, re(r)));

    // The real product ignores imaginary parts; its pi stays zero.
    Rec cplxMatrix = vrt_test::cplx(1, 2, {1, 2}, {5, 6});
    vrtRealMatrixMultiply(c, x, cplxMatrix);
    EXPECT_TRUE(bitsEqual({1, 2}, re(c)));
    EXPECT_TRUE(bitsEqual({0, 0}, im(c)));

    // Absent imaginary parts are zeros in the full formula: 0 * Inf is NaN.
    Rec inf = vrt_test::real(1, 1, {kInf});
    vrtMultiply(c, inf, two);
    EXPECT_EQ(re(c)[0], kInf);
    EXPECT_TRUE(std::isnan(im(c)[0]));
}

TEST(MatrixProduct, AnEmptyOperandGivesEmptyWithoutAShapeCheck) {
    struct Case {
        Rec a, b;
    } cases[] = {
        {vrt_test::real(2, 3, {1, 2, 3, 4, 5, 6}), emptyShaped(0, 0)},
        {vrt_test::real(1, 1, {5}), emptyShaped(0, 4)},
        {emptyShaped(3, 0), vrt_test::real(5, 2, std::vector<double>(10, 1.0))},
        {vrt_test::real(2, 2, {1, 2, 3, 4}), emptyShaped(2, 0)},
    };
    for (Case& k : cases) {
        Rec dst = vrt_test::real(2, 2, {9, 9, 9, 9});
        vrtMultiply(dst, k.a, k.b);
        EXPECT_EQ(dst->m + dst->n, 0);
        vrtRealMatrixMultiply(k.a, k.a, k.b);
        EXPECT_EQ(k.a->m + k.a->n, 0);
    }
}

TEST(MatrixProduct, NeverSetOperandsAreEmpty) {
    Matrix never = vrt_test::neverSetRecord();
    Rec b = vrt_test::real(2, 2, {1, 2, 3, 4});
    Rec dst = vrt_test::real(1, 1, {9});
    vrtMultiply(dst, &never, b);
    EXPECT_EQ(dst->m + dst->n, 0);
    Matrix neverDst = vrt_test::neverSetRecord();
    vrtRealMatrixMultiply(&neverDst, b, b);
    EXPECT_TRUE(bitsEqual({7, 10, 15, 22}, re(&neverDst)));
    vrtFreeMatrix(&neverDst);
}

TEST(MatrixProduct, ShapeMismatchLeavesTheDestinationUnsized) {
    vshLineNumber = 12;
    Rec a = vrt_test::real(2, 3, {1, 2, 3, 4, 5, 6});
    Rec b = vrt_test::real(4, 5, std::vector<double>(20, 1.0));
    Rec dst = vrt_test::text("xyz");
    EXPECT_RAISES(vrtMultiply(dst, a, b),
                  "Runtime Error: Array shape mismatch:\n    multiply combines 2x3 with 4x5\n, line 12");
    EXPECT_RAISES(vrtRealMatrixMultiply(dst, a, b),
                  "Runtime Error: Array Shape Mismatch:\n    multiply combines 2x3 with 4x5\n, line 12");
    EXPECT_EQ(dst->m * 10 + dst->n, 13);
    EXPECT_TRUE(bitsEqual({'x', 'y', 'z'}, re(dst)));
    EXPECT_EQ(dst->string_flag, 0);
    const long live = qornuLiveBlocks();
    EXPECT_RAISES(vrtMultiply(a, a, b),
                  "Runtime Error: Array shape mismatch:\n    multiply combines 2x3 with 4x5\n, line 12");
    EXPECT_EQ(qornuLiveBlocks(), live);
    EXPECT_EQ(a->m * 10 + a->n, 23);
    vshLineNumber = 0;
}

TEST(MatrixProduct, ProductIntoAnOperandGetsFreshHeapStorage) {
    Rec a = vrt_test::real(2, 2, {1, 2, 3, 4}, STATIC);
    a->string_flag = 1;
    std::snprintf(a->name, sizeof a->name, "%s", "a");
    Rec b = vrt_test::real(2, 1, {1, 1});
    const long live = qornuLiveBlocks();
    vrtMultiply(a, a, b);
    EXPECT_EQ(a->m * 10 + a->n, 21);
    EXPECT_TRUE(bitsEqual({4, 6}, re(a)));
    EXPECT_EQ(a->flags & STATIC, 0);
    EXPECT_EQ(a->string_flag, 0);
    EXPECT_STREQ(a->name, "a");
    EXPECT_EQ(qornuLiveBlocks(), live + 1);  // heap storage for the product

    // A heap operand's former storage is given back.
    Rec h = vrt_test::real(2, 2, {1, 2, 3, 4});
    const long heap = qornuLiveBlocks();
    vrtRealMatrixMultiply(h, h, b);
    EXPECT_TRUE(bitsEqual({4, 6}, re(h)));
    EXPECT_EQ(qornuLiveBlocks(), heap);
}

TEST(InnerProduct, ShapesAndTheRealForm) {
    vshLineNumber = 0;
    Rec row0 = emptyShaped(1, 0), col0 = emptyShaped(0, 1);
    EXPECT_TRUE(sameBits(vrtRealInnerProduct(row0, col0), 0.0));
    Rec c21 = vrt_test::real(2, 1, {1, 2});
    const char* text = "Runtime Error: Inner product dimensions must agree\n(compiling with -l may give line number)";
    EXPECT_RAISES(vrtRealInnerProduct(c21, c21), text);
    Rec r13 = vrt_test::real(1, 3, {1, 2, 3});
    EXPECT_RAISES(vrtIntInnerProduct(r13, c21), text);
    double re = 0, im = 0;
    EXPECT_RAISES(vrtInnerProduct(&re, &im, r13, r13), text);

    Rec a = vrt_test::cplx(1, 2, {1, 3}, {2, 0});
    Rec b = vrt_test::cplx(2, 1, {0, 5}, {4, 0});
    EXPECT_EQ(vrtRealInnerProduct(a, b), 7);

    // All real terms are summed before the imaginary products are taken
    // off: 1e16 absorbs the 1, then 1e16 - 1e16 leaves 0 (interleaving
    // would leave 1).
    Rec x = vrt_test::cplx(1, 2, {1e16, 1}, {1e16, 0});
    Rec y = vrt_test::cplx(2, 1, {1, 1}, {1, 0});
    EXPECT_TRUE(sameBits(vrtRealInnerProduct(x, y), 0.0));
    // With only one imaginary array the imaginary parts play no part.
    Rec yr = vrt_test::real(2, 1, {1, 1});
    EXPECT_EQ(vrtRealInnerProduct(x, yr), 1e16);
}

TEST(InnerProduct, IntegerFormRoundsHalvesAwayFromZero) {
    struct Case {
        double p;
        int expected;
    } cases[] = {
        {2.5, 3},         {-2.5, -3},      {2.49, 2},          {-2.49, -2},
        {0.0, 0},         {-0.4, 0},       {kNaN, INT_MIN},    {3e9, INT_MIN},
        {-3e9, INT_MIN},  {2147483647.0, INT_MAX}, {-2147483647.0, -INT_MAX},
    };
    for (const Case& c : cases) {
        Rec a = vrt_test::real(1, 1, {c.p});
        Rec b = vrt_test::real(1, 1, {1});
        EXPECT_EQ(vrtIntInnerProduct(a, b), c.expected) << c.p;
    }
}

TEST(InnerProduct, ComplexFormLeavesOutAbsentImaginaryTerms) {
    double re = 0, im = 0;
    Rec x = vrt_test::cplx(1, 1, {1}, {2});
    Rec y = vrt_test::cplx(1, 1, {3}, {4});
    vrtInnerProduct(&re, &im, x, y);
    EXPECT_EQ(re, -5);
    EXPECT_EQ(im, 10);

    Rec r1 = vrt_test::real(1, 3, {1, 2, 3});
    Rec r2 = vrt_test::real(3, 1, {4, 5, 6});
    vrtInnerProduct(&re, &im, r1, r2);
    EXPECT_EQ(re, 32);
    EXPECT_TRUE(sameBits(im, 0.0));

    // Read as zeros, the absent parts would make 0 * Inf = NaN terms.
    Rec infIm = vrt_test::cplx(1, 1, {1}, {kInf});
    Rec two = vrt_test::real(1, 1, {2});
    vrtInnerProduct(&re, &im, infIm, two);
    EXPECT_EQ(re, 2);
    EXPECT_EQ(im, kInf);
    Rec infCol = vrt_test::cplx(1, 1, {1}, {kInf});
    vrtInnerProduct(&re, &im, two, infCol);
    EXPECT_EQ(re, 2);
    EXPECT_EQ(im, kInf);
}

}  // namespace
