// The runner's literals: the host matrix each form gives (shape, elements,
// text or not), and the refusals with their positions.
#include <cmath>
#include <limits>

#include "literal.hpp"
#include "qornu.h"
#include "vrt_test.hpp"

namespace {

// Shorthand for the tables below. Infinities can be compared with ==, NaN cannot, which is why the
// elements go through same().
constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// One literal with the matrix it must become. re holds m * n values even for an empty shape, where
// that is none. A non-empty im needs as many values as re, because the test indexes both with the
// same k.
struct Case {
    const char* literal;
    int m, n;
    std::vector<double> re;  // column order
    std::vector<double> im;  // empty for a real result
    bool text;
};

// Character codes of s.
std::vector<double> codes(const std::string& s) { return std::vector<double>(s.begin(), s.end()); }

// Elements are listed down the columns, though a literal is written row by row: [1 2i; 3-4i pi] is
// stored as 1, 3-4i, 2i, pi, hence re {1, 3, 0, pi} and im {0, -4, 2, 0}. One complex element
// gives the whole matrix an imaginary part, with zeros for the real ones. Empty parts add no
// width: [65 'b' ''] has 1 + 1 + 0 = 2 columns.
const Case kCases[] = {
    {"pi", 1, 1, {3.141592653589793}, {}, false},
    {"-pi", 1, 1, {-3.141592653589793}, {}, false},
    {"true", 1, 1, {1}, {}, false},
    {"false", 1, 1, {0}, {}, false},
    {"[inf -Inf NaN nan]", 1, 4, {kInf, -kInf, kNaN, kNaN}, {}, false},
    {"[1 2i; 3-4i pi]", 2, 2, {1, 3, 0, 3.141592653589793}, {0, -4, 2, 0}, false},
    {"'it''s'", 1, 4, codes("it's"), {}, true},
    {"''", 0, 0, {}, {}, true},
    {"\"say \"\"hi\"\"\"", 1, 8, codes("say \"hi\""), {}, true},
    {"\"a\\tb\\n\\\\\\x41\\101\\0\"", 1, 8, {'a', '\t', 'b', '\n', '\\', 'A', 'A', 0}, {}, true},
    {"\"it's\"", 1, 4, codes("it's"), {}, true},
    {"'a\\tb'", 1, 4, codes("a\\tb"), {}, true},
    // Rows of texts, in column order; a number among texts is a code.
    {"[\"ab\"; \"cd\"]", 2, 2, codes("acbd"), {}, true},
    {"['ab' 'c'; 'xyz']", 2, 3, codes("axbycz"), {}, true},
    {"[65 'b' '']", 1, 2, codes("Ab"), {}, true},
    {"1:5", 1, 5, {1, 2, 3, 4, 5}, {}, false},
    {"0:0.1:0.3", 1, 4, {0, 0.1, 0.2, 0.3}, {}, false},  // the last is the stop itself
    {"10 : -3 : 1", 1, 4, {10, 7, 4, 1}, {}, false},
    {"5:1", 0, 0, {}, {}, false},
    {"[1:3; 4:6]", 2, 3, {1, 4, 2, 5, 3, 6}, {}, false},
    {"[0:2 pi]", 1, 4, {0, 1, 2, 3.141592653589793}, {}, false},
    {"zeros(2)", 2, 2, {0, 0, 0, 0}, {}, false},
    {"ones(2, 3)", 2, 3, {1, 1, 1, 1, 1, 1}, {}, false},
    {"eye(3)", 3, 3, {1, 0, 0, 0, 1, 0, 0, 0, 1}, {}, false},
    {"eye([2 3])", 2, 3, {1, 0, 0, 1, 0, 0}, {}, false},
    {"eye(3, 2)", 3, 2, {1, 0, 0, 0, 1, 0}, {}, false},
    {"zeros()", 1, 1, {0}, {}, false},
    {"zeros(0, 3)", 0, 3, {}, {}, false},
    {"ones(-2)", 0, 0, {}, {}, false},
    {"true(1, 2)", 1, 2, {1, 1}, {}, false},
    {"NaN(2, 1)", 2, 1, {kNaN, kNaN}, {}, false},
    {"[eye(2) zeros(2, 1); 7:9]", 3, 3, {1, 0, 7, 0, 1, 8, 0, 0, 9}, {}, false},
    {"[[1 2] []; [3, 4]]", 2, 2, {1, 3, 2, 4}, {}, false},
};

// Equality without a tolerance, except that two NaNs count as equal. 0 and -0 compare equal, so
// the sign of a zero is not tested.
bool same(double a, double b) { return (std::isnan(a) && std::isnan(b)) || a == b; }

TEST(Literal, EachFormGivesTheLanguagesValue) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.literal);
        Matrix* a = qornu::parseLiteral(c.literal);
        // The shape and the null check of pi are ASSERTs, since the loop below indexes pr and pi
        // by the table's sizes and would read outside the arrays on a mismatch.
        ASSERT_EQ(a->m, c.m);
        ASSERT_EQ(a->n, c.n);
        EXPECT_EQ(a->string_flag, c.text ? 1 : 0);
        // Checks the table row itself: the loop runs over re, so a short list would leave elements
        // untested.
        ASSERT_EQ(c.re.size(), static_cast<std::size_t>(c.m) * c.n);
        // A real literal must have no imaginary array at all, not one filled with zeros.
        ASSERT_EQ(a->pi != nullptr, !c.im.empty());
        for (std::size_t k = 0; k < c.re.size(); ++k) {
            EXPECT_TRUE(same(a->pr[k], c.re[k])) << "element " << k << ": " << a->pr[k];
            if (!c.im.empty()) {
                EXPECT_EQ(a->pi[k], c.im[k]) << "element " << k;
            }
        }
        hstFreeMatrix(a);
    }
}

// The range's elements are libvrt's own, as compiled code builds them.
// Cells and structures become the host's own values, element by element.
TEST(Literal, CellsAndStructuresAreHostValues) {
    // Counted before either literal is read, so the comparison at the end shows that freeing the
    // outer matrix also released the nested elements.
    const long live = qornuLiveBlocks();
    // Items are stored down the columns: row r, column c is at r + c * m, so 'two' in row 0,
    // column 1 lands at 0 + 1 * 2 = 2.
    Matrix* c = qornu::parseLiteral("{1, 'two'; [3 4], {}}");
    ASSERT_TRUE(c->flags & QORNU_CELL);
    EXPECT_EQ(c->m, 2);
    EXPECT_EQ(c->n, 2);
    EXPECT_EQ(qornuItems(c)[1]->n, 2);                           // [3 4], column-major second
    EXPECT_EQ(qornuItems(c)[2]->string_flag, 1);                 // 'two'
    EXPECT_TRUE(qornuItems(c)[3]->flags & QORNU_CELL);           // {}
    hstFreeMatrix(c);
    Matrix* s = qornu::parseLiteral("struct('a', 1, 'name', {2, 'x'})");
    ASSERT_TRUE(s->flags & QORNU_STRUCT);
    // The cell {2, 'x'} stays whole as the value of its field, so there are two fields with one
    // item each.
    ASSERT_EQ(qornuFieldCount(s), 2);
    EXPECT_STREQ(qornuNames(s)[1], "name");
    EXPECT_EQ(qornuItems(s)[0]->pr[0], 1.0);
    EXPECT_TRUE(qornuItems(s)[1]->flags & QORNU_CELL);
    hstFreeMatrix(s);
    EXPECT_EQ(qornuLiveBlocks(), live);
}

TEST(Literal, RangesAreTheLibrarysRanges) {
    Matrix* a = qornu::parseLiteral("-1.5:0.7:3");
    vrt_test::Rec r;
    // The step does not meet the stop: from -1.5 by 0.7 the seventh and last element is about 2.7.
    // Comparing exactly shows that the literal rounds just as the library does.
    vrtColon(r, -1.5, 0.7, 3);
    ASSERT_EQ(a->n, r->n);
    for (int k = 0; k < a->n; ++k) EXPECT_EQ(a->pr[k], r->pr[k]);
    hstFreeMatrix(a);
    // An endless range is raised through the host's error channel, not thrown as a LiteralError,
    // so it has no place in the table of refusals.
    EXPECT_RAISES(qornu::parseLiteral("1:Inf"),
                  "Runtime Error: Matrix too large: 1xInf\n(compiling with -l may give line number)");
}

TEST(Literal, RefusalsNameThePosition) {
    struct Refusal {
        const char* literal;
        std::size_t position;
        const char* what;
    };
    // Positions count from 1 and may lie one past the end: zeros(2 has 7 characters and its
    // missing parenthesis is reported at 8. Faults of a whole construct point to its start, as
    // with the unterminated text at 1, while a bad escape points to the letter after the
    // backslash.
    const Refusal kRefusals[] = {
        {"piece", 1, "unknown name 'piece'"},
        {"rand(2)", 1, "unknown function 'rand'"},
        {"zeros(2.5)", 1, "sizes must be whole numbers"},
        {"ones(NaN)", 1, "sizes must be whole numbers"},
        {"zeros(1, 2, 3)", 1, "zeros takes two sizes here"},
        {"zeros(65536)", 1, "too many elements"},
        {"zeros('ab')", 7, "a size is a number"},
        {"zeros(2", 8, "missing ')'"},
        {"1:2i", 3, "a range takes real numbers"},
        {"1:2:3:4", 6, "a range has at most three parts"},
        {"\"a\\qb\"", 4, "unknown escape '\\q'"},
        {"\"abc", 1, "unterminated text"},
        {"['ab'; 'c']", 8, "rows of different lengths"},
        {"[zeros(2) 1]", 11, "elements of a row have different heights"},
        {"['a' 1i]", 1, "a text cannot hold complex numbers"},
        {"[1 2", 5, "missing ']'"},
        {"[1 2]x", 6, "unexpected character after the literal"},
        {"[1'a']", 3, "expected a separator between elements"},
        {"{1, 2; 3}", 1, "rows of a cell have different lengths"},
        {"{1, [2 3}", 9, "expected a separator between elements"},
        {"struct('a')", 11, "expected ',' and the field's value"},
        {"struct(1, 2)", 8, "expected a field name as text"},
    };
    for (const Refusal& r : kRefusals) {
        SCOPED_TRACE(r.literal);
        try {
            // The free matters only if the literal is wrongly accepted; a refusal throws before
            // there is a matrix.
            hstFreeMatrix(qornu::parseLiteral(r.literal));
            ADD_FAILURE() << "read without a refusal";
        } catch (const qornu::LiteralError& e) {
            EXPECT_EQ(e.what, r.what);
            EXPECT_EQ(e.position, r.position);
        }
    }
    // A refusal inside a cell or a structure releases what was built of it.
    const long live = qornuLiveBlocks();
    // Both texts fail late, after nested values exist: the first lacks only its closing brace, the
    // second has stored the cell for 'a' when 'b' turns out to have no value.
    for (const char* text : {"{1, {2, 'x'}, struct('a', {3})", "struct('a', {1, 2}, 'b')"}) {
        try {
            hstFreeMatrix(qornu::parseLiteral(text));
            ADD_FAILURE() << "read without a refusal: " << text;
        } catch (const qornu::LiteralError&) {
        }
    }
    EXPECT_EQ(qornuLiveBlocks(), live);
    // Brackets nest to a bound, never as deep as the input.
    try {
        // Input this deep must end in an ordinary refusal instead of exhausting the call stack by
        // recursion.
        hstFreeMatrix(qornu::parseLiteral(std::string(100000, '[')));
        ADD_FAILURE() << "read without a refusal";
    } catch (const qornu::LiteralError& e) {
        EXPECT_EQ(e.what, "brackets nested too deeply");
    }
}

}  // namespace
