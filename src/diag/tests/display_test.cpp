// The debug dump, the number display, character-code texts and printing.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "vrt_test.hpp"

namespace {

using vrt_test::Rec;

// What an output call wrote to stdout, and what it raised.
struct Output {
    std::string written;
    std::string raised;
};

// Runs f with stdout redirected and turns an error it raises into text, so one call yields both
// the output and the message. Output written before the error is kept.
template <class F>
Output capture(F&& f) {
    testing::internal::CaptureStdout();
    Output out;
    out.raised = vrt_test::raised(f);
    // Text still waiting in the stdio buffer must reach the captured stream before it is read.
    std::fflush(stdout);
    out.written = testing::internal::GetCapturedStdout();
    return out;
}

Output dump(Matrix* a, const char* label) {
    return capture([&] { vrtDEBUG(a, label); });
}

// The text vrt_test::raised gives for a call that returned normally, so a clean run can be
// compared like any message.
constexpr const char* kNothing = "<nothing raised>";

// The buffer is filled with '#', so no terminator is there by chance. The returned address must be
// that of the first NUL, which is what lets callers append at it.
std::string gconv(double x) {
    char out[32];
    std::memset(out, '#', sizeof out);
    char* end = vshGconv(x, out);
    EXPECT_EQ(*end, '\0');
    EXPECT_EQ(static_cast<std::size_t>(end - out), std::strlen(out));
    return out;
}

class DumpTest : public testing::Test {
protected:
    // With the line number at zero, a reported error ends in the -l hint instead of a line left by
    // an earlier test.
    void SetUp() override { vshLineNumber = 0; }
};

}  // namespace

TEST(Gconv, WritesTheSpecifiedTexts) {
    const double inf = std::numeric_limits<double>::infinity();
    // The first column is a blank or a minus sign, except for NaN, which has neither. The whole
    // numbers up to 99999 appear as they are; the other finite values become a five-digit fraction
    // and an exponent: 123456 is .123456 times 10^6 and rounds to " .12346 e6". Negative zero
    // shows no sign.
    const struct {
        double x;
        const char* text;
    } cases[] = {
        {42, " 42"},
        {-7, "-7"},
        {0.0, " 0"},
        {-0.0, " 0"},
        {99999, " 99999"},
        {3.14159, " .31416 e1"},
        {0.5, " .50000 e0"},
        {2.5, " .25000 e1"},
        {123456, " .12346 e6"},
        {1000000, " .99999 e6"},
        {-0.001234, "-.12340 e-2"},
        {std::nan(""), "NaN"},
        {-std::nan(""), "NaN"},
        {inf, " Inf"},
        {-inf, "-Inf"},
    };
    for (const auto& c : cases) EXPECT_EQ(gconv(c.x), c.text) << c.x;
}

// The extremes stay within 13 characters and still read back as the value
// to five digits.
TEST(Gconv, ExtremesFitAndReadBack) {
    // Each value takes the exponent form, which the sscanf pattern below needs; a small whole
    // number such as 42 has no point and would not match.
    const double values[] = {-4.9406564584124654e-324, 1e-310, -2.2250738585072014e-308, 1.7976931348623157e308, -1e-5, 123.456,
                             100000.5};
    for (double x : values) {
        const std::string text = gconv(x);
        // The longest form is sign, point, five digits, blank, 'e', minus and three exponent
        // digits: 1 + 1 + 5 + 1 + 1 + 1 + 3 = 13.
        EXPECT_LE(text.size(), 13u) << text;
        double mantissa = 0;
        int exponent = 0;
        char sign = 0;
        // %c does not skip blanks, so it takes the sign column. The point is matched as a literal,
        // so %lf reads the digits as a whole number: " .12346 e3" gives 12346, hence the division
        // by 1e5 below.
        ASSERT_EQ(std::sscanf(text.c_str(), "%c.%lf e%d", &sign, &mantissa, &exponent), 3) << text;
        // Compared as logarithms: 10^e itself leaves the range of double.
        EXPECT_EQ(sign, x < 0 ? '-' : ' ') << text;
        // Rounding to five digits errs by at most 0.000005; on the smallest mantissa, .10000, that
        // is about 2.2e-5 in log10, just inside the tolerance.
        EXPECT_NEAR(std::log10(mantissa / 1e5) + exponent, std::log10(std::fabs(x)), 3e-5) << text;
    }
}

TEST(DString, WritesLowBytesOfTruncatedCodes) {
    // 105.9 is truncated to 105, 'i'. 321 is 256 + 65 and -191 is -256 + 65, so both leave the low
    // byte 65, 'A'.
    const double codes[] = {72, 105.9, 321, -191, 33};
    char out[16];
    char* end = vshDString(codes, 5, out);
    EXPECT_STREQ(out, "HiAA!");
    EXPECT_EQ(end, out + 5);

    // With a count of zero only the terminator is written, here over the 'x'.
    out[0] = 'x';
    EXPECT_EQ(vshDString(codes, 0, out), out);
    EXPECT_EQ(out[0], '\0');
}

TEST_F(DumpTest, NeverSetRecordShowsOnlyItsHeader) {
    // Garbage that would be shown or reported if the dump looked past the
    // header: a name, tags, elements and a COMPLEX record without pi.
    Matrix a;
    std::memset(&a, 0x41, sizeof a);
    a.string_flag = 0;
    a.pi = nullptr;
    // The flags are set after the fill, which would overwrite them. They print as one hex digit:
    // COMPLEX 2, STATIC 4 and NEVER_SET 8 add up to E.
    a.flags = NEVER_SET | COMPLEX | STATIC;
    const Output out = dump(&a, "x");
    EXPECT_EQ(out.written, "x: NEVER SET, flags E ( COMPLEX NEVER_SET STATIC )\n");
    EXPECT_EQ(out.raised, kNothing);
}

TEST_F(DumpTest, RealScalar) {
    Rec a = vrt_test::real(1, 1, {2.5});
    const Output out = dump(a, "v");
    // An element line is five blanks followed by the number text, whose own sign column supplies
    // the sixth. The sz figure is the element count rounded up to a multiple of 8, so one element
    // shows 8.
    EXPECT_EQ(out.written, "v: 1 x 1, flags 0 ( ), sz=8\n      .25000 e1\n");
    EXPECT_EQ(out.raised, kNothing);
}

TEST_F(DumpTest, ComplexElementsShowBothParts) {
    Rec a = vrt_test::cplx(2, 1, {1, -0.5}, {-2, 3}, COMPLEX | STATIC);
    const Output out = dump(a, "c");
    // The imaginary part follows on the same line after four blanks and its own sign column.
    EXPECT_EQ(out.written,
              "c: 2 x 1, flags 6 ( COMPLEX STATIC ), sz=8\n"
              "      1    -2\n"
              "     -.50000 e0     3\n");
    EXPECT_EQ(out.raised, kNothing);
}

TEST_F(DumpTest, ShowsTwelveElementsAtMost) {
    std::vector<double> values(13);
    for (int i = 0; i < 13; ++i) values[i] = i;
    Rec a = vrt_test::real(1, 13, values);
    std::string expected = "big: 1 x 13, flags 0 ( ), sz=16\n";
    // The elements 0 to 11 are shown; the thirteenth is replaced by the line of dots.
    for (int i = 0; i < 12; ++i) expected += "      " + std::to_string(i) + "\n";
    expected += "    ....\n";
    EXPECT_EQ(dump(a, "big").written, expected);

    // Exactly twelve elements must end without dots. The 3 x 4 shape also shows that the limit
    // counts elements, not rows or columns.
    Rec twelve = vrt_test::real(3, 4, std::vector<double>(values.begin(), values.end() - 1));
    const std::string shown = dump(twelve, "t").written;
    EXPECT_EQ(shown.find("...."), std::string::npos);
    EXPECT_NE(shown.find("      11\n"), std::string::npos);
}

TEST_F(DumpTest, NameAndTagLines) {
    Rec a = vrt_test::real(1, 1, {1});
    std::strcpy(a->name, "abcdef");
    a->storage_tag = 1;
    a->precision_tag = -2;
    a->nonzero_tag = 255;
    // The name is cut after four characters, and its first three bytes follow in hex. The nonzero
    // tag is printed in hex as well, 255 as FF, while the other two tags are decimal.
    EXPECT_EQ(dump(a, "L").written,
              "L: 1 x 1, flags 0 ( ), sz=8\n"
              "***MATRIX HAS NAME: abcd... (0x616263...)\n"
              "***MATRIX IS NOT A FULL MATRIX (1)\n"
              "***MATRIX IS NOT DOUBLE PRECISION (-2)\n"
              "***NONZERO TAG: FF\n"
              "      1\n");
    a->storage_tag = a->precision_tag = a->nonzero_tag = 0;

    // A name shorter than four characters ends its line at the terminator.
    std::strcpy(a->name, "ab");
    EXPECT_EQ(dump(a, "S").written, "S: 1 x 1, flags 0 ( ), sz=8\n***MATRIX HAS NAME: ab      1\n");
    std::strcpy(a->name, "abcd");
    EXPECT_EQ(dump(a, "F").written,
              "F: 1 x 1, flags 0 ( ), sz=8\n***MATRIX HAS NAME: abcd... (0x616263...)\n      1\n");
}

TEST_F(DumpTest, TextShowsEscapesAndPrintableBytes) {
    Rec a = vrt_test::real(1, 6, {0, 7, 65, 31, 32, 200});
    a->string_flag = 1;
    const Output out = dump(a, "t");
    // Code 0 becomes \0, and 7 and 31 become two-digit hex escapes. 200 is above the control range
    // and is written as the raw byte.
    EXPECT_EQ(out.written, "t: 1 x 6, flags 0 ( STRING ), sz=8\n\t\t\"\\0\\x07A\\x1F \xC8\"\n");
    EXPECT_EQ(out.raised, kNothing);
}

TEST_F(DumpTest, TextIsCutAtSixtyColumnsAndTenRows) {
    Rec wide(0);
    vrtAllocateMatrix(wide, 3, 70);
    for (int k = 0; k < 210; ++k) wide->pr[k] = 'a' + k % 3;  // row i holds 'a' + i
    wide->string_flag = 1;
    std::string expected = "w: 3 x 70, flags 0 ( STRING ), sz=216\n";
    for (int i = 0; i < 3; ++i) expected += "\t\t\"" + std::string(60, static_cast<char>('a' + i)) + "...\"\n";
    EXPECT_EQ(dump(wide, "w").written, expected);

    // A single column keeps the width limit out of play: ten of the eleven rows appear, and the
    // last gives way to the dotted line.
    Rec tall(0);
    vrtAllocateMatrix(tall, 11, 1);
    for (int k = 0; k < 11; ++k) tall->pr[k] = 'A' + k;
    tall->string_flag = 1;
    expected = "h: 11 x 1, flags 0 ( STRING ), sz=16\n";
    for (int i = 0; i < 10; ++i) expected += std::string("\t\t\"") + static_cast<char>('A' + i) + "\"\n";
    expected += "\t\t. . .\n";
    EXPECT_EQ(dump(tall, "h").written, expected);
}

TEST_F(DumpTest, IllegalCharacterIsReportedAndItsLineNotWritten) {
    const double bad[] = {256, -1, 65.5, std::nan(""), std::numeric_limits<double>::infinity()};
    for (double code : bad) {
        // The legal 'A' comes before the bad code, so a dump that wrote characters as it went
        // would show it. Unlike vshDString, the dump does not truncate: 65.5 is an error here.
        Rec a = vrt_test::real(1, 2, {65, code});
        a->string_flag = 1;
        const Output out = dump(a, "t");
        EXPECT_EQ(out.written, "t: 1 x 2, flags 0 ( STRING ), sz=8\n") << code;
        EXPECT_EQ(out.raised,
                  "Runtime Error: Illegal character value in string\n\n"
                  "(compiling with -l may give line number)")
            << code;
    }
}

TEST_F(DumpTest, PiThatDisagreesWithComplexIsFatalAfterTheDump) {
    Rec noPi = vrt_test::real(1, 1, {3});
    // Setting the flag on a finished real record leaves pi null. The dump goes by the pointer:
    // this record shows one part, and the one below, with pi but no flag, shows two.
    noPi->flags |= COMPLEX;
    Output out = dump(noPi, "n");
    EXPECT_EQ(out.written, "n: 1 x 1, flags 2 ( COMPLEX ), sz=8\n      3\n");
    EXPECT_EQ(out.raised, "Internal Compiler Runtime Error: **** marked complex but no pi");

    Rec realWithPi = vrt_test::cplx(1, 1, {3}, {4});
    realWithPi->flags &= ~COMPLEX;
    out = dump(realWithPi, "r");
    EXPECT_EQ(out.written, "r: 1 x 1, flags 0 ( ), sz=8\n      3     4\n");
    EXPECT_EQ(out.raised, "Internal Compiler Runtime Error: **** real matrix has a complex part");

    // Without elements a COMPLEX record has no arrays at all: consistent.
    Rec empty(COMPLEX);
    out = dump(empty, "e");
    EXPECT_EQ(out.written, "e: 0 x 0, flags 2 ( COMPLEX ), sz=0\n");
    EXPECT_EQ(out.raised, kNothing);
}

TEST_F(DumpTest, LongLabelIsCutAndTheLineKeepsItsEnding) {
    const std::string label(1000, 'q');
    Rec a = vrt_test::real(1, 1, {1});
    const std::string tail = ": 1 x 1, flags 0 ( ), sz=8\n";
    // The header line holds 255 characters at most. The tail takes 27, which leaves 228 for the
    // label; the element line is written apart and does not count.
    EXPECT_EQ(dump(a, label.c_str()).written, std::string(255 - tail.size(), 'q') + tail + "      1\n");

    Matrix never = vrtInitialMatrix;
    never.flags = NEVER_SET;
    const std::string neverTail = ": NEVER SET, flags 8 ( NEVER_SET )\n";
    EXPECT_EQ(dump(&never, label.c_str()).written, std::string(255 - neverTail.size(), 'q') + neverTail);
}

// What the host printer writes for a copy of a labelled with name.
std::string hostPrinted(Matrix* a, const char* name) {
    // The struct copy shares its arrays with a and differs only in the name, so a itself stays
    // unlabelled and the expected text comes from the host printer, not from a literal.
    Matrix labelled = *a;
    std::strcpy(labelled.name, name);
    return capture([&] { hqoPrintMatrix(&labelled); }).written;
}

TEST(Print, LabelsTheRecordOnlyWhileThePrinterRuns) {
    Rec a = vrt_test::real(1, 2, {5, -1});
    const std::string asAns = hostPrinted(a, "ans");
    // Without this check the comparisons below would also pass if the printer ignored the name.
    ASSERT_EQ(asAns.rfind("ans =", 0), 0u);
    // A null name prints as "ans"; afterwards the record's name must be empty again.
    EXPECT_EQ(capture([&] { vrtPrint(a, nullptr); }).written, asAns);
    EXPECT_EQ(a->name[0], '\0');

    const std::string asX = hostPrinted(a, "x");
    EXPECT_EQ(capture([&] { vrtPrint(a, "x"); }).written, asX);
    EXPECT_EQ(a->name[0], '\0');

    // A null record prints nothing and raises no fault.
    EXPECT_EQ(capture([&] { vrtPrint(nullptr, "x"); }).written, "");
}

TEST(Print, LongNameIsCutToNineteenCharacters) {
    Rec a = vrt_test::real(1, 1, {5});
    // Taken before the call, to be compared with the record from the end of the name field
    // onwards; this relies on name being the first member.
    const Matrix before = *a.get();
    const std::string name(1000, 'n');
    const std::string expected = hostPrinted(a, std::string(19, 'n').c_str());
    EXPECT_EQ(capture([&] { vrtPrint(a, name.c_str()); }).written, expected);
    EXPECT_EQ(a->name[0], '\0');
    EXPECT_EQ(a->name[19], '\0');
    // Nothing past the name field was touched.
    EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(&before) + sizeof before.name,
                          reinterpret_cast<const char*>(a.get()) + sizeof before.name,
                          sizeof before - sizeof before.name),
              0);
}

TEST(Puts, WritesTheTextVerbatim) {
    // The percent sequences must come out unchanged, which they would not if the text were used as
    // a format.
    EXPECT_EQ(capture([] { vrtPuts("a%sb %d\n"); }).written, "a%sb %d\n");
}
