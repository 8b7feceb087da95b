// Text functions: comparison and search by element value, the character
// tables (counts, inverse case maps, code wrap-around), and text marks.
#include <chrono>
#include <cstdint>
#include <limits>
#include <string>

#include "vrt_test.hpp"

namespace {

using vrt_test::emptyShaped;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
using vrt_test::Rec;
using vrt_test::bitsEqual;
using vrt_test::re;
using vrt_test::text;

// A text record holding the codes, in a row.
Rec codes(const std::vector<double>& v) {
    Rec r = vrt_test::real(1, static_cast<int>(v.size()), v);
    // The case maps change only records with this mark; the plain numeric {65, 66} passes through
    // vrtLower unchanged further down.
    r->string_flag = 1;
    return r;
}

TEST(Strcmp, ComparesShapeThenValues) {
    Rec abc = text("abc"), abc2 = text("abc"), abd = text("abd");
    EXPECT_EQ(vrtStrcmp(abc, abc2), 1);
    EXPECT_EQ(vrtStrcmp(abc, abd), 0);
    // The same three codes as "abc", but 3x1 instead of 1x3, so only the shape can make the result
    // 0.
    Rec col = vrt_test::real(3, 1, {97, 98, 99});
    EXPECT_EQ(vrtStrcmp(abc, col), 0);
    Rec a = text("A"), n65 = vrt_test::real(1, 1, {65});
    EXPECT_EQ(vrtStrcmp(a, n65), 1);  // the text mark plays no part
    // Empty records are compared by shape too: 0x0 equals 0x0 but not 1x0, although neither holds
    // an element.
    Rec e1 = emptyShaped(0, 0), e2 = emptyShaped(0, 0), e3 = emptyShaped(1, 0);
    EXPECT_EQ(vrtStrcmp(e1, e2), 1);
    EXPECT_EQ(vrtStrcmp(e1, e3), 0);
    Rec z1 = emptyShaped(0, 3), z2 = emptyShaped(0, 3);
    EXPECT_EQ(vrtStrcmp(z1, z2), 1);
    Matrix never1 = vrt_test::neverSetRecord(), never2 = vrt_test::neverSetRecord();
    EXPECT_EQ(vrtStrcmp(&never1, &never2), 1);
    EXPECT_EQ(vrtStrcmp(&never1, abc), 0);

    // A real record compares as if its imaginary parts were zero, and -0.0 equals 0.0 by value.
    // Both orders are tried because either operand may be the one without imaginary parts.
    Rec one = vrt_test::cplx(1, 1, {1}, {-0.0}), real1 = vrt_test::real(1, 1, {1});
    EXPECT_EQ(vrtStrcmp(one, real1), 1);
    EXPECT_EQ(vrtStrcmp(real1, one), 1);
    Rec oneTwoI = vrt_test::cplx(1, 1, {1}, {2});
    EXPECT_EQ(vrtStrcmp(oneTwoI, real1), 0);
    Rec pz = vrt_test::real(1, 1, {0.0}), nz = vrt_test::real(1, 1, {-0.0});
    EXPECT_EQ(vrtStrcmp(pz, nz), 1);
    // A NaN equals nothing, not even itself.
    Rec nan1 = vrt_test::real(1, 2, {1, kNaN}), nan2 = vrt_test::real(1, 2, {1, kNaN});
    EXPECT_EQ(vrtStrcmp(nan1, nan2), 0);
    Rec nanIm = vrt_test::cplx(1, 1, {1}, {kNaN});
    EXPECT_EQ(vrtStrcmp(nanIm, real1), 0);
}

// One search and its expected result. Positions count from 1 in storage order; m and n tell a
// search without a match (1x0) from one with an empty operand (0x0).
struct FindCase {
    const char* what;
    Rec a, b;
    std::vector<double> positions;
    int m, n;
};

TEST(Findstr, ShorterOperandIsThePatternAndMatchesMayOverlap) {
    // In "abcabc" the pattern "bc" starts at elements 2 and 5, whichever operand comes first. The
    // 2x2 record is searched as the sequence 1, 2, 1, 2, so the column {1, 2} is found at 1 and 3.
    FindCase cases[] = {
        {"abcabc / bc", text("abcabc"), text("bc"), {2, 5}, 1, 2},
        {"bc / abcabc", text("bc"), text("abcabc"), {2, 5}, 1, 2},
        {"aaa / aa", text("aaa"), text("aa"), {1, 2}, 1, 2},
        {"abc / abc", text("abc"), text("abc"), {1}, 1, 1},
        {"abc / abd", text("abc"), text("abd"), {}, 1, 0},
        {"empty first", emptyShaped(0, 0), text("abc"), {}, 0, 0},
        {"empty second", text("abc"), emptyShaped(1, 0), {}, 0, 0},
        {"shape ignored", vrt_test::real(2, 2, {1, 2, 1, 2}), vrt_test::real(2, 1, {1, 2}), {1, 3}, 1, 2},
        {"NaN matches nothing", vrt_test::real(1, 3, {kNaN, 1, kNaN}), vrt_test::real(1, 1, {kNaN}), {}, 1, 0},
        {"imaginary parts of the text", vrt_test::cplx(1, 3, {1, 1, 1}, {0, 2, -0.0}),
         vrt_test::real(1, 1, {1}), {1, 3}, 1, 2},
        {"imaginary parts of the pattern", text("aaa"), vrt_test::cplx(1, 1, {97}, {1}), {}, 1, 0},
        {"both complex", vrt_test::cplx(1, 3, {1, 1, 1}, {2, 3, 2}), vrt_test::cplx(1, 1, {1}, {2}),
         {1, 3}, 1, 2},
    };
    for (FindCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The destination starts as the complex value 7+7i with a text mark, so an old imaginary
        // part or mark that survives the call shows up in the checks below.
        Rec dst = vrt_test::cplx(1, 1, {7}, {7});
        dst->string_flag = 1;
        vrtFindstr(dst, c.a, c.b);
        EXPECT_EQ(dst->m, c.m);
        EXPECT_EQ(dst->n, c.n);
        EXPECT_TRUE(bitsEqual(c.positions, re(dst)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(c.positions.size(), 0.0), vrt_test::im(dst)));
        EXPECT_EQ(dst->string_flag, 0);
    }
}

TEST(Findstr, IntoAnOperandReplacesIt) {
    const long live = qornuLiveBlocks();
    {
        Rec t = text("abcabc"), p = text("bc");
        // The destination is also the text, and in the next call the pattern, so the positions
        // must not replace elements that the search still has to read.
        vrtFindstr(t, t, p);
        EXPECT_TRUE(bitsEqual({2, 5}, re(t)));
        EXPECT_EQ(t->string_flag, 0);
        Rec t2 = text("xyxy"), p2 = text("y");
        vrtFindstr(p2, t2, p2);
        EXPECT_TRUE(bitsEqual({2, 4}, re(p2)));
        Rec t3 = text("abc"), empty = emptyShaped(0, 0);
        vrtFindstr(t3, t3, empty);
        EXPECT_EQ(t3->m + t3->n, 0);
        EXPECT_EQ(t3->string_flag, 0);
    }
    // The records of the inner block are gone by now, so a different count means that replacing an
    // operand lost or doubly released a block.
    EXPECT_EQ(qornuLiveBlocks(), live);
}

// The search is linear in the worst case: a text of 400,000 'a' against
// 199,999 'a' and a 'b' (every alignment matches all but its last element)
// takes 4*10^10 element comparisons by trying each start position, a few
// times 10^5 here. Patterns with borders, NaN and signed zeros in long
// patterns (past the short-pattern table) give the positions a literal
// search gives.
TEST(Findstr, LinearInTheWorstCaseWithTheSameResults) {
    const std::size_t n = 400000, k = 200000;
    Rec longText = vrt_test::real(1, static_cast<int>(n), std::vector<double>(n, 97));
    std::vector<double> p(k, 97);
    p.back() = 98;
    Rec pattern = vrt_test::real(1, static_cast<int>(k), p);
    Rec dst;
    const auto start = std::chrono::steady_clock::now();
    vrtFindstr(dst, longText, pattern);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(dst->m * dst->n, 0);
    EXPECT_LT(seconds, 2.0);
    // With a 'b' at the very end, exactly one alignment matches, the last one: it starts at 400000
    // - 200000 + 1 = 200001.
    longText->pr[n - 1] = 98;
    vrtFindstr(dst, longText, pattern);
    EXPECT_TRUE(bitsEqual({static_cast<double>(n - k + 1)}, re(dst)));

    // Against the literal search, over an alphabet with NaN and both zeros.
    const double alphabet[] = {1, 2, kNaN, 0.0, -0.0};
    std::uint32_t seed = 12345;
    // The unsigned arithmetic wraps modulo 2^32 and the fixed seed repeats the same trials in each
    // run. The upper 16 bits are used because the low bits of such a generator have short periods.
    const auto next = [&seed] { return (seed = seed * 1664525u + 1013904223u) >> 16; };
    for (int trial = 0; trial < 300; ++trial) {
        const std::size_t tn = 1 + next() % 700, pn = 1 + next() % (trial % 3 == 0 ? 300 : 6);
        std::vector<double> tv(tn), pv(pn);
        // The count takes a prefix of the alphabet: 2 gives {1, 2}, 3 adds NaN, 4 adds 0.0 and 5
        // adds -0.0.
        const int letters = 2 + trial % 4;  // NaN only from trial % 4 >= 1
        for (double& x : tv) x = alphabet[next() % letters];
        // About three of four pattern elements copy the start of the text, which makes long
        // partial matches likely; purely random patterns would mostly fail after a few elements.
        for (std::size_t i = 0; i < pn; ++i) pv[i] = i < tn && next() % 4 ? tv[i] : alphabet[next() % letters];
        std::vector<double> want;
        // Adding pn to s, rather than subtracting it from tn, keeps the unsigned bound from
        // wrapping. The == below gives the expected rules by itself: NaN matches nothing and the
        // two zeros match each other.
        for (std::size_t s = 0; pn <= tn && s + pn <= tn; ++s) {
            bool all = true;
            for (std::size_t j = 0; j < pn && all; ++j) all = tv[s + j] == pv[j];
            if (all) want.push_back(static_cast<double>(s + 1));
        }
        Rec t = vrt_test::real(1, static_cast<int>(tn), tv), q = vrt_test::real(1, static_cast<int>(pn), pv);
        Rec out;
        vrtFindstr(out, t, q);
        // With pn > tn the roles swap and the call looks for tv inside pv, while want was built
        // for the opposite search and is empty. Such trials only exercise the call.
        if (pn > tn) continue;  // the shorter operand is the pattern
        ASSERT_TRUE(bitsEqual(want, re(out))) << "trial " << trial;
    }
}

// The code table of a map, read through the exported operation.
std::vector<double> mapAllCodes(void (*map)(Matrix*, Matrix*)) {
    // Element c of the result is what the map gives for code c. The source is marked as text,
    // since the case maps would otherwise return the codes unchanged.
    std::vector<double> all;
    for (int c = 0; c < 256; ++c) all.push_back(c);
    Rec src = codes(all);
    Rec dst;
    map(dst, src);
    return re(dst);
}

TEST(CharacterTables, CountsAndInverseCaseMaps) {
    const auto letters = mapAllCodes(vrtIsLetter);
    const auto lower = mapAllCodes(vrtLower);
    const auto upper = mapAllCodes(vrtUpper);
    ASSERT_EQ(letters.size(), 256u);
    int letterCount = 0, lowered = 0, uppered = 0;
    for (int c = 0; c < 256; ++c) {
        letterCount += letters[c] == 1.0;
        EXPECT_TRUE(letters[c] == 0.0 || letters[c] == 1.0);
        const int l = static_cast<int>(lower[c]), u = static_cast<int>(upper[c]);
        // Only codes that move are checked for the way back. A letter without a partner, such as
        // 0xdf, maps to itself in both tables and is skipped here.
        if (l != c) {
            ++lowered;
            EXPECT_EQ(upper[l], c) << "upper(lower(" << c << "))";
            EXPECT_EQ(letters[c], 1.0);
            EXPECT_EQ(letters[l], 1.0);
        }
        if (u != c) {
            ++uppered;
            EXPECT_EQ(lower[u], c) << "lower(upper(" << c << "))";
        }
    }
    // The letter ranges add up to 26 + 26 + 5 single codes + 23 + 31 + 8 = 119. That is 59 pairs
    // of upper and lower case plus 0xdf, which has no partner.
    EXPECT_EQ(letterCount, 119);
    EXPECT_EQ(lowered, 59);
    EXPECT_EQ(uppered, 59);
    for (int c : {0x8e, 0x9e, 0xaa, 0xb5, 0xba, 0xd7, 0xf7, 0x40, 0x5b, 0x60, 0x7b}) EXPECT_EQ(letters[c], 0.0) << c;
    for (int c : {0xdf, 0x8a, 0x9f, 0xff, 0xc0, 0xf6, 0xf8}) EXPECT_EQ(letters[c], 1.0) << c;
    EXPECT_EQ(lower[0xdf], 0xdf);
    EXPECT_EQ(upper[0xdf], 0xdf);
    EXPECT_EQ(lower[0xd7], 0xd7);
    EXPECT_EQ(upper[0xf7], 0xf7);
}

TEST(CaseConversion, TextsOnlyAndCodesWrapAround) {
    Rec dst;
    Rec abc = text("ABC");
    vrtLower(dst, abc);
    EXPECT_TRUE(bitsEqual({'a', 'b', 'c'}, re(dst)));
    EXPECT_EQ(dst->string_flag, 1);
    Rec numeric = vrt_test::real(1, 2, {65, 66});
    vrtLower(dst, numeric);
    EXPECT_TRUE(bitsEqual({65, 66}, re(dst)));
    EXPECT_EQ(dst->string_flag, 0);
    // Codes are truncated and then taken modulo 256: 65.9 becomes 65, 321 - 256 = 65 and -191 +
    // 256 = 65, so all three give 'a'.
    Rec hi = codes({0xc0, 0x9f, 65.9, 321, -191});
    vrtLower(dst, hi);
    EXPECT_TRUE(bitsEqual({0xe0, 0xff, 'a', 'a', 'a'}, re(dst)));
    Rec sharp = codes({0xdf, 0xff});
    vrtUpper(sharp, sharp);
    EXPECT_TRUE(bitsEqual({0xdf, 0x9f}, re(sharp)));
    EXPECT_EQ(sharp->string_flag, 1);

    // Only real parts change.
    Rec c = vrt_test::cplx(1, 2, {'a', 'b'}, {1, 2});
    c->string_flag = 1;
    Rec cd(COMPLEX);
    vrtUpper(cd, c);
    EXPECT_TRUE(bitsEqual({'A', 'B'}, re(cd)));
    EXPECT_TRUE(bitsEqual({1, 2}, vrt_test::im(cd)));
}

TEST(IsLetter, TruthValuesAreNumeric) {
    // This record has no text mark, yet its elements are tested, unlike in the case maps.
    // Truncation and wrapping turn 65.7, 321 and -191 into 65, a letter; 48 is a digit, and NaN
    // counts as no letter.
    Rec x = vrt_test::real(1, 5, {65.7, 48, 321, -191, kNaN});
    Rec dst;
    vrtIsLetter(dst, x);
    EXPECT_TRUE(bitsEqual({1, 0, 1, 1, 0}, re(dst)));
    Rec t = text("a1");
    vrtIsLetter(dst, t);
    EXPECT_TRUE(bitsEqual({1, 0}, re(dst)));
    EXPECT_EQ(dst->string_flag, 0);
    vrtIsLetter(t, t);
    EXPECT_TRUE(bitsEqual({1, 0}, re(t)));
    EXPECT_EQ(t->string_flag, 0);
    // These values do not fit an int and must give 0. Each is also a multiple of 256 (3e9 =
    // 11718750 * 256), so wrapping would lead to code 0, which is no letter either.
    Rec big = codes({1e300, -1e300, 3e9});
    vrtIsLetter(big, big);
    EXPECT_TRUE(bitsEqual({0, 0, 0}, re(big)));
}

}  // namespace
