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

// Fields are added to every element of a structure array, and a resize
// keeps the elements both shapes have.
TEST_F(Values, StructureFieldsAndResizingKeepTheElements) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 2);
    VrtcBox* s = vrtcNewBox(&r[0], VRTC_STRUCT, 1, 2, 1);
    vrtcNameField(s, 0, "a");
    vrtCreateRealScalar(&s->items[0], 1.0);  // s(1).a
    vrtCreateRealScalar(&s->items[1], 2.0);  // s(2).a
    vrtcCopy(&r[1], &r[0]);
    EXPECT_EQ(vrtcAddField(&r[1], "b"), 1);
    EXPECT_EQ(vrtcAddField(&r[1], "a"), 0);
    VrtcBox* t = vrtcBoxOf(&r[1]);
    EXPECT_EQ(vrtcFieldIndex(t, "b"), 1);
    EXPECT_EQ(vrtcFieldIndex(s, "b"), -1);  // the original has no new field
    EXPECT_EQ(t->items[2].pr[0], 2.0);     // s(2).a moved to its new place
    EXPECT_TRUE(t->items[3].flags & NEVER_SET);
    vrtcResizeBox(&r[1], 2, 2);
    t = vrtcBoxOf(&r[1]);
    EXPECT_EQ(t->items[(1 * 2 + 0) * 2 + 0].pr[0], 2.0);  // s(1, 2).a
    EXPECT_TRUE(t->items[(0 * 2 + 1) * 2].flags & NEVER_SET);
    vrtcResizeBox(&r[1], 1, 1);
    EXPECT_EQ(vrtcBoxOf(&r[1])->room, 2);
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

// The characters of a text record.
std::string charsOf(const Matrix* t) {
    std::string text;
    for (int j = 0; j < t->m * t->n; ++j) text += static_cast<char>(t->pr[j]);
    return text;
}

// Small values written into elements live in the box's pool: the writer's
// temporary keeps its storage, a slot is reused by the next value that fits,
// a larger or boxed value takes its own storage, a copy of the cell is
// independent of it, libvrt writing into a pooled element takes fresh
// storage, and nothing outlives the frame.
TEST_F(Values, SmallValuesLiveInTheBoxAndStayValues) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 4);
    Matrix* c = &r[0];
    Matrix* v = &r[1];
    Matrix* k = &r[2];
    Matrix* subs[] = {k};
    for (int j = 1; j <= 300; ++j) {  // several blocks of the pool
        vrtCreateString(v, j % 2 ? "odd" : "even");
        vrtCreateRealScalar(k, j);
        vrtcBraceStore(c, 1, subs, v, 1);
    }
    EXPECT_NE(v->pr, nullptr);  // kept its storage
    VrtcBox* box = vrtcBoxOf(c);
    ASSERT_EQ(box->n, 300);
    Matrix* first = &box->items[0];
    EXPECT_TRUE(first->flags & VRTC_POOLED);
    EXPECT_EQ(first->capacity, -1);
    EXPECT_EQ(first->string_flag, 1);
    EXPECT_EQ(charsOf(first), "odd");
    EXPECT_EQ(charsOf(&box->items[299]), "even");
    // The next value that fits reuses the slot; a larger one takes its own.
    const double* slot = first->pr;
    vrtCreateRealScalar(k, 1.0);
    vrtCreateString(v, "no");
    vrtcBraceStore(c, 1, subs, v, 0);
    EXPECT_EQ(first->pr, slot);
    EXPECT_EQ(charsOf(first), "no");
    vrtCreateString(v, "longer than eight");
    vrtcBraceStore(c, 1, subs, v, 0);
    EXPECT_GT(first->capacity, 0);
    EXPECT_EQ(charsOf(first), "longer than eight");
    // A copy written apart from the original.
    vrtcCopy(&r[3], c);
    vrtCreateRealScalar(k, 2.0);
    vrtCreateRealScalar(v, 5.0);
    vrtcBraceStore(&r[3], 1, subs, v, 1);
    EXPECT_EQ(charsOf(&vrtcBoxOf(c)->items[1]), "even");
    EXPECT_EQ(vrtcBoxOf(&r[3])->items[1].pr[0], 5.0);
    EXPECT_EQ(charsOf(&vrtcBoxOf(&r[3])->items[2]), "odd");
    // libvrt growing a pooled element: fresh storage, the values kept.
    Matrix* item = vrtcBraceRef(&r[3], 1, subs);
    vrtcAssign1(item, vrtTempMatrix(3.0, 0.0, 0), vrtTempMatrix(7.0, 0.0, 0));
    EXPECT_GT(item->capacity, 0);
    EXPECT_EQ(item->n, 3);
    EXPECT_EQ(item->pr[0], 5.0);
    EXPECT_EQ(item->pr[2], 7.0);
    // Fields of structure arrays the same way.
    vrtcFree(v);
    vrtCreateRealScalar(k, 2.0);
    vrtcElementFieldStore(v, 1, subs, "id", vrtTempMatrix(4.0, 0.0, 0), 0);
    VrtcBox* s = vrtcBoxOf(v);
    EXPECT_EQ(s->n, 2);
    EXPECT_TRUE(s->items[0].flags & NEVER_SET);
    EXPECT_TRUE(s->items[1].flags & VRTC_POOLED);
    EXPECT_EQ(s->items[1].pr[0], 4.0);
    // Moving an element out copies it: the slot stays with the box.
    vrtcMove(k, &s->items[1]);
    EXPECT_GT(k->capacity, 0);
    EXPECT_EQ(k->pr[0], 4.0);
    EXPECT_TRUE(s->items[1].flags & NEVER_SET);
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

// Slots left behind (an element given a larger value in turn with a small
// one, or deleted) are reclaimed: the pool keeps to what the items hold.
TEST_F(Values, ThePoolReclaimsTheSlotsItsItemsLeft) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 4);
    Matrix* c = &r[0];
    Matrix* one = &r[1];
    vrtCreateRealScalar(one, 1.0);
    Matrix* subs[] = {one};
    long settled = 0;
    for (int j = 0; j < 20000; ++j) {
        vrtZerosMN(&r[2], 1, 20);  // too large for the pool
        vrtcBraceStore(c, 1, subs, &r[2], 0);
        vrtCreateRealScalar(&r[2], j);
        vrtcBraceStore(c, 1, subs, &r[2], 0);
        if (j == 100) settled = qornuLiveBlocks();
    }
    EXPECT_LE(qornuLiveBlocks(), settled + 1);
    EXPECT_EQ(vrtcBoxOf(c)->items[0].pr[0], 19999.0);
    // A queue: pushed at the end, taken from the front.
    vrtcFree(c);
    Matrix* second[] = {&r[3]};
    for (int j = 1; j <= 20000; ++j) {
        vrtCreateRealScalar(&r[3], 2.0);
        vrtCreateString(&r[2], "item");
        vrtcBraceStore(c, 1, second, &r[2], 0);
        vrtcParenDelete(c, 1, subs);
        if (j == 100) settled = qornuLiveBlocks();
    }
    EXPECT_LE(qornuLiveBlocks(), settled + 1);
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

// A body as vrtc writes one: out[0] = in[0] + in[1].
int addBody(int nout, Matrix* out[], int nin, Matrix* in[]) {
    (void)nout;
    if (nin != 2) vshError("Wrong number of input arguments");
    vrtcBinary(out[0], in[0], in[1], VRTC_ADD);
    return 1;
}

// A handle passes its captured values first, then the call's arguments.
TEST_F(Values, AHandleCallsItsBodyWithTheCapturedValuesFirst) {
    const long baseline = qornuLiveBlocks();
    VrtcFrame frame;
    Matrix* r = vrtcEnterFrame(&frame, 4);
    VrtcBox* h = vrtcNewHandle(&r[0], addBody, "@(x) a + x", 1);
    vrtCreateRealScalar(&h->items[0], 2.0);
    vrtcCopy(&r[1], &r[0]);
    vrtCreateRealScalar(&h->items[0], 3.0);  // shared: the copy sees it too
    vrtCreateRealScalar(&r[2], 10.0);
    Matrix* in[] = {&r[2]};
    Matrix* out[] = {&r[3]};
    EXPECT_EQ(vrtcCallHandle(&r[1], 1, out, 1, in), 1);
    EXPECT_EQ(vrtcScalar(&r[3]), 13.0);
    EXPECT_STREQ(vrtcBoxOf(&r[1])->text, "@(x) a + x");
    vrtcLeaveFrame(&frame);
    EXPECT_EQ(raised([] {
                  VrtcFrame f;
                  Matrix* x = vrtcEnterFrame(&f, 1);
                  vrtCreateRealScalar(x, 1.0);
                  vrtcCallHandle(x, 1, &x, 0, nullptr);
              }),
              "Runtime Error: A value of class double cannot be called, line 7");
    EXPECT_EQ(qornuLiveBlocks(), baseline);
}

}  // namespace
