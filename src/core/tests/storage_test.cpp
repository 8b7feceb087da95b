// Sizing with carry-over, release, copy and emptying of records, and the
// static allocation chain. Every test ends with the host's live block count
// where it started: storage goes to exactly one owner and back.
#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

#include <climits>
#include <cstdio>
#include <fstream>

#include "vrt_test.hpp"

namespace {

using vrt_test::bitsEqual;
using vrt_test::cplx;
using vrt_test::im;
using vrt_test::re;
using vrt_test::real;
using vrt_test::Rec;

// Expected from vshStaticFree for an address that is not the start of a block now on the chain,
// which includes a block already freed.
const char kNotOnChain[] =
    "Internal Compiler Runtime Error: IL=0: failed to find Static variable on allocation chain";

// A test that releases a block twice, or forgets one, changes the host's count and fails in
// TearDown even if its own checks pass.
class Storage : public testing::Test {
protected:
    // With line number 0 the expected reports end in the compile hint rather than in a line
    // number.
    void SetUp() override { vshLineNumber = 0; }
    // Runs after the locals of the test body are destroyed, so arrays still held by a Rec at the
    // end must have gone back by then. A plain Matrix has no such cleanup and needs an explicit
    // release.
    void TearDown() override { EXPECT_EQ(qornuLiveBlocks(), blocks_) << "host blocks leaked or lost"; }

    // Initialised when the fixture is constructed, before the test body runs. googletest builds a
    // new fixture for each test, so every test is measured from its own start.
    const long blocks_ = qornuLiveBlocks();
};

std::vector<double> filled(std::size_t count, double v) { return std::vector<double>(count, v); }

// Compares bit patterns, so -0.0 does not pass as zero. A count of 0 is true without reading p.
bool allZero(const double* p, std::size_t count) {
    for (std::size_t k = 0; k < count; ++k)
        if (!vrt_test::sameBits(p[k], 0.0)) return false;
    return true;
}

// ---- vrtAllocateMatrix ------------------------------------------------------

TEST_F(Storage, ShapesWithAnExtentBelowOneBecomeEmptyAndKeepTheStorage) {
    // The pairs with INT_MAX and INT_MIN have products outside the int range. They must still end
    // as empty records, so the test for an extent below one has to come before the size check.
    const std::pair<int, int> shapes[] = {{0, 5}, {5, -1}, {0, 0}, {-3, -3}, {-5, INT_MAX}, {INT_MIN, 2}};
    for (const auto& [m, n] : shapes) {
        SCOPED_TRACE(testing::Message() << m << "x" << n);
        Rec a = real(2, 3, {1, 2, 3, 4, 5, 6});
        double* const pr = a->pr;
        EXPECT_EQ(vrtAllocateMatrix(a, m, n), 1);
        EXPECT_EQ(a->m, 0);
        EXPECT_EQ(a->n, 0);
        EXPECT_EQ(a->pr, pr);
        EXPECT_EQ(a->capacity, 8);
    }
}

// The nine elements of a 3x3 get room for 16, and the zero fill must cover all 16. Whatever the
// never-set record held in its pointers and capacity is neither reused nor released.
TEST_F(Storage, NeverSetRecordIsResetAndGetsFreshStorage) {
    Matrix a = vrt_test::neverSetRecord(COMPLEX | 0x100);
    EXPECT_EQ(vrtAllocateMatrix(&a, 3, 3), 0);
    EXPECT_EQ(a.flags, COMPLEX | 0x100);
    EXPECT_EQ(a.capacity, 16);
    EXPECT_EQ(a.string_flag, 0);
    EXPECT_EQ(a.storage_tag, 0);
    EXPECT_EQ(a.name[0], '\0');
    EXPECT_TRUE(allZero(a.pr, 16));
    EXPECT_TRUE(allZero(a.pi, 16));
    // A plain Matrix does not release its arrays, and without this call TearDown would count two
    // extra blocks.
    vrtFreeStorage(&a, 3);
}

// The result is 1 when old values are carried over and 0 when the elements start from zero. A
// single element spreads to every place, so 1x1 holding 7 becomes nine sevens in a 3x3. More than
// one element survives while the storage still fits: 2x3 to 1x4 keeps the first four in memory
// order, whereas 2x3 to 3x3 exceeds capacity 8 and starts over with zeros.
TEST_F(Storage, ResizeReusesOrReplacesStorageAndCarriesValues) {
    struct Case {
        const char* what;
        int m0, n0;
        std::vector<double> values;
        int m, n;
        int result;
        bool sameStorage;
        int capacity;
        std::vector<double> expected;  // empty: zero-filled
    };
    const std::vector<double> six = {1, 2, 3, 4, 5, 6};
    const Case cases[] = {
        {"1x1 spread into room", 1, 1, {7}, 2, 3, 1, true, 8, filled(6, 7)},
        {"1x1 spread past capacity", 1, 1, {7}, 3, 3, 1, false, 16, filled(9, 7)},
        {"1x1 to 1x1", 1, 1, {7}, 1, 1, 1, true, 8, {7}},
        {"same count, other shape", 2, 3, six, 3, 2, 1, true, 8, six},
        {"same shape", 2, 3, six, 2, 3, 1, true, 8, six},
        {"shrink", 2, 3, six, 1, 4, 1, true, 8, {1, 2, 3, 4}},
        {"grow past capacity", 2, 3, six, 3, 3, 0, false, 16, {}},
        {"text becomes numeric", 1, 2, {104, 105}, 1, 2, 1, true, 8, {104, 105}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec a = real(c.m0, c.n0, c.values);
        // Set in every case, so that each path through the resize has to clear it.
        a->string_flag = 1;
        double* const old = a->pr;
        const long before = qornuLiveBlocks();
        EXPECT_EQ(vrtAllocateMatrix(a, c.m, c.n), c.result);
        EXPECT_EQ(a->m, c.m);
        EXPECT_EQ(a->n, c.n);
        // Fresh storage may well land at the address just released.
        if (c.sameStorage) {
            EXPECT_EQ(a->pr, old);
        }
        EXPECT_EQ(a->capacity, c.capacity);
        EXPECT_EQ(a->string_flag, 0);
        EXPECT_EQ(a->pi, nullptr);
        EXPECT_EQ(qornuLiveBlocks(), before);  // a replaced array went back to the host
        const std::size_t count = static_cast<std::size_t>(c.m) * c.n;
        if (c.expected.empty()) {
            EXPECT_TRUE(allZero(a->pr, a->capacity));
        } else {
            EXPECT_TRUE(bitsEqual(c.expected, re(a)));
        }
        // Only replaced storage must be zero beyond the elements in use. When a 2x3 shrinks to 1x4
        // in place, nothing is asserted about the two old values behind the fourth.
        if (!c.sameStorage) {
            EXPECT_TRUE(allZero(a->pr + count, a->capacity - count));
        }
    }
}

// The imaginary array follows the same rules as the real one: spread from one element, kept for an
// unchanged shape. The last step, 2x2 to 3x3, outgrows capacity 8 with four elements, so pi comes
// back zero-filled.
TEST_F(Storage, ComplexValuesAreCarriedInBothArrays) {
    Rec a = cplx(1, 1, {7}, {-2});
    EXPECT_EQ(vrtAllocateMatrix(a, 3, 3), 1);
    EXPECT_EQ(a->capacity, 16);
    EXPECT_TRUE(bitsEqual(filled(9, 7), re(a)));
    EXPECT_TRUE(bitsEqual(filled(9, -2), im(a)));

    Rec b = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    EXPECT_EQ(vrtAllocateMatrix(b, 2, 2), 1);
    EXPECT_TRUE(bitsEqual({5, 6, 7, 8}, im(b)));
    EXPECT_EQ(vrtAllocateMatrix(b, 3, 3), 0);
    EXPECT_TRUE(allZero(b->pi, 16));
}

// An imported value has capacity 1, exactly its element count, while the builders leave room for
// 8. Even six elements therefore need new storage here, and the value 7 must be read before the
// old array is released.
TEST_F(Storage, ImportedOneElementValueSpreadsIntoFreshStorage) {
    Rec a;
    vrtImport(a, vrt_test::hostReal(1, 1, {7}), 1, 0);
    ASSERT_EQ(a->capacity, 1);
    const long before = qornuLiveBlocks();
    EXPECT_EQ(vrtAllocateMatrix(a, 2, 3), 1);
    EXPECT_EQ(a->capacity, 8);
    EXPECT_TRUE(bitsEqual(filled(6, 7), re(a)));
    EXPECT_EQ(qornuLiveBlocks(), before);  // the one-element array was released
}

// Capacity -1 marks arrays that belong to someone else. Even an unchanged 2x3 shape moves to
// storage of its own, so later writes through the record cannot reach the lender's array.
TEST_F(Storage, BorrowedArraysAreCopiedNeverReleased) {
    double pr[6] = {1, 2, 3, 4, 5, 6};
    double pi[6] = {6, 5, 4, 3, 2, 1};
    // The unary plus turns the flag into a plain int like the 0 beside it, because a braced list
    // in a range-for needs a single element type.
    for (const std::int32_t flags : {0, +COMPLEX}) {
        SCOPED_TRACE(flags);
        Rec a(flags);
        a->m = 2;
        a->n = 3;
        a->pr = pr;
        a->pi = pi;
        a->capacity = -1;
        EXPECT_EQ(vrtAllocateMatrix(a, 2, 3), 1);
        EXPECT_NE(a->pr, pr);
        EXPECT_EQ(a->capacity, 8);
        EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(a)));
        if (flags & COMPLEX) {
            EXPECT_TRUE(bitsEqual({6, 5, 4, 3, 2, 1}, im(a)));
        } else {
            EXPECT_EQ(a->pi, nullptr);  // a borrowed pi cannot belong to the new pr
        }
    }
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, std::vector<double>(pr, pr + 6)));
}

// An owning record keeps its array when it becomes empty, but a borrowing one must let go of the
// pointers. Both point at a stack array here, so the resize may not try to free them either. The
// capacity stays -1.
TEST_F(Storage, BorrowedRecordResizedToEmptyDropsItsArrays) {
    double pr[1] = {1};
    Rec a;
    a->m = a->n = 1;
    a->pr = a->pi = pr;
    a->capacity = -1;
    EXPECT_EQ(vrtAllocateMatrix(a, 0, 0), 1);
    EXPECT_EQ(a->pr, nullptr);
    EXPECT_EQ(a->pi, nullptr);
    EXPECT_EQ(a->capacity, -1);
}

// A capacity without a pr array (left by a release or a return) is no room.
TEST_F(Storage, CapacityWithoutStorageGetsFreshArraysAndReleasesNothing) {
    struct Case {
        const char* what;
        int m0, n0, m, n, result;
    };
    // The result still follows the shapes, as if there were values to carry: 1x1 to 2x3 and an
    // unchanged 2x3 give 1, while 2x3 to 2x2 gives 0. With no pr to read from, the elements are
    // zero in all three cases.
    const Case cases[] = {
        {"no carry-over", 2, 3, 2, 2, 0},
        {"spread", 1, 1, 2, 3, 1},
        {"keep", 2, 3, 2, 3, 1},
    };
    double stray[8] = {};
    for (const std::int32_t flags : {0, +COMPLEX, +STATIC, STATIC | COMPLEX}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << ", flags " << flags);
            Rec a(flags);
            a->m = c.m0;
            a->n = c.n0;
            a->capacity = 8;
            a->pi = stray;  // releasing it would raise: it is no host or chain block
            EXPECT_EQ(vrtAllocateMatrix(a, c.m, c.n), c.result);
            EXPECT_EQ(a->capacity, 8);
            // Recorded without leaving the test, so that the pointer is cleared before the record
            // is destroyed; an attempt to release a stack array there would raise.
            if (a->pi == stray) {
                ADD_FAILURE() << "the stray pi was kept";
                a->pi = nullptr;
            }
            // Stops here on a null pr, since the next check reads through it.
            ASSERT_NE(a->pr, nullptr);
            EXPECT_TRUE(allZero(a->pr, 8));
            if (flags & COMPLEX) {
                EXPECT_TRUE(allZero(a->pi, 8));
            } else {
                EXPECT_EQ(a->pi, nullptr);
            }
        }
    }
}

// Arrays of a STATIC record live on the chain, so the host's block count stays put through both
// the first allocation and the growth. The carry-over matches heap records: 3 and 4 spread to nine
// elements each.
TEST_F(Storage, StaticRecordsTakeTheirArraysFromTheChain) {
    Rec a(STATIC | COMPLEX);
    const long before = qornuLiveBlocks();
    EXPECT_EQ(vrtAllocateMatrix(a, 1, 1), 0);
    a->pr[0] = 3;
    a->pi[0] = 4;
    double* const oldPr = a->pr;
    double* const oldPi = a->pi;
    EXPECT_EQ(vrtAllocateMatrix(a, 3, 3), 1);  // past capacity: the old arrays go back
    EXPECT_EQ(qornuLiveBlocks(), before);
    EXPECT_TRUE(bitsEqual(filled(9, 3), re(a)));
    EXPECT_TRUE(bitsEqual(filled(9, 4), im(a)));
    // A second free of the old arrays is reported only if the resize has already taken them off
    // the chain.
    EXPECT_RAISES(vshStaticFree(oldPr), kNotOnChain);
    EXPECT_RAISES(vshStaticFree(oldPi), kNotOnChain);

    double* const pr = a->pr;
    double* const pi = a->pi;
    vrtFreeMatrix(a);  // leaves a STATIC record alone
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->pi, pi);
    // vrtFreeMatrix skipped the record, so the test returns the blocks itself. These calls would
    // raise if the arrays had been freed earlier.
    vshStaticFree(pr);  // still on the chain
    vshStaticFree(pi);
    // Leaves no pointer to a freed chain block in the record when it goes out of scope.
    a->pr = a->pi = nullptr;
}

// Several products look harmless in 32 bits: 65536x65536 wraps to 0 and INT_MAX squared wraps to
// 1. 46341x46341 is 2147488281, just above INT_MAX. 2147483641 fits an int itself, but the next
// multiple of 8 above it is 2147483648, which does not.
TEST_F(Storage, TooLargeCountIsReportedBeforeAnythingChanges) {
    const std::pair<int, int> shapes[] = {
        {65536, 65536}, {1, 2147483641}, {2147483647, 2}, {46341, 46341}, {INT_MAX, INT_MAX}};
    Rec owning = real(2, 3, {1, 2, 3, 4, 5, 6});
    Matrix neverSet = vrt_test::neverSetRecord();
    for (const auto& [m, n] : shapes) {
        // The never-set record must keep even its NEVER_SET bit, so the size check precedes the
        // rule. vrtGetDimensionSize does it the other way round and resets the record before
        // reporting.
        for (Matrix* a : {owning.get(), &neverSet}) {
            const Matrix before = *a;
            const std::string text = "Runtime Error: Matrix too large: " + std::to_string(m) + "x" +
                                     std::to_string(n) + "\n(compiling with -l may give line number)";
            EXPECT_RAISES(vrtAllocateMatrix(a, m, n), text);
            EXPECT_TRUE(vrt_test::sameRecord(before, *a));
        }
    }
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4, 5, 6}, re(owning)));
}

// 2147483640 is the largest multiple of 8 that fits an int. As doubles that is 17179869120 bytes,
// about 16 GiB, so the refusal also spares the test machine. The report names memory, not the
// matrix size, which shows how far the call got.
TEST_F(Storage, LargestCountIsAllowed) {
    // The host is asked for the storage (and made to refuse it): the count
    // itself passes the size check.
    for (const auto& [m, n] : {std::pair{1, 2147483640}, std::pair{2147483640, 1}}) {
        Rec a;
        qornuFailNextCalloc();
        EXPECT_RAISES(vrtAllocateMatrix(a, m, n), "Out of memory");
        EXPECT_EQ(a->pr, nullptr);
    }
}

// ---- Allocation failure --------------------------------------------------

// After a failed allocation the record must still be usable: no extents
// without storage behind them.
testing::AssertionResult consistent(const Matrix* a) {
    if (a->m == 0 || a->n == 0 || a->pr != nullptr) return testing::AssertionSuccess();
    return testing::AssertionFailure() << a->m << "x" << a->n << " without pr";
}

// Extents and capacity may be stored only once the arrays are there; set earlier, they would
// describe a 2x2 with nothing behind it.
TEST_F(Storage, FailedAllocationOfAFreshRecordChangesNothing) {
    Rec a(COMPLEX);
    qornuFailNextCalloc();
    EXPECT_RAISES(vrtAllocateMatrix(a, 2, 2), "Out of memory");
    EXPECT_EQ(a->m, 0);
    EXPECT_EQ(a->pr, nullptr);
    EXPECT_EQ(a->pi, nullptr);
    EXPECT_EQ(a->capacity, 0);
}

// Six values do not carry into a 3x3, so the old arrays are released before the new ones are
// requested. When that request fails there is nothing to return to, and the extents must drop to
// zero along with the pointers.
TEST_F(Storage, FailedAllocationAfterReleasingLeavesAnEmptyRecord) {
    Rec a = cplx(2, 3, {1, 2, 3, 4, 5, 6}, {1, 1, 1, 1, 1, 1});
    const long before = qornuLiveBlocks();
    qornuFailNextCalloc();
    EXPECT_RAISES(vrtAllocateMatrix(a, 3, 3), "Out of memory");
    EXPECT_EQ(qornuLiveBlocks(), before - 2);  // the old arrays went first
    // The truth query below reads elements through pr, so an inconsistent record has to end the
    // test here.
    ASSERT_TRUE(consistent(a));
    EXPECT_EQ(vrtIsEmpty(a), 1);
    EXPECT_EQ(vrtIfCondition(a), 0);
    // The simulated refusal covers one request only, so this second attempt gets its storage. It
    // returns 0 because no old values are left to carry.
    EXPECT_EQ(vrtAllocateMatrix(a, 3, 3), 0);  // and the record recovers
    EXPECT_EQ(a->capacity, 16);
}

// A value that has to spread must outlive the request for new storage, so the old array is
// released only after the new one has arrived. The import matters: its capacity of 1 forces a
// request, whereas a built 1x1 with room for 8 would be resized in place.
TEST_F(Storage, FailedAllocationWithCarryOverKeepsTheOldValue) {
    Rec a;
    vrtImport(a, vrt_test::hostReal(1, 1, {7}), 1, 0);
    double* const pr = a->pr;
    qornuFailNextCalloc();
    EXPECT_RAISES(vrtAllocateMatrix(a, 2, 3), "Out of memory");
    EXPECT_EQ(a->m, 1);
    EXPECT_EQ(a->n, 1);
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->capacity, 1);
    EXPECT_TRUE(bitsEqual({7}, re(a)));
}

// The two arrays are separate requests and the second can fail alone. The resize has to hold both
// before it touches the record, and give the first one back if the second is refused.
TEST_F(Storage, FailedImaginaryAllocationKeepsTheOldArraysAndValues) {
    Rec a(COMPLEX);
    vrtImport(a, vrt_test::hostComplex(1, 1, {7}, {2}), 1, 0);
    double* const pr = a->pr;
    const long before = qornuLiveBlocks();
    qornuFailCallocAfter(1);  // pr arrives, pi is refused
    EXPECT_RAISES(vrtAllocateMatrix(a, 2, 3), "Out of memory");
    EXPECT_EQ(qornuLiveBlocks(), before);  // the new pr went back
    EXPECT_EQ(a->pr, pr);
    EXPECT_EQ(a->m, 1);
    EXPECT_TRUE(bitsEqual({7}, re(a)));
    EXPECT_TRUE(bitsEqual({2}, im(a)));
}

// ---- vrtFreeStorage and vrtFreeMatrix ----------------------------------------

TEST_F(Storage, FreeStorageReleasesTheSelectedArraysOfAnOwningRecord) {
    // The argument is a bit mask: 1 selects pr, 2 selects pi and 3 selects both, each being a
    // block of its own. Everything but the pointers stays, so a released record can have extents
    // and capacity 8 with no arrays; the resize has to cope with that state.
    for (const int which : {1, 2, 3}) {
        SCOPED_TRACE(which);
        Rec a = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
        a->string_flag = 1;
        double* const pr = a->pr;
        double* const pi = a->pi;
        const long before = qornuLiveBlocks();
        vrtFreeStorage(a, which);
        EXPECT_EQ(qornuLiveBlocks(), before - (which == 3 ? 2 : 1));
        EXPECT_EQ(a->pr, (which & 1) ? nullptr : pr);
        EXPECT_EQ(a->pi, (which & 2) ? nullptr : pi);
        EXPECT_EQ(a->capacity, 8);
        EXPECT_EQ(a->m, 2);
        EXPECT_EQ(a->n, 2);
        EXPECT_EQ(a->string_flag, 1);
        EXPECT_EQ(a->flags, COMPLEX);
    }
}

// Capacity 0 and -1 both mean that the arrays are not the record's to free. The stray array is on
// the stack, so only the selected pointers may be cleared.
TEST_F(Storage, FreeStorageOfARecordThatOwnsNothingOnlyNullsThePointers) {
    double stray[2] = {};
    for (const int capacity : {0, -1}) {
        Rec a;
        a->m = a->n = 1;
        a->pr = a->pi = stray;
        a->capacity = capacity;
        vrtFreeStorage(a, 1);
        EXPECT_EQ(a->pr, nullptr);
        EXPECT_EQ(a->pi, stray);
        vrtFreeStorage(a, 3);
        EXPECT_EQ(a->pi, nullptr);
        EXPECT_EQ(a->capacity, capacity);
    }
    // A null record is accepted and ignored.
    vrtFreeStorage(nullptr, 3);
}

// For a STATIC record the flag decides, not the capacity. The -1 would mark borrowed arrays in any
// other record, yet here the block must leave the chain, which the second free confirms by
// raising.
TEST_F(Storage, FreeStorageOfAStaticRecordReleasesWhateverItsCapacity) {
    void* p = vshStaticCalloc(4);
    Rec a(STATIC);
    a->pr = static_cast<double*>(p);
    a->capacity = -1;
    vrtFreeStorage(a, 3);
    EXPECT_EQ(a->pr, nullptr);
    EXPECT_RAISES(vshStaticFree(p), kNotOnChain);
}

// Pointers in a never-set record mean nothing, so this call refuses to act on them. vrtFreeMatrix
// passes over the same state silently.
TEST_F(Storage, FreeStorageOfANeverSetRecordIsReported) {
    Rec a(NEVER_SET);
    EXPECT_RAISES(vrtFreeStorage(a, 3),
                  "Runtime Error: Freeing uninitialized matrix\n(compiling with -l may give line number)");
}

TEST_F(Storage, FreeMatrixReleasesOnlyOwnedHeapStorage) {
    Rec owning = cplx(2, 2, {1, 2, 3, 4}, {5, 6, 7, 8});
    const long before = qornuLiveBlocks();
    vrtFreeMatrix(owning);
    EXPECT_EQ(qornuLiveBlocks(), before - 2);
    EXPECT_EQ(owning->pr, nullptr);
    EXPECT_EQ(owning->pi, nullptr);
    EXPECT_EQ(owning->capacity, 8);

    double stray[1] = {};
    // The three states in which a heap record owns nothing. Unlike vrtFreeStorage, which clears
    // the pointers it does not free, vrtFreeMatrix leaves such a record entirely as it was.
    for (const auto& [flags, capacity] : {std::pair{+NEVER_SET, 8}, std::pair{0, 0}, std::pair{0, -1}}) {
        Rec a(flags);
        a->pr = a->pi = stray;
        a->capacity = capacity;
        vrtFreeMatrix(a);
        EXPECT_EQ(a->pr, stray);
        EXPECT_EQ(a->pi, stray);
        // Clears the stack address so that nothing is left to release when the record is
        // destroyed.
        a->pr = a->pi = nullptr;
    }
    vrtFreeMatrix(nullptr);
}

// ---- vrtCopy --------------------------------------------------------------

TEST_F(Storage, CopyOfARecordIntoItselfOnlyAppliesTheNeverSetRule) {
    // Resizing or releasing the destination first would destroy the source, as they are the same
    // record, so pr must stay the very same array.
    Rec a = real(2, 2, {1, 2, 3, 4});
    double* const pr = a->pr;
    vrtCopy(a, a);
    EXPECT_EQ(a->pr, pr);
    EXPECT_TRUE(bitsEqual({1, 2, 3, 4}, re(a)));

    Matrix never = vrt_test::neverSetRecord(STATIC);
    vrtCopy(&never, &never);
    Matrix want = vrtInitialMatrix;
    want.flags = STATIC;
    EXPECT_TRUE(vrt_test::sameRecord(want, never));
}

// The destination's COMPLEX flag decides whether imaginary parts exist afterwards, whatever the
// source has. Its old 3x1 shape gives way to the source's 1x3, although the element count is the
// same.
TEST_F(Storage, CopyCarriesValuesImaginaryPartsAndTheStringFlag) {
    struct Case {
        const char* what;
        bool srcComplex, dstComplex;
        int stringFlag;
        std::vector<double> expectedIm;  // empty: dst has no pi
    };
    const Case cases[] = {
        {"complex into real drops the imaginary parts", true, false, 0, {}},
        {"complex into complex", true, true, 0, {-1, -2, -3}},
        {"real into complex gives zeros over old values", false, true, 0, {0, 0, 0}},
        {"text stays text", false, false, 1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Rec src = c.srcComplex ? cplx(1, 3, {1, 2, 3}, {-1, -2, -3}) : real(1, 3, {1, 2, 3});
        src->string_flag = c.stringFlag;
        Rec dst = c.dstComplex ? cplx(3, 1, {9, 9, 9}, {9, 9, 9}) : real(3, 1, {9, 9, 9});
        // The opposite of the source's flag, so the copy has to write it in both directions; a
        // flag left alone would fail.
        dst->string_flag = 1 - c.stringFlag;
        vrtCopy(dst, src);
        EXPECT_EQ(dst->m, 1);
        EXPECT_EQ(dst->n, 3);
        EXPECT_TRUE(bitsEqual({1, 2, 3}, re(dst)));
        EXPECT_TRUE(bitsEqual(c.expectedIm, im(dst)));
        EXPECT_EQ(dst->string_flag, c.stringFlag);
    }
}

// The source's shape is not preserved when it is empty: 0x3 arrives as 0x0.
TEST_F(Storage, CopyOfEmptyOrNeverSetSourceGivesEmptyDestination) {
    Rec dst = real(2, 2, {1, 2, 3, 4});
    Rec wide;
    wide->m = 0;
    wide->n = 3;
    vrtCopy(dst, wide);
    EXPECT_EQ(dst->m, 0);
    EXPECT_EQ(dst->n, 0);

    // The rule is applied to both sides, so copying changes a never-set source too. Each record
    // keeps its own flags: the destination stays COMPLEX and the source ends with 0.
    Matrix never = vrt_test::neverSetRecord();
    Matrix dstNever = vrt_test::neverSetRecord(COMPLEX);
    vrtCopy(&dstNever, &never);
    EXPECT_EQ(never.flags, 0);
    EXPECT_EQ(never.pr, nullptr);
    EXPECT_EQ(dstNever.flags, COMPLEX);
    EXPECT_EQ(dstNever.m, 0);
    EXPECT_EQ(dstNever.pr, nullptr);
}

// ---- vrtCreateEmpty ---------------------------------------------------------

TEST_F(Storage, CreateEmptyKeepsOwnedStorageForReuse) {
    // Nine elements per array give capacity 16. Only the extents may change, since the arrays and
    // their capacity are what a later resize reuses.
    Rec a = cplx(3, 3, filled(9, 1), filled(9, 2));
    a->string_flag = 1;
    a->name[0] = 'x';
    Matrix want = *a.get();  // arrays, capacity 16, string_flag and name stay
    want.m = want.n = 0;
    vrtCreateEmpty(a);
    EXPECT_TRUE(vrt_test::sameRecord(want, *a.get()));
}

// Neither record has arrays worth keeping, so the pointers are dropped without being freed and the
// tags and string_flag are cleared. Of the name only the first character is reset, and of the
// flags only NEVER_SET is removed, so COMPLEX and STATIC survive.
TEST_F(Storage, CreateEmptyResetsNeverSetAndBorrowingRecords) {
    double borrowed[1] = {5};
    Matrix borrowing = vrtInitialMatrix;
    borrowing.m = borrowing.n = 1;
    borrowing.pr = borrowing.pi = borrowed;
    borrowing.capacity = -1;
    Matrix never = vrt_test::neverSetRecord(COMPLEX | STATIC);
    for (Matrix* a : {&borrowing, &never}) {
        a->string_flag = a->storage_tag = a->precision_tag = a->nonzero_tag = 1;
        a->name[0] = 'y';
        // Taken after the fields were filled with ones, so a field the call forgets to clear shows
        // up as a difference.
        Matrix want = *a;  // reserved and the rest of name stay
        want.m = want.n = 0;
        want.pr = want.pi = nullptr;
        want.capacity = want.string_flag = want.storage_tag = want.precision_tag = want.nonzero_tag = 0;
        want.name[0] = '\0';
        want.flags &= ~NEVER_SET;
        vrtCreateEmpty(a);
        EXPECT_TRUE(vrt_test::sameRecord(want, *a));
    }
    EXPECT_EQ(borrowed[0], 5);
}

// ---- Static allocation chain --------------------------------------------------

TEST_F(Storage, ChainBlocksAreZeroFilledAndFreedInAnyOrder) {
    const long before = qornuLiveBlocks();
    double* blocks[4];
    // A count of 0 still yields a block with an address of its own, which goes through the chain
    // and has to be freed like the others.
    const int counts[4] = {1, 0, 100, 8};
    for (int i = 0; i < 4; ++i) {
        blocks[i] = static_cast<double*>(vshStaticCalloc(counts[i]));
        ASSERT_NE(blocks[i], nullptr);
        EXPECT_TRUE(allZero(blocks[i], counts[i]));
        for (int k = 0; k < counts[i]; ++k) blocks[i][k] = k;  // room for count elements
    }
    EXPECT_EQ(qornuLiveBlocks(), before);  // not from the host
    // Whichever end new blocks are linked at, this order removes one from each end and one from
    // between two others. Block 1 is left as the only one.
    for (const int i : {0, 2, 3}) {
        vshStaticFree(blocks[i]);
        EXPECT_RAISES(vshStaticFree(blocks[i]), kNotOnChain);
    }
    vshStaticFree(blocks[1]);  // the survivor is still on the chain
    EXPECT_RAISES(vshStaticFree(blocks[1]), kNotOnChain);
}

// Only the address handed out identifies a block. A pointer one element into it is rejected just
// like a stack address.
TEST_F(Storage, FreeingAnAddressNotOnTheChainIsReported) {
    double local[2];
    void* p = vshStaticCalloc(1);
    EXPECT_RAISES(vshStaticFree(&local[1]), kNotOnChain);
    EXPECT_RAISES(vshStaticFree(static_cast<double*>(p) + 1), kNotOnChain);
    vshStaticFree(p);  // the chain is unchanged by the failed attempts
}

// At namespace scope so that the handler below can set it without a capture.
bool atExitRan = false;

// Neither the registration nor a chain allocation and free after it may call the handler.
TEST_F(Storage, AtExitRecordsNothing) {
    vhaAtExit([] { atExitRan = true; });
    vshStaticFree(vshStaticCalloc(1));
    EXPECT_FALSE(atExitRan);
}

#if !defined(_WIN32)
// The standard allocator is made to fail by limiting the address space
// (in a child process); the report then goes out through a handler that
// writes the text and exits.
[[noreturn]] void writeAndExit(const char* text) {
    std::fprintf(stderr, "%s\n", text);
    std::fflush(stderr);
    _exit(1);
}

// The first number in statm is the current address space in pages. The limit is that plus 1 GiB,
// enough for the child to carry on but far below the roughly 16 GiB that INT_MAX doubles need.
// Hard and soft limits are both lowered, which an ordinary process cannot undo, so this belongs in
// a child only.
void limitAddressSpace() {
    long pages = 0;
    std::ifstream("/proc/self/statm") >> pages;
    const rlim_t limit = static_cast<rlim_t>(pages) * sysconf(_SC_PAGESIZE) + (rlim_t{1} << 30);
    const rlimit rl{limit, limit};
    setrlimit(RLIMIT_AS, &rl);
}

TEST(StorageDeathTest, ExhaustedStandardAllocatorIsReportedAsOutOfMemory) {
    // This style runs the test binary afresh for the child instead of continuing from a bare fork,
    // which matters if other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handler is installed before the limit is set, so it is in place when the allocation
    // fails. The last argument is a regular expression, hence the escaped parentheses.
    EXPECT_EXIT(
        {
            qornuSetErrorHandler(&writeAndExit);
            limitAddressSpace();
            vshStaticCalloc(INT_MAX);
        },
        testing::ExitedWithCode(1),
        "Runtime Error: Out of memory\n\\(compiling with -l may give line number\\)");
}
#endif

}  // namespace
