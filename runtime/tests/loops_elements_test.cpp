// Loops over ranges: every pass takes the element libvrt's range of the
// same operands holds, bit for bit, and the count has no element limit.
// Elements by C-double subscripts and spans (range subscripts without
// index vectors): the inline paths and where they leave to the general way.
#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

std::vector<double> passes(VrtcRange loop) {
    std::vector<double> v;
    for (double i = 0.0; i < loop.count; i += 1.0) v.push_back(vrtcRangeValue(&loop, i));
    return v;
}

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && (a.empty() || std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0);
}

// {start, step, stop}; step NaN in the table's last column means start:stop.
struct RangeCase {
    double start, step, stop;
    bool unit;
};

TEST(RangeLoops, PassesAreTheRangesElementsBitForBit) {
    const RangeCase cases[] = {
        {0, 0.1, 1, false},         {1, 0.2, 2, false},      {10, -0.3, -1, false},    {-0.0, 1, 3, true},
        {-0.0, 0.5, 2, false},      {1, 1, 1.0000000000000002, true},                  {0.5, 1, 4.5, true},
        {1, 1, 3.9999999999999996, true},                    {1e17, 1, 1e17 + 256, false},
        {1e17, 16, 1e17 + 4096, false},                      {-5, 1, -1, true},        {3, 1, 2, true},
        {1, 0, 5, false},           {kNaN, 1, 5, false},     {1, kInf, 5, false},      {0, 1.0 / 3, 7, false},
        {1.7976931348623157e308, -1e307, 1.5e308, false},    {2, 2, 2, true},
    };
    for (const RangeCase& c : cases) {
        Rec range;
        VrtcRange loop;
        if (c.unit) {
            vrtColon2(range, c.start, c.stop);
            loop = vrtcUnitRangeLoop(c.start, c.stop);
        } else {
            vrtColon(range, c.start, c.step, c.stop);
            loop = vrtcRangeLoop(c.start, c.step, c.stop);
        }
        EXPECT_TRUE(sameBits(re(range), passes(loop))) << c.start << ":" << c.step << ":" << c.stop;
    }
}

TEST(RangeLoops, RecordOperandsTakeTheirFirstElementsAndAnEmptyOneGivesNoPass) {
    Rec start = real(1, 2, {2, 9}), step = real(1, 1, {0.5}), stop = real(2, 1, {4, 0}), empty = real(0, 0, {});
    Rec range;
    vrtMatrixColon(range, start, step, stop);
    VrtcRange loop;
    loop = vrtcRecordRangeLoop(start, step, stop);
    EXPECT_TRUE(sameBits(re(range), passes(loop)));
    loop = vrtcRecordRangeLoop(start, nullptr, stop);
    EXPECT_TRUE(sameBits({2, 3, 4}, passes(loop)));
    loop = vrtcRecordRangeLoop(start, empty, stop);
    EXPECT_EQ(loop.count, 0.0);
}

TEST(RangeLoops, CountsPassTheElementLimit) {
    VrtcRange loop;
    loop = vrtcUnitRangeLoop(1, 3e9);
    EXPECT_EQ(loop.count, 3e9);
    EXPECT_EQ(vrtcRangeValue(&loop, 0), 1.0);
    EXPECT_EQ(vrtcRangeValue(&loop, 1), 2.0);
    loop = vrtcUnitRangeLoop(1, kInf);
    EXPECT_EQ(loop.count, kInf);
    loop = vrtcRangeLoop(0, 0.5, kInf);
    EXPECT_EQ(loop.count, kInf);
    EXPECT_EQ(vrtcRangeValue(&loop, 0), 0.0);
    EXPECT_EQ(vrtcRangeValue(&loop, 1), 0.5);
    EXPECT_EQ(vrtcRangeValue(&loop, 2), 1.0);
    vshLineNumber = 7;
    EXPECT_RAISES(vrtcRangeLoop(-kInf, 1, 5), "Runtime Error: Matrix too large: 1xInf, line 7");
    // Building the same ranges still meets the limit.
    Rec range;
    EXPECT_RAISES(vrtColon2(range, 1, 3e9), "Runtime Error: Matrix too large: 1x3000000000, line 7");
    EXPECT_RAISES(vrtColon(range, 0, 0.5, kInf), "Runtime Error: Matrix too large: 1xInf, line 7");
}

}  // namespace

// ---- Elements by C-double subscripts -------------------------------------------
// The inline paths and the slow ones give libvrt's element operations'
// values and reports.

TEST(Elements, InlineReadsAndWritesAndTheirSlowPaths) {
    vshLineNumber = 7;
    Rec a = real(2, 3, {1, 2, 3, 4, 5, 6});
    EXPECT_EQ(vrtcGet2(a, 2, 3), 6.0);
    EXPECT_EQ(vrtcGet1(a, 5), 5.0);
    const std::string bad = "Runtime Error: Subscript indices must either be real positive integers or logicals, line 7";
    for (double s : {0.0, -1.0, 1.5, kNaN}) {
        EXPECT_RAISES(vrtcGet1(a, s), bad);
        EXPECT_RAISES(vrtcGet2(a, 1, s), bad);
        EXPECT_RAISES(vrtcSet2(a, s, 1, 0), bad);
    }
    EXPECT_RAISES(vrtcGet2(a, 3, 1), "Runtime Error: Array bounds exceeded: \n    Reference to element (3,1) in array of size 2x3, line 7");
    EXPECT_RAISES(vrtcGet1(a, 7), "Runtime Error: Array bounds exceeded: \n    Reference to element (7) in array of size 2x3, line 7");
    vrtcSet2(a, 1, 2, -3);
    vrtcSet2(a, 3, 4, 9);  // grows, zeros fill
    EXPECT_TRUE(sameBits({1, 2, 0, -3, 4, 0, 5, 6, 0, 0, 0, 9}, re(a)));
    EXPECT_EQ(a->m, 3);
    Rec v = real(1, 2, {1, 2});
    vrtcSet1(v, 4, 8);
    EXPECT_TRUE(sameBits({1, 2, 0, 8}, re(v)));
    // A complex record: the imaginary part goes, and the record settles
    // real once no imaginary part is left.
    Rec z = cplx(1, 2, {1, 2}, {0, 5});
    vrtcSet1(z, 2, 7);
    EXPECT_EQ(z->flags & COMPLEX, 0);
    EXPECT_TRUE(sameBits({1, 7}, re(z)));
}

// ---- Spans -----------------------------------------------------------------------
// A span is taken only where the range's elements are one run of whole
// positions inside the record; the general way takes everything else.

TEST(Spans, RunsAndWhatIsNoRun) {
    Rec u = real(1, 8, {1, 2, 3, 4, 5, 6, 7, 8});
    Rec col = real(4, 1, {1, 2, 3, 4});
    Rec A = real(3, 4, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    struct Case {
        Matrix* a;
        std::vector<VrtcAxis> axes;
        int ok;
        std::ptrdiff_t offset, stride;
        int m, n;
    } cases[] = {
        {u, {{VRTC_AXIS_UNIT, 2, 1, 7}}, 1, 1, 1, 1, 6},
        {u, {{VRTC_AXIS_STEPPED, 8, -3, 1}}, 1, 7, -3, 1, 3},
        {u, {{VRTC_AXIS_COLON, 0, 1, 0}}, 1, 0, 1, 8, 1},
        {col, {{VRTC_AXIS_UNIT, 2, 1, 3}}, 1, 1, 1, 2, 1},  // a column keeps its orientation
        {A, {{VRTC_AXIS_COLON, 0, 1, 0}, {VRTC_AXIS_SCALAR, 2, 1, 2}}, 1, 3, 1, 3, 1},
        {A, {{VRTC_AXIS_SCALAR, 2, 1, 2}, {VRTC_AXIS_COLON, 0, 1, 0}}, 1, 1, 3, 1, 4},
        {A, {{VRTC_AXIS_SCALAR, 1, 1, 1}, {VRTC_AXIS_STEPPED, 2, 2, 4}}, 1, 3, 6, 1, 2},
        {A, {{VRTC_AXIS_UNIT, 1, 1, 2}, {VRTC_AXIS_UNIT, 1, 1, 2}}, 0, 0, 0, 0, 0},  // a block
        {u, {{VRTC_AXIS_UNIT, 0, 1, 2}}, 0, 0, 0, 0, 0},                           // position 0
        {u, {{VRTC_AXIS_UNIT, 2, 1, 9}}, 0, 0, 0, 0, 0},                           // beyond the end
        {u, {{VRTC_AXIS_UNIT, 1.5, 1, 3}}, 0, 0, 0, 0, 0},                         // fractions
        {u, {{VRTC_AXIS_UNIT, 1, 1, 3.0000000000000004}}, 0, 0, 0, 0, 0},          // ends on a fraction
        {u, {{VRTC_AXIS_UNIT, 3, 1, 2}}, 0, 0, 0, 0, 0},                           // empty
        {u, {{VRTC_AXIS_SCALAR, kNaN, 1, kNaN}, {VRTC_AXIS_COLON, 0, 1, 0}}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        VrtcSpan s;
        const int ok = vrtcSpanOf(&s, c.a, static_cast<int>(c.axes.size()), c.axes.data());
        EXPECT_EQ(ok, c.ok) << c.axes[0].start << ":" << c.axes[0].step << ":" << c.axes[0].stop;
        if (!ok || !c.ok) continue;
        EXPECT_EQ(s.offset, c.offset);
        EXPECT_EQ(s.stride, c.stride);
        EXPECT_EQ(s.m, c.m);
        EXPECT_EQ(s.n, c.n);
    }
    Rec z = cplx(1, 2, {1, 2}, {0, 1}), text = real(1, 3, {97, 98, 99});
    text->string_flag = 1;
    const VrtcAxis all{VRTC_AXIS_COLON, 0, 1, 0};
    VrtcSpan s;
    EXPECT_EQ(vrtcSpanOf(&s, z, 1, &all), 0);
    EXPECT_EQ(vrtcSpanOf(&s, text, 1, &all), 0);
}

TEST(Spans, AssignmentStoresOrLeavesEverythingToTheGeneralWay) {
    Rec u = real(1, 5, {1, 2, 3, 4, 5});
    const VrtcAxis middle{VRTC_AXIS_UNIT, 2, 1, 4};
    Rec b = real(1, 3, {7, 8, 9}), two = real(1, 2, {7, 8}), one = real(1, 1, {0});
    EXPECT_EQ(vrtcAssignSpan(u, 1, &middle, b), 1);
    EXPECT_TRUE(sameBits({1, 7, 8, 9, 5}, re(u)));
    EXPECT_EQ(vrtcAssignSpan(u, 1, &middle, one), 1);
    EXPECT_TRUE(sameBits({1, 0, 0, 0, 5}, re(u)));
    const VrtcAxis beyond{VRTC_AXIS_UNIT, 4, 1, 6};
    EXPECT_EQ(vrtcAssignSpan(u, 1, &middle, two), 0);   // a mismatch: reported the general way
    EXPECT_EQ(vrtcAssignSpan(u, 1, &beyond, two), 0);   // growth
    EXPECT_EQ(vrtcAssignSpan(u, 1, &middle, u), 0);     // from itself
    EXPECT_TRUE(sameBits({1, 0, 0, 0, 5}, re(u)));
}
