// Text records, the feval name buffer, the text ring and program arguments.
#include <string>

#include "vrt_test.hpp"

namespace {

using vrt_test::Rec;
using vrt_test::bitsEqual;

std::vector<double> codesOf(const std::string& s) {
    std::vector<double> codes;
    // Going through unsigned char makes a byte such as \xC8 the code 200; a signed char would give
    // -56.
    for (unsigned char c : s) codes.push_back(c);
    return codes;
}

// Expects a 1 x n record, or 0 x 0 for the empty text. The ring's empty record is 1 x 0, so it
// cannot be checked with this.
void expectText(Matrix* a, const std::string& s) {
    EXPECT_EQ(a->string_flag, 1);
    EXPECT_EQ(a->m, s.empty() ? 0 : 1);
    EXPECT_EQ(a->n, static_cast<int>(s.size()));
    EXPECT_TRUE(bitsEqual(codesOf(s), vrt_test::re(a)));
}

}  // namespace

TEST(CreateString, CodesAreUnsignedBytes) {
    const std::string texts[] = {"", "abc", "\xC8\x01 ~\xFF"};
    for (const std::string& s : texts) {
        // The destination starts as a filled numeric matrix, so its shape, elements and string
        // flag must all be replaced.
        Rec dst = vrt_test::real(2, 2, {1, 2, 3, 4});
        vrtCreateString(dst, s.c_str());
        expectText(dst, s);
    }
}

TEST(CreateString, NeverSetDestination) {
    Rec dst(0);
    std::memset(dst.get(), 0x77, sizeof(Matrix));
    // This must follow the fill. The pointers are now garbage, and only NEVER_SET tells the callee
    // not to read or free them.
    dst->flags = NEVER_SET;
    vrtCreateString(dst, "xy");
    expectText(dst, "xy");
}

TEST(SetString, CopiesAndMarksAsText) {
    Rec src = vrt_test::real(1, 2, {72, 105});
    Rec dst = vrt_test::real(1, 1, {0});
    vrtSetString(dst, src);
    expectText(dst, "Hi");
    EXPECT_EQ(src->string_flag, 0);

    // With source and destination the same record, the elements must survive and only the string
    // flag changes.
    vrtSetString(src, src);
    expectText(src, "Hi");
}

TEST(GetString, FillsTheFevalNameBuffer) {
    Rec name = vrt_test::text(std::string(63, 'f'));
    char* first = vrtGetString(name);
    EXPECT_EQ(std::string(first), std::string(63, 'f'));

    // The codes are truncated and reduced to their low byte: 102.7 gives 'f', 256 + 'n' gives 'n'
    // and -256 + 'c' gives 'c'.
    Rec low = vrt_test::real(1, 3, {102.7, 256 + 'n', -256 + 'c'});
    low->string_flag = 1;
    EXPECT_EQ(vrtGetString(low), first);  // one buffer, overwritten
    EXPECT_STREQ(first, "fnc");

    Rec empty = vrt_test::text("");
    EXPECT_STREQ(vrtGetString(empty), "");
}

TEST(GetString, ReportsNonTextAndLongNames) {
    vshLineNumber = 0;
    const std::string ending = "\n(compiling with -l may give line number)";
    // 65 is a valid character code, so the rejection rests on the string flag and not on the
    // content.
    Rec numeric = vrt_test::real(1, 1, {65});
    EXPECT_RAISES(vrtGetString(numeric), "Runtime Error: First argument to 'feval' must be a string" + ending);
    // 63 characters, as in the test above, is the longest name accepted; 64 is the first length
    // refused.
    Rec tooLong = vrt_test::text(std::string(64, 'f'));
    EXPECT_RAISES(vrtGetString(tooLong),
                  "Runtime Error: Callback function name must be less than 64 characters" + ending);
}

TEST(TempQORStr, ShortTextsBorrowTheSlotBufferLongOnesOwnStorage) {
    const std::string shortText(63, 's'), longText(64, 'L');
    Matrix* a = vrtTempQORStr(shortText.c_str());
    // A capacity of -1 marks a record whose codes lie in the slot's own buffer. The 64-character
    // text below is the first to get storage of its own.
    EXPECT_EQ(a->capacity, -1);
    EXPECT_EQ(a->pi, nullptr);
    expectText(a, shortText);

    Matrix* b = vrtTempQORStr(longText.c_str());
    EXPECT_NE(b, a);
    EXPECT_EQ(b->capacity, 64);
    EXPECT_EQ(b->pi, nullptr);
    expectText(b, longText);

    Matrix* e = vrtTempQORStr("");
    EXPECT_EQ(e->m, 1);
    EXPECT_EQ(e->n, 0);
    EXPECT_EQ(e->string_flag, 1);

    // 16 records in the ring: the 17th call from a returns a again.
    for (int i = 3; i < 16; ++i) vrtTempQORStr("x");
    EXPECT_EQ(vrtTempQORStr("again"), a);
    expectText(a, "again");
    EXPECT_EQ(vrtTempQORStr("b"), b);
    // The slot that held a long text is back on its own buffer.
    EXPECT_EQ(b->capacity, -1);
}

// Every slot goes short -> long -> short. A long text must not carry codes
// over from the slot's 64-code buffer (the sanitizers see a read past the
// last slot's), and the storage of a long text goes back when the slot is
// reused.
TEST(TempQORStr, CyclingLongTextsReadsNothingOldAndLeaksNothing) {
    // Puts a short text in every slot first, so that the count taken next includes no block of an
    // earlier long text.
    for (int i = 0; i < 16; ++i) vrtTempQORStr("short");
    const long before = qornuLiveBlocks();

    std::string longText(100, 'a');
    for (int round = 0; round < 3; ++round) {
        for (int i = 0; i < 16; ++i) {
            // A different first letter per slot makes a text left from another slot visible.
            longText[0] = static_cast<char>('A' + i);
            Matrix* r = vrtTempQORStr(longText.c_str());
            EXPECT_GT(r->capacity, 0);
            expectText(r, longText);
        }
        // The count stays at 16 extra blocks in later rounds too, so each reuse must free the
        // block it replaces.
        EXPECT_EQ(qornuLiveBlocks(), before + 16);  // one block per slot
    }
    for (int i = 0; i < 16; ++i) expectText(vrtTempQORStr("tiny"), "tiny");
    EXPECT_EQ(qornuLiveBlocks(), before);
}

TEST(Args, CountExcludesTheProgramName) {
    static char prog[] = "prog", one[] = "one", two[] = "\xE9two";
    static char* argv[] = {prog, one, two, nullptr};
    // The count of 3 includes the program name, vrtArgc leaves it out, and vrtArgv still reaches
    // it as index 0. The highest valid index therefore equals vrtArgc().
    vrtSetArgs(3, argv);
    EXPECT_EQ(vrtArgc(), 2);

    Rec dst(0);
    vrtArgv(dst, 0);
    expectText(dst, "prog");
    vrtArgv(dst, 2);
    expectText(dst, "\xE9two");

    // 3 is the index of the closing null pointer, just past the last argument. Loading argument 1
    // before each try ensures that an empty result comes from the bad index.
    for (int index : {3, -1, 1000}) {
        vrtArgv(dst, 1);
        vrtArgv(dst, index);
        EXPECT_EQ(dst->m, 0) << index;
        EXPECT_EQ(dst->n, 0) << index;
        EXPECT_EQ(dst->string_flag, 0) << index;
    }
}
