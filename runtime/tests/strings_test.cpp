// The text functions of strings.cpp (vrtcStrings), case by case: each
// case's arguments and expected results are written in a small notation
// ('abc' a text, {'a','b'} a row cell of texts, [1 2; 3 4] numbers), and
// the results are read back in the same notation with their shapes, so a
// wrong value, shape or kind shows. Errors by their text, with nothing
// leaked under the throwing handler and a longjmp host.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "vrt_test.hpp"
#include "reports.hpp"
#include "vrtcrt.h"

using namespace vrt_test;

namespace {

// Builds the value the literal text writes into a (whatever a held goes).
const char* build(Matrix* a, const char* text);

// Expects p at the opening quote and returns the place after the closing one. There are no escapes
// in the notation: a text cannot contain a quote, and every literal must be closed.
const char* buildText(Matrix* a, const char* p) {
    std::string s;
    for (++p; *p != '\''; ++p) s += *p;
    vrtcFree(a);
    vrtCreateString(a, s.c_str());
    if (s.empty()) a->m = 1;  // the language's '' is 1x0 here
    return p + 1;
}

// Items are built in a local array first, because the size of the box is known only at the closing
// brace. A cell literal may hold at most eight items.
const char* buildCell(Matrix* a, const char* p) {
    Matrix items[8];
    int n = 0;
    ++p;
    while (*p != '}') {
        // build frees whatever its target holds, so the slot must be a valid empty matrix before
        // the call.
        items[n] = vrtInitialMatrix;
        // Items go back through build, so a cell may mix texts, numbers and further cells. The
        // returned position is where the next separator or the brace is looked for.
        p = build(&items[n++], p);
        while (*p == ',' || *p == ' ') ++p;
    }
    vrtcFree(a);
    VrtcBox* box = vrtcNewBox(a, VRTC_CELL, 1, n, 0);
    // The items are moved, not copied: the box takes them over, and nothing here frees the local
    // array.
    for (int k = 0; k < n; ++k) vrtcMove(&box->items[k], &items[k]);
    return p + 1;
}

// Reads the numbers in the order written and counts the semicolons, then lays them out. A literal
// may hold at most 64 numbers.
const char* buildNumbers(Matrix* a, const char* p) {
    double v[64];
    int count = 0, rows = 1;
    ++p;
    while (*p != ']') {
        if (*p == ' ') {
            ++p;
        } else if (*p == ';') {
            ++rows, ++p;
        } else {
            char* end;
            // p moves on by what strtod consumed, so only numbers, spaces and semicolons may stand
            // between the brackets.
            v[count++] = std::strtod(p, &end);
            p = end;
        }
    }
    vrtcFree(a);
    if (count == 0) {
        *a = vrtInitialMatrix;
        return p + 1;
    }
    // The rows must be equally long. "[1 2; 10 3]" has 4 numbers in 2 rows, hence 2 columns.
    const int cols = count / rows;
    vrtZerosMN(a, rows, cols);
    // v is in reading order, by rows, and pr is by columns: 1 2 10 3 is stored as 1 10 2 3.
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) a->pr[j * rows + i] = v[i * cols + j];
    return p + 1;
}

// The first character picks the kind, and anything that opens no quote, brace or bracket is read
// as a scalar. Each branch returns the position after what it read, which buildCell relies on.
const char* build(Matrix* a, const char* text) {
    if (*text == '\'') return buildText(a, text);
    if (*text == '{') return buildCell(a, text);
    if (*text == '[') return buildNumbers(a, text);
    char* end;
    const double v = std::strtod(text, &end);
    vrtcFree(a);
    vrtCreateRealScalar(a, v);
    return end;
}

// A value in the notation: texts by rows joined with '|', numbers with
// %.17g, and the shape after anything that is not one row of elements
// ("[]0x0", "''1x0", "[0;1]" is written "[0; 1]").
std::string describe(Matrix* a) {
    // A cell is recognised before the numeric fields are looked at, and its items are described by
    // the same function, so nested results keep their own shape suffixes.
    if (vrtcKind(a) == VRTC_CELL) {
        const VrtcBox* box = vrtcBoxOf(a);
        std::string s = "{";
        for (int k = 0; k < box->m * box->n; ++k) s += (k ? "," : "") + describe(&box->items[k]);
        s += "}";
        if (box->m != 1) s += std::to_string(box->m) + "x" + std::to_string(box->n);
        return s;
    }
    // A record still marked NEVER_SET counts as 0x0, whatever its size fields hold.
    const int m = (a->flags & NEVER_SET) ? 0 : a->m, n = (a->flags & NEVER_SET) ? 0 : a->n;
    const bool text = a->string_flag == 1;
    std::string s = text ? "'" : "[";
    for (int i = 0; i < m; ++i) {
        if (i > 0) s += text ? "|" : "; ";
        for (int j = 0; j < n; ++j) {
            const double v = a->pr[j * m + i];
            if (text) {
                s += static_cast<char>(v);
            } else {
                char number[32];
                // 17 significant digits are enough to tell any two doubles apart, so equal text
                // means equal numbers. Whole values print without a fraction: 9007199254740991
                // appears in full.
                std::snprintf(number, sizeof number, "%.17g", v);
                s += (j ? " " : "") + std::string(number);
            }
        }
    }
    s += text ? "'" : "]";
    // Empties look alike without their shape. It separates the ''1x0 of deblank from the ''0x0 of
    // strvcat.
    if (m * n == 0) s += std::to_string(m) + "x" + std::to_string(n);
    return s;
}

class Strings : public vrtcrt_test::SupportTest {};

// Arguments not written in a case are null, and the first null ends the list. Setting second also
// makes run ask for two results.
struct Case {
    int op;
    const char* args[4];
    const char* expected = nullptr;  // the first result
    const char* second = nullptr;    // the second result (strtok), or null
};

// The results of one case, run in a frame (the records go with it).
std::string run(const Case& c, std::string* second) {
    VrtcFrame f;
    // Six records: 0 and 1 take the results, 2 to 5 the arguments, which matches the limit of four
    // in Case.
    Matrix* r = vrtcEnterFrame(&f, 6);
    Matrix* args[4];
    int count = 0;
    // The bound is tested before the slot is read, since a case with four arguments has no null to
    // stop at.
    for (; count < 4 && c.args[count] != nullptr; ++count) {
        build(&r[2 + count], c.args[count]);
        args[count] = &r[2 + count];
    }
    Matrix* out[] = {&r[0], &r[1]};
    vrtcStrings(c.second ? 2 : 1, out, c.op, count, args);
    // The results are turned into strings while the frame is open, because its records are gone
    // once it is left.
    const std::string s = describe(&r[0]);
    if (second) *second = describe(&r[1]);
    vrtcLeaveFrame(&f);
    return s;
}

// The expected strings fix the shape and kind as well as the value: strfind without a match is
// []1x0, and over a cell it gives a cell with one list for each text. Matches may overlap, so
// 'aba' is found in 'abababa' at 1, 3 and 5. strtok skips leading delimiters, and the rest it
// returns begins with the delimiter that ended the token.
TEST_F(Strings, EachFunctionCaseByCase) {
    // dec2bin takes the elements by columns, so [1 2; 10 3] gives rows for 1, 10, 2 and 3, padded
    // to the four digits of 10. With the symbols 'ab', 5 is 101 in base 2 and is written 'bab';
    // 'zz' in base 36 is 35 * 36 + 35 = 1295. strncmp with N beyond both texts needs equal
    // lengths: 'ab' matches 'ab' at 5, but not 'abc'.
    const Case cases[] = {
        {VRTC_SG_BLANKS, {"3"}, "'   '"},
        {VRTC_SG_BLANKS, {"0"}, "''1x0"},
        {VRTC_SG_DEBLANK, {"'  ab \t  '"}, "'  ab'"},
        {VRTC_SG_DEBLANK, {"'   '"}, "''1x0"},
        {VRTC_SG_DEBLANK, {"{'a  ',' b','',' '}"}, "{'a',' b',''1x0,''1x0}"},
        {VRTC_SG_DEBLANK, {"[]"}, "''1x0"},
        {VRTC_SG_STRVCAT, {"'one'", "''", "{'x','three'}"}, "'one  |x    |three'"},
        {VRTC_SG_STRVCAT, {"[72 105]", "'a'"}, "'Hi|a '"},
        {VRTC_SG_STRVCAT, {"''"}, "''0x0"},
        {VRTC_SG_STRFIND, {"'abababa'", "'aba'"}, "[1 3 5]"},
        {VRTC_SG_STRFIND, {"'abc'", "'abcd'"}, "[]1x0"},
        {VRTC_SG_STRFIND, {"'abc'", "''"}, "[]1x0"},
        {VRTC_SG_STRFIND, {"{'aa','b',''}", "'a'"}, "{[1 2],[]1x0,[]1x0}"},
        {VRTC_SG_STRTOK, {"'  hello world '"}, "'hello'", "' world '"},
        {VRTC_SG_STRTOK, {"',,a,b'", "','"}, "'a'", "',b'"},
        {VRTC_SG_STRTOK, {"'   '"}, "''1x0", "''1x0"},
        {VRTC_SG_STRTOK, {"{'x y','z'}"}, "{'x','z'}", "{' y',''1x0}"},
        {VRTC_SG_ISSPACE, {"'a b\tc\n'"}, "[0 1 0 1 0 1]"},
        {VRTC_SG_ISSPACE, {"[32 9]"}, "[0 0]"},
        {VRTC_SG_ISSPACE, {"''"}, "[]1x0"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'alpha'"}, "[1 1 0 0 0 0]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'digit'"}, "[0 0 1 0 0 0]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'alphanum'"}, "[1 1 1 0 0 0]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'upper'"}, "[0 1 0 0 0 0]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'lower'"}, "[1 0 0 0 0 0]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'wspace'"}, "[0 0 0 1 0 1]"},
        {VRTC_SG_ISSTRPROP, {"'aZ1 ,\t'", "'punct'"}, "[0 0 0 0 1 0]"},
        {VRTC_SG_ISSTRPROP, {"{'a1','B'}", "'alpha'"}, "{[1 0],[1]}"},
        {VRTC_SG_STRNCMP, {"'hello'", "'help'", "3"}, "[1]"},
        {VRTC_SG_STRNCMP, {"'hello'", "'help'", "4"}, "[0]"},
        {VRTC_SG_STRNCMP, {"'ab'", "'ab'", "5"}, "[1]"},
        {VRTC_SG_STRNCMP, {"'ab'", "'abc'", "5"}, "[0]"},
        {VRTC_SG_STRNCMP, {"'Ab'", "'ab'", "2"}, "[0]"},
        {VRTC_SG_STRNCMPI, {"'Ab'", "'aB'", "2"}, "[1]"},
        {VRTC_SG_STRNCMP, {"{'abc','abd','x'}", "'ab'", "2"}, "[1 1 0]"},
        {VRTC_SG_STRNCMP, {"{'abc','b'}", "{'abz','c'}", "2"}, "[1 0]"},
        {VRTC_SG_STRNCMP, {"'12'", "12", "1"}, "[0]"},
        {VRTC_SG_CONTAINS, {"'hello world'", "'o w'"}, "[1]"},
        {VRTC_SG_CONTAINS, {"{'apple','banana',''}", "'an'"}, "[0 1 0]"},
        {VRTC_SG_CONTAINS, {"'abc'", "{'x','c'}"}, "[1]"},
        {VRTC_SG_CONTAINS, {"'abc'", "''"}, "[1]"},
        {VRTC_SG_CONTAINS, {"'Hello'", "'hELLO'", "'IgnoreCase'", "1"}, "[1]"},
        {VRTC_SG_CONTAINS, {"'Hello'", "'hELLO'", "'ignorecase'", "0"}, "[0]"},
        {VRTC_SG_STARTSWITH, {"'file.txt'", "'file'"}, "[1]"},
        {VRTC_SG_STARTSWITH, {"'fi'", "'file'"}, "[0]"},
        {VRTC_SG_ENDSWITH, {"{'a.txt','b.csv','txt'}", "{'.txt','.csv'}"}, "[1 1 0]"},
        {VRTC_SG_ENDSWITH, {"'abc'", "'ABC'", "'IgnoreCase'", "1"}, "[1]"},
        {VRTC_SG_NEWLINE, {}, "'\n'"},
        {VRTC_SG_DEC2BIN, {"10"}, "'1010'"},
        {VRTC_SG_DEC2BIN, {"0"}, "'0'"},
        {VRTC_SG_DEC2BIN, {"5", "8"}, "'00000101'"},
        {VRTC_SG_DEC2BIN, {"[1 2; 10 3]"}, "'0001|1010|0010|0011'"},
        {VRTC_SG_DEC2BIN, {"9007199254740991"}, "'11111111111111111111111111111111111111111111111111111'"},
        {VRTC_SG_DEC2BIN, {"[]"}, "''0x0"},
        {VRTC_SG_DEC2HEX, {"255"}, "'FF'"},
        {VRTC_SG_DEC2HEX, {"[255 16]", "4"}, "'00FF|0010'"},
        {VRTC_SG_DEC2BASE, {"10", "3"}, "'101'"},
        {VRTC_SG_DEC2BASE, {"35", "36", "3"}, "'00Z'"},
        {VRTC_SG_DEC2BASE, {"5", "'ab'"}, "'bab'"},
        {VRTC_SG_BIN2DEC, {"'1010'"}, "[10]"},
        {VRTC_SG_BIN2DEC, {"'1 0 1'"}, "[5]"},
        {VRTC_SG_BIN2DEC, {"'12'"}, "[nan]"},
        {VRTC_SG_BIN2DEC, {"{'1','11'}"}, "[1; 3]"},
        {VRTC_SG_HEX2DEC, {"'fF'"}, "[255]"},
        {VRTC_SG_HEX2DEC, {"'1FFFFFFFFFFFFF'"}, "[9007199254740991]"},
        {VRTC_SG_BASE2DEC, {"'zz'", "36"}, "[1295]"},
        {VRTC_SG_BASE2DEC, {"'bab'", "'ab'"}, "[5]"},
        {VRTC_SG_UPPER, {"{'ab','C d'}"}, "{'AB','C D'}"},
        {VRTC_SG_LOWER, {"{'AB',''}"}, "{'ab',''1x0}"},
        {VRTC_SG_UPPER, {"[1 2]"}, "[1 2]"},
    };
    for (const Case& c : cases) {
        std::string second;
        // The failure message carries the operation code and the first argument. The newline case
        // has no argument, so a null must not reach the stream.
        EXPECT_EQ(run(c, &second), c.expected) << c.op << " " << (c.args[0] ? c.args[0] : "");
        if (c.second) {
            EXPECT_EQ(second, c.second) << c.op << " " << c.args[0];
        }
    }
}

// Each report must match as a whole, with the function's name in front and the line number behind,
// whether it leaves by the throwing handler or by longjmp.
TEST_F(Strings, ErrorsByTheirText) {
    const struct {
        Case c;
        const char* text;
    } cases[] = {
        {{VRTC_SG_BLANKS, {"-1"}}, "blanks: N must be a non-negative integer"},
        {{VRTC_SG_BLANKS, {"1.5"}}, "blanks: N must be a non-negative integer"},
        {{VRTC_SG_DEBLANK, {"{'a',[1 2]}"}}, "deblank: the cell array must hold texts only"},
        {{VRTC_SG_STRFIND, {"'abc'", "{'a'}"}}, "strfind: the pattern must be a text"},
        {{VRTC_SG_ISSTRPROP, {"'a'", "'vowel'"}}, "isstrprop: unknown character class"},
        {{VRTC_SG_STRNCMP, {"'a'", "'a'", "0"}}, "strncmp: N must be a positive integer"},
        {{VRTC_SG_CONTAINS, {"'a'", "'a'", "'IgnoreCase'"}}, "contains: the options come in pairs"},
        {{VRTC_SG_CONTAINS, {"[1 2]", "'a'"}}, "contains: the first argument must be a text or a cell array of texts"},
        {{VRTC_SG_DEC2BIN, {"-1"}}, "dec2bin: D must be a non-negative integer smaller than 2^53"},
        {{VRTC_SG_DEC2HEX, {"2.5"}}, "dec2hex: D must be a non-negative integer smaller than 2^53"},
        {{VRTC_SG_DEC2BASE, {"3", "37"}}, "dec2base: BASE must be an integer from 2 to 36 or a text of symbols"},
        {{VRTC_SG_DEC2BASE, {"3", "'aa'"}}, "dec2base: the symbols of the base must differ"},
    };
    for (const auto& e : cases) {
        // A static can be read by a lambda without a capture, so op carries no state of its own.
        // It is assigned separately on the next line because a static's initialiser would run only
        // on the first pass.
        static const Case* current;
        current = &e.c;
        const auto op = [] { run(*current, nullptr); };
        // One baseline covers both ways out. A raise skips vrtcLeaveFrame in run, so the argument
        // records must be released by another path for the count to return to it.
        const long baseline = qornuLiveBlocks();
        const std::string expected = std::string("Runtime Error: ") + e.text + ", line 7";
        EXPECT_EQ(raised(op), expected);
        EXPECT_EQ(raisedThroughLongjmp(op), expected);
        EXPECT_EQ(qornuLiveBlocks(), baseline) << e.text;
    }
}

// A result written over its own argument: the argument is read before the
// destination changes.
TEST_F(Strings, ResultOverItsArgument) {
    // Two records are enough here: r[0] is the argument and the first result at once, and r[1]
    // takes the second result.
    VrtcFrame f;
    Matrix* r = vrtcEnterFrame(&f, 2);
    build(&r[0], "{'a b','c'}");
    Matrix* args[] = {&r[0]};
    Matrix* out[] = {&r[0], &r[1]};
    // Both results come from the same texts: 'a b' splits into 'a' and ' b'. Writing the tokens
    // into r[0] before the rest was taken would lose the ' b'.
    vrtcStrings(2, out, VRTC_SG_STRTOK, 1, args);
    EXPECT_EQ(describe(&r[0]), "{'a','c'}");
    EXPECT_EQ(describe(&r[1]), "{' b',''1x0}");
    // The slot now holds the cell from strtok, which build frees before writing the numbers. The
    // next call turns a 1x2 numeric matrix into a 2x3 text in place, since 5 and 6 become the rows
    // 101 and 110.
    build(&r[0], "[5 6]");
    vrtcStrings(1, out, VRTC_SG_DEC2BIN, 1, args);
    EXPECT_EQ(describe(&r[0]), "'101|110'");
    vrtcLeaveFrame(&f);
}

}  // namespace
