// Test support: the throwing error handler, records that clean up after
// themselves, and builders for records and host matrices.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "libvrt.h"
#include "qornu.h"

namespace vrt_test {

// What the test suite's error handler throws: the exact text raised.
struct HostError {
    std::string text;
};

// The text f raises through the host's error channel, or "<nothing raised>".
template <class F>
std::string raised(F&& f) {
    try {
        f();
    } catch (const HostError& e) {
        return e.text;
    }
    return "<nothing raised>";
}

#define EXPECT_RAISES(statement, text) \
    EXPECT_EQ(::vrt_test::raised([&] { statement; }), std::string(text))

// The text f raises through a host whose error channel leaves by longjmp
// (no destructor between the report and here runs), or "<nothing raised>".
// f must hold nothing that needs a destructor itself.
std::string raisedThroughLongjmp(const std::function<void()>& f);

// A record owned by a test. It starts as vrtInitialMatrix with the given
// flags and releases whatever it owns when the test ends.
class Rec {
public:
    explicit Rec(std::int32_t flags = 0);
    ~Rec();
    Rec(Rec&& other) noexcept;
    Rec(const Rec&) = delete;
    Rec& operator=(const Rec&) = delete;

    Matrix* get() { return &rec_; }
    Matrix* operator->() { return &rec_; }
    operator Matrix*() { return &rec_; }

private:
    Matrix rec_;
};

// Records built through the library (column-major values).
Rec real(int m, int n, const std::vector<double>& values, std::int32_t flags = 0);
Rec cplx(int m, int n, const std::vector<double>& re, const std::vector<double>& im,
         std::int32_t flags = COMPLEX);
Rec text(const std::string& s);
// An empty COMPLEX record that owns a pr without its pi, as a pi request
// that failed after its pr was obtained leaves it.
Rec lackingItsPi();

// Host matrices built with the host allocator, as the host passes them.
Matrix* hostReal(int m, int n, const std::vector<double>& values);
Matrix* hostComplex(int m, int n, const std::vector<double>& re, const std::vector<double>& im);

std::vector<double> re(const Matrix* a);
std::vector<double> im(const Matrix* a);  // empty when there is no pi

// Bitwise equality, so -0.0 differs from +0.0 and NaN equals itself.
bool sameBits(double a, double b);

// Valgrind computes x87 arithmetic (the 32-bit C library's logarithm) in
// 64-bit precision, so a few bit-exact comparisons with the C library
// cannot hold under it; those skip themselves there. Detected at run time
// from the preloaded tool library, so one build serves both runs.
bool underValgrind();
std::uint64_t bits(double x);

// Fails the test when a comparison of values does not hold bit for bit.
::testing::AssertionResult bitsEqual(const std::vector<double>& expected,
                                     const std::vector<double>& actual);

}  // namespace vrt_test

namespace vrt_test {

// A never-set record whose every field but flags is garbage (NEVER_SET is
// added to the given flags).
Matrix neverSetRecord(std::int32_t flags = 0);

// An element-free record with the given extents. The allocator turns any
// zero extent into 0x0, so 0x5 or 1x0 sources are built by hand.
inline Rec emptyShaped(int m, int n) {
    Rec r;
    r->m = m;
    r->n = n;
    return r;
}

// Field-by-field equality of two records (all 20 name bytes included;
// padding between fields is not compared).
::testing::AssertionResult sameRecord(const Matrix& expected, const Matrix& actual);

}  // namespace vrt_test

namespace vrt_test {

// Runs this test program once more, with the environment variable VRT_ISA
// set to `isa` (the library's kernels then use that instruction-set level)
// and only the tests matching the GoogleTest filter `filter`. Returns the
// program's exit status: 0 when all of them passed.
int runAtIsaLevel(const char* isa, const char* filter);

// The levels the machine can execute, lowest first ("sse2", then "avx2"
// and "avx512" where the CPU has them).
std::vector<std::string> isaLevels();

// Runs the tests matching `filter` again at every level of isaLevels();
// fails naming each level at which any of them failed.
::testing::AssertionResult passAtEveryIsaLevel(const char* filter);

}  // namespace vrt_test

namespace vrt_test {

// Sets VRT_NUM_THREADS for the life of the object ("" unsets it: the
// library then uses every CPU the process may run on) and restores the
// previous value after. The library reads the variable at each large call.
class ScopedThreads {
public:
    explicit ScopedThreads(const std::string& count);
    ~ScopedThreads();
    ScopedThreads(const ScopedThreads&) = delete;
    ScopedThreads& operator=(const ScopedThreads&) = delete;

private:
    bool had_;
    std::string saved_;
};

// The thread counts every threaded operation is compared at: one, two,
// three (shares of unequal sizes) and the machine's own count.
inline const std::vector<std::string> kThreadCounts{"1", "2", "3", ""};

}  // namespace vrt_test

namespace vrt_test {

// The allocation-failure sweep. A case builds its operands afresh for
// every run: records (owned, released by the sweep) and host matrices
// (released by the sweep unless the operation took them and cleared the
// list). The sweep runs the operation with the 1st, 2nd, 3rd ... host
// allocation failing until a run raises nothing. After each failure it
// checks that "Out of memory" was raised, that every record is unchanged
// or valid, and, once all are released, that no host block is left.
struct SweepOperands {
    std::vector<Rec> recs;
    std::vector<Matrix*> host;
    Matrix* operator[](std::size_t i) { return recs[i].get(); }
};

struct SweepCase {
    const char* name;
    std::function<void(SweepOperands&)> setup;
    std::function<void(SweepOperands&)> op;
};

// How the sweep's host leaves its error channel. Through longjmp, what an
// abandoned operation held outside the records may wait in the library's
// holdings until the next operation begins; the sweep starts one (a small
// in-place operation) before it counts blocks.
enum class ErrorExit { kThrow, kLongjmp };

// Passes when every failure point is survived; `failures` receives how many
// allocations the operation made before it succeeded. After each failure
// every record must also take a new shape and stay valid.
::testing::AssertionResult survivesAllocationFailures(const SweepCase& c, int& failures,
                                                      ErrorExit exit = ErrorExit::kThrow);

}  // namespace vrt_test
