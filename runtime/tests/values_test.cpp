// Values that are not matrices, as compiled code keeps them: boxes carried
// by frame records, shared by copies until one is written, released with
// the last record that carries them, also when a report abandons the
// frames (under the throwing handler and under a longjmp host).
#include <string>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

class Values : public ::testing::Test {
protected:
    void SetUp() override { vshLineNumber = 7; }
    void TearDown() override { vshLineNumber = 0; }
};

// {1, {[2 3]}} into c: a cell whose second item is a cell holding a row.
void makeNested(Matrix* c) {
    VrtcBox* outer = vrtcNewBox(c, VRTC_CELL, 1, 2, 0);
    vrtCreateRealScalar(&outer->items[0], 1.0);
    VrtcBox* inner = vrtcNewBox(&outer->items[1], VRTC_CELL, 1, 1, 0);
    vrtZerosMN(&inner->items[0], 1, 2);
    inner->items[0].pr[0] = 2.0;
    inner->items[0].pr[1] = 3.0;
}

TEST_F(Values, CopiesShareUntilOneIsWritten) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 3);
    makeNested(&r[0]);
    vrtcCopy(&r[1], &r[0]);
    EXPECT_EQ(vrtcBoxOf(&r[1]), vrtcBoxOf(&r[0]));
    EXPECT_EQ(vrtcBoxOf(&r[0])->refs, 2);
    EXPECT_EQ(vrtcRows(&r[1]), 1);
    EXPECT_EQ(vrtcColumns(&r[1]), 2);
    EXPECT_EQ(vrtcLength(&r[1]), 2);
    // Writing the copy gives it a box of its own; the original keeps its items.
    VrtcBox* own = vrtcUnshare(&r[1]);
    EXPECT_NE(own, vrtcBoxOf(&r[0]));
    EXPECT_EQ(vrtcBoxOf(&r[0])->refs, 1);
    vrtCreateRealScalar(&own->items[0], 9.0);
    EXPECT_EQ(vrtcBoxOf(&r[0])->items[0].pr[0], 1.0);
    // The nested cell is shared one level down until written in turn.
    EXPECT_EQ(vrtcBoxOf(&own->items[1]), vrtcBoxOf(&vrtcBoxOf(&r[0])->items[1]));
    VrtcBox* inner = vrtcUnshare(&own->items[1]);
    inner->items[0].pr[0] = -1.0;
    EXPECT_EQ(vrtcBoxOf(&vrtcBoxOf(&r[0])->items[1])->items[0].pr[0], 2.0);
    // A matrix written over a box lets it go; a move leaves its source never set.
    vrtcPrepare(&r[1], 0);
    EXPECT_FALSE(vrtcIsBoxed(&r[1]));
    vrtcMove(&r[2], &r[0]);
    EXPECT_TRUE(r[0].flags & NEVER_SET);
    EXPECT_EQ(vrtcKind(&r[2]), VRTC_CELL);
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

// A box where a number belongs is the language's conversion error, by kind.
TEST_F(Values, MatrixUsesOfABoxRaiseTheConversionError) {
    const struct {
        int kind;
        const char* text;
    } kinds[] = {{VRTC_CELL, "Conversion to double from cell is not possible."},
                 {VRTC_STRUCT, "Conversion to double from struct is not possible."},
                 {VRTC_HANDLE, "Conversion to double from function_handle is not possible."}};
    for (const auto& k : kinds) {
        static int kind;
        kind = k.kind;
        const long baseline = qornuLiveBlocks();
        const auto call = [] {
            VrtcFrame frame;
            Matrix* r = vrtcEnterFrame(&frame, 2);
            vrtcNewBox(&r[0], kind, 1, 1, kind == VRTC_CELL ? 0 : 1);
            vrtcCopy(&r[1], &r[0]);
            vrtcBinary(&r[1], vrtcNumeric(&r[0]), &r[1], VRTC_ADD);
            vrtcLeaveFrame(&frame);
        };
        EXPECT_EQ(raised(call), std::string("Runtime Error: ") + k.text + ", line 7");
        EXPECT_EQ(raisedThroughLongjmp(call), std::string("Runtime Error: ") + k.text + ", line 7");
        EXPECT_EQ(qornuLiveBlocks(), baseline) << k.text;
        EXPECT_EQ(vrtcDepth, 0);
    }
}

// Nested boxes held only by the frames of a failed call go back with them.
TEST_F(Values, AFailedCallReleasesTheBoxesOfItsFrames) {
    const auto call = [] {
        VrtcFrame outer, inner;
        Matrix* a = vrtcEnterFrame(&outer, 2);
        makeNested(&a[0]);
        vrtcCopy(&a[1], &a[0]);
        Matrix* b = vrtcEnterFrame(&inner, 1);
        vrtcCopy(&b[0], &a[1]);
        VrtcBox* own = vrtcUnshare(&b[0]);
        (void)vrtcUnshare(&own->items[1]);
        vrtcUnary(&a[1], vrtcNumeric(&b[0]), VRTC_NEG);
    };
    for (int exitByLongjmp = 0; exitByLongjmp < 2; ++exitByLongjmp) {
        const long baseline = qornuLiveBlocks();
        for (int round = 0; round < 20; ++round) {
            const std::string text = exitByLongjmp ? raisedThroughLongjmp(call) : raised(call);
            ASSERT_EQ(text, "Runtime Error: Conversion to double from cell is not possible., line 7");
        }
        EXPECT_EQ(qornuLiveBlocks(), baseline);
        EXPECT_EQ(vrtcDepth, 0);
    }
}

}  // namespace
