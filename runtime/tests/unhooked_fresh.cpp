// A host with no room for libvrtcrt's report hook (its table full before
// the library's first frame), as a host without the hook: a try still
// catches libvrtcrt's own reports, since fail() ends them at the try frame
// itself; libvrt's reports reach the host's channel, and the frames and
// try frames they abandon go when the next call from the host opens its
// first frame. The functions are written the way vrtc compiles them.
#include <csetjmp>
#include <string>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

template <int N>
void otherHook(const char*) {}

// The host's table takes 16 hooks; these take every place.
void fillHookTable() {
    void (*const hooks[])(const char*) = {otherHook<0>,  otherHook<1>,  otherHook<2>,  otherHook<3>,
                                          otherHook<4>,  otherHook<5>,  otherHook<6>,  otherHook<7>,
                                          otherHook<8>,  otherHook<9>,  otherHook<10>, otherHook<11>,
                                          otherHook<12>, otherHook<13>, otherHook<14>, otherHook<15>};
    for (auto* h : hooks) ASSERT_EQ(qornuAddReportHook(h), 1);
}

enum Raise { kOwnReport, kLibvrtReport };

// A callee that holds a matrix when it raises: libvrtcrt's "Expected a
// scalar value", or libvrt's report of error('from libvrt').
void callee(Raise kind) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    vrtZerosMN(&r[0], 4, 4);
    if (kind == kOwnReport) {
        vrtcScalar(&r[1]);
    } else {
        vrtCreateString(&r[1], "from libvrt");
        vrtError(&r[1]);
    }
    vrtcLeaveFrame(&frame);
}

// x = zeros(1, 3); try, callee(kind); catch err, end: 1 when it caught.
int body(Raise kind) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    VrtcTry t;
    volatile int caught = 0;
    vrtZerosMN(&r[0], 1, 3);
    vrtcTryEnter(&t);
    if (setjmp(t.jump) == 0) {
        callee(kind);
        vrtcTryLeave(&t);
    } else {
        vrtcCaught(&r[1]);
        caught = 1;
    }
    vrtcLeaveFrame(&frame);
    return caught;
}

// The body of a call: the rows of its argument, read in a frame of its own.
int rowsOf(Matrix* argument) {
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 1);
    vrtcCopy(&r[0], argument);
    const int rows = vrtcRows(&r[0]);
    vrtcLeaveFrame(&frame);
    return rows;
}

// A host entry point as vrtc writes one: the count at -1 while its own
// frame (the imported argument) opens, the body at depth 0.
int entryPoint() {
    VrtcFrame frame;
    vrtcDepth = -1;
    Matrix* a = vrtcEnterFrame(&frame, 1);
    vrtZerosMN(&a[0], 2, 5);
    const int rows = rowsOf(&a[0]);
    vrtcLeaveFrame(&frame);
    return rows;
}

TEST(UnhookedHost, TriesCatchTheSupportLibrarysOwnReportsOnly) {
    fillHookTable();
    vshLineNumber = 7;
    const long baseline = qornuLiveBlocks();
    for (int round = 0; round < 100; ++round) {
        vrtcDepth = -1;  // as a host entry point starts a call
        ASSERT_EQ(body(kOwnReport), 1);
        ASSERT_EQ(vrtcDepth, -1);
    }
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    {
        Rec message;
        vrtcLastError(message);
        EXPECT_EQ(std::string(vrtGetString(message)), "Expected a scalar value");
    }
    for (int round = 0; round < 100; ++round) {
        vrtcDepth = -1;
        ASSERT_EQ(raisedThroughLongjmp([] { body(kLibvrtReport); }), "Runtime Error: from libvrt, line 7");
    }
    // The next call releases what the last one left, and its try works.
    vrtcDepth = -1;
    EXPECT_EQ(body(kOwnReport), 1);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    // The frame of a host entry point is the one that releases them: its
    // body, at depth 0, finds the entry's argument.
    for (int round = 0; round < 3; ++round) {
        EXPECT_EQ(entryPoint(), 2);
        EXPECT_EQ(vrtcDepth, -1);
    }
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    vshLineNumber = 0;
}

}  // namespace
