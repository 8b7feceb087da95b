// The functions of cells and structures (cell_functions.cpp) on boxes
// made here as compiled code makes them: results, the language's errors,
// results written over an argument, and nothing leaked when a report or a
// failed allocation abandons one half done (under the throwing handler and
// under a longjmp host).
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

// The test's records are its own, outside any frame: a report in a
// failure() check releases the frames only.
class CellFunctions : public vrtcrt_test::SupportTest {
protected:
    // The base fixture is set up first, then each record is made never set, so a test starts with
    // records that hold nothing and that any builder or function may write into.
    void SetUp() override {
        SupportTest::SetUp();
        for (Matrix& m : records_) {
            m = vrtInitialMatrix;
            m.flags = NEVER_SET;
        }
    }
    // No frame owns these records, so this loop is what releases them. It runs before the base
    // class's teardown, the reverse of the order in SetUp.
    void TearDown() override {
        for (Matrix& m : records_) vrtcFree(&m);
        SupportTest::TearDown();
    }
    // The helpers take consecutive records from a given start, so the count limits what a test can
    // build: a three-field makeStruct starting at r_[1] uses r_[1] to r_[6].
    Matrix records_[8];
    Matrix* r_ = records_;

private:
};

// ---- Builders and readers ------------------------------------------------------

// The builders hold nothing with a destructor (initializer lists live on
// the stack), so that a report may leave them by longjmp.

// A m x n cell of texts (column-major).
void cellOf(Matrix* c, int m, int n, std::initializer_list<const char*> texts) {
    // The list must hold at least m * n texts, since its size is not compared. Item k is row k % m
    // of column k / m, so {"ab", "AB", "x", "ab"} as a 2x2 cell puts "AB" at (2, 1) and "x" at (1,
    // 2).
    VrtcBox* box = vrtcNewBox(c, VRTC_CELL, m, n, 0);
    for (int k = 0; k < m * n; ++k) vrtCreateString(&box->items[k], texts.begin()[k]);
}

// A m x n matrix of zeros in a, whatever a carried (a box goes first).
void zeros(Matrix* a, int m, int n) {
    vrtcFree(a);
    vrtZerosMN(a, m, n);
}

// Goes through zeros, which frees the record first, so a record that held a cell or a text earlier
// in the test can be refilled without further care.
void rowOf(Matrix* a, std::initializer_list<double> values) {
    zeros(a, 1, static_cast<int>(values.size()));
    for (std::size_t k = 0; k < values.size(); ++k) a->pr[k] = values.begin()[k];
}

// Frees the record before writing the text, for the same reason as zeros. The text is a C string,
// so it cannot carry a zero character.
void textOf(Matrix* a, const char* s) {
    vrtcFree(a);
    vrtCreateString(a, s);
}

// A text's characters column-major; "<not a text>" for anything else.
std::string str(Matrix* a) {
    // The kind is tested before the characters are read. A wrong kind comes back as a marker text,
    // which shows up in a failed comparison instead of passing for characters.
    if (vrtcIsBoxed(a) || (a->flags & NEVER_SET) || a->string_flag != 1) return "<not a text>";
    std::string s;
    for (int k = 0; k < a->m * a->n; ++k) s += static_cast<char>(a->pr[k]);
    return s;
}

// A cell's shape and texts: "2x1: a|bc".
std::string cellText(Matrix* c) {
    if (vrtcKind(c) != VRTC_CELL) return "<not a cell>";
    const VrtcBox* box = vrtcBoxOf(c);
    std::string s = std::to_string(box->m) + "x" + std::to_string(box->n) + ":";
    // The first item follows a blank and later ones a bar. A cell holding one empty text therefore
    // prints as "1x1: " with a trailing blank, while a cell without items prints as "1x0:" with
    // none; the expected texts depend on that difference.
    for (int k = 0; k < box->m * box->n; ++k) s += (k ? "|" : " ") + str(&box->items[k]);
    return s;
}

// Copies the real parts in column-major order, so [1 2; 3 4] reads as 1, 3, 2, 4. Imaginary parts
// are not looked at, and the record must be a plain matrix, not a box.
std::vector<double> values(Matrix* a) { return std::vector<double>(a->pr, a->pr + a->m * a->n); }
// Asks vrtcRows and vrtcColumns instead of reading m and n, so that the same helper serves cells
// and structures as well as matrices.
std::string shape(Matrix* a) { return std::to_string(vrtcRows(a)) + "x" + std::to_string(vrtcColumns(a)); }


// ---- Making cells ----------------------------------------------------------------

TEST_F(CellFunctions, CellGivesEmptyItemsOfTheAskedShape) {
    // The argument lists refer to arrays that live as long as the cases array initialised here. A
    // Case copied to somewhere that outlives it would be left with a dangling list.
    struct Case {
        std::initializer_list<double> args;
        bool asRow;
        const char* shape;
    } cases[] = {{{2}, false, "2x2"}, {{2, 3}, false, "2x3"}, {{3, 1}, true, "3x1"}, {{-1}, false, "0x0"}, {{}, false, "0x0"}};
    // One number n asks for n x n, so {2} gives 2x2. A negative size counts as zero, and no
    // argument at all gives 0x0.
    for (const Case& c : cases) {
        Matrix* args[2] = {&r_[1], &r_[2]};
        int count = static_cast<int>(c.args.size());
        // Here both sizes travel in one argument: {3, 1} becomes a 1x2 matrix and the count passed
        // on is 1, not 2.
        if (c.asRow) {
            rowOf(&r_[1], c.args);
            count = 1;
        } else {
            for (int k = 0; k < count; ++k) vrtCreateRealScalar(args[k], c.args.begin()[k]);
        }
        vrtcCell(&r_[0], count, args);
        EXPECT_EQ(vrtcKind(&r_[0]), VRTC_CELL);
        EXPECT_EQ(shape(&r_[0]), c.shape);
        // An empty cell has no first item to look at. In the others the item must still be marked
        // never set, which is what makes it read as [].
        if (vrtcRows(&r_[0]) > 0) {
            EXPECT_TRUE(vrtcBoxOf(&r_[0])->items[0].flags & NEVER_SET);
        }
    }
    // The lambda captures nothing and works on the records handed to it, not on r_. It holds no
    // object with a destructor, because the report may leave it by longjmp.
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateRealScalar(&r[1], 1.5);
                  Matrix* a[] = {&r[1]};
                  vrtcCell(&r[0], 1, a);
              }),
              runtimeError("Size arguments must be integers"));
}

TEST_F(CellFunctions, Num2cellPutsEachElementInItsOwnItem) {
    zeros(&r_[1], 2, 2);
    // Column-major storage of [1 2; 3 4]. Item 1 of the result is therefore element (2, 1), the
    // value 3, and item 2 is element (1, 2).
    r_[1].pr[0] = 1, r_[1].pr[1] = 3, r_[1].pr[2] = 2, r_[1].pr[3] = 4;
    vrtcNum2cell(&r_[0], &r_[1]);
    EXPECT_EQ(shape(&r_[0]), "2x2");
    EXPECT_EQ(vrtcBoxOf(&r_[0])->items[1].pr[0], 3.0);
    EXPECT_EQ(vrtcBoxOf(&r_[0])->items[2].m, 1);
    // A text's characters stay texts; a complex element keeps its part.
    textOf(&r_[1], "ab");
    vrtcNum2cell(&r_[0], &r_[1]);
    EXPECT_EQ(cellText(&r_[0]), "1x2: a|b");
    vrtcPrepare(&r_[1], 1);
    zeros(&r_[1], 1, 1);
    // zeros has just replaced the record, so the imaginary part must be made again here before pi
    // is written below.
    vrtcPrepare(&r_[1], 1);
    r_[1].pr[0] = 1, r_[1].pi[0] = -2;
    // Source and result are one record: the elements have to be read before the new cell takes
    // their place. The imaginary part -2 surviving shows that they were.
    vrtcNum2cell(&r_[1], &r_[1]);  // over its argument
    EXPECT_EQ(vrtcBoxOf(&r_[1])->items[0].pi[0], -2.0);
}

TEST_F(CellFunctions, CellstrAndCharConvertRowsBothWays) {
    // The two blanks at the end go, the one inside stays.
    textOf(&r_[1], "ab c  ");
    vrtcCellstr(&r_[0], &r_[1]);
    EXPECT_EQ(cellText(&r_[0]), "1x1: ab c");
    // A two-row text: each row loses its trailing blanks.
    Matrix* rows[] = {&r_[2], &r_[3]};
    textOf(&r_[2], "one");
    textOf(&r_[3], "x");
    vrtcChar(&r_[1], 2, rows);
    // The rows are "one" and "x" padded to "x  ". Read down the columns that is o x, n blank, e
    // blank, hence "oxn e ".
    EXPECT_EQ(str(&r_[1]), "oxn e ");
    vrtcCellstr(&r_[0], &r_[1]);
    EXPECT_EQ(cellText(&r_[0]), "2x1: one|x");
    // char of a cell pads to the longest; an empty text is a blank row.
    cellOf(&r_[1], 1, 3, {"a", "", "bcd"});
    Matrix* one[] = {&r_[1]};
    vrtcChar(&r_[0], 1, one);
    EXPECT_EQ(shape(&r_[0]), "3x3");
    // Rows "a  ", three blanks and "bcd", read by columns: "a b", then "  c", then "  d".
    EXPECT_EQ(str(&r_[0]), "a b  c  d");
    // char of codes, and of '' alone.
    rowOf(&r_[1], {72, 105});
    vrtcChar(&r_[0], 1, one);
    EXPECT_EQ(str(&r_[0]), "Hi");
    textOf(&r_[1], "");
    vrtcChar(&r_[0], 1, one);
    // An empty text given on its own makes no row, unlike the empty item of the cell above, which
    // became a blank one.
    EXPECT_EQ(shape(&r_[0]), "0x0");
    // The first item is a proper text and the second a number, so the error has to come from
    // looking at the items and not just at the argument's kind.
    EXPECT_EQ(failure([](Matrix* r) {
                  VrtcBox* c = vrtcNewBox(&r[1], VRTC_CELL, 1, 2, 0);
                  vrtCreateString(&c->items[0], "a");
                  vrtCreateRealScalar(&c->items[1], 1.0);
                  Matrix* a[] = {&r[1]};
                  vrtcChar(&r[0], 1, a);
              }),
              runtimeError("Cell elements must be character arrays."));
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateRealScalar(&r[1], 5.0);
                  vrtcCellstr(&r[0], &r[1]);
              }),
              runtimeError("cellstr: the argument must be a text or a cell array of texts"));
}

TEST_F(CellFunctions, Cell2matJoinsTheBlocksAsBracketsDo) {
    // Items are numbered down the columns, so items 0 and 1 are the left-hand blocks. The joined
    // matrix is [1 2 3; 4 5 6], which values() reads as 1, 4, 2, 5, 3, 6.
    VrtcBox* c = vrtcNewBox(&r_[1], VRTC_CELL, 2, 2, 0);
    rowOf(&c->items[0], {1, 2});  // (1, 1)
    rowOf(&c->items[1], {4, 5});  // (2, 1)
    rowOf(&c->items[2], {3});     // (1, 2)
    rowOf(&c->items[3], {6});     // (2, 2)
    vrtcCell2mat(&r_[0], &r_[1]);
    EXPECT_EQ(shape(&r_[0]), "2x3");
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1, 4, 2, 5, 3, 6}));
    // The empty text adds no columns, and the result is still marked as a text, or str() would
    // return its marker.
    cellOf(&r_[1], 1, 3, {"ab", "", "cd"});
    vrtcCell2mat(&r_[1], &r_[1]);  // over its argument
    EXPECT_EQ(str(&r_[1]), "abcd");
    vrtcNewBox(&r_[1], VRTC_CELL, 0, 0, 0);
    vrtcCell2mat(&r_[0], &r_[1]);
    EXPECT_EQ(shape(&r_[0]), "0x0");
    // The upper block is two columns wide and the lower one a single column. The whole message is
    // compared, without runtimeError(), because the report is not one of the runtime's own.
    EXPECT_EQ(failure([](Matrix* r) {
                  VrtcBox* b = vrtcNewBox(&r[1], VRTC_CELL, 2, 1, 0);
                  rowOf(&b->items[0], {1, 2});
                  rowOf(&b->items[1], {3});
                  vrtcCell2mat(&r[0], &r[1]);
              }),
              // libvrt's own report of [a; b], as brackets give it
              "Runtime Error: Array shape mismatch:\n    [ ... ; ... ] column build  combines 1x2 with 1x1\n, line 7");
    // A cell inside the cell is refused even though it is the sole block and there would be
    // nothing to join it with.
    EXPECT_EQ(failure([](Matrix* r) {
                  VrtcBox* b = vrtcNewBox(&r[1], VRTC_CELL, 1, 1, 0);
                  vrtcNewBox(&b->items[0], VRTC_CELL, 1, 1, 0);
                  vrtcCell2mat(&r[0], &r[1]);
              }),
              runtimeError("cell2mat: cell arrays of cell arrays, structures or handles cannot be joined"));
}

// ---- Structures ------------------------------------------------------------------------

// struct(args...) from texts and values given as C++ builders.
void makeStruct(Matrix* dst, Matrix* r, std::initializer_list<const char*> names,
                std::initializer_list<void (*)(Matrix*)> vals) {
    // Room for four name and value pairs. The caller must supply 2 * fields records from r on, and
    // dst must lie outside them, since they are the arguments while vrtcStruct runs.
    Matrix* args[8];
    const int fields = static_cast<int>(names.size());
    for (int f = 0; f < fields; ++f) {
        textOf(&r[2 * f], names.begin()[f]);
        // A value builder may be a bare vrtCreateRealScalar, which textOf's freeing does not
        // cover, so whatever an earlier call left in the record is released here.
        vrtcFree(&r[2 * f + 1]);
        vals.begin()[f](&r[2 * f + 1]);
        args[2 * f] = &r[2 * f];
        args[2 * f + 1] = &r[2 * f + 1];
    }
    // Name f sits at args[2 * f] and its value right after it, so the count passed is the number
    // of arguments, twice the number of fields.
    vrtcStruct(dst, 2 * fields, args);
}

TEST_F(CellFunctions, StructMakesScalarsArraysAndCellFields) {
    makeStruct(&r_[0], &r_[1], {"a", "b"}, {[](Matrix* v) { vrtCreateRealScalar(v, 1.0); }, [](Matrix* v) { textOf(v, "x"); }});
    VrtcBox* s = vrtcBoxOf(&r_[0]);
    ASSERT_EQ(vrtcKind(&r_[0]), VRTC_STRUCT);
    EXPECT_EQ(shape(&r_[0]), "1x1");
    EXPECT_EQ(s->fields, 2);
    EXPECT_STREQ(s->names[1], "b");
    EXPECT_EQ(str(&s->items[1]), "x");
    // A cell of values gives a structure array; a 1x1 cell its one value
    // to every element; {{1, 2}} a cell field.
    makeStruct(&r_[0], &r_[1], {"a", "b", "c"},
               {[](Matrix* v) { cellOf(v, 1, 2, {"p", "q"}); }, [](Matrix* v) { cellOf(v, 1, 1, {"same"}); },
                [](Matrix* v) { vrtcNewBox(&vrtcNewBox(v, VRTC_CELL, 1, 1, 0)->items[0], VRTC_CELL, 1, 2, 0); }});
    s = vrtcBoxOf(&r_[0]);
    EXPECT_EQ(shape(&r_[0]), "1x2");
    // Field f of element j is at items[j * fields + f]. With three fields the second element
    // starts at items[3], so s(2).a is items[3] and s(2).c is items[5].
    EXPECT_EQ(str(&s->items[1 * 3 + 0]), "q");     // s(2).a
    EXPECT_EQ(str(&s->items[1 * 3 + 1]), "same");  // s(2).b
    EXPECT_EQ(shape(&s->items[1 * 3 + 2]), "1x2");  // s(2).c is the cell
    // The first element's c: the 1x1 cell around the value was taken off here too, and both
    // elements received the inner 1x2 cell.
    EXPECT_EQ(vrtcKind(&s->items[2]), VRTC_CELL);
    // struct() has no fields; struct('a', {}) no elements.
    vrtcStruct(&r_[0], 0, nullptr);
    EXPECT_EQ(shape(&r_[0]), "1x1");
    EXPECT_EQ(vrtcBoxOf(&r_[0])->fields, 0);
    makeStruct(&r_[0], &r_[1], {"a"}, {[](Matrix* v) { vrtcNewBox(v, VRTC_CELL, 0, 0, 0); }});
    // An empty cell of values makes an array without elements, but the field's name is still
    // recorded, as the next check shows.
    EXPECT_EQ(shape(&r_[0]), "0x0");
    EXPECT_EQ(vrtcBoxOf(&r_[0])->fields, 1);

    // Each entry is a lambda without captures, so it converts to the plain function pointer that
    // failure() is given below.
    const struct {
        void (*op)(Matrix*);
        const char* text;
    } errors[] = {
        {[](Matrix* r) {
             textOf(&r[1], "a");
             Matrix* a[] = {&r[1]};
             vrtcStruct(&r[0], 1, a);
         },
         "struct: field names and values must come in pairs"},
        {[](Matrix* r) { makeStruct(&r[0], &r[1], {"a", "a"}, {[](Matrix* v) { vrtCreateRealScalar(v, 1); }, [](Matrix* v) { vrtCreateRealScalar(v, 2); }}); },
         "struct: duplicate field name 'a'"},
        {[](Matrix* r) { makeStruct(&r[0], &r[1], {"2x"}, {[](Matrix* v) { vrtCreateRealScalar(v, 1); }}); },
         "Invalid field name '2x'"},
        {[](Matrix* r) {
             // The sizes 1x2 and 1x3 disagree and neither is 1x1, so neither value could be
             // repeated to fit the other.
             makeStruct(&r[0], &r[1], {"a", "b"}, {[](Matrix* v) { cellOf(v, 1, 2, {"p", "q"}); }, [](Matrix* v) { cellOf(v, 1, 3, {"p", "q", "r"}); }});
         },
         "struct: the cell arrays of values must have the same size"},
    };
    for (const auto& e : errors) EXPECT_EQ(failure(e.op), runtimeError(e.text));
}

// s = struct('a', 1, 'b', 'x') into dst.
void ab(Matrix* dst, Matrix* r) {
    // Uses four records from r on for the two names and values. dst has to be a fifth one.
    makeStruct(dst, r, {"a", "b"}, {[](Matrix* v) { vrtCreateRealScalar(v, 1.0); }, [](Matrix* v) { textOf(v, "x"); }});
}

TEST_F(CellFunctions, FieldsAreListedTestedRemovedReadAndSet) {
    // The arguments are built in r_[4] to r_[7], which leaves r_[1] to r_[3] free for results and
    // names.
    ab(&r_[0], &r_[4]);
    vrtcFieldnames(&r_[1], &r_[0]);
    EXPECT_EQ(cellText(&r_[1]), "2x1: a|b");
    textOf(&r_[2], "b");
    EXPECT_EQ(vrtcIsFieldName(&r_[0], &r_[2]), 1);
    textOf(&r_[2], "c");
    EXPECT_EQ(vrtcIsFieldName(&r_[0], &r_[2]), 0);
    // The first argument is a text here; the question is answered with 0 and no error is raised.
    EXPECT_EQ(vrtcIsFieldName(&r_[2], &r_[2]), 0);  // not a structure
    cellOf(&r_[2], 1, 3, {"b", "z", "a"});
    vrtcIsField(&r_[3], &r_[0], &r_[2]);
    EXPECT_EQ(shape(&r_[3]), "1x3");
    // The truths follow the order of the names asked about ("b", "z", "a"), not the order of the
    // structure's fields.
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{1, 0, 1}));
    // rmfield of a name gives a copy; the original keeps its fields.
    textOf(&r_[2], "a");
    vrtcRmfield(&r_[1], &r_[0], &r_[2]);
    EXPECT_EQ(vrtcBoxOf(&r_[1])->fields, 1);
    EXPECT_STREQ(vrtcBoxOf(&r_[1])->names[0], "b");
    EXPECT_EQ(str(&vrtcBoxOf(&r_[1])->items[0]), "x");
    EXPECT_EQ(vrtcBoxOf(&r_[0])->fields, 2);
    // Both names go in one call, in an order other than the structure's. What remains is a
    // structure with no fields.
    cellOf(&r_[2], 1, 2, {"b", "a"});
    vrtcRmfield(&r_[1], &r_[0], &r_[2]);
    EXPECT_EQ(vrtcBoxOf(&r_[1])->fields, 0);
    // getfield reads s(1); setfield writes a copy, adding a new field.
    textOf(&r_[2], "b");
    vrtcGetfield(&r_[1], &r_[0], &r_[2]);
    EXPECT_EQ(str(&r_[1]), "x");
    // r_[3] starts as a copy of r_[0]. The writes below go to r_[3] alone, and r_[0] is checked
    // after each: it must still have two fields, and its a must still be 1. A write that reached a
    // value the two share would fail there.
    vrtcCopy(&r_[3], &r_[0]);
    textOf(&r_[2], "c");
    vrtCreateRealScalar(&r_[1], 5.0);
    vrtcSetfield(&r_[3], &r_[3], &r_[2], &r_[1]);
    EXPECT_EQ(vrtcBoxOf(&r_[3])->fields, 3);
    EXPECT_EQ(vrtcBoxOf(&r_[3])->items[2].pr[0], 5.0);
    EXPECT_EQ(vrtcBoxOf(&r_[0])->fields, 2);
    // Now the name exists already, so the value is replaced in place: r_[3].a becomes 5 and no
    // field is added.
    textOf(&r_[2], "a");
    vrtcSetfield(&r_[3], &r_[3], &r_[2], &r_[1]);
    EXPECT_EQ(vrtcBoxOf(&r_[3])->items[0].pr[0], 5.0);
    EXPECT_EQ(vrtcBoxOf(&r_[0])->items[0].pr[0], 1.0);
    // A freed record stands for [] and is both source and destination, so setfield has to make the
    // structure as well as the field.
    vrtcFree(&r_[4]);
    vrtcSetfield(&r_[4], &r_[4], &r_[2], &r_[1]);  // of []: a new structure
    EXPECT_EQ(vrtcKind(&r_[4]), VRTC_STRUCT);

    // orderfields sorts by character codes, and says where each came from.
    makeStruct(&r_[0], &r_[1], {"b", "a", "C"},
               {[](Matrix* v) { vrtCreateRealScalar(v, 1); }, [](Matrix* v) { vrtCreateRealScalar(v, 2); },
                [](Matrix* v) { vrtCreateRealScalar(v, 3); }});
    // The codes of C, a and b are 67, 97 and 98, so the order becomes C, a, b. Those were fields
    // 3, 2 and 1 before, which is the list expected in r_[1]; items[1] is a with its value 2.
    vrtcOrderfields(&r_[0], &r_[1], &r_[0]);  // over its argument
    EXPECT_STREQ(vrtcBoxOf(&r_[0])->names[0], "C");
    EXPECT_STREQ(vrtcBoxOf(&r_[0])->names[2], "b");
    EXPECT_EQ(vrtcBoxOf(&r_[0])->items[1].pr[0], 2.0);
    EXPECT_EQ(values(&r_[1]), (std::vector<double>{3, 2, 1}));

    EXPECT_EQ(failure([](Matrix* r) {
                  ab(&r[0], &r[2]);
                  textOf(&r[1], "q");
                  vrtcGetfield(&r[0], &r[0], &r[1]);
              }),
              runtimeError("Reference to non-existent field 'q'."));
    // The cell names an existing field first and a missing one second; the one match does not
    // excuse the other name.
    EXPECT_EQ(failure([](Matrix* r) {
                  ab(&r[0], &r[2]);
                  cellOf(&r[1], 1, 2, {"a", "q"});
                  vrtcRmfield(&r[0], &r[0], &r[1]);
              }),
              runtimeError("Reference to non-existent field 'q'."));
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateRealScalar(&r[1], 1.0);
                  vrtcFieldnames(&r[0], &r[1]);
              }),
              runtimeError("fieldnames: the argument must be a structure, not a value of class double"));
}

// ---- Texts and cells of texts -----------------------------------------------------------

TEST_F(CellFunctions, StrsplitCutsAtRunsOfDelimiters) {
    // An empty delimiter list passes a null delimiter, a single entry goes in as a text, and
    // asCell wraps the entries in a cell.
    struct Case {
        const char* s;
        std::initializer_list<const char*> delimiters;  // empty: the default; one: a text
        bool asCell;
        const char* pieces;
    } cases[] = {
        {"a b  c", {}, false, "1x3: a|b|c"},
        {" a\tb ", {}, false, "1x4: |a|b|"},
        {"", {}, false, "1x1: "},
        {"a--b-c", {"--"}, false, "1x2: a|b-c"},
        {"a,b;;c", {",", ";"}, true, "1x3: a|b|c"},
        {"a-b--c", {"-", "--"}, true, "1x3: a|b|c"},
        {"x\ty", {"\\t"}, false, "1x2: x|y"},
    };
    // In " a\tb " the blanks at both ends cut too, leaving an empty piece before a and another
    // after b, so four pieces. The delimiter "\\t" reaches strsplit as a backslash and a t, and
    // must be taken there as a tab.
    for (const Case& c : cases) {
        textOf(&r_[1], c.s);
        Matrix* d = nullptr;
        if (c.asCell) {
            cellOf(&r_[2], 1, static_cast<int>(c.delimiters.size()), c.delimiters);
            d = &r_[2];
        } else if (c.delimiters.size() > 0) {
            textOf(&r_[2], c.delimiters.begin()[0]);
            d = &r_[2];
        }
        vrtcStrsplit(&r_[0], &r_[1], d, nullptr, nullptr);
        EXPECT_EQ(cellText(&r_[0]), c.pieces) << c.s;
    }
    // An empty piece is a 1x0 text.
    EXPECT_EQ(shape(&vrtcBoxOf(&r_[0])->items[0]), "1x1");
    textOf(&r_[1], ",a");
    textOf(&r_[2], ",");
    vrtcStrsplit(&r_[1], &r_[1], &r_[2], nullptr, nullptr);  // over its argument
    EXPECT_EQ(shape(&vrtcBoxOf(&r_[1])->items[0]), "1x0");
    // Without collapsing, each delimiter of a run cuts.
    textOf(&r_[1], "a,,b,");
    textOf(&r_[3], "CollapseDelimiters");
    vrtCreateRealScalar(&r_[4], 0.0);
    // r_[2] is still the comma. With the option's value 0, "a,,b," is cut at each of its three
    // commas, giving a, an empty piece, b and a last empty piece.
    vrtcStrsplit(&r_[0], &r_[1], &r_[2], &r_[3], &r_[4]);
    EXPECT_EQ(cellText(&r_[0]), "1x4: a||b|");
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateRealScalar(&r[1], 1.0);
                  vrtcStrsplit(&r[0], &r[1], nullptr, nullptr, nullptr);
              }),
              runtimeError("strsplit: the first argument must be a text"));
}

TEST_F(CellFunctions, StrjoinPutsTheDelimiterBetweenTheTexts) {
    cellOf(&r_[1], 1, 3, {"a", "", "bc"});
    // Without a delimiter a single blank is used. The empty middle text still has one on either
    // side, hence the two blanks in "a  bc".
    vrtcStrjoin(&r_[0], &r_[1], nullptr);
    EXPECT_EQ(str(&r_[0]), "a  bc");
    textOf(&r_[2], ", ");
    vrtcStrjoin(&r_[0], &r_[1], &r_[2]);
    EXPECT_EQ(str(&r_[0]), "a, , bc");
    // A backslash and an n, two characters, which strjoin must turn into one newline.
    textOf(&r_[2], "\\n");
    vrtcStrjoin(&r_[1], &r_[1], &r_[2]);  // over its argument
    EXPECT_EQ(str(&r_[1]), "a\n\nbc");
    // No texts means no delimiters either: the result is an empty text and not an error.
    vrtcNewBox(&r_[1], VRTC_CELL, 1, 0, 0);
    vrtcStrjoin(&r_[0], &r_[1], nullptr);
    EXPECT_EQ(str(&r_[0]), "");
    EXPECT_EQ(failure([](Matrix* r) {
                  textOf(&r[1], "abc");
                  vrtcStrjoin(&r[0], &r[1], nullptr);
              }),
              runtimeError("strjoin: the first argument must be a cell array of texts"));
}

TEST_F(CellFunctions, StrcatTrimsTextsButNotTheItemsOfCells) {
    // One argument list serves the calls below; the count passed says how many of the three are
    // used, and refilling a record changes the argument.
    Matrix* args[] = {&r_[1], &r_[2], &r_[3]};
    textOf(&r_[1], "a ");
    textOf(&r_[2], "b\t ");
    textOf(&r_[3], " c ");
    // As texts the three lose trailing blanks and tabs but keep leading blanks: "a", "b" and " c"
    // give "ab c".
    vrtcStrcat(&r_[0], 3, args);
    EXPECT_EQ(str(&r_[0]), "ab c");
    cellOf(&r_[1], 1, 2, {"x ", "y"});
    // With a cell among the arguments the texts are joined to each of its items. The item "x "
    // keeps its blank while "b\t " is still trimmed, giving "x b c" and "yb c".
    vrtcStrcat(&r_[0], 3, args);
    EXPECT_EQ(cellText(&r_[0]), "1x2: x b c|yb c");
    cellOf(&r_[3], 1, 2, {"1", "2 "});
    // The two 1x2 cells are paired item by item, with the text b between: "x " b "1" and "y" b "2
    // ". The last blank belongs to an item and stays.
    vrtcStrcat(&r_[0], 3, args);
    EXPECT_EQ(cellText(&r_[0]), "1x2: x b1|yb2 ");
    // Texts of two rows join row by row, padded.
    Matrix* two[] = {&r_[4], &r_[5]};
    textOf(&r_[4], "ab");
    textOf(&r_[5], "c ");
    vrtcChar(&r_[1], 2, two);
    textOf(&r_[2], "z");
    Matrix* zz[] = {&r_[2], &r_[2]};
    vrtcChar(&r_[2], 2, zz);
    vrtcStrcat(&r_[0], 2, args);
    EXPECT_EQ(shape(&r_[0]), "2x3");
    // The rows of the first text are "ab" and "c ", those of the second z and z. Each row is
    // trimmed before joining, so they become "abz" and "cz", and the second is padded to three. By
    // columns that reads a c, b z, z blank.
    EXPECT_EQ(str(&r_[0]), "acbzz ");
    EXPECT_EQ(failure([](Matrix* r) {
                  cellOf(&r[1], 1, 2, {"a", "b"});
                  cellOf(&r[2], 1, 3, {"a", "b", "c"});
                  Matrix* a[] = {&r[1], &r[2]};
                  vrtcStrcat(&r[0], 2, a);
              }),
              runtimeError("strcat: the cell arrays must have the same size, or one of them must be 1x1"));
}

TEST_F(CellFunctions, StrcmpOfCellsGivesATruthPerItem) {
    cellOf(&r_[1], 2, 2, {"ab", "AB", "x", "ab"});
    textOf(&r_[2], "ab");
    // The last argument chooses whether case matters: 0 compares exactly, 1 ignores it. The text
    // may stand on either side of the cell, as the swapped call below shows.
    vrtcStrcmpCells(&r_[0], &r_[2], &r_[1], 0);
    EXPECT_EQ(shape(&r_[0]), "2x2");
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1, 0, 0, 1}));
    vrtcStrcmpCells(&r_[0], &r_[1], &r_[2], 1);
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1, 1, 0, 1}));
    cellOf(&r_[3], 2, 2, {"ab", "ab", "x", "y"});
    vrtcStrcmpCells(&r_[0], &r_[1], &r_[3], 0);
    // Item against item: "ab" matches, "AB" does not match "ab", "x" matches, and "ab" does not
    // match "y".
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1, 0, 1, 0}));
    // Numbers are never texts; two texts give one truth.
    rowOf(&r_[3], {97, 98});
    // 97 and 98 are the codes of "ab", but the record is not marked as a text, so equal codes are
    // not enough.
    EXPECT_EQ(vrtcSameText(&r_[3], &r_[2], 0), 0);
    textOf(&r_[3], "aB");
    EXPECT_EQ(vrtcSameText(&r_[3], &r_[2], 0), 0);
    EXPECT_EQ(vrtcSameText(&r_[3], &r_[2], 1), 1);
    vrtcStrcmpCells(&r_[0], &r_[3], &r_[2], 1);
    EXPECT_EQ(shape(&r_[0]), "1x1");
    // Both cells have two items but one is a row and the other a column; the shapes must agree,
    // not just the counts.
    EXPECT_EQ(failure([](Matrix* r) {
                  cellOf(&r[1], 1, 2, {"a", "b"});
                  cellOf(&r[2], 2, 1, {"a", "b"});
                  vrtcStrcmpCells(&r[0], &r[1], &r[2], 0);
              }),
              runtimeError("strcmp: the cell arrays must have the same size, or one of them must be 1x1"));
}

TEST_F(CellFunctions, SortOrdersTextsByCodesAndNumbersWithNaNLast) {
    cellOf(&r_[1], 1, 5, {"pear", "apple", "Fig", "app", "pear"});
    vrtcSort(&r_[0], &r_[2], &r_[1], nullptr, nullptr);
    // Capitals have lower codes, so "Fig" comes first, and "app" comes before "apple", which it
    // begins.
    EXPECT_EQ(cellText(&r_[0]), "1x5: Fig|app|apple|pear|pear");
    EXPECT_EQ(values(&r_[2]), (std::vector<double>{3, 4, 2, 1, 5}));  // stable
    textOf(&r_[3], "descend");
    vrtcSort(&r_[1], &r_[2], &r_[1], &r_[3], nullptr);  // over its argument
    EXPECT_EQ(cellText(&r_[1]), "1x5: pear|pear|apple|app|Fig");
    // Stable in this direction as well: the equal texts keep the order 1, 5. Reversing an
    // ascending result would give 5, 1.
    EXPECT_EQ(values(&r_[2]), (std::vector<double>{1, 5, 2, 4, 3}));
    // A matrix column by column; NaN after the numbers, first descending.
    zeros(&r_[1], 2, 2);
    // The columns are [3; 1] and [NaN; -1]. Each is sorted by itself, so the index list starts
    // again at 1 in each column.
    r_[1].pr[0] = 3, r_[1].pr[1] = 1, r_[1].pr[2] = NAN, r_[1].pr[3] = -1;
    vrtcSort(&r_[0], &r_[2], &r_[1], nullptr, nullptr);
    // Compared through bitsEqual, because a NaN is unequal to itself and a plain comparison would
    // fail on a right result.
    EXPECT_TRUE(bitsEqual({1, 3, -1, NAN}, values(&r_[0])));
    EXPECT_EQ(values(&r_[2]), (std::vector<double>{2, 1, 2, 1}));
    vrtcSort(&r_[0], nullptr, &r_[1], &r_[3], nullptr);
    EXPECT_TRUE(bitsEqual({3, 1, NAN, -1}, values(&r_[0])));
    textOf(&r_[1], "cab");
    vrtcSort(&r_[0], nullptr, &r_[1], nullptr, nullptr);
    // A sorted text has to stay a text; as bare codes it would come back as the marker from str().
    EXPECT_EQ(str(&r_[0]), "abc");
    // The number is the second item, so the items have to be checked one by one before they are
    // compared as texts.
    EXPECT_EQ(failure([](Matrix* r) {
                  VrtcBox* c = vrtcNewBox(&r[1], VRTC_CELL, 1, 2, 0);
                  vrtCreateString(&c->items[0], "a");
                  vrtCreateRealScalar(&c->items[1], 2.0);
                  vrtcSort(&r[0], nullptr, &r[1], nullptr, nullptr);
              }),
              runtimeError("sort: only cell arrays of texts can be ordered"));
    EXPECT_EQ(failure([](Matrix* r) {
                  vrtCreateRealScalar(&r[1], 2.0);
                  textOf(&r[2], "up");
                  vrtcSort(&r[0], nullptr, &r[1], &r[2], nullptr);
              }),
              runtimeError("sort: the mode must be 'ascend' or 'descend'"));
}

TEST_F(CellFunctions, UniqueGivesSortedValuesAndBothIndexLists) {
    cellOf(&r_[1], 1, 5, {"b", "a", "b", "c", "a"});
    vrtcUnique(&r_[0], &r_[2], &r_[3], &r_[1], nullptr, nullptr, nullptr);
    EXPECT_EQ(cellText(&r_[0]), "1x3: a|b|c");
    // The values keep the row shape of the input, while both index lists are columns.
    EXPECT_EQ(shape(&r_[2]), "3x1");
    EXPECT_EQ(values(&r_[2]), (std::vector<double>{2, 1, 4}));  // first occurrences
    EXPECT_EQ(shape(&r_[3]), "5x1");
    // For each input item, the position of its value in the result: b, a, b, c, a against a, b, c
    // gives 2, 1, 2, 3, 1.
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{2, 1, 2, 3, 1}));
    // A column of texts gives a column back. The call also writes over its argument and asks for
    // neither index list.
    cellOf(&r_[1], 3, 1, {"z", "z", "y"});
    vrtcUnique(&r_[1], nullptr, nullptr, &r_[1], nullptr, nullptr, nullptr);
    EXPECT_EQ(cellText(&r_[1]), "2x1: y|z");
    // Numbers: a matrix gives a column; every NaN is distinct.
    zeros(&r_[1], 2, 2);
    r_[1].pr[0] = 2, r_[1].pr[1] = NAN, r_[1].pr[2] = 2, r_[1].pr[3] = NAN;
    vrtcUnique(&r_[0], nullptr, &r_[3], &r_[1], nullptr, nullptr, nullptr);
    EXPECT_EQ(shape(&r_[0]), "3x1");
    EXPECT_TRUE(bitsEqual({2, NAN, NAN}, values(&r_[0])));
    // Both 2s map to position 1, while the two NaNs are kept apart and map to 2 and 3.
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{1, 2, 1, 3}));
    vrtcNewBox(&r_[1], VRTC_CELL, 0, 0, 0);
    vrtcUnique(&r_[0], &r_[2], &r_[3], &r_[1], nullptr, nullptr, nullptr);
    EXPECT_EQ(shape(&r_[0]), "0x0");
    EXPECT_EQ(shape(&r_[2]), "0x1");
}

TEST_F(CellFunctions, IsmemberFindsTextsInCellsAndNumbersInSets) {
    cellOf(&r_[1], 1, 3, {"a", "bc", "a"});
    textOf(&r_[2], "a");
    vrtcIsMember(&r_[0], &r_[3], &r_[2], &r_[1], nullptr);
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1}));
    // The text occurs at positions 1 and 3 of the cell; the first one is reported.
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{1}));
    cellOf(&r_[2], 2, 1, {"bc", "q"});
    vrtcIsMember(&r_[0], &r_[3], &r_[2], &r_[1], nullptr);
    // The answers take the shape of what is looked up, here a column, and not that of the set. A
    // text that is not found has position 0.
    EXPECT_EQ(shape(&r_[0]), "2x1");
    EXPECT_EQ(values(&r_[0]), (std::vector<double>{1, 0}));
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{2, 0}));
    rowOf(&r_[1], {5, 3, 5});
    rowOf(&r_[2], {3, 4, 5});
    vrtcIsMember(&r_[2], &r_[3], &r_[2], &r_[1], nullptr);  // over its argument
    EXPECT_EQ(values(&r_[2]), (std::vector<double>{1, 0, 1}));
    // In the set 5, 3, 5 the value 3 is at position 2, 4 is absent, and 5 is found first at
    // position 1.
    EXPECT_EQ(values(&r_[3]), (std::vector<double>{2, 0, 1}));
    EXPECT_EQ(failure([](Matrix* r) {
                  VrtcBox* c = vrtcNewBox(&r[1], VRTC_CELL, 1, 1, 0);
                  vrtCreateRealScalar(&c->items[0], 1.0);
                  textOf(&r[2], "a");
                  vrtcIsMember(&r[0], nullptr, &r[2], &r[1], nullptr);
              }),
              runtimeError("ismember: the arguments must be texts or cell arrays of texts"));
}

// ---- Regular expressions --------------------------------------------------------------

// regexp(s, pattern, option) into out[0] with the options given as texts.
void regexpOf(Matrix* out, Matrix* r, const char* s, const char* pattern, std::initializer_list<const char*> options) {
    // Uses r[0] and r[1] for the text and the pattern and one record per option from r[2] on.
    // There is room for three options, and out should be none of these records, as they are the
    // inputs of the call.
    textOf(&r[0], s);
    textOf(&r[1], pattern);
    Matrix* opts[3];
    const int count = static_cast<int>(options.size());
    for (int k = 0; k < count; ++k) {
        textOf(&r[2 + k], options.begin()[k]);
        opts[k] = &r[2 + k];
    }
    Matrix* outs[] = {out};
    vrtcRegexp(1, outs, &r[0], &r[1], count, opts);
}

TEST_F(CellFunctions, RegexpMatchesTheCoveredSyntax) {
    const struct {
        const char* s;
        const char* pattern;
        const char* matches;
    } cases[] = {
        {"a1b22c333", "\\d+", "1x3: 1|22|333"},
        {"a1b22c333", "\\d{2,}", "1x2: 22|333"},
        {"a1b22c333", "\\d{2}", "1x2: 22|33"},
        {"a1b22c333", "[^\\d]", "1x3: a|b|c"},
        {"x yy zzz", "\\<\\w{2,3}\\>", "1x2: yy|zzz"},
        {"<a><bb>", "<.*?>", "1x2: <a>|<bb>"},
        {"<a><bb>", "<.*>", "1x1: <a><bb>"},
        {"cat dog cow", "c(a|o)\\w", "1x2: cat|cow"},
        {"abab ab", "(?:ab)+", "1x2: abab|ab"},
        {"aaa", "a*?", "1x0:"},               // only empty matches: none
        {"aaa", "a??a", "1x3: a|a|a"},
        {"start end", "^\\w+|\\w+$", "1x2: start|end"},
        {"a.b-c", "[.\\-]", "1x2: .|-"},
        {"tab\\t a\tb", "\\s", "1x2:  |\t"},  // a backslash and a t are no whitespace
        {"A-z", "[A-Z]-\\w", "1x1: A-z"},
        {"((x))", "\\(+x", "1x1: ((x"},
        {"aaaa", "(a|aa)*b", "1x0:"},    // backtracks through every split, then fails
        {"ab", "(a*)*b", "1x1: ab"},     // an empty loop body stops
    };
    for (const auto& c : cases) {
        regexpOf(&r_[6], r_, c.s, c.pattern, {"match"});
        EXPECT_EQ(cellText(&r_[6]), c.matches) << c.s << " ~ " << c.pattern;
    }
    // tokens: a 1xT cell per match, an unset group empty; without groups
    // the match itself.
    regexpOf(&r_[6], r_, "k=v; a=", "(\\w)=(\\w)?", {"tokens"});
    ASSERT_EQ(shape(&r_[6]), "1x2");
    EXPECT_EQ(cellText(&vrtcBoxOf(&r_[6])->items[0]), "1x2: k|v");
    EXPECT_EQ(cellText(&vrtcBoxOf(&r_[6])->items[1]), "1x2: a|");
    // With "once" the single match's cell of tokens is the result itself, not an item of an outer
    // cell.
    regexpOf(&r_[6], r_, "ab", "b", {"tokens", "once"});
    EXPECT_EQ(cellText(&r_[6]), "1x1: b");
    // Two commas in a row leave an empty piece between them: split does not merge runs as strsplit
    // does by default.
    regexpOf(&r_[6], r_, "a,b,,c", ",", {"split"});
    EXPECT_EQ(cellText(&r_[6]), "1x4: a|b||c");
    regexpOf(&r_[6], r_, "abAB", "b", {"once", "match", "ignorecase"});
    // "once" with "match" gives a text and not a cell holding one, and the options may come in any
    // order.
    EXPECT_EQ(str(&r_[6]), "b");
    regexpOf(&r_[6], r_, "abAB", "x", {"match", "once"});
    EXPECT_EQ(shape(&r_[6]), "1x0");
    // Without options: start, then end (1-based, inclusive).
    textOf(&r_[0], "xaayaa");
    textOf(&r_[1], "a+");
    Matrix* two[] = {&r_[6], &r_[7]};
    vrtcRegexp(2, two, &r_[0], &r_[1], 0, nullptr);
    // The matches cover characters 2 to 3 and 5 to 6, so the starts are 2, 5 and the ends 3, 6.
    EXPECT_EQ(values(&r_[6]), (std::vector<double>{2, 5}));
    EXPECT_EQ(values(&r_[7]), (std::vector<double>{3, 6}));
    // ... and then the language's order: token extents, match, tokens,
    // names, split.
    Matrix* seven[] = {&r_[2], &r_[3], &r_[4], &r_[5], &r_[6], &r_[7], &r_[7]};
    // The last two outputs share r_[7], so the check below sees split, the later one: x, y, and an
    // empty piece after the match that ends the text.
    vrtcRegexp(7, seven, &r_[0], &r_[1], 0, nullptr);
    EXPECT_EQ(shape(&r_[4]), "1x2");
    EXPECT_EQ(cellText(&r_[5]), "1x2: aa|aa");
    EXPECT_EQ(cellText(&r_[7]), "1x3: x|y|");

    // A cell of texts: a cell of the outputs of each.
    cellOf(&r_[0], 2, 1, {"a1b2", "c3"});
    textOf(&r_[1], "\\d");
    textOf(&r_[2], "match");
    textOf(&r_[3], "once");
    Matrix* options[] = {&r_[2], &r_[3]};
    Matrix* outs[] = {&r_[6]};
    // A count of 1 passes "match" alone, so each text gives its own cell of matches. The call
    // further down passes both options, and with "once" each item is then a text.
    vrtcRegexp(1, outs, &r_[0], &r_[1], 1, options);
    ASSERT_EQ(shape(&r_[6]), "2x1");
    EXPECT_EQ(cellText(&vrtcBoxOf(&r_[6])->items[0]), "1x2: 1|2");
    EXPECT_EQ(cellText(&vrtcBoxOf(&r_[6])->items[1]), "1x1: 3");
    vrtcRegexp(1, outs, &r_[0], &r_[1], 2, options);
    EXPECT_EQ(cellText(&r_[6]), "2x1: 1|3");

    const struct {
        const char* pattern;
        const char* text;
    } refused[] = {
        {"(a", "regexp: unbalanced parenthesis in the pattern"},
        {"a)", "regexp: unbalanced parenthesis in the pattern"},
        {"[ab", "regexp: a class is not closed in the pattern"},
        {"*a", "regexp: a quantifier follows nothing in the pattern"},
        {"a{3,1}", "regexp: a quantifier {m,n} has n below m"},
        {"(?=a)", "regexp: lookaround and other (? groups are not supported"},
        {"(a)\\1", "regexp: back references are not supported"},
    };
    for (const auto& e : refused) {
        // Static, so that the lambda can use it without a capture and still convert to a function
        // pointer.
        static const char* pattern;
        pattern = e.pattern;
        EXPECT_EQ(failure([](Matrix* r) { regexpOf(&r[5], r, "aaa", pattern, {"match"}); }), runtimeError(e.text)) << e.pattern;
    }
    // tokenExtents: each match's tokens' first and last positions, a Tx2
    // matrix (the match's own without groups); one matrix with 'once'.
    regexpOf(&r_[6], r_, "ab12c345", "(\\d)(\\d+)", {"tokenExtents"});
    ASSERT_EQ(shape(&r_[6]), "1x2");
    // The second match, 345, starts at character 6. Its tokens cover 6 to 6 and 7 to 8, the matrix
    // [6 6; 7 8], stored by columns as 6, 7, 6, 8.
    EXPECT_EQ(values(&vrtcBoxOf(&r_[6])->items[1]), (std::vector<double>{6, 7, 6, 8}));
    regexpOf(&r_[6], r_, "xaay", "a+", {"tokenExtents", "once"});
    EXPECT_EQ(values(&r_[6]), (std::vector<double>{2, 3}));
    EXPECT_EQ(failure([](Matrix* r) { regexpOf(&r[5], r, "aaa", "(?<x>a)(?<x>a)", {"names"}); }),
              runtimeError("regexp: two tokens have the same name"));
    // names: a structure array of the matches, a field per named token.
    regexpOf(&r_[6], r_, "k=v; ab=c", "(?<key>\\w+)=(\\w)(?<value>\\w)?", {"names"});
    ASSERT_EQ(vrtcKind(&r_[6]), VRTC_STRUCT);
    EXPECT_EQ(shape(&r_[6]), "1x2");
    // The pattern has three groups, but the middle one has no name and so gets no field.
    ASSERT_EQ(vrtcBoxOf(&r_[6])->fields, 2);
    EXPECT_STREQ(vrtcBoxOf(&r_[6])->names[1], "value");
    EXPECT_EQ(str(&vrtcBoxOf(&r_[6])->items[2]), "ab");  // (2).key
    EXPECT_EQ(str(&vrtcBoxOf(&r_[6])->items[3]), "");    // (2).value: not matched
    regexpOf(&r_[6], r_, "xyz", "(?<d>\\d)", {"names", "once"});
    // No match leaves no elements, even with "once".
    EXPECT_EQ(shape(&r_[6]), "0x0");
}

TEST_F(CellFunctions, RegexprepReplacesWithTokens) {
    // In the fifth row the replacement is an escaped dollar, then token 1, then the whole match: a
    // dollar sign, 5 and 5. In the sixth, "x*" can match only the empty text in "abc", and such
    // matches replace nothing.
    const struct {
        const char* s;
        const char* pattern;
        const char* replacement;
        bool once;
        const char* result;
    } cases[] = {
        {"hello world", "(\\w+) (\\w+)", "$2 $1", false, "world hello"},
        {"aaa", "a", "bb", false, "bbbbbb"},
        {"aaa", "a", "b", true, "baa"},
        {"a.b", "\\.", "\\n", false, "a\nb"},
        {"cost 5", "(\\d)", "\\$$1$0", false, "cost $55"},
        {"abc", "x*", "-", false, "abc"},
        {"abc", "abc", "", false, ""},
    };
    for (const auto& c : cases) {
        textOf(&r_[0], c.s);
        textOf(&r_[1], c.pattern);
        textOf(&r_[2], c.replacement);
        textOf(&r_[3], "once");
        Matrix* opts[] = {&r_[3]};
        // The option record is passed each time; the count of 1 or 0 decides whether "once"
        // applies.
        vrtcRegexprep(&r_[4], &r_[0], &r_[1], &r_[2], c.once ? 1 : 0, opts);
        EXPECT_EQ(str(&r_[4]), c.result) << c.s << " ~ " << c.pattern;
    }
    // A cell of texts gives a cell, each text replaced.
    cellOf(&r_[0], 2, 1, {"ab", "ba"});
    textOf(&r_[1], "^.");
    textOf(&r_[2], "<$0>");
    // The source cell is also the destination. The ^ anchors at the start of each item, so each
    // text has its own first character wrapped.
    vrtcRegexprep(&r_[0], &r_[0], &r_[1], &r_[2], 0, nullptr);
    EXPECT_EQ(cellText(&r_[0]), "2x1: <a>b|<b>a");
}

// ---- Failed allocations --------------------------------------------------------------

// Every function that builds several boxes or records, with its 1st, 2nd,
// ... allocation failing until it succeeds: each failure raises "Out of
// memory" and leaves nothing behind, under either kind of host.
TEST(CellFunctionsSweep, EveryFailedAllocationLeavesNothing) {
    // Each op runs in a frame of six records, so it may use r[0] to r[5]. It is run many times
    // over and must build its inputs afresh on each run.
    const struct {
        const char* name;
        void (*op)(Matrix* r);
    } cases[] = {
        {"strsplit", [](Matrix* r) {
             textOf(&r[1], "one two  three");
             vrtcStrsplit(&r[1], &r[1], nullptr, nullptr, nullptr);
         }},
        {"strjoin", [](Matrix* r) {
             cellOf(&r[1], 1, 3, {"a", "bb", "c"});
             textOf(&r[2], "\\t");
             vrtcStrjoin(&r[0], &r[1], &r[2]);
         }},
        {"struct", [](Matrix* r) {
             makeStruct(&r[0], &r[1], {"a", "b"}, {[](Matrix* v) { cellOf(v, 1, 2, {"p", "q"}); }, [](Matrix* v) { textOf(v, "x"); }});
         }},
        {"rmfield and setfield", [](Matrix* r) {
             ab(&r[0], &r[2]);
             textOf(&r[1], "a");
             vrtcRmfield(&r[1], &r[0], &r[1]);
             textOf(&r[2], "c");
             // The value stored is r[1], which the rmfield call has just turned into a structure,
             // so a box is placed inside a box.
             vrtcSetfield(&r[0], &r[0], &r[2], &r[1]);
             vrtcOrderfields(&r[0], &r[3], &r[0]);
         }},
        {"sort and unique", [](Matrix* r) {
             cellOf(&r[1], 1, 4, {"b", "a", "b", "c"});
             vrtcSort(&r[0], &r[2], &r[1], nullptr, nullptr);
             vrtcUnique(&r[1], &r[2], &r[3], &r[1], nullptr, nullptr, nullptr);
         }},
        {"strcat and char", [](Matrix* r) {
             cellOf(&r[1], 1, 2, {"x ", "y"});
             textOf(&r[2], "z ");
             Matrix* a[] = {&r[1], &r[2]};
             vrtcStrcat(&r[0], 2, a);
             Matrix* b[] = {&r[0]};
             vrtcChar(&r[1], 1, b);
             vrtcCellstr(&r[1], &r[1]);
         }},
        {"regexp and regexprep", [](Matrix* r) {
             // Twenty words with two tokens each: every match needs a cell of its own, which
             // spreads many allocations, and so many points of failure, over one call.
             regexpOf(&r[5], r, "one two three four five six seven eight nine ten eleven twelve thirteen fourteen "
                       "fifteen sixteen seventeen eighteen nineteen twenty", "(\\w)(\\w*)", {"tokens"});
             textOf(&r[1], "(\\w+)");
             textOf(&r[2], "[$1]");
             vrtcRegexprep(&r[0], &r[0], &r[1], &r[2], 0, nullptr);
             // .* backtracks from the end: the entries outgrow their first room.
             textOf(&r[1], "\\[o.*q");
             Matrix* outs[] = {&r[5]};
             vrtcRegexp(1, outs, &r[0], &r[1], 0, nullptr);
             // No number word contains a q, so there must be no start positions. An error raised
             // here has another text than "Out of memory" and so fails the assertion in the loop
             // below.
             if (r[5].m != 0) vshError("a match where there is none");
         }},
        {"cell2mat and num2cell", [](Matrix* r) {
             rowOf(&r[1], {1, 2, 3});
             vrtcNum2cell(&r[0], &r[1]);
             vrtcCell2mat(&r[1], &r[0]);
         }},
    };
    vshLineNumber = 7;
    // Static for the same reason as the pattern above: run has no captures and reads the operation
    // from here.
    static void (*current)(Matrix*);
    // When a report abandons the operation, vrtcLeaveFrame is not reached. Releasing the frame's
    // records is then up to the report, and the checks on live blocks and depth find out whether
    // it did.
    const auto run = [] {
        VrtcFrame f;
        Matrix* r = vrtcEnterFrame(&f, 6);
        current(r);
        vrtcLeaveFrame(&f);
    };
    for (const auto& c : cases) {
        current = c.op;
        // The first round lets the report leave by a throw, the second by longjmp, where no
        // destructors can be relied on for the cleanup.
        for (int exitByLongjmp = 0; exitByLongjmp < 2; ++exitByLongjmp) {
            const long baseline = qornuLiveBlocks();
            int failures = 0;
            for (;; ++failures) {
                // failures is the number of allocations let through before one fails: 0 fails the
                // first, 1 the second, and so on.
                qornuFailCallocAfter(failures);
                const std::string text = exitByLongjmp ? raisedThroughLongjmp(run) : raised(run);
                // Failing is switched off at once, before anything else in the loop allocates.
                qornuFailCallocAfter(-1);
                // Nothing raised means that the operation ran to its end, so no further allocation
                // is left to fail.
                if (text == "<nothing raised>") break;
                ASSERT_EQ(text, "Out of memory") << c.name << " failing allocation " << failures;
                ASSERT_EQ(qornuLiveBlocks(), baseline) << c.name << " failing allocation " << failures;
                // A frame still counted as open would also be carried into the next run.
                ASSERT_EQ(vrtcDepth, 0);
            }
            // Guards the sweep itself: if the injected failures never took effect, the first run
            // would succeed and the loop would end having tested nothing.
            EXPECT_GT(failures, 3) << c.name;
            // The run that succeeded must leave nothing behind either, once its frame has been
            // left.
            EXPECT_EQ(qornuLiveBlocks(), baseline) << c.name;
        }
    }
    // The line number is global state, so it is put back for the tests that follow.
    vshLineNumber = 0;
}

}  // namespace
