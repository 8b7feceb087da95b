// The operations of the allocation-failure sweep, built afresh for each
// run. The operands cover the paths that allocate more than once: COMPLEX
// destinations (pr and pi), aliased destinations (a temporary), heap
// deletion masks, packed products, copies of host matrices and records
// handed back to the host.
#include "sweep_cases.hpp"

#include "vrtcrt.h"

#include <functional>
#include <vector>

namespace {

using vrt_test::cplx;
using vrt_test::real;
using vrt_test::Rec;
using vrt_test::SweepCase;
using vrt_test::SweepOperands;

// Counts up from the given start in steps of one, so ramp(3, -3.0) is -3, -2, -1. A count of 0
// gives an empty vector; a negative one must not be passed, since the cast to an unsigned size
// would turn it into a huge length.
std::vector<double> ramp(int count, double from = 1.0) {
    std::vector<double> v(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) v[static_cast<std::size_t>(i)] = from + i;
    return v;
}

// The two ramps start apart so that the parts differ: a 2x2 record gets 1, 2, 3, 4 in one and -3,
// -2, -1, 0 in the other. The 1x1 case, which operands() uses as the old destination value, is 1
// with -3.
Rec complexRamp(int m, int n) { return cplx(m, n, ramp(m * n), ramp(m * n, -3.0)); }

// Operands: record 0 is the destination (COMPLEX, holding an old 1x1
// value in storage for 8 elements), then the listed sources.
template <class... Sources>
std::function<void(SweepOperands&)> operands(Sources... sources) {
    // The sources are captured by value, so the setup stays usable after this call returns. They
    // are invoked inside the setup rather than here, which gives a new set of records whenever it
    // runs, untouched by an earlier in-place operation.
    return [=](SweepOperands& o) {
        // Pushed before the sources, so that o[1] is the first source and o[2] the second. The
        // comma fold keeps the order in which they are listed; with no sources the destination
        // stands alone.
        o.recs.push_back(complexRamp(1, 1));
        (o.recs.push_back(sources()), ...);
    };
}

// The same with a COMPLEX destination that has no storage yet, for results
// that would fit the 8 elements of the other.
template <class... Sources>
std::function<void(SweepOperands&)> intoEmpty(Sources... sources) {
    return [=](SweepOperands& o) {
        // Takes the same place as the filled destination above, so a case can change from one
        // helper to the other without renumbering its operands.
        o.recs.push_back(Rec(COMPLEX));
        (o.recs.push_back(sources()), ...);
    };
}

// Returns a maker, not a record: the sizes are captured by value and the record is built when a
// setup calls it.
auto complexSource(int m, int n) {
    return [=] { return complexRamp(m, n); };
}
auto realSource(int m, int n) {
    return [=] { return real(m, n, ramp(m * n)); };
}
// Full rank, so that the host's solvers warn of nothing: a ramp with a
// heavy diagonal.
auto dominantSource(int m, int n, bool complex) {
    // The plain ramp will not do as a system matrix: the 3x3 one, 1 to 9, is singular. With 100
    // added, its diagonal 1, 5, 9 becomes 101, 105, 109 and outweighs the rest of each row and
    // column.
    return [=] {
        Rec a = complex ? complexRamp(m, n) : real(m, n, ramp(m * n));
        // Elements lie column by column, so i * m + i is the diagonal: 0, 4, 8 for 3x3 and 0, 5,
        // 10 for 4x3. The second bound matters for shapes that are not square. The imaginary part
        // stays as it was.
        for (int i = 0; i < m && i < n; ++i) a->pr[i * m + i] += 100;
        return a;
    };
}
// The pointer is captured, not the characters, so the text must outlive the setup. String literals
// do.
auto textSource(const char* s) {
    return [=] { return vrt_test::text(s); };
}
// Makes a row vector, used mostly as a list of subscripts counted from 1. The maker owns its copy
// of the values.
auto listSource(std::vector<double> v) {
    return [=] { return real(1, static_cast<int>(v.size()), v); };
}

// Cells and structures live in boxes that only frames release: these
// operations keep them in a frame of their own, which a failure abandons
// (the report hook gives its records back) and the end leaves.
void cellWork(SweepOperands& o) {
    VrtcFrame frame;
    // The four records serve as the cell (r[0]), its subscript (r[1]), the list read out of it
    // (r[2]) and the joined result (r[3]). The operands are read, and o[0] is written once at the
    // end.
    Matrix* r = vrtcEnterFrame(&frame, 4);
    Matrix* c = &r[0];
    Matrix* k = &r[1];
    for (int i = 1; i <= 9; ++i) {
        // The subscript is one past the present end in each pass, so every reference below appends
        // an element.
        vrtCreateRealScalar(k, i);
        vrtcCopy(vrtcBraceRef(c, 1, &k), i == 1 ? o[1] : o[2]);  // c{end+1} = v, grown past its room of 8
    }
    // A null subscript stands for the colon. The same array serves the assignment here and the
    // list read below.
    Matrix* all[] = {nullptr};
    vrtcParenAssign(c, 1, all, c);                             // c(:) = c: the general path, from itself
    // The list 1, 2 removes the numeric 2x3 element along with the first text. That leaves seven
    // times "words", which have one row each and can be joined; the two-row matrix could not stand
    // beside them.
    Matrix* pair = o[3];
    vrtcParenDelete(c, 1, &pair);                              // c([1 2]) = []
    vrtcBraceList(&r[2], c, 1, all);                           // c{:}
    // One row of one part, and that part is marked to be spread into its elements. Seven texts of
    // five characters join to a row of 35.
    const int width[] = {1}, spread[] = {1};
    Matrix* parts[] = {&r[2]};
    vrtcBuild(&r[3], 0, 1, width, parts, spread);              // [c{:}]
    // The result has to be copied out before the frame is left, because r[3] belongs to the frame.
    vrtcCopy(o[0], &r[3]);
    vrtcLeaveFrame(&frame);
}

void structWork(SweepOperands& o) {
    VrtcFrame frame;
    // Here r[0] is the structure array, r[1] the subscript, r[2] a cell for the chained reference
    // and r[3] the elements read back.
    Matrix* r = vrtcEnterFrame(&frame, 4);
    Matrix* s = &r[0];
    Matrix* k = &r[1];
    for (int i = 1; i <= 4; ++i) {
        vrtCreateRealScalar(k, i);
        vrtcCopy(vrtcElementFieldRef(s, 1, &k, "value"), o[2]);  // s(i).value = v
        // Elements 1 and 2 set "name"; from element 3 on it is "late", so a new field arrives when
        // the array already has elements that were built without it.
        vrtcCopy(vrtcElementFieldRef(s, 1, &k, i > 2 ? "late" : "name"), o[2]);
    }
    // The subscript still holds 4 from the last pass of the loop, which is why this is t{4}. The
    // cell starts empty, so the one chain has to create the element as well as the field inside
    // it.
    vrtcCopy(vrtcFieldRef(vrtcBraceRef(&r[2], 1, &k), "inner"), o[1]);  // t{4}.inner = v
    Matrix* pair = o[3];
    vrtcParen(&r[3], s, 1, &pair);                                         // s([1 2])
    // The elements go through r[3] rather than straight from s, so the source of this assignment
    // is a separate record.
    vrtcParenAssign(s, 1, &pair, &r[3]);                                   // s([1 2]) = s([1 2])
    // Reads back what the chain stored, again with the subscript 4, and puts it into the operand
    // while the frame still holds the cell.
    vrtcField(o[0], vrtcBraceRef(&r[2], 1, &k), "inner");
    vrtcLeaveFrame(&frame);
}

}  // namespace

// Each entry is a name, a setup that fills the operands and the operation to run on them; the
// setup has to run first, because the operation indexes records it expects to be there. Where an
// operation names the same record as source and destination, that aliasing is the point of the
// case and should survive any edit.
std::vector<SweepCase> allocationSweepCases() {
    return {
        {"vrtAllocateMatrix, spreading a 1x1 value", operands(),
         [](SweepOperands& o) { vrtAllocateMatrix(o[0], 5, 5); }},
        {"vrtAllocateMatrix, a new shape past the capacity", operands(complexSource(2, 3)),
         [](SweepOperands& o) { vrtAllocateMatrix(o[1], 4, 4); }},
        {"vrtCopy", operands(complexSource(3, 3)), [](SweepOperands& o) { vrtCopy(o[0], o[1]); }},
        {"vrtCopy over a larger record", operands(complexSource(3, 1), complexSource(3, 3)),
         [](SweepOperands& o) { vrtCopy(o[1], o[2]); }},
        {"vrtImport of a real host matrix into COMPLEX",
         [](SweepOperands& o) {
             o.recs.push_back(Rec(COMPLEX));
             o.host.push_back(vrt_test::hostReal(3, 4, ramp(12)));
         },
         [](SweepOperands& o) {
             // The pointer is fetched before the list is cleared, as it could not be found
             // afterwards.
             Matrix* h = o.host[0];
             o.host.clear();  // consumed: the import releases it, also when it fails
             vrtImport(o[0], h, 1, 0);
         }},
        {"vrtImportCopy without consuming",
         [](SweepOperands& o) {
             o.recs.push_back(complexRamp(1, 1));
             // The matrix stays in the host list during the operation, unlike in the case above,
             // because this call leaves it to its owner.
             o.host.push_back(vrt_test::hostComplex(3, 4, ramp(12), ramp(12, 9.0)));
         },
         [](SweepOperands& o) { vrtImportCopy(o[0], o.host[0], 0, 0); }},
        {"vrtReturnValue of a STATIC record",
         [](SweepOperands& o) {
             // Built by hand because the record under test is itself record 0 and needs the STATIC
             // attribute, which the helpers do not give it. Its elements run from 1+1i to 4+4i.
             Rec a(STATIC | COMPLEX);
             vrtAllocateMatrix(a, 2, 2);
             for (int i = 0; i < 4; ++i) a->pr[i] = a->pi[i] = i + 1;
             o.recs.push_back(std::move(a));
         },
         [](SweepOperands& o) {
             // The call hands back a new host matrix through h, which belongs to this operation
             // and is freed here.
             Matrix* h = nullptr;
             vrtReturnValue(&h, o[0]);
             hstFreeMatrix(h);
         }},
        {"vrtReturnScalar", operands(),
         [](SweepOperands&) {
             Matrix* h = nullptr;
             vrtReturnScalar(&h, 1.0, 2.0, ATTR_SET | ATTR_COMPLEX);
             hstFreeMatrix(h);
         }},
        {"vrtCatenateColumns into its first operand", operands(complexSource(2, 2), realSource(2, 3)),
         [](SweepOperands& o) { vrtCatenateColumns(o[1], o[1], o[2]); }},
        {"vrtCatenateRows", operands(complexSource(2, 3), realSource(1, 3)),
         [](SweepOperands& o) { vrtCatenateRows(o[0], o[1], o[2]); }},
        {"vrtZapElements with a heap mask, in place", operands(complexSource(1, 2000), realSource(1, 3)),
         [](SweepOperands& o) { vrtZapElements(o[1], o[1], o[2]); }},
        {"vrtZapColumns into the subscript", operands(realSource(3, 4), realSource(1, 2)),
         [](SweepOperands& o) { vrtZapColumns(o[2], o[1], o[2]); }},
        {"vrtMultiply, blocked and in place", operands(complexSource(24, 24), complexSource(24, 24)),
         [](SweepOperands& o) { vrtMultiply(o[1], o[1], o[2]); }},
        {"vrtRealMatrixMultiply, blocked", operands(realSource(40, 30), realSource(30, 20)),
         [](SweepOperands& o) { vrtRealMatrixMultiply(o[0], o[1], o[2]); }},
        {"vrtConjTrans in place", operands(complexSource(3, 5)),
         [](SweepOperands& o) { vrtConjTrans(o[1], o[1]); }},
        {"vrtGrowVector", operands(complexSource(1, 2)), [](SweepOperands& o) { vrtGrowVector(o[1], 40); }},
        {"vrtGrowMatrix", operands(complexSource(2, 2)), [](SweepOperands& o) { vrtGrowMatrix(o[1], 5, 6); }},
        {"vrtSum", intoEmpty(realSource(3, 4)), [](SweepOperands& o) { vrtSum(o[0], o[1]); }},
        {"vrtFind in place", operands(realSource(3, 3)), [](SweepOperands& o) { vrtFind(o[1], o[1]); }},
        {"vrtFindstr into an operand", operands(textSource("abcabcab"), textSource("ab")),
         [](SweepOperands& o) { vrtFindstr(o[2], o[1], o[2]); }},
        {"vrtAbs in place", operands(complexSource(4, 4)), [](SweepOperands& o) { vrtAbs(o[1], o[1]); }},
        {"vrtSqrt", operands(realSource(4, 4)), [](SweepOperands& o) { vrtSqrt(o[0], o[1]); }},
        {"vrtColon", operands(), [](SweepOperands& o) { vrtColon(o[0], 1.0, 0.5, 20.0); }},
        {"vrtOnesMN", operands(), [](SweepOperands& o) { vrtOnesMN(o[0], 3, 7); }},
        {"vrtMr", intoEmpty(), [](SweepOperands& o) {
             // Six values for 2 by 3; the array has to hold as many as the two sizes multiply to.
             double values[6] = {1, 2, 3, 4, 5, 6};
             vrtMr(o[0], 2, 3, values);
         }},
        {"vrtReshape", operands(complexSource(2, 6)), [](SweepOperands& o) { vrtReshape(o[0], o[1], 3, 4); }},
        {"vrtCreateString", operands(), [](SweepOperands& o) { vrtCreateString(o[0], "a longer text"); }},
        {"vrtUpper", operands(textSource("mixed Case")), [](SweepOperands& o) { vrtUpper(o[0], o[1]); }},
        {"vrtFindIndex", intoEmpty(realSource(1, 5), realSource(1, 5)),
         [](SweepOperands& o) {
             // Overwrites the ramp with zeros and ones, three of the five set, while o[2] keeps 1
             // to 5. The lengths of the two must agree.
             double* s = o[1]->pr;
             s[0] = 1, s[1] = 0, s[2] = 1, s[3] = 1, s[4] = 0;
             vrtFindIndex(o[0], o[1], o[2], 0);
         }},
        {"vrtForCol", intoEmpty(complexSource(4, 3)), [](SweepOperands& o) { vrtForCol(o[0], o[1], 2); }},
        {"vrtArrayRightDivide through the host", operands(complexSource(3, 3), realSource(3, 3)),
         [](SweepOperands& o) { vrtArrayRightDivide(o[0], o[1], o[2]); }},
        {"vrtArrayRightDivide, a real result copied into COMPLEX", operands(realSource(3, 3), realSource(3, 3)),
         [](SweepOperands& o) { vrtArrayRightDivide(o[0], o[1], o[2]); }},
        // The host's solvers hold working copies while they build a result.
        {"vrtLeftDivide, a square complex system", operands(dominantSource(3, 3, true), complexSource(3, 2)),
         [](SweepOperands& o) { vrtLeftDivide(o[0], o[1], o[2]); }},
        {"vrtRightDivide, least squares", operands(realSource(2, 3), dominantSource(4, 3, false)),
         [](SweepOperands& o) { vrtRightDivide(o[0], o[1], o[2]); }},
        {"vrtPower, a whole power", operands(dominantSource(3, 3, true), realSource(1, 1)),
         [](SweepOperands& o) {
             // Replaces the 1 that the source supplied. A negative whole power needs the inverse
             // of the matrix, hence the dominant source.
             o[2]->pr[0] = -3;
             vrtPower(o[0], o[1], o[2]);
         }},
        {"vrtPower through the eigendecomposition", operands(dominantSource(3, 3, false), realSource(1, 1)),
         [](SweepOperands& o) {
             // An exponent that is not whole cannot be reached by repeated multiplication, so this
             // takes another path than the case above.
             o[2]->pr[0] = 0.5;
             vrtPower(o[0], o[1], o[2]);
         }},
        // libvrtcrt, the support library of compiled code.
        {"vrtcBinary, a complex result into its scalar operand", operands(complexSource(1, 1), complexSource(3, 3)),
         [](SweepOperands& o) { vrtcBinary(o[1], o[1], o[2], VRTC_MUL); }},
        {"vrtcBinary, a real power that leaves the reals", intoEmpty(realSource(2, 2), realSource(1, 1)),
         [](SweepOperands& o) {
             // The base becomes -2, 2, 3, 4. One negative element suffices: -2 to the power 0.5 is
             // about 1.414i, so the result needs an imaginary part although both operands are
             // real.
             o[1]->pr[0] = -2;
             o[2]->pr[0] = 0.5;
             vrtcBinary(o[0], o[1], o[2], VRTC_POW);
         }},
        {"vrtcFunction with a complex result, in place", operands(realSource(3, 3)),
         [](SweepOperands& o) {
             // Index 4 is the middle of the 3x3 matrix, where -4 replaces 5. Its root is 2i, so
             // the real record has to gain an imaginary part while it is also the source.
             o[1]->pr[4] = -4;
             vrtcFunction(o[1], o[1], VRTC_SQRT);
         }},
        {"vrtcPrepare, a real record made complex", operands(realSource(3, 3)),
         [](SweepOperands& o) { vrtcPrepare(o[1], 1); }},
        {"vrtcIndex2 with two lists", operands(complexSource(3, 4), listSource({3, 1}), listSource({4, 2, 2})),
         [](SweepOperands& o) { vrtcIndex2(o[0], o[1], o[2], o[3]); }},
        {"vrtcAssign1, growing by a list", operands(complexSource(1, 3), listSource({2, 7}), complexSource(1, 2)),
         [](SweepOperands& o) { vrtcAssign1(o[1], o[2], o[3]); }},
        {"vrtcAssign2, growing from itself", operands(complexSource(2, 2), listSource({1, 3}), listSource({3, 1})),
         [](SweepOperands& o) { vrtcAssign2(o[1], o[2], o[3], o[1]); }},
        {"vrtcDelete of columns", operands(complexSource(3, 4), listSource({2, 4})),
         [](SweepOperands& o) { vrtcDelete(o[1], o[2], 2); }},
        {"vrtcReduce, a cumulative sum in place", operands(complexSource(3, 3)),
         [](SweepOperands& o) { vrtcReduce(o[1], o[1], VRTC_CUMSUM); }},
        {"vrtcMaxIndex, the values into the operand", operands(complexSource(3, 3)),
         [](SweepOperands& o) { vrtcMaxIndex(o[1], o[0], o[1], 0); }},
        {"vrtcNum2str of a complex matrix", operands(complexSource(2, 2)),
         [](SweepOperands& o) { vrtcNum2str(o[0], o[1], nullptr); }},
        {"vrtcNum2str of a matrix through a format", operands(complexSource(3, 2), textSource("%g;")),
         [](SweepOperands& o) { vrtcNum2str(o[0], o[1], o[2]); }},
        {"cells: growth by braces, assignment from itself, deletion, a list joined",
         operands(complexSource(2, 3), textSource("words"), listSource({1, 2})), cellWork},
        {"structures: an array grown by its fields, a chain, elements read and assigned",
         operands(complexSource(2, 2), textSource("name"), listSource({1, 2})),
         structWork},
        {"vrtcStrings: strtok into its argument, strvcat and dec2bin",
         operands(textSource("a b c"), listSource({5, 6})),
         [](SweepOperands& o) {
             // The second output is the input record as well. From "a b c" the token "a" goes to
             // o[0] and the remainder replaces the text in o[1].
             Matrix* outs[] = {o[0], o[1]};
             Matrix* text[] = {o[1]};
             vrtcStrings(2, outs, VRTC_SG_STRTOK, 1, text);
             // Joins the two results of the step before with the numeric list, so the order of the
             // calls matters. The output is outs[0], which is also the first of these rows.
             Matrix* rows[] = {o[0], o[1], o[2]};
             vrtcStrings(1, outs, VRTC_SG_STRVCAT, 3, rows);
             Matrix* numbers[] = {o[2]};
             // Skipping the first output directs the result to o[1]. The numbers 5 and 6 give the
             // rows 101 and 110.
             vrtcStrings(1, outs + 1, VRTC_SG_DEC2BIN, 1, numbers);
         }},
        {"vrtcSprintf", operands(textSource("%d and %s;"), complexSource(1, 2), textSource("text")),
         [](SweepOperands& o) {
             // The format in o[1] is passed separately, so the arguments start at o[2], and the
             // count given to the call must match this array.
             Matrix* args[] = {o[2], o[3]};
             vrtcSprintf(o[0], o[1], 2, args);
         }},
    };
}
