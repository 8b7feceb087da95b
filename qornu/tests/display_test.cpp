// The host's matrix display, pinned byte for byte for a table of cases.
#include <cmath>
#include <limits>

#include "vrt_test.hpp"

namespace {

using vrt_test::hostComplex;
using vrt_test::hostReal;

// Takes ownership of a: the matrix is freed before the text is returned, so callers pass a freshly
// built one and must not touch it afterwards.
std::string display(Matrix* a, const char* name) {
    // The size bound cuts a longer name to fit the record's own array, and an empty name leaves
    // just the terminator there.
    std::snprintf(a->name, sizeof a->name, "%s", name);
    testing::internal::CaptureStdout();
    hqoPrintMatrix(a);
    // Text still in stdio's buffer has to reach the captured stream before the capture is read
    // back.
    std::fflush(stdout);
    std::string out = testing::internal::GetCapturedStdout();
    hstFreeMatrix(a);
    return out;
}

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

struct Case {
    const char* what;
    // Captureless lambdas convert to this pointer, so the table holds no matrices: each call
    // builds a new one, which display() then releases.
    Matrix* (*make)();
    const char* expected;
};

// Elements are listed column by column: {1, 4, 2, 5, 3, -6} as 2x3 shows the rows 1 2 3 and 4 5
// -6. Columns are three blanks plus the widest entry, so -6 makes every column of that case five
// wide. Under a scale line the entries are divided by the factor: 0.00012 under 1.0e-04 shows as
// 1.2000.
const Case kCases[] = {
    {"integers right-aligned", [] { return hostReal(2, 3, {1, 4, 2, 5, 3, -6}); },
     "x =\n\n    1    2    3\n    4    5   -6\n\n"},
    {"scalar", [] { return hostReal(1, 1, {42}); }, "x =\n\n   42\n\n"},
    {"fractions in fixed point", [] { return hostReal(2, 2, {1.5, 0.25, -3.125, 100}); },
     "x =\n\n     1.5000    -3.1250\n     0.2500   100.0000\n\n"},
    {"wide magnitudes under a scale factor", [] { return hostReal(1, 3, {123456.7, 1.5, 0.001}); },
     "x =\n\n  1.0e+05 *\n\n   1.2346   0.0000   0.0000\n\n"},
    {"small magnitudes under a scale factor", [] { return hostReal(1, 2, {0.00012, 0.0005}); },
     "x =\n\n  1.0e-04 *\n\n   1.2000   5.0000\n\n"},
    {"NaN and Inf among integers", [] { return hostReal(1, 4, {kNaN, kInf, -kInf, 1}); },
     "x =\n\n    NaN    Inf   -Inf      1\n\n"},
    {"complex whole numbers", [] { return hostComplex(1, 2, {3, -1}, {4, -2}); },
     "x =\n\n    3 + 4i   -1 - 2i\n\n"},
    {"complex fractions", [] { return hostComplex(2, 1, {1, 0.5}, {-0.25, 2}); },
     "x =\n\n   1.0000 - 0.2500i\n   0.5000 + 2.0000i\n\n"},
    {"text", [] {
         Matrix* a = hostReal(2, 2, {'h', 'o', 'i', 'k'});
         // Without the flag the record is a plain matrix of character codes; with it the rows read
         // "hi" and "ok".
         a->string_flag = 1;
         return a;
     },
     "x =\n\n    hi\n    ok\n\n"},
    {"empty", [] { return hstCreateFull(0, 3, 0); }, "x =\n\n     []\n\n"},
    {"a 1x1 value in exponent form, not under a scale line", [] { return hostReal(1, 1, {1000.0000000000118}); },
     "x =\n\n   1.0000e+03\n\n"},
    {"a small 1x1 value in exponent form", [] { return hostReal(1, 1, {-0.000123456}); },
     "x =\n\n   -1.2346e-04\n\n"},
    {"a 1x1 value of 1e10 and beyond", [] { return hostReal(1, 1, {2.5e10}); }, "x =\n\n   2.5000e+10\n\n"},
    {"a complex 1x1 value in exponent form", [] { return hostComplex(1, 1, {1234.5}, {-2}); },
     "x =\n\n   1.2345e+03 - 2.0000e+00i\n\n"},
    {"a 1x1 value in range keeps fixed point", [] { return hostReal(1, 1, {999.5}); },
     "x =\n\n   999.5000\n\n"},
    {"negative zero prints as zero", [] { return hostReal(1, 2, {-0.0, 2}); }, "x =\n\n   0   2\n\n"},
    // An exact zero among values with decimals is a bare 0, also under a
    // scale line; complex parts keep their decimals.
    {"an exact zero among fractions", [] { return hostReal(1, 3, {1.5, -0.0, -2}); },
     "x =\n\n    1.5000         0   -2.0000\n\n"},
    {"an exact zero under a scale line", [] { return hostReal(1, 2, {100000.5, 0}); },
     "x =\n\n  1.0e+05 *\n\n   1.0000        0\n\n"},
    {"complex zero parts keep their decimals", [] { return hostComplex(1, 2, {0, 1.5}, {1, 0}); },
     "x =\n\n   0.0000 + 1.0000i   1.5000 + 0.0000i\n\n"},
    // Subnormals show their values: 5e-324 is 4.9407e-324, the double
    // nearest 1e-320 is 9.99989e-321, that nearest -2e-321 is -2.00098e-321.
    {"the smallest subnormal under its scale", [] { return hostReal(1, 2, {5e-324, 0}); },
     "x =\n\n  1.0e-324 *\n\n   4.9407        0\n\n"},
    {"subnormals under their scale", [] { return hostReal(1, 2, {1e-320, -2e-321}); },
     "x =\n\n  1.0e-321 *\n\n    9.9999   -2.0010\n\n"},
};

TEST(HostDisplay, PinsEachCase) {
    // A mismatch doesn't stop the loop, so one run reports every differing case, labelled by its
    // what text.
    for (const Case& c : kCases) EXPECT_EQ(display(c.make(), "x"), c.expected) << c.what;
}

TEST(HostDisplay, SplitsWideMatricesIntoColumnGroups) {
    std::vector<double> v(23);
    // The last value is 1000 * 22 + 1 = 22001, whose five digits plus three blanks make columns
    // eight wide, so ten of them fill exactly 80 characters.
    for (std::size_t k = 0; k < v.size(); ++k) v[k] = 1000.0 * k + 1;
    const std::string out = display(hostReal(1, 23, v), "w");
    // The width comes from the whole matrix, not the group: 9001 has four digits but is still
    // padded to eight.
    const std::string row1 = "       1    1001    2001    3001    4001    5001    6001    7001    8001    9001\n";
    const std::string head = "w =\n\n Columns 1 through 10\n\n" + row1;
    EXPECT_EQ(out.substr(0, head.size()), head);
    EXPECT_NE(out.find(" Columns 11 through 20\n\n"), std::string::npos);
    EXPECT_NE(out.find(" Columns 21 through 23\n\n   20001   21001   22001\n\n"), std::string::npos);
    std::size_t start = 0, end;
    // Measures each newline-terminated line without its newline; a full group's row sits right at
    // the limit of 80.
    while ((end = out.find('\n', start)) != std::string::npos) {
        EXPECT_LE(end - start, 80u) << out.substr(start, end - start);
        start = end + 1;
    }
}

TEST(HostDisplay, AnUnnamedRecordPrintsAsAns) {
    // The empty string reaches the record as an empty name, and the display puts ans in its place.
    EXPECT_EQ(display(hostReal(1, 1, {7}), ""), "ans =\n\n   7\n\n");
}

}  // namespace
