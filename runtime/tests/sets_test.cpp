// The orders, sets and indices (sets.cpp): a table of calls with their
// results written out as the language gives them (shape and values, NaN
// and -0 told apart), the errors by their text, and nothing leaked.
#include <cmath>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "reports.hpp"
#include "vrt_test.hpp"
#include "vrtcrt.h"

using namespace vrt_test;
using vrtcrt_test::failure;
using vrtcrt_test::runtimeError;

namespace {

// ---- Builders and the written form of a result ------------------------------------

void num(Matrix* a, int m, int n, std::initializer_list<double> values) {
    // Records are filled more than once within a frame, so the old contents are released first.
    // Without this the fixture's block count would not balance.
    vrtcFree(a);
    *a = vrtInitialMatrix;
    // An empty matrix gets just its shape, with no elements allocated, and 0x3 stays distinct from
    // 0x0.
    if (m * n == 0) {
        a->m = m, a->n = n;
        return;
    }
    vrtZerosMN(a, m, n);
    // Values are taken in storage order, column by column. The list needs at least m * n entries,
    // and extra ones are ignored, which the table of bad subscripts uses.
    for (int k = 0; k < m * n; ++k) a->pr[k] = values.begin()[k];
}

void complexRow(Matrix* a, std::initializer_list<double> re, std::initializer_list<double> im) {
    vrtcFree(a);
    *a = vrtInitialMatrix;
    // The flag is set before the allocation because the loop below writes pi as well as pr, so
    // storage for both parts must exist by then.
    a->flags |= COMPLEX;
    // The real parts set the length, so im must hold at least as many values.
    const int n = static_cast<int>(re.size());
    vrtAllocateMatrix(a, 1, n);
    for (int k = 0; k < n; ++k) a->pr[k] = re.begin()[k], a->pi[k] = im.begin()[k];
}

void txt(Matrix* a, const char* s) {
    vrtcFree(a);
    vrtCreateString(a, s);
}

void cells(Matrix* c, int m, int n, std::initializer_list<const char*> texts) {
    vrtcFree(c);
    VrtcBox* box = vrtcNewBox(c, VRTC_CELL, m, n, 0);
    // Each item of the box becomes a text of its own, filled in storage order like the numbers.
    for (int k = 0; k < m * n; ++k) vrtCreateString(&box->items[k], texts.begin()[k]);
}

// Writes special values by hand, since printf's spelling of NaN and infinity is not the
// language's.
std::string number(double x) {
    if (x != x) return "NaN";
    // 0.0 == -0.0 is true, so the sign bit has to tell them apart.
    if (x == 0.0 && std::signbit(x)) return "-0";
    if (std::isinf(x)) return x > 0 ? "Inf" : "-Inf";
    char buf[32];
    // %g keeps six significant digits, so values that differ further on would look equal. The
    // tables therefore keep to small numbers.
    std::snprintf(buf, sizeof buf, "%g", x);
    return buf;
}

// "2x1 [1 2]", a text "1x3 'abc'", a cell "1x2 {a|bc}", complex "1x1 [1+2i]".
std::string show(Matrix* a) {
    const std::string shape = std::to_string(vrtcRows(a)) + "x" + std::to_string(vrtcColumns(a));
    // A cell must be handled before the code below, which reads elements from pr, while a cell's
    // contents sit in the items of its box.
    if (vrtcKind(a) == VRTC_CELL) {
        const VrtcBox* box = vrtcBoxOf(a);
        std::string s = shape + " {";
        for (int k = 0; k < box->m * box->n; ++k) {
            s += k ? "|" : "";
            // Characters are stored as doubles and need the cast; appending them unconverted would
            // not give the text back.
            for (int j = 0; j < box->items[k].m * box->items[k].n; ++j) s += static_cast<char>(box->items[k].pr[j]);
        }
        return s + "}";
    }
    const int count = vrtcRows(a) * vrtcColumns(a);
    if (a->string_flag == 1) {
        std::string s = shape + " '";
        for (int k = 0; k < count; ++k) s += static_cast<char>(a->pr[k]);
        return s + "'";
    }
    std::string s = shape + " [";
    for (int k = 0; k < count; ++k) {
        s += (k ? " " : "") + number(a->pr[k]);
        // number() writes the minus of a negative part itself, so a plus is added just for the
        // others: -2 gives "0-2i" and 0 gives "2+0i".
        if (vrtcIsComplex(a)) s += (a->pi[k] < 0 ? "" : "+") + number(a->pi[k]) + "i";
    }
    return s + "]";
}

// A case builds its arguments in r[4..7] and writes its outputs to r[0..3].
struct Case {
    const char* what;
    // A plain function pointer, so the lambdas in the tables cannot capture and must build what
    // they need from r.
    void (*run)(Matrix* r);
    // Its length decides how many outputs are compared. An output a case fills but does not list
    // here goes unchecked.
    std::vector<std::string> expected;  // r[0], r[1], ... as show() writes them
};

class Sets : public vrtcrt_test::SupportTest {
protected:
    // Runs each case in a frame, so that its records go with it.
    static void check(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            VrtcFrame f;
            // Eight records cover the four outputs and four arguments of the convention above.
            Matrix* r = vrtcEnterFrame(&f, 8);
            c.run(r);
            for (std::size_t k = 0; k < c.expected.size(); ++k)
                EXPECT_EQ(show(&r[k]), c.expected[k]) << c.what << ", output " << k + 1;
            // Comes after the outputs are shown, since their storage goes with the frame. The
            // EXPECT checks don't return early, so a failed comparison still reaches this line and
            // the depth check in TearDown holds.
            vrtcLeaveFrame(&f);
        }
    }
};


TEST_F(Sets, SortTakesDimensionModeNaNComplexAndTexts) {
    check({
        {"a row, stable ties", [](Matrix* r) {
             // The two zeros compare equal and keep their order, positions 4 then 5, as do the 2s
             // at 1 and 6. NaN goes last.
             num(&r[4], 1, 6, {2, NAN, 1, -0.0, 0, 2});
             vrtcSort(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"1x6 [-0 0 1 2 2 NaN]", "1x6 [4 5 3 1 6 2]"}},
        {"descending: NaN first, ties in order", [](Matrix* r) {
             // Not the ascending result reversed: the 2s stay in the order 1, 6 and the zeros in
             // the order 4, 5. Sorting upward and flipping would swap them.
             num(&r[4], 1, 6, {2, NAN, 1, -0.0, 0, 2});
             txt(&r[5], "descend");
             vrtcSort(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"1x6 [NaN 2 2 1 -0 0]", "1x6 [2 1 6 3 4 5]"}},
        {"descending values alone", [](Matrix* r) {
             num(&r[4], 3, 1, {NAN, 1, 3});
             // The mode is accepted in capitals, and here it takes the place of the dimension
             // argument.
             txt(&r[5], "DESCEND");
             vrtcSort(&r[0], nullptr, &r[4], &r[5], nullptr);
         }, {"3x1 [NaN 3 1]"}},
        {"a matrix by columns", [](Matrix* r) {
             num(&r[4], 2, 2, {3, 1, NAN, -1});
             vrtcSort(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"2x2 [1 3 -1 NaN]", "2x2 [2 1 2 1]"}},
        {"along rows, descending", [](Matrix* r) {
             // The matrix is [3 1 2; 0 5 5]. Its rows sort to [3 2 1] and [5 5 0], and the
             // positions are columns, [1 3 2] and [2 3 1].
             num(&r[4], 2, 3, {3, 0, 1, 5, 2, 5});
             num(&r[5], 1, 1, {2});
             txt(&r[6], "descend");
             vrtcSort(&r[0], &r[1], &r[4], &r[5], &r[6]);
         }, {"2x3 [3 5 2 5 1 0]", "2x3 [1 2 3 3 2 1]"}},
        {"dimension 3 leaves a matrix as it is", [](Matrix* r) {
             // Along dimension 3 there is one element per place, so the values stay and each
             // position is 1.
             num(&r[4], 1, 3, {3, 1, 2});
             num(&r[5], 1, 1, {3});
             vrtcSort(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"1x3 [3 1 2]", "1x3 [1 1 1]"}},
        {"complex by magnitude, then angle", [](Matrix* r) {
             // Three values have magnitude 2 and sort by angle: -2i at -90 degrees, 2 at 0, -2 at
             // 180. The other two share the magnitude sqrt(5), and the negative angle goes first.
             complexRow(&r[4], {1, -2, 0, 2, 1}, {2, 0, -2, 0, -2});
             vrtcSort(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"1x5 [0-2i 2+0i -2+0i 1-2i 1+2i]", "1x5 [3 4 2 5 1]"}},
        {"a text stays a text", [](Matrix* r) {
             txt(&r[4], "hello");
             vrtcSort(&r[0], nullptr, &r[4], nullptr, nullptr);
         }, {"1x5 'ehllo'"}},
        {"texts by codes, a prefix first", [](Matrix* r) {
             // Codes decide, not the alphabet: 'B' is 66 and 'a' is 97, so the capital comes
             // first.
             cells(&r[4], 1, 4, {"b", "B", "ab", "a"});
             vrtcSort(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"1x4 {B|a|ab|b}", "1x4 [2 4 3 1]"}},
        {"an empty keeps its shape", [](Matrix* r) {
             num(&r[4], 0, 3, {});
             vrtcSort(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"0x3 []", "0x3 []"}},
    });
    // failure() runs the lambda twice, under the throwing handler and under longjmp, so it has to
    // build its arguments itself on each run.
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 1, 2, {1, 2});
                  num(&r[5], 1, 1, {0});
                  vrtcSort(&r[0], nullptr, &r[4], &r[5], nullptr);
              }),
              runtimeError("Dimension argument must be a positive integer scalar within indexing range."));
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 1, 2, {1, 2});
                  txt(&r[5], "up");
                  vrtcSort(&r[0], nullptr, &r[4], &r[5], nullptr);
              }),
              runtimeError("sort: the mode must be 'ascend' or 'descend'"));
}

TEST_F(Sets, SortrowsAndIssorted) {
    check({
        {"every column in turn", [](Matrix* r) {
             // The rows are (2,9), (1,8) and (2,7). The equal 2s in the first column are settled
             // by the second, which puts row 3 before row 1.
             num(&r[4], 3, 2, {2, 1, 2, 9, 8, 7});
             vrtcSortrows(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"3x2 [1 2 2 8 7 9]", "3x1 [2 3 1]"}},
        {"ties keep their order", [](Matrix* r) {
             num(&r[4], 3, 2, {2, 1, 2, 9, 8, 7});
             // With column 1 as the sole key, rows 1 and 3 tie and stay in their input order
             // although their second columns would swap them.
             num(&r[5], 1, 1, {1});
             vrtcSortrows(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"3x2 [1 2 2 8 9 7]", "3x1 [2 1 3]"}},
        {"a column list with a descending column", [](Matrix* r) {
             num(&r[4], 3, 2, {2, 1, 2, 7, 8, 9});
             // A negative number sorts that column downward, so among the rows starting with 2 the
             // 9 comes before the 7.
             num(&r[5], 1, 2, {1, -2});
             vrtcSortrows(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"3x2 [1 2 2 8 9 7]", "3x1 [2 3 1]"}},
        {"descending, NaN first", [](Matrix* r) {
             num(&r[4], 3, 1, {1, NAN, 3});
             txt(&r[5], "descend");
             vrtcSortrows(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"3x1 [NaN 3 1]", "3x1 [2 3 1]"}},
        {"rows of a text", [](Matrix* r) {
             // A text is one row of characters, so there is nothing to reorder and 'ba' must not
             // become 'ab'.
             txt(&r[4], "ba");
             vrtcSortrows(&r[0], nullptr, &r[4], nullptr, nullptr);
         }, {"1x2 'ba'"}},
        {"a column of texts", [](Matrix* r) {
             cells(&r[4], 3, 1, {"pear", "fig", "apple"});
             vrtcSortrows(&r[0], &r[1], &r[4], nullptr, nullptr);
         }, {"3x1 {apple|fig|pear}", "3x1 [3 2 1]"}},
    });
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 2, 2, {1, 2, 3, 4});
                  // The matrix has two columns, so 3 is the first number out of range.
                  num(&r[5], 1, 1, {3});
                  vrtcSortrows(&r[0], nullptr, &r[4], &r[5], nullptr);
              }),
              runtimeError("Column sorting vector must contain integers with absolute value between 1 and the number of "
                    "columns in the first argument."));
    // vrtcIssorted returns an int rather than filling a record, so these checks use a frame of
    // their own instead of the table.
    VrtcFrame f;
    Matrix* r = vrtcEnterFrame(&f, 4);
    num(&r[0], 1, 4, {1, 2, 2, NAN});
    EXPECT_EQ(vrtcIssorted(&r[0], nullptr, nullptr), 1);
    // The same row with NaN at its end is sorted upward but not downward, where NaN belongs first.
    txt(&r[1], "descend");
    EXPECT_EQ(vrtcIssorted(&r[0], &r[1], nullptr), 0);
    num(&r[0], 2, 2, {1, 2, 0, 1});
    EXPECT_EQ(vrtcIssorted(&r[0], nullptr, nullptr), 1);  // each column
    // As whole rows, (1,0) comes before (2,1), so the answer is yes. Along dimension 2 the first
    // row reads 1, 0, and the next check gives no.
    txt(&r[1], "rows");
    EXPECT_EQ(vrtcIssorted(&r[0], &r[1], nullptr), 1);
    num(&r[2], 1, 1, {2});
    EXPECT_EQ(vrtcIssorted(&r[0], &r[2], nullptr), 0);  // along rows
    cells(&r[0], 1, 3, {"a", "ab", "b"});
    EXPECT_EQ(vrtcIssorted(&r[0], nullptr, nullptr), 1);
    // An empty has no pair out of order and counts as sorted. num also releases the cell the
    // record held.
    num(&r[0], 0, 0, {});
    EXPECT_EQ(vrtcIssorted(&r[0], nullptr, nullptr), 1);
    vrtcLeaveFrame(&f);
}

TEST_F(Sets, UniqueWithItsOptions) {
    check({
        {"sorted, first occurrences", [](Matrix* r) {
             // The NaNs are not equal to each other, so both stay, with positions 4 and 6. The
             // third output leads back to the input: its entries 2 1 2 3 1 4 pick 3, 1, 3, NaN, 1,
             // NaN from the values.
             num(&r[4], 1, 6, {3, 1, 3, NAN, 1, NAN});
             vrtcUnique(&r[0], &r[1], &r[2], &r[4], nullptr, nullptr, nullptr);
         }, {"1x4 [1 3 NaN NaN]", "4x1 [2 1 4 6]", "6x1 [2 1 2 3 1 4]"}},
        {"values alone of a matrix: a column", [](Matrix* r) {
             // The zeros are equal, and the one kept is the first in storage order, which is -0.
             num(&r[4], 2, 2, {2, -0.0, 2, 0});
             vrtcUnique(&r[0], nullptr, nullptr, &r[4], nullptr, nullptr, nullptr);
         }, {"2x1 [-0 2]"}},
        {"last occurrences", [](Matrix* r) {
             num(&r[4], 1, 5, {3, 1, 3, 2, 1});
             // Positions now name the last occurrence, 5 for the value 1 and 3 for the value 3,
             // while the way back to the input is unaffected.
             txt(&r[5], "last");
             vrtcUnique(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"1x3 [1 2 3]", "3x1 [5 4 3]", "5x1 [3 1 3 2 1]"}},
        {"stable", [](Matrix* r) {
             num(&r[4], 5, 1, {3, 1, 3, 2, 1});
             // Values come in the order they first appear, so the positions rise, 1 2 4.
             txt(&r[5], "stable");
             vrtcUnique(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"3x1 [3 1 2]", "3x1 [1 2 4]", "5x1 [1 2 1 3 2]"}},
        {"rows", [](Matrix* r) {
             // Rows 1 and 3 are both (1,2) and count as one. (0,5) sorts before it, so the
             // positions are 2 and 1.
             num(&r[4], 3, 2, {1, 0, 1, 2, 5, 2});
             txt(&r[5], "rows");
             vrtcUnique(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"2x2 [0 1 5 2]", "2x1 [2 1]", "3x1 [2 1 2]"}},
        {"texts, stable", [](Matrix* r) {
             cells(&r[4], 1, 4, {"b", "a", "b", "c"});
             txt(&r[5], "stable");
             vrtcUnique(&r[0], &r[1], nullptr, &r[4], &r[5], nullptr, nullptr);
         }, {"1x3 {b|a|c}", "3x1 [1 2 4]"}},
        {"a text", [](Matrix* r) {
             txt(&r[4], "hello");
             vrtcUnique(&r[0], nullptr, nullptr, &r[4], nullptr, nullptr, nullptr);
         }, {"1x4 'ehlo'"}},
        {"empties", [](Matrix* r) {
             num(&r[4], 0, 0, {});
             vrtcUnique(&r[0], &r[1], &r[2], &r[4], nullptr, nullptr, nullptr);
             // The second call writes to r[3] so that one case shows both empties: 0x0 stays 0x0
             // and 1x0 stays 1x0, while the position lists are 0x1.
             num(&r[5], 1, 0, {});
             vrtcUnique(&r[3], nullptr, nullptr, &r[5], nullptr, nullptr, nullptr);
         }, {"0x0 []", "0x1 []", "0x1 []", "1x0 []"}},
    });
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 1, 2, {1, 2});
                  txt(&r[5], "legacy");
                  vrtcUnique(&r[0], nullptr, nullptr, &r[4], &r[5], nullptr, nullptr);
              }),
              runtimeError("unique: the options are 'rows', 'sorted', 'stable', 'first' and 'last'"));
}

TEST_F(Sets, IsmemberFindsTheLowestPlace) {
    check({
        {"numbers, NaN never a member", [](Matrix* r) {
             // 5 stands at places 2 and 4 and gives 2, the lower one. NaN gives 0 although the
             // second argument has one, as NaN equals nothing.
             num(&r[4], 2, 2, {5, NAN, 3, 4});
             num(&r[5], 1, 5, {3, 5, NAN, 5, 3});
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"2x2 [1 0 1 0]", "2x2 [2 0 1 0]"}},
        {"complex parts both compared", [](Matrix* r) {
             // 1+i and 1-i agree in real part and magnitude, so comparing either of those alone
             // would match the first element too.
             complexRow(&r[4], {1, 1}, {1, -1});
             complexRow(&r[5], {1}, {-1});
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"1x2 [0 1]", "1x2 [0 1]"}},
        {"rows", [](Matrix* r) {
             // The rows sought are (1,2) and (5,5). The list has (1,2) at both 2 and 3, and the
             // lower place is returned.
             num(&r[4], 2, 2, {1, 5, 2, 5});
             num(&r[5], 3, 2, {5, 1, 1, 5, 2, 2});
             txt(&r[6], "rows");
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], &r[6]);
         }, {"2x1 [1 1]", "2x1 [2 1]"}},
        {"a text in a cell", [](Matrix* r) {
             // Against a cell the text is a single member, so the answer is 1x1. Against another
             // text, in the last case, its characters are looked up one by one.
             txt(&r[4], "bc");
             cells(&r[5], 1, 3, {"a", "bc", "bc"});
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"1x1 [1]", "1x1 [2]"}},
        {"a cell in a cell", [](Matrix* r) {
             cells(&r[4], 2, 1, {"q", "a"});
             cells(&r[5], 1, 2, {"a", "b"});
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"2x1 [0 1]", "2x1 [0 1]"}},
        {"characters of a text", [](Matrix* r) {
             txt(&r[4], "abc");
             txt(&r[5], "cb");
             vrtcIsMember(&r[0], &r[1], &r[4], &r[5], nullptr);
         }, {"1x3 [0 1 1]", "1x3 [0 2 1]"}},
    });
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 1, 2, {1, 2});
                  num(&r[5], 1, 3, {1, 2, 3});
                  txt(&r[6], "rows");
                  vrtcIsMember(&r[0], nullptr, &r[4], &r[5], &r[6]);
              }),
              runtimeError("ismember: the inputs must have the same number of columns with 'rows'"));
}

TEST_F(Sets, IntersectUnionSetdiffSetxor) {
    check({
        {"intersect", [](Matrix* r) {
             // 3 occurs twice in the first argument and is reported at its first place, 3. The
             // NaNs on both sides don't meet.
             num(&r[4], 1, 5, {5, 1, 3, 3, NAN});
             num(&r[5], 1, 4, {3, 5, 7, NAN});
             vrtcIntersect(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"1x2 [3 5]", "2x1 [3 1]", "2x1 [1 2]"}},
        {"intersect of a row and a column gives a column", [](Matrix* r) {
             num(&r[4], 1, 2, {2, 1});
             num(&r[5], 2, 1, {1, 2});
             vrtcIntersect(&r[0], nullptr, nullptr, &r[4], &r[5], nullptr, nullptr);
         }, {"2x1 [1 2]"}},
        {"union keeps every NaN; values of both from a", [](Matrix* r) {
             // 5 is in both arguments and is credited to the first, so the last output lists just
             // 2 and NaN, at places 1 and 3 of the second.
             num(&r[4], 1, 3, {5, NAN, 1});
             num(&r[5], 1, 3, {2, 5, NAN});
             vrtcUnion(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"1x5 [1 2 5 NaN NaN]", "3x1 [3 1 2]", "2x1 [1 3]"}},
        {"union, stable", [](Matrix* r) {
             // The first argument's new values come first, 5 and 1, followed by what the second
             // adds, 2.
             num(&r[4], 1, 3, {5, 1, 5});
             num(&r[5], 1, 2, {2, 1});
             txt(&r[6], "stable");
             vrtcUnion(&r[0], &r[1], &r[2], &r[4], &r[5], &r[6], nullptr);
         }, {"1x3 [5 1 2]", "2x1 [1 2]", "1x1 [1]"}},
        {"union with [] is a row", [](Matrix* r) {
             num(&r[4], 0, 0, {});
             num(&r[5], 1, 2, {2, 2});
             vrtcUnion(&r[0], nullptr, nullptr, &r[4], &r[5], nullptr, nullptr);
         }, {"1x1 [2]"}},
        {"setdiff follows a", [](Matrix* r) {
             // The result is a row like the first argument even though the second is a column. 3
             // and 5 remain, from places 3 and 1.
             num(&r[4], 1, 4, {5, 1, 3, 9});
             num(&r[5], 3, 1, {1, 2, 9});
             vrtcSetdiff(&r[0], &r[1], &r[4], &r[5], nullptr, nullptr);
         }, {"1x2 [3 5]", "2x1 [3 1]"}},
        {"setdiff, nothing left", [](Matrix* r) {
             num(&r[4], 3, 1, {1, 1, 2});
             num(&r[5], 1, 2, {2, 1});
             vrtcSetdiff(&r[0], &r[1], &r[4], &r[5], nullptr, nullptr);
         }, {"0x1 []", "0x1 []"}},
        {"setxor by rows", [](Matrix* r) {
             // The row (3,4) is on both sides and drops out. (0,0) from the second argument sorts
             // before (1,2) from the first, and each position refers to its own argument.
             num(&r[4], 2, 2, {1, 3, 2, 4});
             num(&r[5], 2, 2, {3, 0, 4, 0});
             txt(&r[6], "rows");
             vrtcSetxor(&r[0], &r[1], &r[2], &r[4], &r[5], &r[6], nullptr);
         }, {"2x2 [0 1 0 2]", "1x1 [1]", "1x1 [2]"}},
        {"texts: a cell and a text", [](Matrix* r) {
             // The plain text joins as one member beside the cell's texts.
             cells(&r[4], 1, 3, {"b", "a", "b"});
             txt(&r[5], "c");
             vrtcUnion(&r[0], &r[1], &r[2], &r[4], &r[5], nullptr, nullptr);
         }, {"1x3 {a|b|c}", "2x1 [2 1]", "1x1 [1]"}},
        {"texts, setdiff, stable", [](Matrix* r) {
             cells(&r[4], 3, 1, {"z", "a", "m"});
             cells(&r[5], 1, 1, {"a"});
             txt(&r[6], "stable");
             vrtcSetdiff(&r[0], &r[1], &r[4], &r[5], &r[6], nullptr);
         }, {"2x1 {z|m}", "2x1 [1 3]"}},
    });
    // A cell beside a number has no common order, so the mix is refused under the function's own
    // name.
    EXPECT_EQ(failure([](Matrix* r) {
                  cells(&r[4], 1, 1, {"a"});
                  num(&r[5], 1, 1, {1});
                  vrtcIntersect(&r[0], nullptr, nullptr, &r[4], &r[5], nullptr, nullptr);
              }),
              runtimeError("intersect: the arguments must be texts or cell arrays of texts"));
}

TEST_F(Sets, Sub2indAndInd2sub) {
    check({
        {"two subscripts", [](Matrix* r) {
             // The index is i + (j - 1) * 3 for a 3x4: (3,4) gives 3 + 9 = 12 and (2,2) gives 2 +
             // 3 = 5.
             num(&r[4], 1, 2, {3, 4});
             num(&r[5], 1, 3, {1, 3, 2});
             num(&r[6], 1, 3, {1, 4, 2});
             Matrix* args[] = {&r[4], &r[5], &r[6]};
             vrtcSub2ind(&r[0], 3, args);
         }, {"1x3 [1 12 5]"}},
        {"three subscripts, and fewer than the extents", [](Matrix* r) {
             // With three extents, (2,3,4) in a 2x3x4 is 2 + 2 * 2 + 3 * 6 = 24. The pair (2,12)
             // treats the array as 2x12 and gives 2 + 11 * 2 = 24 as well.
             num(&r[4], 1, 3, {2, 3, 4});
             num(&r[5], 1, 1, {2});
             num(&r[6], 1, 1, {3});
             num(&r[7], 1, 1, {4});
             Matrix* args[] = {&r[4], &r[5], &r[6], &r[7]};
             vrtcSub2ind(&r[0], 4, args);
             num(&r[6], 1, 1, {12});  // over the last two extents
             vrtcSub2ind(&r[1], 3, args);
         }, {"1x1 [24]", "1x1 [24]"}},
        {"[r, c] of a 3x4", [](Matrix* r) {
             // Index 4 is the first element of column 2 and 12 the last of column 4, since a
             // column holds 3.
             num(&r[4], 1, 2, {3, 4});
             num(&r[5], 2, 1, {4, 12});
             Matrix* out[] = {&r[0], &r[1]};
             vrtcInd2sub(2, out, &r[4], &r[5]);
         }, {"2x1 [1 3]", "2x1 [2 4]"}},
        {"three outputs of two extents; one output", [](Matrix* r) {
             // From zero, 7 is 6 = 0 + 1 * 2 + 1 * 4, which gives the subscripts 1, 2, 2. With a
             // single output the index comes back as it is.
             num(&r[4], 1, 3, {2, 2, 2});
             num(&r[5], 1, 1, {7});
             Matrix* out[] = {&r[0], &r[1], &r[2]};
             vrtcInd2sub(3, out, &r[4], &r[5]);
             Matrix* one[] = {&r[3]};
             vrtcInd2sub(1, one, &r[4], &r[5]);
         }, {"1x1 [1]", "1x1 [2]", "1x1 [2]", "1x1 [7]"}},
        {"two outputs of three extents", [](Matrix* r) {
             // The last output takes in the remaining extents, so the array counts as 2x4 and
             // index 7 is row 1, column 4.
             num(&r[4], 1, 3, {2, 2, 2});
             num(&r[5], 1, 1, {7});
             Matrix* out[] = {&r[0], &r[1]};
             vrtcInd2sub(2, out, &r[4], &r[5]);
         }, {"1x1 [1]", "1x1 [4]"}},
    });
    // sub2ind([3 4], i, j) of subscripts out of range, not whole, of two sizes.
    static const struct {
        // Room for two values; count says how many are used, so the second 0 in the first two
        // entries is filler.
        double i[2];
        int count;
        const char* error;
    } kBad[] = {{{4, 0}, 1, "Out of range subscript."},
                {{1.5, 0}, 1, "Subscript indices must either be real positive integers or logicals."},
                {{1, 2}, 2, "The subscript vectors must all be of the same size."}};
    // Static, like the table, because the lambda must convert to a plain function pointer and so
    // cannot capture a local loop variable.
    static int bad;
    for (bad = 0; bad < 3; ++bad)
        EXPECT_EQ(failure([](Matrix* r) {
                      num(&r[4], 1, 2, {3, 4});
                      num(&r[5], 1, kBad[bad].count, {kBad[bad].i[0], kBad[bad].i[1]});
                      // The second subscript is a valid 1x1, so each entry's report comes from its
                      // first one: too large, not whole, or 1x2 against 1x1.
                      num(&r[6], 1, 1, {1});
                      Matrix* args[] = {&r[4], &r[5], &r[6]};
                      vrtcSub2ind(&r[0], 3, args);
                  }),
                  runtimeError(kBad[bad].error));
    EXPECT_EQ(failure([](Matrix* r) {
                  num(&r[4], 1, 2, {3, 4});
                  // A 3x4 has 12 elements, so 13 is the first index past its end.
                  num(&r[5], 1, 1, {13});
                  Matrix* out[] = {&r[0], &r[1]};
                  vrtcInd2sub(2, out, &r[4], &r[5]);
              }),
              runtimeError("Index exceeds number of array elements."));
}

}  // namespace
