// Import of host matrices, the scalar reads, the returns, the scalar
// constructors, the ring of temporaries, the missing-argument report and
// real/imag. The host's live block count shows ownership: after every
// take-over, copy and return each array has exactly one owner, and the
// fixture checks that every test gives back all it obtained.
#include <climits>
#include <cmath>
#include <functional>
#include <limits>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::hostComplex;
using vrt_test::hostReal;
using vrt_test::im;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;

// NaN compares unequal to everything, zero included, so as an imaginary part it has to count as
// nonzero.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Ending of a report raised while vshLineNumber is 0. SetUp puts it at 0, so a test that names no
// line expects this text, leading newline included.
const std::string kNoLine = "\n(compiling with -l may give line number)";
const char kComplexForReal[] = "Runtime Error: Encountered a complex value where a real was expected, line 5";
// Expecting this report from vshStaticFree shows that an array has already left the chain. The
// search compares addresses only and never reads through the stale pointer, but the probe has to
// run before the next static allocation, which may get the same address again.
const char kNotOnChain[] =
    "Internal Compiler Runtime Error: IL=0: failed to find Static variable on allocation chain";

// A test's locals are destroyed before TearDown runs, so whatever they own must be back with the
// host by then. Chain blocks come from std::calloc and are not part of the host's count; tests on
// STATIC records have to look at the chain itself.
class ImportReturn : public testing::Test {
protected:
    // The line number is a global that reports read and imports change, so a value left by one
    // test would alter the report texts of the next.
    void SetUp() override { vshLineNumber = 0; }
    void TearDown() override {
        vshLineNumber = 0;
        EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked or lost";
    }

    // Initialised when the fixture object is built, which googletest does anew for each test, so
    // the count is taken before the test body obtains anything.
    const long blocks_ = qornuLiveBlocks();
};

// iota(3) gives {1, 2, 3}: distinct nonzero values, so a misplaced, missing or zeroed element
// shows up in a comparison.
std::vector<double> iota(int count) {
    std::vector<double> v(count);
    for (int k = 0; k < count; ++k) v[k] = k + 1;
    return v;
}

// ---- vrtImport and vrtImportCopy ---------------------------------------------

TEST_F(ImportReturn, MissingArgumentLeavesANeverSetRecordNeverSet) {
    const Matrix garbage = vrt_test::neverSetRecord(COMPLEX);
    Matrix a = garbage;
    // A null source is no error for a never-set record: it stays as it was, garbage included,
    // which is why the whole record is compared with the copy taken before.
    vrtImport(&a, nullptr, 1, 3);
    EXPECT_TRUE(vrt_test::sameRecord(garbage, a));

    Rec set;
    EXPECT_RAISES(vrtImport(set, nullptr, 1, 3), "Internal Compiler Runtime Error: uninitialized import array");

    // Unlike vrtImport, the copying form does not report a null source for a record that is
    // already set; it empties the record.
    Rec owning = real(2, 2, {1, 2, 3, 4});
    vrtImportCopy(owning, nullptr, 1, 3);
    EXPECT_EQ(owning->m, 0);
    EXPECT_EQ(owning->n, 0);
}

TEST_F(ImportReturn, TakeOverWithoutConsumeSharesTheArraysWithTheHostMatrix) {
    Matrix* src = hostReal(3, 3, iota(9));
    std::strcpy(src->name, "x");
    Rec a(0x100);
    vrtImport(a, src, 0, 0);
    EXPECT_EQ(a->pr, src->pr);  // the host matrix still points at them
    // A take-over records the host's own element count, 3 * 3 = 9. Storage obtained by
    // vrtAllocateMatrix would show (9 + 7) & ~7 = 16.
    EXPECT_EQ(a->capacity, 9);
    EXPECT_EQ(a->flags, 0x100);
    EXPECT_STREQ(a->name, "x");
    EXPECT_TRUE(bitsEqual(iota(9), re(a)));
    // The record owns the arrays now; the host gives back only its record.
    hstFree(src);
}

TEST_F(ImportReturn, TakeOverWithConsumeReleasesTheHostRecordOnly) {
    Matrix* src = hostComplex(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    double* const pr = src->pr;
    double* const pi = src->pi;
    Rec a = real(1, 1, {9}, COMPLEX);  // owning: its arrays go first
    const long before = qornuLiveBlocks();
    vrtImport(a, src, 1, 0);
    // The count before holds five blocks for these two matrices: a's pr and pi, and the host's
    // record, pr and pi. Only the host's two arrays live on, now owned by a.
    EXPECT_EQ(qornuLiveBlocks(), before - 3);  // a's two arrays and the host's record
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->pi, pi);
    EXPECT_EQ(a->capacity, 4);
    EXPECT_EQ(a->flags, COMPLEX);
}

TEST_F(ImportReturn, TakeOverIntoANeverSetRecordReleasesNothing) {
    Matrix a = vrt_test::neverSetRecord(COMPLEX | 0x100);  // garbage pointers would not release
    vrtImport(&a, hostComplex(1, 2, {1, 2}, {3, 4}), 1, 0);
    EXPECT_EQ(a.flags, COMPLEX | 0x100);
    EXPECT_EQ(a.capacity, 2);
    EXPECT_TRUE(bitsEqual({3, 4}, im(&a)));
    // This is a plain Matrix, not a Rec, so the test itself gives back the two arrays taken over.
    vrtFreeStorage(&a, 3);
}

TEST_F(ImportReturn, OneElementIsCopiedWithoutConsumeAndTakenOverWithIt) {
    Matrix* src = hostReal(1, 1, {7});
    Rec copied;
    vrtImport(copied, src, 0, 0);
    EXPECT_NE(copied->pr, src->pr);
    // One element is rounded up to (1 + 7) & ~7 = 8 in allocate, so a capacity of 8 marks a copy,
    // while the take-over below records the host's 1.
    EXPECT_EQ(copied->capacity, 8);
    EXPECT_TRUE(bitsEqual({7}, re(copied)));

    double* const pr = src->pr;
    Rec taken;
    vrtImport(taken, src, 1, 0);
    EXPECT_EQ(taken->pr, pr);
    EXPECT_EQ(taken->capacity, 1);
}

TEST_F(ImportReturn, ZeroImaginaryPartsAreDroppedForARealRecord) {
    for (const int consume : {0, 1}) {
        SCOPED_TRACE(consume);
        // Both signs of zero are used because -0.0 compares equal to 0.0; a test on the bit
        // pattern would wrongly find a nonzero part here.
        Matrix* src = hostComplex(2, 2, {1, 2, 3, 4}, {0.0, -0.0, 0.0, -0.0});
        double* const pi = src->pi;
        const long before = qornuLiveBlocks();
        Rec a;
        vrtImport(a, src, consume, 5);
        EXPECT_EQ(a->pi, nullptr);
        EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(a)));
        if (consume) {
            EXPECT_EQ(qornuLiveBlocks(), before - 2);  // the pi array and the host's record
        } else {
            EXPECT_EQ(qornuLiveBlocks(), before);  // pi and the record stay the host's
            // The record now owns src->pr, so the two leftovers are freed one by one;
            // hstFreeMatrix would release pr as well and leave the record with a dangling array.
            hstFree(pi);
            hstFree(src);
        }
    }
}

TEST_F(ImportReturn, NonzeroImaginaryPartForARealRecordIsReported) {
    // Differs from the 5 passed to the import, so the expected text shows that the import's line
    // replaces the stored one before the report is raised.
    vshLineNumber = 2;
    struct Case {
        const char* what;
        int m, n, consume;
        bool copy;  // through vrtImportCopy
    };
    for (const Case c : {Case{"take-over", 3, 1, 1, false}, Case{"copy of one element", 1, 1, 0, false},
                         Case{"vrtImportCopy", 3, 1, 1, true}}) {
        SCOPED_TRACE(c.what);
        // The list of imaginary parts is one short of the element count, 2 for the columns and 0
        // for the single element. The last part is written separately, so the scan must run to the
        // very end to find it.
        Matrix* src = hostComplex(c.m, c.n, std::vector<double>(c.m * c.n, 1),
                                  std::vector<double>(c.m * c.n - 1, 0.0));
        src->pi[c.m * c.n - 1] = kNaN;  // only the last part is nonzero
        Rec a;
        EXPECT_RAISES(c.copy ? vrtImportCopy(a, src, c.consume, 5) : vrtImport(a, src, c.consume, 5),
                      kComplexForReal);
        EXPECT_EQ(vshLineNumber, 5);
        // The report abandons the import. A consumed host matrix is
        // released before it (after a take-over the record owns the arrays,
        // a copy leaves the record untouched), so a host that unwinds loses
        // nothing; with consume 0 the host matrix is still the caller's.
        if (c.copy || !c.consume) {
            EXPECT_EQ(a->pr, nullptr);
        }
        // With consume set the import has already released src before reporting, and a second
        // release here would free it twice.
        if (!c.consume) hstFreeMatrix(src);
    }
}

TEST_F(ImportReturn, ImportLineZeroKeepsTheLastLine) {
    vshLineNumber = 8;
    Matrix* src = hostComplex(2, 1, {1, 2}, {0, 1});
    Rec a;
    EXPECT_RAISES(vrtImportCopy(a, src, 0, 0),
                  "Runtime Error: Encountered a complex value where a real was expected, line 8");
    // consume was 0, so the report leaves the host matrix with the caller.
    hstFreeMatrix(src);
}

TEST_F(ImportReturn, ARealHostMatrixIsCopiedIntoAComplexRecord) {
    for (const bool fresh : {true, false}) {
        SCOPED_TRACE(fresh ? "fresh storage" : "reused storage holding old values");
        // The reused record starts with nines in both parts. The host matrix brings no pi, so
        // nines left in the imaginary part would show that it was not cleared.
        Rec a = fresh ? Rec(COMPLEX) : cplx(3, 3, std::vector<double>(9, 9), std::vector<double>(9, 9));
        const long before = qornuLiveBlocks();
        vrtImport(a, hostReal(3, 3, iota(9)), 1, 0);
        // The count was taken before the host matrix was created, so a consumed source leaves no
        // trace in it: only a fresh record's new pr and pi remain, and storage already large
        // enough adds nothing.
        EXPECT_EQ(qornuLiveBlocks(), before + (fresh ? 2 : 0));  // the host matrix went back
        EXPECT_TRUE(bitsEqual(iota(9), re(a)));
        EXPECT_TRUE(bitsEqual(std::vector<double>(9, 0.0), im(a)));
    }
}

TEST_F(ImportReturn, EmptyHostMatricesAreReleasedWhenConsumed) {
    for (const bool viaImport : {true, false}) {
        SCOPED_TRACE(viaImport ? "vrtImport into a complex record" : "vrtImportCopy");
        // Only one extent is zero. The record must still end as 0x0, the one shape used for a
        // matrix without elements.
        Matrix* src = hstCreateFull(0, 3, 0);
        src->string_flag = 1;
        Rec a = real(2, 2, {1, 2, 3, 4}, COMPLEX);
        if (viaImport)
            vrtImport(a, src, 1, 0);
        else
            vrtImportCopy(a, src, 1, 0);
        EXPECT_EQ(a->m, 0);
        EXPECT_EQ(a->n, 0);
        EXPECT_EQ(a->string_flag, 1);
        // The storage for the old four elements, rounded up to 8, is kept for later growth; an
        // empty source does not make the record give it up.
        EXPECT_EQ(a->capacity, 8);
    }
    Rec taken;
    // Here the record has no storage and the source no arrays, so the take-over leaves capacity 0,
    // which by the records' rule means that nothing is owned.
    vrtImport(taken, hstCreateFull(0, 0, 0), 1, 0);
    EXPECT_EQ(taken->capacity, 0);
    EXPECT_EQ(taken->pr, nullptr);
}

TEST_F(ImportReturn, CopiesCarryTheStringFlagAndBothParts) {
    Matrix* src = hostComplex(1, 2, {104, 105}, {1, 2});
    src->string_flag = 1;
    Rec a(COMPLEX);
    vrtImportCopy(a, src, 0, 0);
    EXPECT_EQ(a->string_flag, 1);
    EXPECT_TRUE(bitsEqual({104, 105}, re(a)));
    EXPECT_TRUE(bitsEqual({1, 2}, im(a)));
    EXPECT_NE(a->pr, src->pr);
    hstFreeMatrix(src);
}

TEST_F(ImportReturn, SparseHostMatricesAreRejectedAndOtherTagsReset) {
    vshLineNumber = 1;
    for (const bool copy : {false, true}) {
        Matrix* src = hostReal(2, 2, {1, 2, 3, 4});
        src->storage_tag = 1;
        Rec a;
        // Although consume is 1, the sparse report comes before the import disposes of the host
        // matrix, so the test still has to release it.
        EXPECT_RAISES(copy ? vrtImportCopy(a, src, 1, 4) : vrtImport(a, src, 1, 4),
                      "Runtime Error: Sparse matrix encountered: illegal in compiled code, line 4");
        hstFreeMatrix(src);
    }
    Matrix* src = hostReal(2, 2, {1, 2, 3, 4});
    // Only a tag of 1 is reported as sparse; 2 passes, and the record's own tag ends as 0 instead
    // of taking over the host's.
    src->storage_tag = 2;
    Rec a;
    vrtImport(a, src, 1, 0);
    EXPECT_EQ(a->storage_tag, 0);
}

// A STATIC record keeps arrays from the static chain, so it copies even
// before its first assignment (taking over would hand host arrays to the
// chain).
TEST_F(ImportReturn, StaticRecordsAlwaysCopyIntoChainStorage) {
    // The unary plus gives STATIC the same promoted type as the or-ed values, since a braced list
    // in a range-based for needs a single element type.
    for (const std::int32_t flags : {+STATIC, STATIC | NEVER_SET, STATIC | COMPLEX | NEVER_SET}) {
        for (const int consume : {0, 1}) {
            SCOPED_TRACE(testing::Message() << "flags " << flags << ", consume " << consume);
            // Taken before the host matrix exists, so at the end the count must be back at this
            // value whether the import consumed src or the test released it.
            const long before = qornuLiveBlocks();
            Matrix* src = hostComplex(3, 3, iota(9), std::vector<double>(9, 0.0));
            Rec a(flags);
            vrtImport(a, src, consume, 0);
            EXPECT_EQ(a->flags, flags & ~NEVER_SET);
            EXPECT_TRUE(bitsEqual(iota(9), re(a)));
            if (consume == 0) {
                EXPECT_NE(a->pr, src->pr);
                hstFreeMatrix(src);
            }
            EXPECT_EQ(qornuLiveBlocks(), before);  // nothing of a's is the host's
            // The call is a check as well as a release: vshStaticFree reports a pointer that is
            // not on the chain, so a host array would be caught here.
            vshStaticFree(a->pr);                   // on the chain
            if (a->pi != nullptr) vshStaticFree(a->pi);
            // vrtFreeStorage releases every non-null array of a STATIC record, so pointers left
            // here would be looked up on the chain a second time and reported.
            a->pr = a->pi = nullptr;
        }
    }
}

// ---- Scalar reads ---------------------------------------------------------------

struct ScalarRead {
    const char* what;
    // One signature for all four reads. The first argument receives the imaginary part; the
    // real-only reads have no such output and leave the variable alone.
    std::function<double(double*, int*, Matrix*, const char*)> read;
    bool releases;  // the Get forms dispose of the host matrix
    // Such a read has no way to return an imaginary part, so it reports a nonzero one instead of
    // dropping it.
    bool realOnly;
};

// The lambdas drop the unused first parameter so that the real reads fit the common signature; the
// other two functions match it directly.
const ScalarRead kScalarReads[] = {
    {"vrtGetReal", [](double*, int* w, Matrix* s, const char* n) { return vrtGetReal(w, s, n); }, true, true},
    {"vrtImportReal", [](double*, int* w, Matrix* s, const char* n) { return vrtImportReal(w, s, n); }, false,
     true},
    {"vrtGetScalar", vrtGetScalar, true, false},
    {"vrtImportScalar", vrtImportScalar, false, false},
};

TEST_F(ImportReturn, ScalarReadsOfAMissingArgument) {
    for (const ScalarRead& r : kScalarReads) {
        SCOPED_TRACE(r.what);
        // Neither start value is a possible result: the 5 must be overwritten with 0.0, while the
        // attribute word must keep its pattern because a missing argument writes none.
        double imag = 5;
        int attr = 0x7777;
        EXPECT_TRUE(vrt_test::sameBits(r.read(&imag, &attr, nullptr, "x"), 0.0));
        EXPECT_EQ(attr, 0x7777);
        if (!r.realOnly) {
            EXPECT_TRUE(vrt_test::sameBits(imag, 0.0));
        }
    }
}

TEST_F(ImportReturn, ScalarReadsReturnTheValueAndTheAttributeWord) {
    struct Case {
        const char* what;
        std::vector<double> re, im;
        int string_flag;
        int attr;
    };
    // The low bit of the attribute word is set only for a string_flag of exactly 1: the text row
    // gives 0x11, and a flag of 2 gives 0x10 like a plain number.
    const Case cases[] = {
        {"real", {4.5}, {}, 0, 0x10},
        {"text", {104}, {}, 1, 0x11},
        {"string_flag 2 is numeric", {3}, {}, 2, 0x10},
        {"negative zero imaginary part", {-1}, {-0.0}, 0, 0x10},
        {"complex", {1}, {2}, 0, 0x10},  // ATTR_COMPLEX is never set
    };
    for (const ScalarRead& r : kScalarReads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << r.what << ", " << c.what);
            const long before = qornuLiveBlocks();
            Matrix* src = c.im.empty() ? hostReal(1, 1, c.re) : hostComplex(1, 1, c.re, c.im);
            src->string_flag = c.string_flag;
            // Follows the rule of the reads: -0.0 != 0.0 is false, so a negative zero does not
            // make the value complex and the real reads accept it.
            const bool complexPart = !c.im.empty() && c.im[0] != 0.0;
            double imag = 9;
            int attr = 0;
            if (r.realOnly && complexPart) {
                EXPECT_RAISES(r.read(&imag, &attr, src, "z"),
                              "Runtime Error: z was compiled as real, but has complex part" + kNoLine);
                // The report comes before the host matrix is disposed of, so the test releases it
                // even for vrtGetReal, which frees its argument when it succeeds.
                hstFreeMatrix(src);
                continue;
            }
            EXPECT_TRUE(vrt_test::sameBits(r.read(&imag, &attr, src, "z"), c.re[0]));
            EXPECT_EQ(attr, c.attr);
            if (!r.realOnly) {
                // The comparison is by bits, so the -0.0 of the fourth case must come back with
                // its sign, and a matrix without pi must give a positive zero.
                EXPECT_TRUE(vrt_test::sameBits(imag, c.im.empty() ? 0.0 : c.im[0]));
            }
            if (r.releases) {
                EXPECT_EQ(qornuLiveBlocks(), before);
            } else {
                EXPECT_GT(qornuLiveBlocks(), before);
                hstFreeMatrix(src);
            }
        }
        double imag;
        Matrix* src = hostReal(1, 1, {2});
        EXPECT_EQ(r.read(&imag, nullptr, src, "z"), 2.0);  // no attribute word
        if (!r.releases) hstFreeMatrix(src);
    }
}

TEST_F(ImportReturn, ScalarReadsRejectSparseAndNonScalarArguments) {
    struct Case {
        const char* what;
        int m, n, storage_tag;
        const char* suffix;
    };
    const Case cases[] = {
        {"sparse", 1, 1, 1, " is assigned a sparse matrix"},
        {"column", 2, 1, 0, " was compiled as scalar, but is not 1x1"},
        {"empty", 0, 0, 0, " was compiled as scalar, but is not 1x1"},
    };
    for (const ScalarRead& r : kScalarReads) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << r.what << ", " << c.what);
            Matrix* src = hstCreateFull(c.m, c.n, 0);
            src->storage_tag = c.storage_tag;
            src->string_flag = 1;
            double imag;
            int attr = 0;
            EXPECT_RAISES(r.read(&imag, &attr, src, "arg"), std::string("Runtime Error: arg") + c.suffix + kNoLine);
            EXPECT_EQ(attr, 0x11);  // written before the checks
            // As with a complex part, the rejecting read has not released its argument, not even
            // in the Get forms.
            hstFreeMatrix(src);
        }
    }
}

// Names too long for the report are cut; the suffix and the line ending stay.
TEST_F(ImportReturn, ScalarReadsCutALongNameAndKeepTheSuffix) {
    const std::string name(1000, 'n');
    const std::string suffix = " was compiled as scalar, but is not 1x1";
    // The two values select the two endings, which differ in length, so the room left for the name
    // has to be worked out from the ending in use.
    for (const int line : {0, 7}) {
        SCOPED_TRACE(line);
        vshLineNumber = line;
        const std::string ending = line ? ", line 7" : kNoLine;
        for (const ScalarRead& r : kScalarReads) {
            Matrix* src = hstCreateFull(2, 2, 0);
            double imag;
            const std::string text = vrt_test::raised([&] { r.read(&imag, nullptr, src, name.c_str()); });
            hstFreeMatrix(src);
            ASSERT_LE(text.size(), 255u) << r.what;
            const std::string prefix = "Runtime Error: nnn";
            EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0) << text;
            // Guards the unsigned subtraction below: for a shorter text it would wrap round and
            // substr would throw instead of giving a readable failure.
            ASSERT_GT(text.size(), suffix.size() + ending.size());
            EXPECT_EQ(text.substr(text.size() - suffix.size() - ending.size()), suffix + ending) << text;
            if (line == 0) {
                EXPECT_EQ(text.size(), 255u) << "the name is cut no shorter than needed";
            }
        }
    }
}

// ---- Returns --------------------------------------------------------------------

void expectHandedOver(const Matrix* h, int m, int n, int string_flag) {
    // A returned matrix carries only the extents and the text flag over from the record. Name,
    // tags, flags and reserved word must be clear, whatever the record held.
    EXPECT_EQ(h->m, m);
    EXPECT_EQ(h->n, n);
    EXPECT_EQ(h->string_flag, string_flag);
    EXPECT_EQ(h->name[0], '\0');
    EXPECT_EQ(h->storage_tag, 0);
    EXPECT_EQ(h->precision_tag, 0);
    EXPECT_EQ(h->nonzero_tag, 0);
    // Zero even when arrays are present: they belong to the host, which releases them together
    // with the record.
    EXPECT_EQ(h->capacity, 0);
    EXPECT_EQ(h->flags, 0);
    EXPECT_EQ(h->reserved, 0);
}

// The capacity is passed in because a return leaves it alone: 8 for a former owner, -1 for a
// borrower. A positive capacity with a null pr is harmless, since allocate then counts the
// capacity as 0 and obtains fresh storage.
void expectGivenUp(Matrix* a, std::int32_t capacity, std::int32_t flags) {
    EXPECT_EQ(a->pr, nullptr);
    EXPECT_EQ(a->pi, nullptr);
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->n, 0);
    EXPECT_EQ(a->capacity, capacity);
    EXPECT_EQ(a->flags, flags);
}

TEST_F(ImportReturn, ReturnOfAnOwningRecordHandsItsArraysToTheHost) {
    // One nonzero imaginary part is enough for the host to receive pi; the zero in front must not
    // end the scan early.
    Rec a = cplx(2, 1, {1, 2}, {0, 3});
    a->string_flag = 1;
    std::strcpy(a->name, "y");
    a->storage_tag = 2;
    // Nonzero marks on the record make the zeros expected in the host matrix meaningful; the same
    // marks must still be on the record afterwards.
    a->precision_tag = a->nonzero_tag = a->reserved = 3;
    double* const pr = a->pr;
    double* const pi = a->pi;
    const long before = qornuLiveBlocks();
    Matrix* h = nullptr;
    vrtReturnValue(&h, a);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(qornuLiveBlocks(), before + 1);  // only the new host record
    EXPECT_EQ(h->pr, pr);
    EXPECT_EQ(h->pi, pi);
    expectHandedOver(h, 2, 1, 1);
    expectGivenUp(a, 8, COMPLEX);
    EXPECT_EQ(a->string_flag, 1);
    EXPECT_STREQ(a->name, "y");
    EXPECT_EQ(a->storage_tag, 2);
    EXPECT_EQ(a->reserved, 3);
    hstFreeMatrix(h);  // the host is the one owner
}

TEST_F(ImportReturn, ReturnDropsAnAllZeroImaginaryPart) {
    Rec a = cplx(1, 2, {1, 2}, {0.0, -0.0});
    const long before = qornuLiveBlocks();
    Matrix* h = nullptr;
    vrtReturnValue(&h, a);
    EXPECT_EQ(h->pi, nullptr);
    EXPECT_EQ(qornuLiveBlocks(), before);  // a new record, one array fewer
    hstFreeMatrix(h);
}

// The host receives copies; nothing can reach the record's chain arrays
// any more, so they go back to the chain, and the record's next
// allocation gets fresh storage.
TEST_F(ImportReturn, ReturnOfAStaticRecordCopiesAndGivesTheArraysBackToTheChain) {
    struct Case {
        const char* what;
        std::vector<double> im;
        long hostBlocks;  // record, pr and (for a nonzero imaginary part) pi
    };
    for (const Case& c : {Case{"zero imaginary parts", {0.0, -0.0}, 2}, Case{"complex", {0, 1}, 3}}) {
        SCOPED_TRACE(c.what);
        Rec a = cplx(2, 1, {5, 6}, c.im, STATIC | COMPLEX);
        double* const pr = a->pr;
        double* const pi = a->pi;
        const long before = qornuLiveBlocks();
        Matrix* h = nullptr;
        vrtReturnValue(&h, a);
        // Chain arrays are not in the host's count, so only the copies and the new host record
        // show up here.
        EXPECT_EQ(qornuLiveBlocks(), before + c.hostBlocks);
        EXPECT_NE(h->pr, pr);
        EXPECT_TRUE(bitsEqual({5, 6}, re(h)));
        EXPECT_TRUE(bitsEqual(c.hostBlocks == 3 ? c.im : std::vector<double>(), im(h)));
        expectHandedOver(h, 2, 1, 0);
        expectGivenUp(a, 8, STATIC | COMPLEX);
        hstFreeMatrix(h);
        EXPECT_RAISES(vshStaticFree(pr), kNotOnChain);
        EXPECT_RAISES(vshStaticFree(pi), kNotOnChain);
        // The record still says capacity 8 but has no pr. allocate treats that as no room, so 3 >
        // 0 leads to fresh zeroed arrays of 8 elements; trusting the 8 would have left null
        // pointers behind a 1x3 shape.
        vrtAllocateMatrix(a, 1, 3);
        EXPECT_TRUE(bitsEqual({0, 0, 0}, re(a)));
        EXPECT_TRUE(bitsEqual({0, 0, 0}, im(a)));
    }
}

TEST_F(ImportReturn, ReturnOfAnEmptyStaticRecordGivesItsArraysBackToTheChain) {
    Rec a = cplx(2, 2, {1, 2, 3, 4}, {1, 2, 3, 4}, STATIC | COMPLEX);
    // Emptying a record that owns storage only sets the extents to 0 and keeps both arrays, so the
    // return finds nothing to copy but still has two arrays to give back.
    vrtCreateEmpty(a);
    double* const pr = a->pr;
    double* const pi = a->pi;
    Matrix* h = nullptr;
    vrtReturnValue(&h, a);
    EXPECT_EQ(h->pr, nullptr);
    EXPECT_EQ(h->pi, nullptr);
    expectHandedOver(h, 0, 0, 0);
    expectGivenUp(a, 8, STATIC | COMPLEX);
    EXPECT_RAISES(vshStaticFree(pr), kNotOnChain);
    EXPECT_RAISES(vshStaticFree(pi), kNotOnChain);
    hstFreeMatrix(h);
}

TEST_F(ImportReturn, ReturnOfABorrowedRecordCopies) {
    Matrix* t = vrtTempMatrix(2, 3, ATTR_COMPLEX);
    double* const pr = t->pr;
    Matrix* h = nullptr;
    vrtReturnValue(&h, t);
    EXPECT_NE(h->pr, pr);
    EXPECT_TRUE(bitsEqual({2}, re(h)));
    EXPECT_TRUE(bitsEqual({3}, im(h)));
    // The capacity stays at -1: giving up its pointers does not turn a borrowing record into an
    // owning one.
    expectGivenUp(t, -1, 0);
    EXPECT_EQ(*pr, 2);  // the ring's slot is untouched
    hstFreeMatrix(h);

    // A local array must never reach hstFree. With capacity -1 the return may only drop the
    // pointers, and as the record has no elements there is nothing to copy either.
    double borrowed[1] = {4};
    Matrix empty = vrtInitialMatrix;
    empty.pr = empty.pi = borrowed;
    empty.capacity = -1;
    vrtReturnValue(&h, &empty);
    EXPECT_EQ(h->pr, nullptr);
    EXPECT_EQ(h->pi, nullptr);
    EXPECT_EQ(empty.pr, nullptr);
    hstFreeMatrix(h);
}

TEST_F(ImportReturn, ReturnOfANeverSetRecordGivesAnEmptyMatrix) {
    Matrix a = vrt_test::neverSetRecord(COMPLEX);
    Matrix* h = nullptr;
    vrtReturnValue(&h, &a);
    expectHandedOver(h, 0, 0, 0);
    EXPECT_EQ(h->pr, nullptr);
    EXPECT_EQ(h->pi, nullptr);
    // The NEVER_SET bit is gone and the garbage capacity is now 0: the return has reset the
    // record, whereas COMPLEX is kept.
    expectGivenUp(&a, 0, COMPLEX);
    hstFreeMatrix(h);
}

TEST_F(ImportReturn, ReturnWithoutAnOutputOrWithTheHostOutOfMemoryChangesNothing) {
    Rec a = real(1, 2, {1, 2});
    const Matrix before = *a.get();
    vrtReturnValue(nullptr, a);
    EXPECT_TRUE(vrt_test::sameRecord(before, *a.get()));

    Matrix* h = nullptr;
    // The failure hits the return's first request to the host. It has to come before the record
    // gives anything up, or the arrays would have left it with no host matrix to hold them.
    qornuFailNextCalloc();
    EXPECT_RAISES(vrtReturnValue(&h, a), "Out of memory");
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(vrt_test::sameRecord(before, *a.get()));
}

TEST_F(ImportReturn, ReturnFirstValueOfANeverSetRecordIsNoValue) {
    const Matrix garbage = vrt_test::neverSetRecord();
    Matrix a = garbage;
    // Starts as a non-null pointer, so the null expected below must have been written by the call.
    // vrtReturnValue would give an empty matrix for the same record.
    Matrix* h = reinterpret_cast<Matrix*>(&a);
    vrtReturnFirstValue(&h, &a);
    EXPECT_EQ(h, nullptr);
    EXPECT_TRUE(vrt_test::sameRecord(garbage, a));

    Rec set = real(1, 1, {3});
    vrtReturnFirstValue(&h, set);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(bitsEqual({3}, re(h)));
    expectGivenUp(set, 8, 0);
    hstFreeMatrix(h);
}

TEST_F(ImportReturn, ReturnScalarBuildsWhatTheAttributeWordSays) {
    struct Case {
        const char* what;
        int attr;
        double re, im;
        bool value;  // a 1x1 host matrix; otherwise see empty
        bool empty;  // a 0x0 host matrix; otherwise null
        int string_flag;
        std::vector<double> expectedIm;
    };
    // A value is built for ATTR_SET or ATTR_STRING, and either wins over ATTR_EMPTY; ATTR_COMPLEX
    // alone builds nothing. With ATTR_COMPLEX the pi array is kept even for a zero part, unlike
    // the returns of records, which drop it.
    const Case cases[] = {
        {"no attributes", 0, 1, 0, false, false, 0, {}},
        {"ATTR_COMPLEX alone", ATTR_COMPLEX, 1, 2, false, false, 0, {}},
        {"empty", ATTR_EMPTY, 1, 0, false, true, 0, {}},
        {"set", ATTR_SET, 2.5, 0, true, false, 0, {}},
        {"set wins over empty", ATTR_SET | ATTR_EMPTY, 2.5, -0.0, true, false, 0, {}},
        {"text", ATTR_SET | ATTR_STRING, 104, 0, true, false, 1, {}},
        {"text without ATTR_SET", ATTR_STRING, 104, 0, true, false, 1, {}},
        {"complex", ATTR_SET | ATTR_COMPLEX, 1, 2, true, false, 0, {2}},
        {"complex with a zero imaginary part keeps it", ATTR_SET | ATTR_COMPLEX, 1, 0, true, false, 0, {0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Any non-null start value will do; it makes the cases that expect null prove that the
        // output was written.
        Matrix* h = reinterpret_cast<Matrix*>(&h);
        vrtReturnScalar(&h, c.re, c.im, c.attr);
        if (!c.value && !c.empty) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        ASSERT_NE(h, nullptr);
        if (c.empty) {
            EXPECT_EQ(h->m, 0);
            EXPECT_EQ(h->n, 0);
            EXPECT_EQ(h->pr, nullptr);
            EXPECT_EQ(h->pi, nullptr);
        } else {
            EXPECT_EQ(h->m, 1);
            EXPECT_EQ(h->n, 1);
            EXPECT_TRUE(bitsEqual({c.re}, re(h)));
            EXPECT_TRUE(bitsEqual(c.expectedIm, im(h)));
            EXPECT_EQ(h->string_flag, c.string_flag);
            EXPECT_EQ(h->flags, 0);
            EXPECT_EQ(h->capacity, 0);
            EXPECT_EQ(h->nonzero_tag, 0);
        }
        hstFreeMatrix(h);
    }
    vrtReturnScalar(nullptr, 1, 0, ATTR_SET);
}

TEST_F(ImportReturn, ReturnScalarWithALostImaginaryPartLeaksNothing) {
    Matrix* h = nullptr;
    // The 2 has no ATTR_COMPLEX to go with it, so it is reported. The output stays null, and the
    // fixture's block count shows that nothing built before the report is left behind.
    EXPECT_RAISES(vrtReturnScalar(&h, 1, 2, ATTR_SET),
                  "Internal Compiler Runtime Error: Nontrivial imaginary part was lost");
    EXPECT_EQ(h, nullptr);
}

// ---- Scalar constructors ----------------------------------------------------------

TEST_F(ImportReturn, CreateScalarWritesAOneByOneValue) {
    struct Case {
        const char* what;
        std::int32_t flags;
        double re, im;
        std::vector<double> expectedIm;
    };
    const Case cases[] = {
        {"real with -0.0", 0, 1, -0.0, {}},
        {"real into a never-set record", NEVER_SET, 3, 0, {}},
        {"complex", COMPLEX, 1, 2, {2}},
        {"complex with NaN", COMPLEX, kNaN, kNaN, {kNaN}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec a(c.flags);
        // A stale text flag, which must be gone once the record holds a number.
        a->string_flag = 1;
        vrtCreateScalar(a, c.re, c.im);
        EXPECT_EQ(a->m, 1);
        EXPECT_EQ(a->n, 1);
        EXPECT_EQ(a->string_flag, 0);
        EXPECT_TRUE(bitsEqual({c.re}, re(a)));
        EXPECT_TRUE(bitsEqual(c.expectedIm, im(a)));
    }
}

TEST_F(ImportReturn, CreateScalarReportsDisagreementsWithTheRecord) {
    const std::string prefix = "Internal Compiler Runtime Error: ";
    // A tiny value, a NaN and a negative one: the check is a plain comparison with zero, with no
    // tolerance and no regard to sign.
    for (const double lost : {1e-300, kNaN, -1.0}) {
        Rec a;
        EXPECT_RAISES(vrtCreateScalar(a, 1, lost), prefix + "Nontrivial imaginary part was lost");
    }
    Rec noPi = cplx(1, 1, {1}, {2});
    // Releases pi only, leaving a COMPLEX 1x1 record without it. allocate supplies a missing pi
    // only to an empty record, so here the gap survives until the constructors report it, each in
    // its own words.
    vrtFreeStorage(noPi, 2);
    EXPECT_RAISES(vrtCreateScalar(noPi, 1, 2), prefix + "Indicated complex part is missing");
    EXPECT_RAISES(vrtCreateRealScalar(noPi, 1), prefix + "Complex part should exist but doesn't");

    Rec strayPi = cplx(1, 1, {1}, {0});
    // Clears the flag but leaves pi in place. The 1x1 result fits the existing storage, so no new
    // arrays are obtained and the stray pointer is still there for the constructor to find.
    strayPi->flags = 0;
    EXPECT_RAISES(vrtCreateScalar(strayPi, 1, 0), prefix + "Complex part should not exist");
}

TEST_F(ImportReturn, CreateRealScalarClearsAnOldImaginaryPart) {
    Rec a = cplx(1, 1, {1}, {2});
    double* const pi = a->pi;
    vrtCreateRealScalar(a, 5);
    EXPECT_EQ(a->pi, pi);
    EXPECT_TRUE(bitsEqual({5}, re(a)));
    EXPECT_TRUE(bitsEqual({0}, im(a)));

    Rec fresh(COMPLEX | NEVER_SET);
    vrtCreateRealScalar(fresh, -0.0);
    EXPECT_TRUE(bitsEqual({-0.0}, re(fresh)));
    EXPECT_TRUE(bitsEqual({0}, im(fresh)));

    Rec text = vrt_test::text("a");
    vrtCreateRealScalar(text, 1);
    EXPECT_EQ(text->string_flag, 0);
}

// ---- The ring of temporaries ------------------------------------------------------

TEST_F(ImportReturn, TemporariesComeFromARingOfThirtyTwo) {
    Matrix* ring[33];
    for (int k = 0; k < 33; ++k) ring[k] = vrtTempMatrix(k, -k, ATTR_COMPLEX);
    // The 33rd take reuses the first slot, so a temporary stays valid for 31 further takes.
    EXPECT_EQ(ring[32], ring[0]);
    for (int k = 1; k < 32; ++k) {
        EXPECT_NE(ring[k], ring[0]) << k;
        EXPECT_EQ(ring[k]->pr[0], k);  // still valid: fewer than 32 later takes
        EXPECT_EQ(ring[k]->pi[0], -k);
    }
}

TEST_F(ImportReturn, EachTakeGivesAFreshOneByOneRecord) {
    Matrix* t = vrtTempMatrix(1, 2, ATTR_COMPLEX | ATTR_STRING);
    EXPECT_EQ(t->string_flag, 1);
    EXPECT_EQ(t->pi[0], 2);
    // Whatever compiled code did with the record is gone on its next take.
    t->m = 5;
    t->flags = COMPLEX | STATIC;
    // The record now claims to own static arrays while pr and pi still point into the ring. The
    // next take must not act on that claim: the chain would report those addresses.
    t->capacity = 8;
    t->name[0] = 'z';
    t->storage_tag = 1;
    // With these 31 takes the ring stands just before t again, so the next take must return it.
    for (int k = 0; k < 31; ++k) vrtTempMatrix(0, 0, 0);
    // The 8 comes without ATTR_COMPLEX and is dropped without a report, unlike in vrtReturnScalar;
    // the record must look as if it had never had an imaginary part.
    Matrix* again = vrtTempMatrix(7, 8, ATTR_SET);
    ASSERT_EQ(again, t);
    Matrix want = vrtInitialMatrix;
    want.m = want.n = 1;
    want.capacity = -1;
    want.pr = again->pr;
    EXPECT_TRUE(vrt_test::sameRecord(want, *again));
    EXPECT_EQ(again->pr[0], 7);
}

// A temporary that compiled code grew owns heap storage; the slot gives it
// back when the ring comes round, so 1,000 grown uses leave no block.
TEST_F(ImportReturn, GrownTemporariesReleaseTheirStorageOnReuse) {
    const long before = qornuLiveBlocks();
    for (int k = 0; k < 1000; ++k) {
        Matrix* t = vrtTempMatrix(k, 1, k % 2 ? ATTR_COMPLEX : 0);
        vrtGrowVector(t, 40);
        // Growing a 1x1 record spreads its value over the new elements, so the first of the 40
        // still holds k.
        EXPECT_EQ(t->pr[0], k);
        EXPECT_EQ(t->n, 40);
    }
    // At most a pr and a pi for each of the 32 slots, 64 blocks in all; losing storage on reuse
    // would leave about a thousand.
    EXPECT_LE(qornuLiveBlocks() - before, 2 * 32);  // only the ring's own
    // One full turn visits every slot, which makes each give back the storage its last user grew.
    for (int k = 0; k < 32; ++k) vrtTempMatrix(0, 0, 0);
    EXPECT_EQ(qornuLiveBlocks(), before);
}

// ---- Missing arguments -----------------------------------------------------------

TEST_F(ImportReturn, UseOfAMissingArgumentIsReported) {
    const std::string prefix = "Runtime Error: Use of non-existent argument ";
    Rec name = vrt_test::text("abc");
    EXPECT_RAISES(vrtUndefVariable1(name), prefix + "abc" + kNoLine);
    EXPECT_RAISES(vrtUndefVariable(nullptr, name), prefix + "abc" + kNoLine);

    // 120.9 is cut to 120, an x; 0x179 keeps its low byte 0x79, a y; and -1 becomes 0xFF.
    Rec codes = real(1, 3, {120.9, 0x179, -1.0});  // truncated, low 8 bits
    EXPECT_RAISES(vrtUndefVariable1(codes), prefix + "xy\xFF" + kNoLine);

    Rec empty;
    // The extents of a never-set record are garbage, so the report has to treat it as an empty
    // name without reading them.
    Matrix never = vrt_test::neverSetRecord();
    vshLineNumber = 3;
    EXPECT_RAISES(vrtUndefVariable1(empty), prefix + ", line 3");
    EXPECT_RAISES(vrtUndefVariable1(&never), prefix + ", line 3");
}

TEST_F(ImportReturn, MissingArgumentNameEndsAtACharacterCodeOfZero) {
    // The low 8 bits of 256 are 0, which ends the name after the 97, an a; the 98 is never shown.
    Rec name = real(1, 3, {97, 256, 98});
    EXPECT_RAISES(vrtUndefVariable1(name), "Runtime Error: Use of non-existent argument a" + kNoLine);
}

TEST_F(ImportReturn, LongMissingArgumentNameIsCut) {
    Rec name = real(1, 1000, std::vector<double>(1000, 'q'));
    const std::string text = vrt_test::raised([&] { vrtUndefVariable1(name); });
    const std::string prefix = "Runtime Error: Use of non-existent argument qqq";
    // The 44 characters up to the name and the 41 of the ending leave 170 of the 1000 q's.
    EXPECT_EQ(text.size(), 255u);
    EXPECT_EQ(text.compare(0, prefix.size(), prefix), 0);
    EXPECT_EQ(text.substr(text.size() - kNoLine.size()), kNoLine);
}

// ---- vrtMr, vrtReal, vrtImag -------------------------------------------------------

TEST_F(ImportReturn, RealAndImagParts) {
    Rec a = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    Rec b(COMPLEX);
    vrtImag(b, a);
    EXPECT_EQ(b->m, 2);
    EXPECT_TRUE(bitsEqual({5, 6, 7, 8}, re(b)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(b)));

    double* const pr = a->pr;
    a->string_flag = 1;
    // Source and target share their arrays: pr is already right, so only pi has to be cleared, and
    // the text flag must go.
    vrtReal(a, a);  // in place
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->m, 2);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(a)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(a)));
    EXPECT_EQ(a->string_flag, 0);

    Rec c = cplx(1, 3, {1, 2, 3}, {4, 5, 6});
    // In place the order matters: pi has to be copied into pr before it is cleared, or both parts
    // would end as zeros.
    vrtImag(c, c);
    EXPECT_TRUE(bitsEqual({4, 5, 6}, re(c)));
    EXPECT_TRUE(bitsEqual({0, 0, 0}, im(c)));

    Rec realOnly = real(2, 3, iota(6));
    // vrtAllocateMatrix spreads the value of a 1x1 record when it is resized, so this 9 would show
    // up in the result if the zeros were not written afterwards.
    Rec d = real(1, 1, {9});
    vrtImag(d, realOnly);
    EXPECT_EQ(d->m, 2);
    EXPECT_EQ(d->n, 3);
    EXPECT_TRUE(bitsEqual(std::vector<double>(6, 0.0), re(d)));
}

TEST_F(ImportReturn, RealAndImagOfAnUndefinedVariableAreReported) {
    Matrix never = vrt_test::neverSetRecord();
    Rec dst;
    EXPECT_RAISES(vrtReal(dst, &never), "Runtime Error: Taking 'real' of an undefined variable" + kNoLine);
    EXPECT_RAISES(vrtImag(dst, &never), "Runtime Error: Taking 'imag' of an undefined variable" + kNoLine);
}

TEST_F(ImportReturn, MrFillsFromValuesOrZeros) {
    Rec a = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    double* const pr = a->pr;
    // Null values mean zeros in both parts; the storage fits and is kept, so the old contents have
    // to be overwritten.
    vrtMr(a, 2, 2, nullptr);
    EXPECT_EQ(a->pr, pr);
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, re(a)));
    EXPECT_TRUE(bitsEqual({0, 0, 0, 0}, im(a)));

    // A never-set record's garbage pr is no "in place" source.
    double values[3] = {1, 2, 3};
    Matrix never = vrt_test::neverSetRecord();
    // Makes the garbage pointer equal to the source. An in-place test made before the record is
    // reset would take the values as already there and leave the record pointing at a local array.
    never.pr = values;
    vrtMr(&never, 1, 3, values);
    EXPECT_NE(never.pr, values);
    EXPECT_TRUE(bitsEqual({1, 2, 3}, re(&never)));
    vrtFreeStorage(&never, 3);
}

}  // namespace
