// libvrtcrt's reports through a host whose error channel leaves by
// longjmp: every report kind, 100 times each, with operands that own
// storage, leaves no host block and valid records. Each case raises while
// the operation holds something of its own (a subscript list, a copy of
// an operand, a temporary result, a text) or just after it gave it back.
#include <functional>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

Rec row(const std::vector<double>& v) { return real(1, static_cast<int>(v.size()), v); }

struct ReportCase {
    const char* name;
    std::function<void(std::vector<Rec>&)> setup;
    std::function<void(std::vector<Rec>&)> op;
    const char* opening;  // the raised text starts so
};

TEST(VrtcLongjmpHost, EveryReportKindLeavesNoBlock) {
    const ReportCase cases[] = {
        // x = []; x([1 n]) = 5 with n = 2147483647: the growth fails while
        // the subscript list is held.
        {"growth past the element limit by a list",
         [](std::vector<Rec>& r) {
             r.push_back(Rec());
             r.push_back(row({1, 2147483647}));
             r.push_back(row({5}));
         },
         [](std::vector<Rec>& r) { vrtcAssign1(r[0], r[1], r[2]); }, "Runtime Error: Matrix too large"},
        {"a bad subscript in an assignment",
         [](std::vector<Rec>& r) {
             r.push_back(Rec());
             r.push_back(row({1, -1}));
             r.push_back(row({5}));
         },
         [](std::vector<Rec>& r) { vrtcAssign1(r[0], r[1], r[2]); }, "Runtime Error: Subscript indices"},
        {"two subscripts, one past the bounds, a copy of the right-hand side held",
         [](std::vector<Rec>& r) {
             r.push_back(cplx(2, 2, {1, 2, 3, 4}, {1, 1, 1, 1}));
             r.push_back(row({1, 2}));
             r.push_back(row({1, 2.5}));
         },
         [](std::vector<Rec>& r) { vrtcAssign2(r[0], r[1], r[2], r[0]); }, "Runtime Error: Subscript indices"},
        {"a read past the bounds", [](std::vector<Rec>& r) {
             r.push_back(row({1, 2, 3}));
             r.push_back(row({2, 9}));
             r.push_back(Rec());
         },
         [](std::vector<Rec>& r) { vrtcIndex2(r[2], r[0], nullptr, r[1]); }, "Runtime Error: Array bounds exceeded"},
        {"a growth of two subscripts past the element limit",
         [](std::vector<Rec>& r) {
             r.push_back(row({1, 2, 3}));
             r.push_back(row({50000}));
             r.push_back(row({50000}));
             r.push_back(row({1}));
         },
         [](std::vector<Rec>& r) { vrtcAssign2(r[0], r[1], r[2], r[3]); },
         "Runtime Error: Matrix too large: 50000x50000"},
        {"a deletion past the end", [](std::vector<Rec>& r) {
             r.push_back(row({1, 2, 3}));
             r.push_back(row({1, 4}));
         },
         [](std::vector<Rec>& r) { vrtcDelete(r[0], r[1], 0); }, "Runtime Error: Index exceeds matrix dimensions"},
        {"shapes that do not agree, into an operand", [](std::vector<Rec>& r) {
             r.push_back(cplx(1, 2, {1, 2}, {1, 1}));
             r.push_back(row({1, 2, 3}));
         },
         [](std::vector<Rec>& r) { vrtcBinary(r[0], r[0], r[1], VRTC_ADD); }, "Runtime Error: Array shape mismatch"},
        {"error() with a formatted message", [](std::vector<Rec>& r) {
             r.push_back(text("value %d of %s"));
             r.push_back(row({3}));
             r.push_back(text("a long argument text"));
         },
         [](std::vector<Rec>& r) {
             Matrix* args[] = {r[1], r[2]};
             vrtcErrorFormat(r[0], 2, args);
         },
         "Runtime Error: value 3 of a long argument text"},
        {"a scalar expected", [](std::vector<Rec>& r) { r.push_back(Rec()); },
         [](std::vector<Rec>& r) { vrtcScalar(r[0]); }, "Runtime Error: Expected a scalar value"},
    };
    vshLineNumber = 7;
    for (const ReportCase& c : cases) {
        const long baseline = qornuLiveBlocks();
        for (int round = 0; round < 100; ++round) {
            std::vector<Rec> r;
            c.setup(r);
            const std::string text = raisedThroughLongjmp([&] { c.op(r); });
            ASSERT_EQ(text.rfind(c.opening, 0), 0u) << c.name << " raised " << text;
        }
        EXPECT_EQ(qornuLiveBlocks() - baseline, 0) << c.name << ": host blocks left";
    }
    vshLineNumber = 0;
}

}  // namespace
