// What a libvrtcrt operation raises, for the tests of the support
// library's functions: the operation runs in a frame of its own (which
// the report releases), under the throwing handler and under a longjmp
// host; both must give the same text and leak nothing.
#ifndef VRTCRT_TESTS_REPORTS_HPP
#define VRTCRT_TESTS_REPORTS_HPP

#include <string>

#include "vrt_test.hpp"
#include "vrtcrt.h"

namespace vrtcrt_test {

// op gets the frame's 8 records.
inline std::string failure(void (*op)(Matrix* r)) {
    static void (*current)(Matrix*);
    current = op;
    const auto run = [] {
        VrtcFrame f;
        Matrix* r = vrtcEnterFrame(&f, 8);
        current(r);
        vrtcLeaveFrame(&f);
    };
    const long baseline = qornuLiveBlocks();
    const std::string text = vrt_test::raised(run);
    EXPECT_EQ(vrt_test::raisedThroughLongjmp(run), text);
    EXPECT_EQ(qornuLiveBlocks(), baseline) << text;
    EXPECT_EQ(vrtcDepth, 0);
    return text;
}

// The fixture of the support library's function tests: reports come at
// line 7, and each test must leave the host's live blocks and the call
// depth as it found them.
class SupportTest : public ::testing::Test {
protected:
    void SetUp() override {
        vshLineNumber = 7;
        baseline_ = qornuLiveBlocks();
    }
    void TearDown() override {
        EXPECT_EQ(qornuLiveBlocks(), baseline_);
        EXPECT_EQ(vrtcDepth, 0);
        vshLineNumber = 0;
    }

private:
    long baseline_ = 0;
};

// The text of a report raised at line 7.
inline std::string runtimeError(const std::string& text) { return "Runtime Error: " + text + ", line 7"; }

}  // namespace vrtcrt_test

#endif
