// A failed call loses nothing: compiled functions keep their records in
// frames (vrtcEnterFrame, vrtcLeaveFrame), and every report, whether
// libvrtcrt, libvrt or the host raises it, first gives back the records of
// every open frame and what libvrtcrt's operations hold. The functions
// here are written the way vrtc compiles them: a frame of records, values
// built through libvrt and libvrtcrt, calls of each other, and an error
// deep down. Each runs under the suite's throwing handler and under a host
// whose error channel leaves by longjmp, where no destructor runs.
#include <string>

#if defined(VRTC_FRAMES_A)
#include <dlfcn.h>
#endif

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

std::string runtimeError(const std::string& text) { return "Runtime Error: " + text + ", line 7"; }

// x = zeros(1, 3); y = x + 1; then, `depth` calls further down, x(k) = 1.
void assignDeep(int depth, double k) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 4);
    Matrix *x = &r[0], *y = &r[1], *s = &r[2], *one = &r[3];
    vrtZerosMN(x, 1, 3);
    vrtCreateRealScalar(one, 1.0);
    vrtcBinary(y, x, one, VRTC_ADD);
    if (depth > 0) {
        assignDeep(depth - 1, k);
    } else {
        vrtCreateRealScalar(s, k);
        vrtcAssign1(x, s, one);
    }
    vrtcLeaveFrame(&frame);
}

// A frame of 1000 records, a few of them holding matrices, and a call of
// itself: the records take 40 MB of storage at the depth limit on a
// 64-bit target, far past what the C stack would hold.
void recurse(int depth) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1000);
    vrtZerosMN(&r[0], 10, 10);
    vrtZerosMN(&r[999], 1, 5);
    if (depth <= VRTC_MAX_DEPTH) recurse(depth + 1);  // never false: the limit raises first
    vrtcLeaveFrame(&frame);
}

struct FailedCall {
    const char* name;
    void (*call)();
    std::string text;
};

class Frames : public ::testing::Test {
protected:
    void SetUp() override { vshLineNumber = 7; }
    void TearDown() override { vshLineNumber = 0; }
};

TEST_F(Frames, FailedCallsLeaveNoBlockUnderEitherHandler) {
    const FailedCall calls[] = {
        {"growth past the element limit, 50 calls deep", [] { assignDeep(50, 2147483645.0); },
         runtimeError("Matrix too large: 1x2147483645")},
        {"a bad subscript, 50 calls deep", [] { assignDeep(50, -1.0); },
         runtimeError("Subscript indices must either be real positive integers or logicals")},
        {"a bad subscript in the first call", [] { assignDeep(0, 0.5); },
         runtimeError("Subscript indices must either be real positive integers or logicals")},
    };
    for (ErrorExit exit : {ErrorExit::kThrow, ErrorExit::kLongjmp}) {
        const char* handler = exit == ErrorExit::kThrow ? "throwing handler" : "longjmp handler";
        for (const FailedCall& c : calls) {
            const long baseline = qornuLiveBlocks();
            for (int round = 0; round < 100; ++round) {
                const std::string text =
                    exit == ErrorExit::kThrow ? raised(c.call) : raisedThroughLongjmp(c.call);
                ASSERT_EQ(text, c.text) << c.name << ", " << handler;
            }
            EXPECT_EQ(qornuLiveBlocks() - baseline, 0) << c.name << ", " << handler << ": host blocks left";
            EXPECT_EQ(vrtcDepth, 0) << c.name << ", " << handler;
        }
    }
    // The record stack is whole again: a call that succeeds gives back all.
    const long baseline = qornuLiveBlocks();
    assignDeep(50, 2.0);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    EXPECT_EQ(vrtcDepth, 0);
}

TEST_F(Frames, DeepRecursionOfLargeFramesRaisesTheRecursionReport) {
    const std::string expected = runtimeError("Maximum recursion limit of 500 reached");
    const long baseline = qornuLiveBlocks();
    EXPECT_EQ(raised([] { recurse(0); }), expected);
    EXPECT_EQ(raisedThroughLongjmp([] { recurse(0); }), expected);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    EXPECT_EQ(vrtcDepth, 0);
}

// Records of a frame start never set; a frame's records are given back on
// leaving, whatever storage they hold (owned, borrowed, none).
TEST_F(Frames, RecordsStartNeverSetAndGoBackOnLeaving) {
    const long baseline = qornuLiveBlocks();
    double borrowed[4] = {1, 2, 3, 4};
    VrtcFrame outer, inner;
    Matrix* a = vrtcEnterFrame(&outer, 3);
    EXPECT_EQ(vrtcDepth, 1);
    for (int k = 0; k < 3; ++k) EXPECT_TRUE(a[k].flags & NEVER_SET);
    vrtZerosMN(&a[0], 4, 4);
    a[1] = vrtInitialMatrix;
    a[1].pr = borrowed;
    a[1].m = 2;
    a[1].n = 2;
    a[1].capacity = -1;
    Matrix* b = vrtcEnterFrame(&inner, 2000);  // past one chunk of the stack
    EXPECT_EQ(inner.prev, &outer);
    EXPECT_EQ(vrtcDepth, 2);
    vrtZerosMN(&b[1999], 3, 3);
    vrtcLeaveFrame(&inner);
    vrtcLeaveFrame(&outer);
    EXPECT_EQ(vrtcDepth, 0);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    EXPECT_EQ(borrowed[3], 4.0);
    // The stack hands out the same records again.
    Matrix* again = vrtcEnterFrame(&outer, 3);
    EXPECT_EQ(again, a);
    EXPECT_TRUE(again[0].flags & NEVER_SET);
    vrtcLeaveFrame(&outer);
}

#if defined(VRTC_FRAMES_A)
// Two compiled libraries, each with its own copy of libvrtcrt: the first
// holds a frame while it calls into the second, which fails. Both hooks
// run on the one report.
TEST_F(Frames, EachCompiledLibraryReleasesItsOwnFrames) {
    void* first = dlopen(VRTC_FRAMES_A, RTLD_NOW | RTLD_LOCAL);
    void* second = dlopen(VRTC_FRAMES_B, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(first, nullptr) << dlerror();
    ASSERT_NE(second, nullptr) << dlerror();
    using Call = void (*)(void (*)());
    using Fail = void (*)();
    using Depth = int (*)();
    const auto openAndCall = reinterpret_cast<Call>(dlsym(first, "openAndCall"));
    static Fail openAndFail;
    openAndFail = reinterpret_cast<Fail>(dlsym(second, "openAndFail"));
    const auto firstDepth = reinterpret_cast<Depth>(dlsym(first, "depthNow"));
    const auto secondDepth = reinterpret_cast<Depth>(dlsym(second, "depthNow"));
    ASSERT_TRUE(openAndCall && openAndFail && firstDepth && secondDepth);
    const long baseline = qornuLiveBlocks();
    for (int round = 0; round < 100; ++round) {
        const std::string text = raisedThroughLongjmp([&] { openAndCall([] { openAndFail(); }); });
        ASSERT_EQ(text, runtimeError("Matrix too large: 1x2147483645"));
        ASSERT_EQ(firstDepth(), 0);
        ASSERT_EQ(secondDepth(), 0);
    }
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    // Unloaded, they take their hooks with them: the next report runs none.
    dlclose(second);
    dlclose(first);
    EXPECT_EQ(raisedThroughLongjmp([] { vshError("after unloading"); }), runtimeError("after unloading"));
}
#endif

}  // namespace
