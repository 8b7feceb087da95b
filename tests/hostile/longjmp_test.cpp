// A host whose error channel leaves by longjmp: no destructor runs between
// the report and the handler's target, so whatever an operation held in a
// local would be lost on every report. Each report kind the library raises
// runs in a loop with operands that own storage, and the allocation sweep
// runs again with this handler; after each, once the records and host
// matrices are released, the host's live blocks are what they were.
#include <string>
#include <vector>

#include "core/check.hpp"
#include "sweep_cases.hpp"

namespace {

using vrt_test::cplx;
using vrt_test::real;
using vrt_test::Rec;
using vrt_test::SweepOperands;

// A case is split in two because the two halves end differently. What setup allocates goes into
// SweepOperands and is released normally after the handler has been reached, while op is left by
// the jump, so nothing after its raising call runs. The opening is compared as a prefix, so text
// that follows it, such as a line number, is not checked unless the case spells it out.
struct ReportCase {
    const char* name;
    std::function<void(SweepOperands&)> setup;
    std::function<void(SweepOperands&)> op;  // raises; holds nothing of its own
    const char* opening;                     // the raised text starts so
};

// The count is cast before the vector is built, so a negative product of dimensions would ask for
// a huge vector; callers pass small positive sizes.
std::vector<double> ones(int count) { return std::vector<double>(static_cast<std::size_t>(count), 1.0); }

// Real and imaginary parts each get m * n ones, so a 40x50 record carries 2000 elements in both.
Rec complexOnes(int m, int n) { return cplx(m, n, ones(m * n), ones(m * n)); }

// A list subscript, so that the deletion mask of 2000 positions is a block.
Rec list(std::vector<double> v) { return real(1, static_cast<int>(v.size()), v); }

// Each case builds its operands, raises once through the longjmp handler, checks the text and the
// surviving records, releases everything and then compares the live block count. A new kind of
// report needs only a new table entry.
TEST(LongjmpHost, EveryReportKindLeavesNoBlock) {
    const ReportCase cases[] = {
        {"vrtError", [](SweepOperands& o) { o.recs.push_back(vrt_test::text("a message")); },
         [](SweepOperands& o) { vrtError(o[0]); }, "Runtime Error: a message, line 7"},
        {"bounds of an element read", [](SweepOperands& o) { o.recs.push_back(complexOnes(2, 2)); },
         [](SweepOperands& o) { vrtGetRealMatrixElement(o[0], 3, 1); }, "Runtime Error: Array bounds exceeded"},
        {"bounds of a vector growth into a matrix", [](SweepOperands& o) { o.recs.push_back(complexOnes(2, 2)); },
         [](SweepOperands& o) { vrtGrowVector(o[0], 10); },
         "Runtime Error: Cannot grow vector reference to 2-d array"},
        {"shape of a product, in place",
         [](SweepOperands& o) {
             // For a product the inner dimensions must agree, and here they are 3 and 2. The
             // destination is also the left operand.
             o.recs.push_back(complexOnes(2, 3));
             o.recs.push_back(complexOnes(2, 3));
         },
         [](SweepOperands& o) { vrtMultiply(o[0], o[0], o[1]); }, "Runtime Error: Array shape mismatch:"},
        {"shape of a catenation, in place",
         [](SweepOperands& o) {
             // Catenating columns needs equal row counts; 2 against 3 is refused.
             o.recs.push_back(complexOnes(2, 3));
             o.recs.push_back(complexOnes(3, 3));
         },
         [](SweepOperands& o) { vrtCatenateColumns(o[0], o[0], o[1]); }, "Runtime Error: Array shape mismatch:"},
        {"shape of atan2",
         [](SweepOperands& o) {
             // The 1x1 record is the destination; the mismatch is between the 2x2 and 3x3
             // arguments.
             o.recs.push_back(complexOnes(1, 1));
             o.recs.push_back(real(2, 2, ones(4)));
             o.recs.push_back(real(3, 3, ones(9)));
         },
         [](SweepOperands& o) { vrtAtan2(o[0], o[1], o[2]); }, "Runtime Error: Dimensions of atan2 do not agree"},
        {"an assignment of the wrong count", [](SweepOperands&) {}, [](SweepOperands&) { vshCheck(4, 5); },
         "Runtime Error: Array size mismatch"},
        {"too large an allocation", [](SweepOperands& o) { o.recs.push_back(complexOnes(2, 2)); },
         [](SweepOperands& o) { vrtAllocateMatrix(o[0], 50000, 50000); },
         "Runtime Error: Matrix too large: 50000x50000"},
        {"too large a range", [](SweepOperands& o) { o.recs.push_back(complexOnes(2, 2)); },
         [](SweepOperands& o) { vrtColon(o[0], 1.0, 1.0, 3e9); },
         "Runtime Error: Matrix too large: 1x3000000000"},
        {"growth past the element limit", [](SweepOperands& o) { o.recs.push_back(complexOnes(1, 3)); },
         [](SweepOperands& o) { vrtGrowMatrix(o[0], 50000, 50000); },
         "Runtime Error: Matrix too large: 50000x50000"},
        {"a complex host value into a real record, consumed",
         [](SweepOperands& o) {
             o.recs.push_back(real(2, 2, ones(4)));
             o.host.push_back(vrt_test::hostComplex(2, 2, ones(4), ones(4)));
         },
         [](SweepOperands& o) {
             // The pointer is taken out and the list cleared before the call, because a line after
             // the call would never run. Left in the list, the matrix would be released a second
             // time by the loop that frees o.host.
             Matrix* h = o.host[0];
             o.host.clear();  // the import releases it on the report path
             vrtImport(o[0], h, 1, 0);
         },
         "Runtime Error: Encountered a complex value where a real was expected"},
        {"a sparse host matrix",
         [](SweepOperands& o) {
             o.recs.push_back(complexOnes(2, 2));
             o.host.push_back(vrt_test::hostReal(2, 2, ones(4)));
             // Only the tag is altered on an ordinary full matrix. The copying import does not
             // consume it, so it stays in o.host and the test releases it.
             o.host[0]->storage_tag = 1;
         },
         [](SweepOperands& o) { vrtImportCopy(o[0], o.host[0], 0, 0); },
         "Runtime Error: Sparse matrix encountered: illegal in compiled code"},
        {"a host matrix too large for a record, consumed",
         [](SweepOperands& o) {
             o.recs.push_back(complexOnes(2, 2));
             o.host.push_back(vrt_test::hostReal(1, 1, ones(1)));
             // 46341 * 46341 is 2147488281, just above the largest 32-bit signed value,
             // 2147483647, whereas 46340 squared still fits. Only the dimensions are changed: the
             // storage remains that of a 1x1 matrix, so the refusal has to come before any element
             // is copied.
             o.host[0]->m = o.host[0]->n = 46341;
         },
         [](SweepOperands& o) {
             Matrix* h = o.host[0];
             o.host.clear();
             vrtImport(o[0], h, 1, 0);
         },
         "Runtime Error: Matrix too large: 46341x46341"},
        {"a host matrix where a scalar was compiled",
         [](SweepOperands& o) { o.host.push_back(vrt_test::hostReal(2, 2, ones(4))); },
         [](SweepOperands& o) {
             // The name passed with the call, x, is what the expected text begins with after its
             // prefix.
             int attr = 0;
             vrtImportReal(&attr, o.host[0], "x");
         },
         "Runtime Error: x was compiled as scalar, but is not 1x1"},
        // The deletion's own check comes after its heap mask and its
        // temporary result exist.
        {"a deletion from a record with a stray pi, in place",
         [](SweepOperands& o) {
             o.recs.push_back(complexOnes(1, 2000));
             // The flags are cleared after the record was built with an imaginary part, which
             // leaves the two in disagreement. The snapshot is taken after setup, so it holds this
             // state too.
             o[0]->flags = 0;
             o.recs.push_back(list({1, 5, 9}));
         },
         [](SweepOperands& o) { vrtZapElements(o[0], o[0], o[1]); },
         "Internal Compiler Runtime Error: Inconsistent complexity in [] assignment"},
        {"a deletion with one subscript from a matrix",
         [](SweepOperands& o) {
             // Both dimensions exceed one, so a single subscript cannot say which shape the
             // remaining 1999 elements should take.
             o.recs.push_back(complexOnes(40, 50));
             o.recs.push_back(list({1}));
         },
         [](SweepOperands& o) { vrtZapElements(o[0], o[0], o[1]); },
         "Runtime Error: Cannot assign [] to 2 dimen. array with one subscript"},
        // The host record for the result exists when the scalar is refused.
        {"a returned scalar that loses its imaginary part", [](SweepOperands&) {},
         [](SweepOperands&) {
             // This pointer is lost with the jump and is not in o.host, so the test could not
             // release a record made for it; one left behind shows in the block count.
             Matrix* h = nullptr;
             vrtReturnScalar(&h, 1.0, 2.0, ATTR_SET);
         },
         "Internal Compiler Runtime Error: Nontrivial imaginary part was lost"},
        {"a for column out of range",
         [](SweepOperands& o) {
             // The destination comes first, then the 3x3 matrix. Column 3 is refused although
             // there are three columns, as it would be when counting from 0 to 2.
             o.recs.push_back(complexOnes(1, 1));
             o.recs.push_back(complexOnes(3, 3));
         },
         [](SweepOperands& o) { vrtForCol(o[0], o[1], 3); }, "Internal Compiler Runtime Error: Impossible 'for' column"},
        {"a static block not on the chain", [](SweepOperands& o) { o.recs.push_back(complexOnes(1, 1)); },
         [](SweepOperands& o) { vshStaticFree(o[0]->pr); },
         "Internal Compiler Runtime Error: IL=0: failed to find Static variable on allocation chain"},
        {"freeing a never-set record", [](SweepOperands&) {},
         [](SweepOperands&) {
             // Being static, the record is initialised once, in the first round, and the same one
             // is offered again in all later rounds.
             static Matrix never = vrt_test::neverSetRecord();
             vrtFreeStorage(&never, 3);
         },
         "Runtime Error: Freeing uninitialized matrix"},
        // Raised by the host's solver, past its own guard.
        {"shape of a matrix division in the host",
         [](SweepOperands& o) {
             // Left division needs equal row counts in its two operands, here 2 and 3; the 1x1
             // record is the destination.
             o.recs.push_back(complexOnes(1, 1));
             o.recs.push_back(complexOnes(2, 3));
             o.recs.push_back(complexOnes(3, 3));
         },
         [](SweepOperands& o) { vrtLeftDivide(o[0], o[1], o[2]); }, "Matrix dimensions must agree for \\"},
        {"eval", [](SweepOperands&) {}, [](SweepOperands&) { vrtEval(); },
         "Runtime Error: compiled programs cannot call eval"},
        {"save", [](SweepOperands&) {}, [](SweepOperands&) { vrtSave(); },
         "'save' not implemented in standalone mode as it was called!\n"},
    };
    vshLineNumber = 7;
    constexpr int kRounds = 100;
    for (const ReportCase& c : cases) {
        for (int round = 0; round < kRounds; ++round) {
            // Taken afresh in each round and before any operand exists, so a leak is charged to
            // the round that caused it.
            const long baseline = qornuLiveBlocks();
            {
                // The inner scope matters: the records are released at its closing brace, before
                // the blocks are counted again.
                SweepOperands o;
                c.setup(o);
                std::vector<Matrix> before;
                for (Rec& r : o.recs) before.push_back(*r.get());
                const std::string text = vrt_test::raisedThroughLongjmp([&] { c.op(o); });
                // Searching backwards from position 0 can match only at the start, so a result of
                // 0 means the text begins with the opening.
                ASSERT_EQ(text.rfind(c.opening, 0), 0u) << c.name << " raised " << text;
                for (std::size_t i = 0; i < o.recs.size(); ++i) {
                    const Matrix* a = o.recs[i].get();
                    // A report may leave a record changed, for instance a destination already
                    // resized, but then it must still be well formed. An unchanged record is not
                    // examined, which lets the deliberately inconsistent one pass.
                    if (!vrt_test::sameRecord(before[i], *a)) {
                        ASSERT_EQ(vrt::recordFault(a), nullptr) << c.name;
                    }
                }
                // Cases whose matrix is consumed have emptied this list, so only matrices still
                // owned by the test are released here.
                for (Matrix* h : o.host) hstFreeMatrix(h);
            }
            // Inequality catches both directions: a positive difference is a leak, a negative one
            // means more was released than the round allocated.
            if (qornuLiveBlocks() != baseline) {
                ADD_FAILURE() << c.name << ", round " << round + 1 << ": " << qornuLiveBlocks() - baseline
                              << " host blocks left";
                // One failure per case is enough; the remaining rounds are skipped and the next
                // case starts with its own baseline.
                break;
            }
        }
    }
    vshLineNumber = 0;
}

TEST(LongjmpHost, AllocationFailuresAtEveryStepLeaveNoBlock) {
    // The first range asks the host for eps once and keeps it: known
    // first, it takes none of the failure points meant for the range's own.
    vshEps();
    // The cases come from the shared sweep; only the exit kind passed below makes the failures
    // leave by longjmp.
    for (const vrt_test::SweepCase& c : allocationSweepCases()) {
        int failures = 0;
        EXPECT_TRUE(vrt_test::survivesAllocationFailures(c, failures, vrt_test::ErrorExit::kLongjmp));
        // A sweep in which no allocation ever failed would survive trivially, so at least one
        // failure is required per case.
        EXPECT_GT(failures, 0) << c.name;
    }
}

}  // namespace
