// Loops over ranges: every pass takes the element libvrt's range of the
// same operands holds, bit for bit, and the count has no element limit.
// Elements by C-double subscripts: the inline paths and their slow paths.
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
            vrtcUnitRangeLoop(&loop, c.start, c.stop);
        } else {
            vrtColon(range, c.start, c.step, c.stop);
            vrtcRangeLoop(&loop, c.start, c.step, c.stop);
        }
        EXPECT_TRUE(sameBits(re(range), passes(loop))) << c.start << ":" << c.step << ":" << c.stop;
    }
}

TEST(RangeLoops, RecordOperandsTakeTheirFirstElementsAndAnEmptyOneGivesNoPass) {
    Rec start = real(1, 2, {2, 9}), step = real(1, 1, {0.5}), stop = real(2, 1, {4, 0}), empty = real(0, 0, {});
    Rec range;
    vrtMatrixColon(range, start, step, stop);
    VrtcRange loop;
    vrtcRecordRangeLoop(&loop, start, step, stop);
    EXPECT_TRUE(sameBits(re(range), passes(loop)));
    vrtcRecordRangeLoop(&loop, start, nullptr, stop);
    EXPECT_TRUE(sameBits({2, 3, 4}, passes(loop)));
    vrtcRecordRangeLoop(&loop, start, empty, stop);
    EXPECT_EQ(loop.count, 0.0);
}

TEST(RangeLoops, CountsPassTheElementLimit) {
    VrtcRange loop;
    vrtcUnitRangeLoop(&loop, 1, 3e9);
    EXPECT_EQ(loop.count, 3e9);
    EXPECT_EQ(vrtcRangeValue(&loop, 0), 1.0);
    EXPECT_EQ(vrtcRangeValue(&loop, 1), 2.0);
    vrtcUnitRangeLoop(&loop, 1, kInf);
    EXPECT_EQ(loop.count, kInf);
    vrtcRangeLoop(&loop, 0, 0.5, kInf);
    EXPECT_EQ(loop.count, kInf);
    EXPECT_EQ(vrtcRangeValue(&loop, 0), 0.0);
    EXPECT_EQ(vrtcRangeValue(&loop, 1), 0.5);
    EXPECT_EQ(vrtcRangeValue(&loop, 2), 1.0);
    vshLineNumber = 7;
    EXPECT_RAISES(vrtcRangeLoop(&loop, -kInf, 1, 5), "Runtime Error: Matrix too large: 1xInf, line 7");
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
