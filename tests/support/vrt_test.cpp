/*
 * Turns errors the library reports into text that tests can compare, and supplies the records,
 * host matrices, bit-exact comparisons and child runs they use. main installs a handler that
 * throws HostError for raised() to catch; raisedThroughLongjmp swaps in a jumping handler for one
 * call. The builders allocate through the library or the host, and Rec gives its storage back on
 * destruction. The sweep at the end joins these parts: it arms a failing allocation, runs an
 * operation, then checks the raised text, the records and the live block count. The handler, jump
 * buffer, failure counter and environment are shared by the whole process, so these helpers must
 * not run concurrently.
 */
#include "vrt_test.hpp"

#include <algorithm>
#include <csetjmp>
#include <cstdlib>
#include <cstring>

namespace vrt_test {

namespace {

// HostError copies the text into a string before the stack unwinds, so it stays readable in the
// catch block.
[[noreturn]] void throwHostError(const char* text) { throw HostError{text}; }

// There is one target, valid only while the raisedThroughLongjmp call that set it is active. A
// nested call would overwrite it, so calls must not nest.
std::jmp_buf jumpTarget;
char jumpText[1024];

[[noreturn]] void jumpOut(const char* text) {
    // The text is copied because its storage may belong to a frame the jump abandons. strncpy
    // writes no terminator when the text fills the space, hence the next line; anything past 1023
    // characters is cut off.
    std::strncpy(jumpText, text, sizeof jumpText - 1);
    jumpText[sizeof jumpText - 1] = '\0';
    std::longjmp(jumpTarget, 1);
}

}  // namespace

std::string raisedThroughLongjmp(const std::function<void()>& f) {
    // Set before setjmp and never changed after it, so its value is still defined when longjmp
    // returns here.
    const QornuErrorHandler previous = qornuSetErrorHandler(&jumpOut);
    // setjmp gives 0 on the direct call and 1 when jumpOut comes back. Both ways out put the
    // previous handler back.
    if (setjmp(jumpTarget) != 0) {
        qornuSetErrorHandler(previous);
        return jumpText;
    }
    f();
    qornuSetErrorHandler(previous);
    return "<nothing raised>";
}

// The flags are assigned, not added, so they replace those of vrtInitialMatrix.
Rec::Rec(std::int32_t flags) : rec_(vrtInitialMatrix) { rec_.flags = flags; }

// Lets a vector of Rec grow without two records owning the same storage. Growth moves the records,
// so pointers from get() should be taken only after the last push_back.
Rec::Rec(Rec&& other) noexcept : rec_(other.rec_) {
    other.rec_ = vrtInitialMatrix;
}

Rec::~Rec() {
    // Must come first: the other fields of a never-set record may be garbage, and the capacity
    // test below would read it.
    if (rec_.flags & NEVER_SET) return;
    if ((rec_.flags & STATIC) || rec_.capacity > 0) vrtFreeStorage(&rec_, 3);
}

Rec real(int m, int n, const std::vector<double>& values, std::int32_t flags) {
    Rec r(flags);
    // The flags are already in the record here, so the allocation takes them into account. The
    // copy runs over the length of `values`, which must not exceed m * n.
    vrtAllocateMatrix(r, m, n);
    std::copy(values.begin(), values.end(), r->pr);
    return r;
}

Rec cplx(int m, int n, const std::vector<double>& re, const std::vector<double>& im,
         std::int32_t flags) {
    // COMPLEX has to be set before the allocation, so that pi is obtained along with pr; the
    // second copy writes through it.
    Rec r(flags | COMPLEX);
    vrtAllocateMatrix(r, m, n);
    std::copy(re.begin(), re.end(), r->pr);
    std::copy(im.begin(), im.end(), r->pi);
    return r;
}

Rec text(const std::string& s) {
    Rec r;
    vrtAllocateMatrix(r, 1, static_cast<int>(s.size()));
    // Going through unsigned char keeps codes above 127 positive: byte 0xE9 is stored as 233 and
    // not as -23 where char is signed.
    for (std::size_t i = 0; i < s.size(); ++i) r->pr[i] = static_cast<unsigned char>(s[i]);
    r->string_flag = 1;
    return r;
}

Rec lackingItsPi() {
    Rec r;
    r->flags |= COMPLEX;
    // Lets one host allocation through and fails the second, so pr is obtained and pi is refused.
    // The setting is turned off again right after the call, before later allocations can meet it.
    qornuFailCallocAfter(1);
    EXPECT_EQ(raised([&] { vrtAllocateMatrix(r, 1, 16); }), "Out of memory");
    qornuFailCallocAfter(-1);
    EXPECT_NE(r->pr, nullptr);
    EXPECT_EQ(r->pi, nullptr);
    return r;
}

Matrix* hostReal(int m, int n, const std::vector<double>& values) {
    // The last argument, 0 here and 1 in hostComplex, decides whether there is a pi to fill. The
    // caller owns the result and must free it or hand it over.
    Matrix* a = hstCreateFull(m, n, 0);
    std::copy(values.begin(), values.end(), a->pr);
    return a;
}

Matrix* hostComplex(int m, int n, const std::vector<double>& re, const std::vector<double>& im) {
    Matrix* a = hstCreateFull(m, n, 1);
    std::copy(re.begin(), re.end(), a->pr);
    std::copy(im.begin(), im.end(), a->pi);
    return a;
}

std::vector<double> re(const Matrix* a) {
    // The cast widens m before the multiplication, so the product is not computed in int. With no
    // elements, pr is not read and may be null.
    const std::size_t count = static_cast<std::size_t>(a->m) * a->n;
    return count ? std::vector<double>(a->pr, a->pr + count) : std::vector<double>();
}

std::vector<double> im(const Matrix* a) {
    const std::size_t count = static_cast<std::size_t>(a->m) * a->n;
    return (count && a->pi) ? std::vector<double>(a->pi, a->pi + count) : std::vector<double>();
}

std::uint64_t bits(double x) {
    // memcpy reads the representation without breaking the aliasing rules. For -0.0 it gives
    // 0x8000000000000000, for +0.0 it gives 0.
    std::uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

bool sameBits(double a, double b) { return bits(a) == bits(b); }

bool underValgrind() {
    const char* preload = std::getenv("LD_PRELOAD");
    return preload != nullptr && std::strstr(preload, "vgpreload") != nullptr;
}

::testing::AssertionResult bitsEqual(const std::vector<double>& expected,
                                     const std::vector<double>& actual) {
    // Checked first, since the loop indexes both vectors by the length of `expected`.
    if (expected.size() != actual.size())
        return ::testing::AssertionFailure()
               << "sizes differ: expected " << expected.size() << ", got " << actual.size();
    // Stops at the first difference. The two printed values can look alike, for example two NaNs
    // with different payloads.
    for (std::size_t i = 0; i < expected.size(); ++i)
        if (!sameBits(expected[i], actual[i]))
            return ::testing::AssertionFailure() << "element " << i << ": expected " << expected[i]
                                                 << ", got " << actual[i];
    return ::testing::AssertionSuccess();
}

}  // namespace vrt_test

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    // Installed before any test runs, since raised() catches nothing but what this handler throws.
    // The status returned below is also what runAtIsaLevel reads from a child run.
    qornuSetErrorHandler(&vrt_test::throwHostError);
    return RUN_ALL_TESTS();
}

namespace vrt_test {

Matrix neverSetRecord(std::int32_t flags) {
    Matrix a;
    // Fills pointers, extents and capacity with nonsense, so code that uses them without testing
    // NEVER_SET first is likely to show it. The flags are written after the fill, or they would be
    // lost.
    std::memset(&a, 0xA5, sizeof a);
    a.flags = flags | NEVER_SET;
    return a;
}

::testing::AssertionResult sameRecord(const Matrix& expected, const Matrix& actual) {
    if (std::memcmp(expected.name, actual.name, sizeof expected.name) != 0)
        return ::testing::AssertionFailure() << "name differs";
// Returns from the enclosing function at the first field that differs. pr and pi are compared as
// addresses, so a record whose elements changed in place still counts as the same.
#define VRT_TEST_FIELD(f)                                                                   \
    if (expected.f != actual.f)                                                             \
        return ::testing::AssertionFailure() << #f ": expected " << expected.f << ", got " \
                                             << actual.f;
    VRT_TEST_FIELD(storage_tag)
    VRT_TEST_FIELD(precision_tag)
    VRT_TEST_FIELD(string_flag)
    VRT_TEST_FIELD(nonzero_tag)
    VRT_TEST_FIELD(m)
    VRT_TEST_FIELD(n)
    VRT_TEST_FIELD(pr)
    VRT_TEST_FIELD(pi)
    VRT_TEST_FIELD(capacity)
    VRT_TEST_FIELD(flags)
    VRT_TEST_FIELD(reserved)
#undef VRT_TEST_FIELD
    return ::testing::AssertionSuccess();
}

}  // namespace vrt_test

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
extern char** environ;
#endif

namespace {
// A null value removes the variable. On Windows an empty string does that, so a variable cannot be
// set but empty there.
void putEnv(const char* name, const char* value) {
#if defined(_WIN32)
    _putenv_s(name, value != nullptr ? value : "");
#else
    if (value != nullptr)
        setenv(name, value, 1);
    else
        unsetenv(name);
#endif
}
}  // namespace

namespace vrt_test {

ScopedThreads::ScopedThreads(const std::string& count) {
    const char* previous = std::getenv("VRT_NUM_THREADS");
    // Kept apart from the text, so that a variable that was unset is removed again and not
    // restored as empty. The text is copied before putEnv, which may invalidate the pointer from
    // getenv.
    had_ = previous != nullptr;
    if (had_) saved_ = previous;
    putEnv("VRT_NUM_THREADS", count.empty() ? nullptr : count.c_str());
}

ScopedThreads::~ScopedThreads() { putEnv("VRT_NUM_THREADS", had_ ? saved_.c_str() : nullptr); }

int runAtIsaLevel(const char* isa, const char* filter) {
    const std::string filterArg = std::string("--gtest_filter=") + filter;
#if defined(_WIN32)
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, MAX_PATH);
    // _spawnv joins the arguments with spaces, so a path containing a space needs quotes as an
    // argument; the program path itself is passed without them.
    const std::string quoted = std::string("\"") + path + "\"";
    const char* args[] = {quoted.c_str(), filterArg.c_str(), "--gtest_brief=1", nullptr};
    _putenv_s("VRT_ISA", isa);
    const intptr_t status = _spawnv(_P_WAIT, path, args);
    _putenv_s("VRT_ISA", "");
    return static_cast<int>(status);
#else
    // The library reads VRT_ISA once, so this process keeps its level. The
    // program's path is read through the link, since under a tool such as
    // valgrind /proc/self/exe itself would start the tool.
    char path[4096];
    // readlink adds no terminator, so one byte is kept free for it.
    const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
    if (length <= 0) return -1;
    path[length] = '\0';
    const char* exe = path;
    char* args[] = {const_cast<char*>(exe), const_cast<char*>(filterArg.c_str()),
                    const_cast<char*>("--gtest_brief=1"), nullptr};
    const char* previous = std::getenv("VRT_ISA");
    // Copied, because setenv may invalidate what getenv returned.
    const std::string saved = previous != nullptr ? previous : "";
    setenv("VRT_ISA", isa, 1);
    pid_t pid;
    // The child receives the environment as it stands now, so VRT_ISA can be restored at once.
    // That happens before the result is checked, so a failed spawn leaves the variable restored
    // too.
    const int spawned = posix_spawn(&pid, exe, nullptr, nullptr, args, environ);
    if (previous != nullptr)
        setenv("VRT_ISA", saved.c_str(), 1);
    else
        unsetenv("VRT_ISA");
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    // A child killed by a signal gives 128 plus its number, for example 139 for signal 11, so a
    // crash never looks like the 0 of a pass.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
#endif
}

std::vector<std::string> isaLevels() {
    std::vector<std::string> levels{"sse2"};
#if defined(__x86_64__)
    if (__builtin_cpu_supports("avx2")) levels.push_back("avx2");
    if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("avx512f")) levels.push_back("avx512");
#endif
    return levels;
}

::testing::AssertionResult passAtEveryIsaLevel(const char* filter) {
    // Every level is run even after one fails, and the names gather as " avx2 avx512". The filter
    // must not match the calling test, or each child would start children of its own.
    std::string failed;
    for (const std::string& isa : isaLevels())
        if (runAtIsaLevel(isa.c_str(), filter) != 0) failed += " " + isa;
    if (failed.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "tests " << filter << " failed at level" << failed;
}

}  // namespace vrt_test

#include "core/check.hpp"

namespace vrt_test {

namespace {

void releaseHost(SweepOperands& o) {
    for (Matrix* h : o.host) hstFreeMatrix(h);
    // Emptying the list keeps a second call from freeing the matrices again.
    o.host.clear();
}

}  // namespace

::testing::AssertionResult survivesAllocationFailures(const SweepCase& c, int& failures, ErrorExit exit) {
    // Generous, so that a sweep that never ends says so.
    constexpr int kMostFailurePoints = 64;
    // Both ways out yield the same text, so the checks below need not know which was used.
    const auto run = [&](SweepOperands& o) {
        if (exit == ErrorExit::kLongjmp) return raisedThroughLongjmp([&] { c.op(o); });
        return raised([&] { c.op(o); });
    };
    // Any operation that builds a result begins by reclaiming the holdings.
    const auto nextOperation = [] {
        // The record is released on return, so this adds nothing to the block count itself.
        Rec r = real(1, 1, {-2.0});
        vrtAbs(r, r);
    };
    // The caller's variable is the loop counter: an operation with three allocations fails at 0, 1
    // and 2, then succeeds and leaves 3. Reaching 64 is reported as a failure.
    for (failures = 0; failures < kMostFailurePoints; ++failures) {
        // Taken before setup, so the operands must be gone as well when the counts are compared.
        const long baseline = qornuLiveBlocks();
        {
            // The inner scope destroys the records before the block count after it.
            SweepOperands o;
            c.setup(o);
            std::vector<Matrix> before;
            // Copies the fields, not the elements, and owns nothing. It is taken once all records
            // are in place.
            for (Rec& r : o.recs) before.push_back(*r.get());

            qornuFailCallocAfter(failures);
            const std::string text = run(o);
            // Disarmed at once, since the checks below allocate too.
            qornuFailCallocAfter(-1);
            if (text == "<nothing raised>") {
                releaseHost(o);
                // The records would otherwise still be alive at the count below, which comes
                // before the end of their scope.
                o.recs.clear();
                if (qornuLiveBlocks() != baseline)
                    return ::testing::AssertionFailure()
                           << c.name << ": " << qornuLiveBlocks() - baseline << " blocks left after success";
                return ::testing::AssertionSuccess();
            }
            if (text != "Out of memory")
                return ::testing::AssertionFailure() << c.name << ", allocation " << failures + 1
                                                     << " failing: raised " << text;
            // A record left as it was is fine (also a never-set one); any
            // other must be valid. Values may have changed in place.
            for (std::size_t i = 0; i < o.recs.size(); ++i) {
                const Matrix* a = o.recs[i].get();
                const char* fault = sameRecord(before[i], *a) ? nullptr : vrt::recordFault(a);
                if (fault != nullptr)
                    return ::testing::AssertionFailure() << c.name << ", allocation " << failures + 1
                                                         << " failing: record " << i << " " << fault;
            }
            // ... and usable: a record left half built must not become a
            // broken one at its next allocation.
            for (std::size_t i = 0; i < o.recs.size(); ++i) {
                Matrix* a = o.recs[i].get();
                // Nine elements do not fit the 8 that a 1x1 destination has room for, so such a
                // record must really obtain new storage here.
                vrtAllocateMatrix(a, 3, 3);
                if (const char* fault = vrt::recordFault(a))
                    return ::testing::AssertionFailure() << c.name << ", allocation " << failures + 1
                                                         << " failing: record " << i << " resized "
                                                         << fault;
            }
            releaseHost(o);
        }
        // Needed before the count only after a longjmp, since that skips the destructors a throw
        // would have run.
        if (exit == ErrorExit::kLongjmp) nextOperation();
        if (qornuLiveBlocks() != baseline)
            return ::testing::AssertionFailure() << c.name << ", allocation " << failures + 1 << " failing: "
                                                 << qornuLiveBlocks() - baseline << " host blocks leaked";
    }
    return ::testing::AssertionFailure() << c.name << ": still failing after " << kMostFailurePoints
                                         << " allocations";
}

}  // namespace vrt_test
