// cellfun over cell arrays as compiled code keeps them (boxes of
// vrtcrt.h): uniform results by element, cell results, several outputs,
// and a failing element call that leaves nothing behind, under the
// throwing handler and a longjmp host. (arrayfun and cellfun on matrices
// run through compiled programs: compiler/tests/programs/maps.qm), and
// handles across the host boundary as the stand-in host keeps them.
#include <string>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

// A body as vrtc writes one: [numel(x), rows(x)] of its one argument.
int shapeBody(int nout, Matrix* out[], int nin, Matrix* in[]) {
    if (nin != 1) vshError("Wrong number of input arguments");
    vrtcPrepare(out[0], 0);
    vrtCreateRealScalar(out[0], (double)vrtcRows(in[0]) * vrtcColumns(in[0]));
    if (nout > 1) {
        vrtcPrepare(out[1], 0);
        vrtCreateRealScalar(out[1], (double)vrtcRows(in[0]));
    }
    return 1;
}

// {[], [1 2 3], 7} as a 1x3 cell, and a handle of shapeBody.
void setUp(Matrix* r) {
    VrtcBox* c = vrtcNewBox(&r[0], VRTC_CELL, 1, 3, 0);
    vrtAllocateMatrix(&c->items[0], 0, 0);
    vrtZerosMN(&c->items[1], 1, 3);
    vrtCreateRealScalar(&c->items[2], 7.0);
    vrtcNewHandle(&r[1], shapeBody, "shape", 0);
}

TEST(Maps, CellfunGathersEachItemsResults) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 5);
    setUp(r);
    Matrix* in[] = {&r[0]};
    Matrix* out[] = {&r[2], &r[3]};
    vrtcMap(1, &r[1], 1, 2, out, 1, in);
    ASSERT_EQ(vrtcRows(&r[2]), 1);
    ASSERT_EQ(vrtcColumns(&r[2]), 3);
    EXPECT_EQ(r[2].pr[0], 0.0);
    EXPECT_EQ(r[2].pr[1], 3.0);
    EXPECT_EQ(r[2].pr[2], 1.0);
    EXPECT_EQ(r[3].pr[0], 0.0);
    EXPECT_EQ(r[3].pr[1], 1.0);
    EXPECT_FALSE(vrtcIsComplex(&r[2]));
    // Not uniform: a cell of the same shape holding each result.
    vrtcMap(1, &r[1], 0, 1, &out[0], 1, in);
    ASSERT_EQ(vrtcKind(&r[2]), VRTC_CELL);
    EXPECT_EQ(vrtcColumns(&r[2]), 3);
    EXPECT_EQ(vrtcScalar(&vrtcBoxOf(&r[2])->items[1]), 3.0);
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

// Reports name line 5.
TEST(Maps, BadCallsReportAndReleaseEverything) {
    vshLineNumber = 5;
    const struct {
        int cells, uniform;  // a cell whose item 2 is a handle: not uniform
        const char* text;
    } cases[] = {
        {0, 1, "Runtime Error: arrayfun: a data argument must be a matrix, line 5"},
        {1, 1, "Runtime Error: Non-scalar in Uniform output, at index 1, output 1. Set 'UniformOutput' to false, line 5"},
    };
    for (const auto& k : cases) {
        static int cells;
        cells = k.cells;
        const auto call = [] {
            VrtcFrame frame;
            Matrix* r = vrtcEnterFrame(&frame, 3);
            setUp(r);
            // The identity as the function: item 1 ([]) is not 1x1.
            vrtcNewHandle(&r[1], [](int, Matrix* out[], int, Matrix* in[]) {
                vrtcCopy(out[0], in[0]);
                return 1;
            }, "@(x)x", 0);
            Matrix* in[] = {&r[0]};
            Matrix* out[] = {&r[2]};
            vrtcMap(cells, &r[1], 1, 1, out, 1, in);
        };
        const long baseline = qornuLiveBlocks();
        EXPECT_EQ(raised(call), k.text);
        EXPECT_EQ(raisedThroughLongjmp(call), k.text);
        EXPECT_EQ(qornuLiveBlocks(), baseline) << k.text;
        EXPECT_EQ(vrtcDepth, 0);
    }
    vshLineNumber = 0;
}

}  // namespace

namespace {

// [x + 1] of its one argument.
int incrementBody(int, Matrix* out[], int, Matrix* in[]) {
    vrtcBinary(out[0], in[0], vrtTempMatrix(1.0, 0.0, 0), VRTC_ADD);
    return 1;
}

// A handle returned to the host and passed back in calls the same body; one
// that captured values goes back as its text alone, which no library can
// call again.
TEST(HostHandles, AReturnedHandleComesBackOnlyWithoutCapturedValues) {
    vshLineNumber = 5;
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 4);
    vrtcNewHandle(&r[0], incrementBody, "@(x)x+1", 0);
    Matrix* host = nullptr;
    vrtcReturnHandle(&host, &r[0]);
    ASSERT_NE(host, nullptr);
    EXPECT_EQ(host->storage_tag, VRTC_HOST_HANDLE);
    EXPECT_EQ(vrtcImportHandle(&r[1], host, nullptr, 0), 1);
    vrtCreateRealScalar(&r[2], 41.0);
    Matrix* in[] = {&r[2]};
    Matrix* out[] = {&r[3]};
    vrtcCall(&r[1], 1, out, 1, in);
    EXPECT_EQ(vrtcScalar(&r[3]), 42.0);
    hstFreeMatrix(host);
    // A matrix of the host is no handle: the import leaves it to vrtImport.
    Matrix* plain = hstCreateFull(1, 1, 0);
    EXPECT_EQ(vrtcImportHandle(&r[1], plain, nullptr, 0), 0);
    hstFreeMatrix(plain);
    vrtcLeaveFrame(&frame);
    static Matrix* captured;
    const auto call = [] {
        VrtcFrame f;
        Matrix* h = vrtcEnterFrame(&f, 2);
        VrtcBox* box = vrtcNewHandle(&h[0], incrementBody, "@(x)x+a", 1);
        vrtCreateRealScalar(&box->items[0], 2.0);
        vrtcReturnHandle(&captured, &h[0]);
        vrtcImportHandle(&h[1], captured, nullptr, 0);
    };
    EXPECT_EQ(raised(call), "Runtime Error: The function handle @(x)x+a has no function here, line 5");
    hstFreeMatrix(captured);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
    vshLineNumber = 0;
}

}  // namespace
