// The message builders, the report entry points (their prefixes, line
// endings and cutting of texts too long for their buffers), the matrix
// language's error function and the entry points of unavailable features.
#include <climits>
#include <csetjmp>

#include "vrt_test.hpp"

namespace {

using vrt_test::raised;
using vrt_test::Rec;

const std::string kNoLine = "\n(compiling with -l may give line number)";
const std::string kFatal = "Internal Compiler Runtime Error: ";

class Report : public testing::Test {
protected:
    void SetUp() override { vshLineNumber = 0; }
    void TearDown() override {
        vshLineNumber = 0;
        EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked";
    }

    const long blocks_ = qornuLiveBlocks();
};

// Runs a builder on a buffer full of 'X' and checks the text, its
// terminator and the returned address.
template <class Build>
void expectBuilt(Build build, const std::string& expected) {
    char buf[32];
    std::memset(buf, 'X', sizeof buf);
    const char* end = build(buf);
    EXPECT_STREQ(buf, expected.c_str());
    EXPECT_EQ(end, buf + expected.size());
    EXPECT_EQ(buf[expected.size() + 1], 'X') << "wrote past the terminator";
}

TEST_F(Report, Decimal) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"}, {7, "7"}, {10, "10"}, {-5, "-5"}, {100, "100"}, {-10, "-10"},
        {2147483647, "2147483647"}, {-2147483647, "-2147483647"}, {INT_MIN, "-Inf"}};
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(v);
        expectBuilt([v = v](char* p) { return vshDecimal(v, p); }, text);
    }
}

TEST_F(Report, Hex) {
    const std::pair<int, const char*> cases[] = {
        {0, "0"},     {9, "9"},          {10, "A"},          {16, "10"},        {255, "FF"},
        {4096, "1000"}, {-1, "FFFFFFFF"}, {INT_MIN, "80000000"}, {0x0F000000, "F000000"}, {0x7FFFFFFF, "7FFFFFFF"}};
    for (const auto& [v, text] : cases) {
        SCOPED_TRACE(v);
        expectBuilt([v = v](char* p) { return vshHex(v, p); }, text);
    }
}

TEST_F(Report, StrCpyAndChaining) {
    expectBuilt([](char* p) { return vshStrCpy("", p); }, "");
    expectBuilt([](char* p) { return vshStrCpy("abc", p); }, "abc");
    expectBuilt(
        [](char* p) {
            p = vshStrCpy("x=", p);
            p = vshDecimal(-12, p);
            p = vshStrCpy(" h=", p);
            return vshHex(255, p);
        },
        "x=-12 h=FF");
}

TEST_F(Report, ErrorCarriesTheLineOrTheHint) {
    EXPECT_RAISES(vshError("x"), "Runtime Error: x" + kNoLine);
    EXPECT_RAISES(vshErrorWithLine("y", 12), "Runtime Error: y, line 12");
    EXPECT_EQ(vshLineNumber, 12);
    EXPECT_RAISES(vshError("x"), "Runtime Error: x, line 12");
    EXPECT_RAISES(vshErrorWithLine("z", 0), "Runtime Error: z, line 12");
    vshLineNumber = 0;
    EXPECT_RAISES(vshErrorWithLine("z", 0), "Runtime Error: z" + kNoLine);
    EXPECT_EQ(vshLineNumber, 0);
    EXPECT_RAISES(vshError(""), "Runtime Error: " + kNoLine);
}

TEST_F(Report, FatalAndInternalCarryNoLine) {
    vshLineNumber = 4;
    EXPECT_RAISES(vshFatal("t"), kFatal + "t");
    EXPECT_RAISES(vshInternal("t", 3), kFatal + "IL=3: t");
    EXPECT_RAISES(vshInternal("t", -1), kFatal + "IL=-1: t");
    EXPECT_RAISES(vhaErrMsgTxt("abc"), "abc");
}

// Texts too long for a 256-byte report are cut to 255 characters; the
// ending of vshError stays. Texts within the stated limits arrive whole.
TEST_F(Report, LongTextsAreCutToFit) {
    const std::string long1000(1000, 'x');
    const char* text = long1000.c_str();
    auto xs = [](std::size_t count) { return std::string(count, 'x'); };

    EXPECT_RAISES(vshError(text), "Runtime Error: " + xs(199) + kNoLine);
    EXPECT_RAISES(vshError(xs(199).c_str()), "Runtime Error: " + xs(199) + kNoLine);
    EXPECT_RAISES(vshFatal(text), kFatal + xs(222));
    EXPECT_RAISES(vshFatal(xs(222).c_str()), kFatal + xs(222));
    EXPECT_RAISES(vshInternal(text, 3), kFatal + "IL=3: " + xs(216));
    EXPECT_RAISES(vshInternal(xs(206).c_str(), -2147483647), kFatal + "IL=-2147483647: " + xs(206));

    EXPECT_RAISES(vshErrorWithLine(text, 12), "Runtime Error: " + xs(231) + ", line 12");
    EXPECT_RAISES(vshError(xs(199).c_str()), "Runtime Error: " + xs(199) + ", line 12");
    vshLineNumber = INT_MAX;
    EXPECT_RAISES(vshError(text), "Runtime Error: " + xs(223) + ", line 2147483647");

    EXPECT_EQ(raised([&] { vhaErrMsgTxt(text); }), long1000);  // passed on unchanged
}

Rec codes(const std::vector<double>& values) { return vrt_test::real(1, static_cast<int>(values.size()), values); }

TEST_F(Report, ErrorFunctionRaisesTheMessage) {
    Rec bad = vrt_test::text("bad");
    EXPECT_RAISES(vrtError(bad), "Runtime Error: bad" + kNoLine);
    vshLineNumber = 6;
    Rec column = vrt_test::real(3, 1, {98.7, 0x161, 100});  // truncated, low 8 bits
    EXPECT_RAISES(vrtError(column), "Runtime Error: bad, line 6");
    Rec withNul = codes({111, 107, 0, 33});
    EXPECT_RAISES(vrtError(withNul), "Runtime Error: ok, line 6");
}

TEST_F(Report, ErrorFunctionWithAnEmptyMessageReturns) {
    Rec empty;
    Rec wide;
    wide->m = 1;  // 1x0
    Matrix never = vrt_test::neverSetRecord();
    for (Matrix* a : {empty.get(), wide.get(), &never}) EXPECT_EQ(raised([&] { vrtError(a); }), "<nothing raised>");
}

TEST_F(Report, ErrorFunctionCutsALongMessage) {
    for (const int k : {7, 8, 9, 1000}) {  // around the 8-byte units of the scratch block
        SCOPED_TRACE(k);
        Rec message = codes(std::vector<double>(k, 'm'));
        const std::string shown(std::min(k, 199), 'm');
        EXPECT_RAISES(vrtError(message), "Runtime Error: " + shown + kNoLine);
    }
}

// A host may leave its error channel by longjmp, which runs no destructor:
// 1,000 reports of a long message through such a host leave no block, and
// the text is the one a throwing host receives.
std::jmp_buf jumpBack;
char jumpedText[512];
void jumpingHandler(const char* text) {
    std::snprintf(jumpedText, sizeof jumpedText, "%s", text);
    std::longjmp(jumpBack, 1);
}

TEST_F(Report, ErrorFunctionUnderALongjmpHostHoldsNoBlock) {
    Rec message = codes(std::vector<double>(1000, 'm'));
    const std::string expected = raised([&] { vrtError(message); });
    const long before = qornuLiveBlocks();
    const QornuErrorHandler previous = qornuSetErrorHandler(jumpingHandler);
    volatile int reports = 0;  // both survive the jumps back into this frame
    for (volatile int k = 0; k < 1000; k = k + 1) {
        if (setjmp(jumpBack) == 0)
            vrtError(message);
        else
            reports = reports + 1;
    }
    qornuSetErrorHandler(previous);
    EXPECT_EQ(reports, 1000);
    EXPECT_EQ(qornuLiveBlocks(), before);
    EXPECT_EQ(std::string(jumpedText), expected);
}

TEST_F(Report, UnavailableFeatures) {
    vshLineNumber = 5;
    EXPECT_RAISES(vrtEval(1, 2.0, "x"), "Runtime Error: compiled programs cannot call eval, line 5");
    const std::string save = "'save' not implemented in standalone mode as it was called!\n";
    EXPECT_RAISES(vrtOpenQORFile("f"), save);
    EXPECT_RAISES(vrtCloseQORFile(), save);
    EXPECT_RAISES(vrtSave(1, 2), save);
    EXPECT_RAISES(vhaPrintf("%d\n", 3), "vhaPrintf as it was called!\n");
}

}  // namespace
