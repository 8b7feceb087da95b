// Allocation failures inside the stand-in host, with operator new replaced
// for this program by one that counts bytes and can be told to fail: every
// host entry point turns std::bad_alloc into "Out of memory" through the
// error channel and leaves no host block behind, and the display of a
// large matrix needs memory of a column group at most, not of the matrix.
#include <algorithm>
#include <cstdlib>
#include <new>

#include "vrt_test.hpp"

namespace {

long newsBeforeFailure = -1;  // -1: never fail
std::size_t liveBytes = 0, peakBytes = 0;
constexpr std::size_t kHeader = 16;  // keeps the size, and malloc's alignment

}  // namespace

// Not on Windows, where the C++ run-time DLL keeps its own operator new
// while the program's inlined code would release its blocks here. Never
// inlined: under Valgrind, whose own operator new and delete take the
// place of these, no block may be allocated by one pair and released by
// the other.
#if !defined(_WIN32)
__attribute__((noinline)) void* operator new(std::size_t size) {
    if (newsBeforeFailure >= 0 && newsBeforeFailure-- == 0) throw std::bad_alloc();
    void* block = std::malloc(size + kHeader);
    if (block == nullptr) throw std::bad_alloc();
    *static_cast<std::size_t*>(block) = size;
    liveBytes += size;
    peakBytes = std::max(peakBytes, liveBytes);
    return static_cast<char*>(block) + kHeader;
}
__attribute__((noinline)) void operator delete(void* p) noexcept {
    if (p == nullptr) return;
    void* block = static_cast<char*>(p) - kHeader;
    liveBytes -= *static_cast<std::size_t*>(block);
    std::free(block);
}
void operator delete(void* p, std::size_t) noexcept { operator delete(p); }
void* operator new[](std::size_t size) { return operator new(size); }
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete[](void* p, std::size_t) noexcept { operator delete(p); }
#endif

namespace {

using vrt_test::hostComplex;
using vrt_test::hostReal;
using vrt_test::raised;

class HostAllocation : public testing::Test {
protected:
    void SetUp() override {
#if defined(_WIN32)
        GTEST_SKIP() << "operator new is not replaced on Windows";
#endif
        if (vrt_test::underValgrind()) GTEST_SKIP() << "Valgrind's operator new replaces the program's";
    }
};

struct Case {
    const char* what;
    Matrix* (*call)(Matrix* a, Matrix* b);
    Matrix* (*a)();
    Matrix* (*b)();
};

Matrix* square() { return hostReal(3, 3, {4, -2, 1, -2, 4, -2, 1, -2, 4}); }
Matrix* complexSquare() { return hostComplex(2, 2, {1, 2, 3, 4}, {0, 1, -1, 0}); }
Matrix* tall() { return hostReal(4, 2, {1, 1, 1, 1, 0, 1, 2, 3}); }
Matrix* column3() { return hostReal(3, 1, {11, -16, 17}); }
Matrix* column4() { return hostReal(4, 1, {1, 3, 5, 8}); }
Matrix* row3() { return hostReal(1, 3, {1, 2, 3}); }
Matrix* three() { return hostReal(1, 1, {3}); }
Matrix* half() { return hostReal(1, 1, {0.5}); }
Matrix* minusOne() { return hostReal(1, 1, {-1}); }

const Case kCases[] = {
    {"square solve", hqoMldivide, square, column3},
    {"complex square solve", hqoMldivide, complexSquare, complexSquare},
    {"least squares", hqoMldivide, tall, column4},
    {"right division", hqoMrdivide, row3, square},
    {"whole power", hqoMpower, square, three},
    {"inverse power", hqoMpower, square, minusOne},
    {"power through the eigenvalues", hqoMpower, square, half},
    {"element power", hqoPower, square, half},
    {"element division", hqoRdivide, square, square},
};

// The call with the 1st, 2nd, 3rd ... operator new failing, until one
// runs without reaching its failure.
TEST_F(HostAllocation, EveryFailedNewInAnEntryPointRaisesOutOfMemory) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        const long before = qornuLiveBlocks();
        for (long k = 0;; ++k) {
            Matrix* a = c.a();
            Matrix* b = c.b();
            Matrix* result = nullptr;
            bool completed = false;
            newsBeforeFailure = k;
            const std::string text = raised([&] {
                result = c.call(a, b);
                completed = newsBeforeFailure >= 0;  // its failure was not reached
                newsBeforeFailure = -1;
            });
            newsBeforeFailure = -1;
            hstFreeMatrix(result);
            hstFreeMatrix(a);
            hstFreeMatrix(b);
            EXPECT_EQ(qornuLiveBlocks(), before) << "failure " << k;
            if (completed) {
                EXPECT_EQ(text, "<nothing raised>");
                EXPECT_GT(k, 0) << "the call allocated nothing with new";
                break;
            }
            ASSERT_EQ(text, "Out of memory") << "failure " << k;
        }
    }
}

// The allocator's own bookkeeping can fail too: the block is given back.
TEST_F(HostAllocation, TheAllocatorsBookkeepingFailing) {
    const long before = qornuLiveBlocks();
    newsBeforeFailure = 0;
    EXPECT_EQ(raised([] { hstCalloc(4, 8); }), "Out of memory");
    newsBeforeFailure = -1;
    EXPECT_EQ(qornuLiveBlocks(), before);
}

TEST_F(HostAllocation, TheDisplayOfALargeMatrixNeedsNoMemoryOfItsSize) {
    struct Big {
        const char* what;
        Matrix* matrix;
    };
    std::vector<double> re(300 * 300), im(300 * 300);
    for (std::size_t k = 0; k < re.size(); ++k) re[k] = 0.001 * k, im[k] = -0.5 * k;
    Big cases[] = {{"1000x1000 zeros", hstCreateFull(1000, 1000, 0)},
                   {"300x300 complex fractions", hostComplex(300, 300, re, im)}};
    for (Big& c : cases) {
        std::strcpy(c.matrix->name, "z");
        testing::internal::CaptureStdout();
        peakBytes = liveBytes;
        const std::size_t start = liveBytes;
        hqoPrintMatrix(c.matrix);
        const std::size_t used = peakBytes - start;
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_LE(used, 64u * 1024) << c.what;
        EXPECT_GT(out.size(), 4u * c.matrix->m * c.matrix->n) << c.what;  // every element shown
        hstFreeMatrix(c.matrix);
    }
}

}  // namespace
