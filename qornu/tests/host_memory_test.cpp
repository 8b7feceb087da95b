// The stand-in host's allocator, host matrices and error channel: blocks
// are counted, a bad release raises instead of corrupting the heap, an
// allocation never returns null, and without a handler an error ends the
// process the way a standalone host does.
#include <csignal>
#include <cstdint>
#include <cstdlib>

#include "vrt_test.hpp"

namespace {

using vrt_test::raised;

const char kBadFree[] = "hstFree: the block was not allocated by the host or was already released";

TEST(HostMemory, CallocGivesZeroFilledCountedBlocksAndNeverNull) {
    const long before = qornuLiveBlocks();
    const std::pair<std::size_t, std::size_t> sizes[] = {{16, 8}, {1, 80}, {0, 8}, {8, 0}, {0, 0}};
    std::vector<void*> blocks;
    for (const auto& [count, size] : sizes) {
        void* p = hstCalloc(count, size);
        ASSERT_NE(p, nullptr) << count << " x " << size;
        const auto* bytes = static_cast<const unsigned char*>(p);
        for (std::size_t i = 0; i < count * size; ++i) ASSERT_EQ(bytes[i], 0);
        blocks.push_back(p);
    }
    EXPECT_EQ(qornuLiveBlocks(), before + 5);
    for (void* p : blocks) hstFree(p);  // each, zero-byte ones too, is a block of its own
    EXPECT_EQ(qornuLiveBlocks(), before);
}

TEST(HostMemory, RequestsThatCannotBeMetRaiseOutOfMemory) {
    const long before = qornuLiveBlocks();
    EXPECT_EQ(raised([] { hstCalloc(SIZE_MAX / 4, 8); }), "Out of memory");  // count x size overflows
    // More than any object may span: the standard allocator refuses it.
    EXPECT_EQ(raised([] { hstCalloc(static_cast<std::size_t>(PTRDIFF_MAX) + 1, 1); }), "Out of memory");
    EXPECT_EQ(qornuLiveBlocks(), before);
}

TEST(HostMemory, FailureInjectionFailsExactlyTheNextCalloc) {
    const long before = qornuLiveBlocks();
    qornuFailNextCalloc();
    EXPECT_EQ(raised([] { hstCalloc(1, 8); }), "Out of memory");
    EXPECT_EQ(qornuLiveBlocks(), before);
    void* p = hstCalloc(1, 8);
    EXPECT_NE(p, nullptr);
    hstFree(p);
}

TEST(HostMemory, BadReleasesRaiseAndLeaveTheHeapIntact) {
    const long before = qornuLiveBlocks();
    hstFree(nullptr);
    double local = 0;
    EXPECT_EQ(raised([&] { hstFree(&local); }), kBadFree);
    void* foreign = std::malloc(8);
    EXPECT_EQ(raised([&] { hstFree(foreign); }), kBadFree);
    std::free(foreign);

    void* p = hstCalloc(2, 8);
    void* q = hstCalloc(2, 8);
    EXPECT_EQ(raised([&] { hstFree(static_cast<char*>(p) + 8); }), kBadFree);  // inside a block
    hstFree(p);
    EXPECT_EQ(raised([&] { hstFree(p); }), kBadFree);  // twice
    EXPECT_EQ(qornuLiveBlocks(), before + 1);
    hstFree(q);  // still a live block
    EXPECT_EQ(qornuLiveBlocks(), before);
}

TEST(HostMemory, HostMatrices) {
    const long before = qornuLiveBlocks();
    struct Case {
        int m, n, complexity;
        long blocks;
    };
    for (const Case c : {Case{0, 0, 0, 1}, Case{0, 3, 1, 1}, Case{2, 3, 0, 2}, Case{2, 3, 1, 3}}) {
        SCOPED_TRACE(testing::Message() << c.m << "x" << c.n << " complexity " << c.complexity);
        Matrix* a = hstCreateFull(c.m, c.n, c.complexity);
        EXPECT_EQ(qornuLiveBlocks(), before + c.blocks);
        EXPECT_EQ(hstGetM(a), c.m);
        EXPECT_EQ(hstGetN(a), c.n);
        EXPECT_EQ(a->capacity, 0);
        EXPECT_EQ(a->flags, 0);
        EXPECT_EQ(a->pr != nullptr, c.blocks > 1);
        EXPECT_EQ(hstGetPi(a) != nullptr, c.blocks > 2);
        if (a->pr != nullptr) {
            EXPECT_TRUE(vrt_test::bitsEqual(std::vector<double>(6, 0.0), vrt_test::re(a)));
        }
        hstFreeMatrix(a);
        EXPECT_EQ(qornuLiveBlocks(), before);
    }
    Matrix* a = hstCreateFull(1, 1, 1);
    double* pi = hstGetPi(a);
    hstSetPi(a, nullptr);
    EXPECT_EQ(hstGetPi(a), nullptr);
    hstFree(pi);
    hstFreeMatrix(a);
    hstFreeMatrix(nullptr);
    EXPECT_EQ(qornuLiveBlocks(), before);
    EXPECT_EQ(raised([] { hstCreateFull(-1, 2, 0); }), "hstCreateFull: negative size");
}

TEST(HostMemory, SetErrorHandlerReturnsThePreviousOne) {
    QornuErrorHandler mine = qornuSetErrorHandler(nullptr);
    EXPECT_NE(mine, nullptr);
    EXPECT_EQ(qornuSetErrorHandler(mine), nullptr);
    EXPECT_EQ(qornuSetErrorHandler(mine), mine);
}

void returningHandler(const char*) {}

TEST(HostMemoryDeathTest, StandaloneErrorWritesTheTextAndExits) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qornuSetErrorHandler(nullptr);
            hstErrMsgTxt("Runtime Error: boom, line 3");
        },
        testing::ExitedWithCode(1), "^Runtime Error: boom, line 3\n$");
    EXPECT_EXIT(
        {
            qornuSetErrorHandler(nullptr);
            vshError("raised through libvrt");
        },
        testing::ExitedWithCode(1), "^Runtime Error: raised through libvrt\n");
}

TEST(HostMemoryDeathTest, AHandlerThatReturnsAborts) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            qornuSetErrorHandler(&returningHandler);
            hstErrMsgTxt("x");
        },
#if defined(_WIN32)
        testing::ExitedWithCode(3), "");  // abort() on Windows
#else
        testing::KilledBySignal(SIGABRT), "");
#endif
}

}  // namespace
