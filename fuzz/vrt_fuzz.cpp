// libFuzzer target: hostile call sequences against libvrt and the stand-in
// host.
//
// An input is a program. Each operation byte picks a library call, and the
// bytes after it pick its records (from a pool of six, so destinations and
// operands alias freely), its sizes, subscripts, values and texts. Records
// start with COMPLEX, STATIC, NEVER_SET (with garbage in every other field)
// and foreign flag bits; values include NaN, infinities, signed zeros,
// subnormals and huge magnitudes; sizes include the extremes of int. The
// host's error handler throws, and every report unwinds back here.
//
// After every call, raised or not, the harness checks what the library
// promises of the records it touched:
//   - m and n are never negative; a record with elements has pr, and has pi
//     exactly when its flags carry COMPLEX; an owning record has room for
//     m*n elements (the last one is read, so the sanitizer checks the room);
//     string_flag is 0 or 1; flag bits other than STATIC and NEVER_SET never
//     change, and STATIC and NEVER_SET are only ever cleared;
//   - every report is a well-formed text of fewer than 256 bytes, and no
//     host misuse (a release of a block the host never handed out) occurs;
//   - host blocks: the host's live count equals the blocks the pool, the
//     harness and the text ring own, exactly, so a block lost on any path,
//     an unwinding one included, is found at once;
//   - static chain blocks: the chain holds exactly the STATIC records',
//     the globals' and the harness's blocks; the arrays of a STATIC record
//     handed to the host and of cleared globals go back to the chain, so
//     the chain is empty when the input ends.
// Besides these, reads and growth that raise must leave their record as it
// was; range counts and maxima must agree with the range built; the
// operations the library documents as report-free must not report.
//
// Sizes are bounded: a request either stays within kSmall elements or
// exceeds the library's limit (then it must raise "Matrix too large"
// without allocating); requests in between are skipped.
//
// Known abandonments the harness settles as the host would: a report
// raised by an import after the host matrix was handed over leaves that
// host matrix (the harness releases it), and a take-over import that then
// finds a nonzero imaginary part for a real destination leaves the adopted
// pi array in the destination (the harness releases it with
// vrtFreeStorage(dst, 2)).
//
// The seed inputs are in fuzz/corpus/; those named found-* reproduce
// faults the fuzzer found (each also has a test in tests/hostile/).
// Set VRT_FUZZ_TRACE=1 to print every operation to standard error.
#include <algorithm>
#include <cfloat>
#include <chrono>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "libvrt.h"
#include "qornu.h"

namespace {

constexpr int kPool = 6;
constexpr std::int64_t kMaxElements = 2147483640;  // the library's limit on m*n
constexpr std::int64_t kSmall = 4096;              // largest record the fuzzer builds
constexpr std::int64_t kHostOperand = 256;         // operands of the host's matrix solvers
constexpr int kMaxOps = 256;
constexpr std::size_t kHeld = 4;  // host matrices the harness keeps
constexpr std::size_t kStatics = 8;

// ---------------------------------------------------------------- failures

const char* currentOp = "setup";
bool tracing = false;

void dumpState();

[[noreturn]] void fail(const char* what, const char* detail = "") {
    std::fprintf(stderr, "vrt_fuzz: %s %s (in %s)\n", what, detail, currentOp);
    dumpState();
    std::fflush(stderr);
    std::abort();
}

void describe(const char* label, const Matrix* a) {
    if (a == nullptr) {
        std::fprintf(stderr, "  %s: null\n", label);
        return;
    }
    std::fprintf(stderr, "  %s %p: %dx%d flags %#x cap %d str %d pr %p pi %p tag %d\n", label,
                 static_cast<const void*>(a), a->m, a->n, static_cast<unsigned>(a->flags),
                 a->capacity, a->string_flag, static_cast<void*>(a->pr), static_cast<void*>(a->pi),
                 a->storage_tag);
}

#define REQUIRE(cond, what)             \
    do {                                \
        if (!(cond)) fail(what, #cond); \
    } while (0)

// ----------------------------------------------------------------- reports

struct Raised {};
char raisedText[512];
std::size_t raisedLength = 0;
bool freeForm = false;  // a text handed to the host unchanged

bool startsWith(const char* s, const char* prefix) {
    return std::strncmp(s, prefix, std::strlen(prefix)) == 0;
}
bool endsWith(const char* s, std::size_t length, const char* suffix) {
    const std::size_t k = std::strlen(suffix);
    return length >= k && std::memcmp(s + length - k, suffix, k) == 0;
}

// The ending vshError puts after its text, for the current line number.
std::string lineEnding() {
    if (vshLineNumber == 0) return "\n(compiling with -l may give line number)";
    if (vshLineNumber == INT_MIN) return ", line -Inf";
    return ", line " + std::to_string(vshLineNumber);
}

void onError(const char* text) {
    raisedLength = strnlen(text, sizeof raisedText);
    if (raisedLength >= 256) fail("report of 256 bytes or more", text);
    std::memcpy(raisedText, text, raisedLength);
    raisedText[raisedLength] = '\0';
    if (!freeForm) {
        if (startsWith(text, "hstFree") || startsWith(text, "hstCreateFull"))
            fail("the library misused the host:", text);
        if (startsWith(text, "Runtime Error: ")) {
            if (!endsWith(text, raisedLength, lineEnding().c_str()))
                fail("report without its line ending:", text);
        } else if (!(startsWith(text, "Internal Compiler Runtime Error: ") ||
                     std::strcmp(text, "Out of memory") == 0 ||
                     endsWith(text, raisedLength, " as it was called!\n") ||
                     startsWith(text, "Matrix "))) {
            fail("report of unknown form:", text);
        }
    }
    throw Raised{};
}

int pendingFailure = -1;  // host allocations to let through before one fails

// Runs one library call; true when it raised.
template <class F>
bool attempt(F&& f) {
    raisedLength = 0;
    raisedText[0] = '\0';
    bool raised = false;
    if (pendingFailure >= 0) qornuFailCallocAfter(pendingFailure);
    pendingFailure = -1;
    try {
        f();
    } catch (const Raised&) {
        raised = true;
    }
    qornuFailCallocAfter(-1);
    if (tracing && raised) std::fprintf(stderr, "  raised: %s\n", raisedText);
    return raised;
}

bool outOfMemory() { return std::strcmp(raisedText, "Out of memory") == 0; }

// ------------------------------------------------------------------- input

class Input {
 public:
    Input(const std::uint8_t* data, std::size_t size) : p_(data), left_(size) {}
    bool done() const { return left_ == 0; }
    std::uint8_t byte() {
        if (left_ == 0) return 0;
        --left_;
        return *p_++;
    }
    bool bit() { return byte() & 1; }
    int below(int k) { return byte() % k; }

    // Values: mostly the special and boundary values, sometimes raw bits.
    double value() {
        // clang-format off
        static const double kValues[] = {
            0.0, -0.0, 1.0, -1.0, 2.0, 3.0, 0.5, -0.5, 2.5, -2.5, 1.5, 0.49999999999999994,
            0.1, 0.3, 7.0, 10.0, 65.0, 97.0, 255.0, 256.0, 321.0, -191.0, 1e-300, 1e300,
            std::numeric_limits<double>::quiet_NaN(), -std::numeric_limits<double>::quiet_NaN(),
            HUGE_VAL, -HUGE_VAL, DBL_MIN, -DBL_MIN, std::numeric_limits<double>::denorm_min(),
            -std::numeric_limits<double>::denorm_min(), DBL_MAX, -DBL_MAX, DBL_EPSILON,
            1.0 + DBL_EPSILON, 2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0,
            2147483647.5, 3e9, -3e9, 4294967296.0, 9007199254740993.0, 1e10, 99999.5, 100000.0,
            1.0000000000000001e-50, 0.9999999999999999, 1e-60, 4.0, 5.0, 12.0, 48.0, 0xc0, 0xdf,
            0xff, 0x9f, -1e300, 1e16, 0.25};
        // clang-format on
        const std::uint8_t b = byte();
        if (b < 0xE0) return kValues[b % (sizeof kValues / sizeof kValues[0])];
        std::uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits = bits << 8 | byte();
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }

    // Subscripts, sizes and counts: small ones, and the extremes of int.
    int integer() {
        static const int kInts[] = {INT_MIN,    INT_MIN + 1, -65536,     -2,     -1,    0,
                                    1,          2,           31,         32,     33,    63,
                                    64,         65,          127,        128,    129,   1024,
                                    1025,       4096,        4097,       46341,  65536, 1 << 30,
                                    2147483640, 2147483641,  2147483646, INT_MAX};
        const std::uint8_t b = byte();
        if (b < 0xC0) return b % 20 - 2;
        return kInts[b % (sizeof kInts / sizeof kInts[0])];
    }

    // A text of up to 80 bytes from the input, or a long one of a fixed
    // length (63 to 10,000). Bytes of any value, so NUL ends it early.
    std::string text() {
        static const std::size_t kLong[] = {19, 20, 63, 64, 199, 255, 1000, 10000};
        const std::uint8_t b = byte();
        std::string s;
        if (b < 0xF0) {
            const std::size_t k = b % 81;
            for (std::size_t i = 0; i < k && !done(); ++i) s.push_back(static_cast<char>(byte()));
        } else {
            s.assign(kLong[b % 8], static_cast<char>('a' + b % 26));
        }
        return s;
    }

 private:
    const std::uint8_t* p_;
    std::size_t left_;
};

// ------------------------------------------------------------------- state

Matrix pool[kPool];
std::int32_t expectedFlags[kPool];
std::vector<Matrix*> held;            // host matrices the harness owns
std::vector<void*> statics;           // static chain blocks the harness owns
std::map<std::string, bool> globals;  // key -> the entry holds arrays
long liveAtStart = 0;
Matrix* lastTemp = nullptr;  // from the ring of 1x1 temporaries
Matrix* lastText = nullptr;  // from the text ring
std::set<Matrix*> textRing;  // text ring records seen (they may own host blocks)
double values[2 * kSmall];
char* arguments[8];

std::int64_t count(const Matrix* a) { return static_cast<std::int64_t>(a->m) * a->n; }
bool isPool(const Matrix* a) { return a >= pool && a < pool + kPool; }

// What the NEVER_SET rule would leave: a never-set record counts as 0x0.
std::int64_t countAfterRule(const Matrix* a) { return (a->flags & NEVER_SET) ? 0 : count(a); }
int rowsAfterRule(const Matrix* a) { return (a->flags & NEVER_SET) ? 0 : a->m; }
int colsAfterRule(const Matrix* a) { return (a->flags & NEVER_SET) ? 0 : a->n; }

// Requests the fuzzer may make: small ones, or ones beyond the limit.
bool allowed(std::int64_t elements) { return elements <= kSmall || elements > kMaxElements; }
std::int64_t shape(std::int64_t m, std::int64_t n) { return (m < 1 || n < 1) ? 0 : m * n; }

void hold(Matrix* h) {
    if (h == nullptr) return;
    if (held.size() == kHeld) {
        hstFreeMatrix(held.front());
        held.erase(held.begin());
    }
    held.push_back(h);
}

void unhold(Matrix* h) { held.erase(std::remove(held.begin(), held.end(), h), held.end()); }

// Releases what a record owns, as its owner does at the end of its life.
void releaseRecord(Matrix* a) {
    if (a->flags & NEVER_SET) return;
    if ((a->flags & STATIC) || a->capacity > 0)
        if (attempt([&] { vrtFreeStorage(a, 3); })) fail("releasing a record raised", raisedText);
}

// A fresh record: flags from the input (with foreign bits), never set
// (garbage everywhere but flags) or the initial record.
void initRecord(int i, Input& in) {
    static const std::int32_t kForeign[] = {0, 0, 0, 0x01, 0x10, 0x100, 0x40000000, INT_MIN};
    std::int32_t flags = (in.bit() ? COMPLEX : 0) | (in.bit() ? STATIC : 0) | kForeign[in.below(8)];
    if (in.below(3) == 0) {
        std::memset(&pool[i], 0xA5 ^ in.byte(), sizeof(Matrix));
        flags |= NEVER_SET;
    } else {
        pool[i] = vrtInitialMatrix;
    }
    pool[i].flags = flags;
    expectedFlags[i] = flags;
}

void dumpState() {
    for (int i = 0; i < kPool; ++i) {
        char label[16];
        std::snprintf(label, sizeof label, "pool[%d]", i);
        describe(label, &pool[i]);
    }
    for (const Matrix* h : held) describe("held", h);
    for (const Matrix* t : textRing) describe("text ring", t);
}

// ------------------------------------------------------------------ checks

// The static chain: blocks newest first, each starting with the link to
// the next (older) one; callers get the address 8 bytes past a block's
// start. Counted from a probe block that is released again.
long chainLength() {
    void* probe = vshStaticCalloc(0);
    long n = 0;
    for (void* block = *static_cast<void**>(static_cast<void*>(static_cast<char*>(probe) - 8));
         block != nullptr; block = *static_cast<void**>(block))
        ++n;
    vshStaticFree(probe);
    return n;
}

long chainOwned() {
    long n = static_cast<long>(statics.size());
    for (const Matrix& r : pool)
        if (!(r.flags & NEVER_SET) && (r.flags & STATIC))
            n += (r.pr != nullptr) + (r.pi != nullptr);
    for (const auto& g : globals) n += g.second ? 2 : 0;
    return n;
}

long hostOwned() {
    long n = 0;
    for (const Matrix& r : pool)
        if (!(r.flags & (NEVER_SET | STATIC)) && r.capacity > 0)
            n += (r.pr != nullptr) + (r.pi != nullptr);
    for (const Matrix* h : held) n += 1 + (h->pr != nullptr) + (h->pi != nullptr);
    for (const Matrix* t : textRing)
        if (t->capacity > 0) n += (t->pr != nullptr) + (t->pi != nullptr);
    return n;
}

volatile double sink;

void checkRecord(int i) {
    const Matrix& r = pool[i];
    const std::int32_t kept = ~(STATIC | NEVER_SET);
    REQUIRE((r.flags & kept) == (expectedFlags[i] & kept), "a flag bit changed");
    REQUIRE(!(r.flags & STATIC) || (expectedFlags[i] & STATIC), "STATIC appeared");
    REQUIRE(!(r.flags & NEVER_SET) || (expectedFlags[i] & NEVER_SET), "NEVER_SET appeared");
    expectedFlags[i] = r.flags;
    if (r.flags & NEVER_SET) return;
    REQUIRE(r.m >= 0 && r.n >= 0, "negative extent");
    REQUIRE(r.string_flag == 0 || r.string_flag == 1, "string_flag not 0 or 1");
    const std::int64_t k = count(&r);
    if (k > 0) {
        REQUIRE(r.pr != nullptr, "elements without pr");
        REQUIRE((r.pi != nullptr) == ((r.flags & COMPLEX) != 0), "pi disagrees with COMPLEX");
        REQUIRE(r.capacity != 0, "elements in a record that owns no storage");
        sink = r.pr[k - 1];
        if (r.pi != nullptr) sink = r.pi[k - 1];
    }
    if (r.capacity > 0) {
        REQUIRE(k <= r.capacity, "capacity below m*n");
        if (r.pr != nullptr) sink = r.pr[r.capacity - 1];
        if (r.pi != nullptr) sink = r.pi[r.capacity - 1];
    }
}

void checkAll() {
    for (int i = 0; i < kPool; ++i) checkRecord(i);
    if (lastTemp != nullptr)
        REQUIRE(lastTemp->m == 1 && lastTemp->n == 1 && lastTemp->capacity == -1 &&
                    lastTemp->flags == 0,
                "a ring temporary lost its 1x1 borrowed state");
    const long live = qornuLiveBlocks();
    if (live != liveAtStart + hostOwned()) {
        std::fprintf(stderr, "live %ld, expected %ld + %ld\n", live, liveAtStart, hostOwned());
        fail("host blocks do not add up (leak or double release)");
    }
    const long chain = chainLength();
    if (chain != chainOwned()) {
        std::fprintf(stderr, "chain %ld, expected %ld\n", chain, chainOwned());
        fail("static chain blocks do not add up");
    }
}

bool sameRecord(const Matrix& a, const Matrix& b) {
    return std::memcmp(a.name, b.name, sizeof a.name) == 0 && a.storage_tag == b.storage_tag &&
           a.precision_tag == b.precision_tag && a.string_flag == b.string_flag &&
           a.nonzero_tag == b.nonzero_tag && a.m == b.m && a.n == b.n && a.pr == b.pr &&
           a.pi == b.pi && a.capacity == b.capacity && a.flags == b.flags &&
           a.reserved == b.reserved;
}

// A call whose report must leave `a` as it was (the NEVER_SET rule aside,
// which the caller has applied already when it matters).
template <class F>
bool unchangedOnReport(Matrix* a, F&& f) {
    const Matrix before = *a;
    const bool r = attempt(f);
    if (r && !outOfMemory() && !(before.flags & NEVER_SET) && !sameRecord(before, *a))
        fail("a report changed the record", raisedText);
    return r;
}

// A call the library documents as free of reports.
template <class F>
void quiet(F&& f) {
    if (attempt(f) && !outOfMemory()) fail("a report-free operation reported", raisedText);
}

// --------------------------------------------------------------- operands

// A pool record: any state (destinations, and operands the operation
// brings into shape with the NEVER_SET rule).
Matrix* rec(Input& in) { return &pool[in.below(kPool)]; }

// An operand in any state: a pool record, or the last ring temporary or
// text ring record.
Matrix* anyOperand(Input& in) {
    const int k = in.below(kPool + 2);
    if (k == kPool && lastTemp != nullptr) return lastTemp;
    if (k == kPool + 1 && lastText != nullptr) return lastText;
    return &pool[k % kPool];
}

// An operand of an operation that reads its record as it is: compiled code
// never passes a never-set one there, so it is brought into shape first.
Matrix* setOperand(Input& in) {
    Matrix* a = anyOperand(in);
    if (a->flags & NEVER_SET) vrtIsEmpty(a);
    return a;
}

// Values for vrtMr and the host matrices: k decoded ones, repeated.
void fillValues(Input& in, std::int64_t k) {
    const std::int64_t decoded = std::min<std::int64_t>(k, 16);
    for (std::int64_t i = 0; i < decoded; ++i) values[i] = in.value();
    for (std::int64_t i = decoded; i < std::min(k, 2 * kSmall); ++i)
        values[i] = values[i % std::max<std::int64_t>(decoded, 1)];
}

// A host matrix as the host hands it over: small, possibly complex (with
// all-zero imaginary parts sometimes), sparse-tagged, text, with any name.
Matrix* makeHost(Input& in) {
    static const int kExtent[] = {0, 1, 1, 2, 3, 4, 1, 64};
    const int m = kExtent[in.below(8)], n = kExtent[in.below(8)];
    const int kind = in.below(4);  // 0 real, 1 complex, 2 complex with zero pi, 3 real
    Matrix* h = hstCreateFull(m, n, kind == 1 || kind == 2);
    const std::int64_t k = count(h);
    fillValues(in, 2 * k);
    for (std::int64_t i = 0; i < k; ++i) {
        h->pr[i] = values[i];
        if (h->pi != nullptr) h->pi[i] = kind == 2 ? (in.bit() ? -0.0 : 0.0) : values[k + i];
    }
    static const std::int32_t kStorage[] = {0, 0, 0, 1, 7};
    h->storage_tag = kStorage[in.below(5)];
    h->string_flag = in.below(4) == 0;
    h->precision_tag = in.below(8) == 0 ? 4 : 0;
    h->nonzero_tag = in.below(8) == 0 ? 0x1234 : 0;
    if (in.bit()) std::memset(h->name, 'A' + in.below(26), sizeof h->name);  // not terminated
    return h;
}

// A host matrix for an import: one the harness holds, or a new one.
Matrix* hostSource(Input& in) {
    if (!held.empty() && in.below(3) == 0) return held[in.below(static_cast<int>(held.size()))];
    Matrix* h = makeHost(in);
    hold(h);
    return h;
}

// After an import of host matrix src into dst: who owns src now. srcPr is
// src's real array as it was before the import: with consume the library
// may have released src itself, so only this pointer tells a take-over.
void settleImport(Matrix* dst, Matrix* src, const double* srcPr, bool consume, bool raised) {
    if (src == nullptr) return;
    const bool tookOver = srcPr != nullptr && dst->pr == srcPr && !(dst->flags & NEVER_SET);
    if (consume) {
        // Handed over: the library disposes of a dense one on success and
        // on every report (refused, too large, out of memory while
        // copying). A refused sparse one stays the host's.
        unhold(src);
        if (raised && std::strstr(raisedText, "Sparse matrix encountered")) hstFreeMatrix(src);
    } else if (tookOver) {
        // dst adopted the arrays while the host matrix still points at them.
        if (src->pi != nullptr && src->pi == dst->pi) src->pi = nullptr;
        src->pr = nullptr;
        unhold(src);
        hstFreeMatrix(src);  // the record, and a pi dst dropped without releasing
    }
    // A report after a take-over leaves dst holding an adopted pi without COMPLEX.
    if (tookOver && raised && dst->pi != nullptr && !(dst->flags & COMPLEX))
        if (attempt([&] { vrtFreeStorage(dst, 2); })) fail("releasing an adopted pi raised", raisedText);
}

// ----------------------------------------------------- delegated operations

Matrix* lastHostResult = nullptr;
const double* lastHostPr = nullptr;  // its real array when it was made
Matrix* craftedResult = nullptr;

template <Matrix* (*Op)(Matrix*, Matrix*)>
Matrix* tracked(Matrix* a, Matrix* b) {
    lastHostResult = nullptr;
    lastHostResult = Op(a, b);
    lastHostPr = lastHostResult != nullptr ? lastHostResult->pr : nullptr;
    return lastHostResult;
}

// A host operation that returns a prepared host matrix (sparse, complex,
// empty, ...), to drive the import of results.
Matrix* crafted(Matrix*, Matrix*) {
    lastHostResult = craftedResult;
    lastHostPr = lastHostResult != nullptr ? lastHostResult->pr : nullptr;
    craftedResult = nullptr;
    return lastHostResult;
}

bool allFinite(const Matrix* a) {
    for (std::int64_t i = 0; i < count(a); ++i)
        if (!std::isfinite(a->pr[i]) || (a->pi != nullptr && !std::isfinite(a->pi[i])))
            return false;
    return true;
}

// Elements of the result of a host operation on a and b (after the
// NEVER_SET rule), for the size bound.
std::int64_t hostResultSize(int op, const Matrix* a, const Matrix* b) {
    const std::int64_t ca = countAfterRule(a), cb = countAfterRule(b);
    const bool aScalar = ca == 1, bScalar = cb == 1;
    switch (op) {
        case 3:
            return aScalar
                       ? cb
                       : static_cast<std::int64_t>(colsAfterRule(a)) * colsAfterRule(b);  // a \ b
        case 4:
            return bScalar
                       ? ca
                       : static_cast<std::int64_t>(rowsAfterRule(a)) * rowsAfterRule(b);  // a / b
        default: return std::max(ca, cb);
    }
}

// ------------------------------------------------------------- operations

std::int64_t colonEstimate(double start, double step, double stop) {
    // Halves first: stop - start, and |stop| + |start|, may overflow where
    // the range is finite.
    const double q = (std::fabs(0.5 * stop - 0.5 * start) +
                      4.5e-16 * (0.5 * std::fabs(stop) + 0.5 * std::fabs(start))) /
                     std::fabs(step) * 2.0;
    if (!(q < 2.2e9)) return 0;  // NaN, infinite or beyond the int range: empty or too large
    return static_cast<std::int64_t>(q) + 2;
}

void checkRange(Matrix* dst, double start, double step, double stop) {
    if (dst->m == 0) return;
    const int c = vshColonCount(start, step, stop);
    REQUIRE(c == dst->n, "vshColonCount disagrees with vrtColon");
    double max = dst->pr[0];
    bool finite = true;
    for (int i = 0; i < dst->n; ++i) {
        finite = finite && std::isfinite(dst->pr[i]);
        max = std::max(max, dst->pr[i]);
    }
    if (!finite) return;
    const double rounded = max + 0.5;
    const int expected =
        rounded > -2147483649.0 && rounded < 2147483648.0 ? static_cast<int>(rounded) : INT_MIN;
    REQUIRE(vshColonMax(start, step, stop) == expected, "vshColonMax disagrees with vrtColon");
}

// The key of a global: the first 20 character codes, up to a NUL.
std::string globalKey(const Matrix* name) {
    std::string key;
    const std::int64_t k = std::min<std::int64_t>(count(name), 20);
    for (std::int64_t i = 0; i < k; ++i) {
        const double x = name->pr[i];
        const int code = (x > -2147483649.0 && x < 2147483648.0) ? static_cast<int>(x) : INT_MIN;
        if ((code & 0xFF) == 0) break;
        key.push_back(static_cast<char>(code & 0xFF));
    }
    return key;
}

void orphanGlobal(const std::string& key) {
    const auto it = globals.find(key);
    if (it == globals.end()) return;
    globals.erase(it);  // its arrays went back to the chain
}

enum Op {
    kLoad,
    kString,
    kImport,
    kImportCopy,
    kScalarRead,
    kReturn,
    kReturnScalar,
    kCreateScalar,
    kTemp,
    kTextTemp,
    kReset,
    kAllocate,
    kFree,
    kCopy,
    kStaticChain,
    kQuery,
    kReport,
    kBuilders,
    kLine,
    kDisplay,
    kGlobals,
    kConstants,
    kTexts,
    kGrow,
    kChecks,
    kReads,
    kWrites,
    kFill,
    kColon,
    kConcat,
    kZap,
    kMask,
    kScalars,
    kElementMaps,
    kBinary,
    kDelegated,
    kSums,
    kAnyAll,
    kProducts,
    kShape,
    kTextFunctions,
    kFailNext,
    kOpCount
};

const char* const kOpNames[kOpCount] = {
    "load",         "string",       "import",      "importCopy",  "scalarRead",    "return",
    "returnScalar", "createScalar", "temp",        "textTemp",    "reset",         "allocate",
    "free",         "copy",         "staticChain", "query",       "report",        "builders",
    "line",         "display",      "globals",     "constants",   "texts",         "grow",
    "checks",       "reads",        "writes",      "fill",        "colon",         "concat",
    "zap",          "mask",         "scalars",     "elementMaps", "binary",        "delegated",
    "sums",         "anyAll",       "products",    "shape",       "textFunctions", "failNext"};

void step(Input& in) {
    const int op = in.below(kOpCount);
    const int variant = in.byte();
    currentOp = kOpNames[op];
    if (tracing) {
        std::fprintf(stderr, "op %s/%d\n", currentOp, variant);
        dumpState();
    }

    // Injected allocation failures are for the library's own allocations:
    // the host's IEEE queries and operators allocate on their own account
    // (and are not written to survive a failure inside them).
    const bool hostAllocates = op == kSums || op == kDisplay || op == kConstants ||
                               op == kDelegated ||
                               (op == kColon && (vshEpsValue == 0.0 || vshEps2[0] == 0.0));
    if (hostAllocates) pendingFailure = -1;

    switch (op) {
        case kLoad: {
            Matrix* d = rec(in);
            const int m = in.integer(), n = in.integer();
            if (!allowed(shape(m, n))) break;
            fillValues(in, shape(m, n));
            double* source = values;
            if (variant % 4 == 0) source = nullptr;
            if (variant % 4 == 1 && !(d->flags & NEVER_SET)) source = d->pr;  // in place
            attempt([&] { vrtMr(d, m, n, source); });
            break;
        }
        case kString: {
            Matrix* d = rec(in);
            const std::string t = in.text();
            attempt([&] { vrtCreateString(d, t.c_str()); });
            break;
        }
        case kImport:
        case kImportCopy: {
            Matrix* d = rec(in);
            Matrix* s = variant % 8 == 0 ? nullptr : hostSource(in);
            const int consume = in.below(3) == 0 ? 0 : 1 + in.below(3);
            const int line = in.integer();
            if (s != nullptr && !allowed(count(s))) break;
            const double* sourcePr = s != nullptr ? s->pr : nullptr;
            bool r;
            if (op == kImport)
                r = attempt([&] { vrtImport(d, s, consume, line); });
            else
                r = attempt([&] { vrtImportCopy(d, s, consume, line); });
            settleImport(d, s, sourcePr, consume != 0, r);
            break;
        }
        case kScalarRead: {
            Matrix* s = variant % 8 == 0 ? nullptr : hostSource(in);
            int attr = 0x7777;
            int* attrp = in.bit() ? &attr : nullptr;
            double imag = 0;
            const std::string name = in.text();
            const bool release = variant % 2 == 0;  // the Get forms take the host matrix
            const bool r = attempt([&] {
                switch (variant / 2 % 2) {
                    case 0:
                        sink = release ? vrtGetReal(attrp, s, name.c_str())
                                       : vrtImportReal(attrp, s, name.c_str());
                        break;
                    default:
                        sink = release ? vrtGetScalar(&imag, attrp, s, name.c_str())
                                       : vrtImportScalar(&imag, attrp, s, name.c_str());
                }
            });
            if (attrp != nullptr && s != nullptr)
                REQUIRE(attr == 0x10 || attr == 0x11, "attribute word");
            if (s != nullptr && release) {
                unhold(s);
                if (r) hstFreeMatrix(s);  // handed over, abandoned by the report
            }
            break;
        }
        case kReturn: {
            Matrix* a = rec(in);
            Matrix* out = reinterpret_cast<Matrix*>(0x1);
            Matrix** outp = variant % 8 == 0 ? nullptr : &out;
            const bool first = variant % 2 == 1;
            const bool neverSet = a->flags & NEVER_SET;
            const bool r =
                attempt([&] { first ? vrtReturnFirstValue(outp, a) : vrtReturnValue(outp, a); });
            if (!r && outp != nullptr) {
                if (first && neverSet) {
                    REQUIRE(out == nullptr, "vrtReturnFirstValue of a never-set record");
                } else {
                    REQUIRE(out != nullptr && out != reinterpret_cast<Matrix*>(0x1),
                            "no host matrix returned");
                    REQUIRE(a->m == 0 && a->n == 0 && a->pr == nullptr && a->pi == nullptr,
                            "returned record not emptied");
                    REQUIRE(out->capacity == 0 && out->flags == 0 && out->name[0] == '\0',
                            "host record fields");
                    bool imaginary = false;
                    for (std::int64_t i = 0; out->pi != nullptr && i < count(out); ++i)
                        imaginary = imaginary || (out->pi[i] != 0.0 || std::isnan(out->pi[i]));
                    REQUIRE(out->pi == nullptr || imaginary, "a returned pi of zeros was kept");
                    // A STATIC record's elements are copied and its arrays
                    // go back to the chain.
                    hold(out);
                }
            }
            break;
        }
        case kReturnScalar: {
            Matrix* out = nullptr;
            Matrix** outp = variant % 8 == 0 ? nullptr : &out;
            const double re = in.value(), im = in.value();
            const int attr = in.byte();
            const bool r = attempt([&] { vrtReturnScalar(outp, re, im, attr); });
            if (outp != nullptr && !r) {
                if (attr & (ATTR_STRING | ATTR_SET))
                    REQUIRE(out != nullptr && out->m == 1 && out->n == 1 &&
                                (out->pr[0] == re || (std::isnan(re) && std::isnan(out->pr[0]))),
                            "returned scalar");
                else if (attr & ATTR_EMPTY)
                    REQUIRE(out != nullptr && out->m == 0 && out->n == 0, "returned empty matrix");
                else
                    REQUIRE(out == nullptr, "returned no value");
            }
            hold(out);
            break;
        }
        case kCreateScalar: {
            Matrix* d = rec(in);
            const double re = in.value(), im = in.value();
            attempt([&] { variant % 2 ? vrtCreateRealScalar(d, re) : vrtCreateScalar(d, re, im); });
            break;
        }
        case kTemp: {
            const double re = in.value(), im = in.value();
            const int attr = in.byte();
            quiet([&] { lastTemp = vrtTempMatrix(re, im, attr); });
            break;
        }
        case kTextTemp: {
            const std::string t = in.text();
            Matrix* r = nullptr;
            attempt([&] { r = vrtTempQORStr(t.c_str()); });
            if (r != nullptr) {
                textRing.insert(r);
                lastText = r;
                REQUIRE(r->string_flag == 1 && r->n == static_cast<int>(std::strlen(t.c_str())),
                        "text ring record");
            }
            break;
        }
        case kReset: {
            const int i = in.below(kPool);
            releaseRecord(&pool[i]);
            initRecord(i, in);
            break;
        }
        case kAllocate: {
            Matrix* d = rec(in);
            const int m = in.integer(), n = in.integer();
            if (!allowed(shape(m, n))) break;
            unchangedOnReport(d, [&] { sink = vrtAllocateMatrix(d, m, n); });
            break;
        }
        case kFree: {
            Matrix* a = rec(in);
            const bool neverSet = a->flags & NEVER_SET;
            switch (variant % 3) {
                case 0: {
                    const int which = variant / 3 % 4;
                    const bool r = attempt([&] { vrtFreeStorage(a, which); });
                    REQUIRE(r == neverSet, "vrtFreeStorage reports exactly a never-set record");
                    if (!r) {
                        // The released record's owner goes on with it only after
                        // a new assignment; let it hold nothing meanwhile.
                        attempt([&] { vrtFreeStorage(a, 3); });
                        a->m = a->n = 0;
                    }
                    break;
                }
                case 1:
                    quiet([&] { vrtFreeMatrix(a); });
                    if (!neverSet && a->pr == nullptr) a->m = a->n = 0;
                    break;
                default: quiet([&] { vrtCreateEmpty(a); });
            }
            break;
        }
        case kCopy: {
            Matrix* d = rec(in);
            Matrix* s = anyOperand(in);
            switch (variant % 4) {
                case 0: quiet([&] { vrtCopy(d, s); }); break;
                case 1: quiet([&] { vrtSetString(d, s); }); break;
                // These two report a never-set source.
                case 2: attempt([&] { vrtReal(d, s); }); break;
                default: attempt([&] { vrtImag(d, s); });
            }
            break;
        }
        case kStaticChain: {
            if (variant % 2 == 0 && statics.size() < kStatics) {
                const int k = in.integer() % 65;
                void* p = nullptr;
                attempt([&] { p = vshStaticCalloc(k); });
                if (p != nullptr) {
                    REQUIRE(reinterpret_cast<std::uintptr_t>(p) % 8 == 0, "static block alignment");
                    if (k > 0) static_cast<double*>(p)[k - 1] = 1.0;
                    statics.push_back(p);
                }
            } else if (!statics.empty() && variant % 4 == 1) {
                const std::size_t j = in.below(static_cast<int>(statics.size()));
                REQUIRE(!attempt([&] { vshStaticFree(statics[j]); }),
                        "freeing a chain block raised");
                statics.erase(statics.begin() + static_cast<std::ptrdiff_t>(j));
            } else {
                // Pointers that are not on the chain: reported, chain unchanged.
                double local = 0;
                void* bogus[] = {nullptr, &local, values,
                                 static_cast<char*>(static_cast<void*>(values)) + 8,
                                 statics.empty() ? nullptr : static_cast<char*>(statics[0]) + 8};
                void* p = bogus[in.below(5)];
                REQUIRE(attempt([&] { vshStaticFree(p); }), "freeing a pointer off the chain");
                REQUIRE(std::strstr(raisedText,
                                    "IL=0: failed to find Static variable on allocation chain"),
                        "off-chain report");
            }
            break;
        }
        case kQuery: {
            Matrix* a = anyOperand(in);
            int rows = -7, cols = -7;
            switch (variant % 9) {
                case 0: quiet([&] { sink = vrtGetLength(a); }); break;
                case 1: quiet([&] { sink = vrtIsEmpty(a); }); break;
                case 2:
                    quiet([&] { vrtGetMatrixSize(&rows, &cols, a); });
                    REQUIRE(rows >= 0 && cols >= 0, "negative size");
                    break;
                case 3: {
                    const int d = in.integer();
                    REQUIRE(
                        attempt([&] { sink = vrtGetDimensionSize(a, d); }) == (d != 1 && d != 2),
                        "vrtGetDimensionSize reports exactly other dimensions");
                    break;
                }
                case 4: {
                    Matrix* d = rec(in);
                    if (a->flags & NEVER_SET) vrtIsEmpty(a);
                    quiet([&] { vrtSize(d, a); });
                    break;
                }
                case 5:
                    if (a->flags & NEVER_SET) vrtIsEmpty(a);
                    quiet([&] { sink = vrtIsImag(a); });
                    break;
                case 6:
                    if (a->flags & NEVER_SET) vrtIsEmpty(a);
                    quiet([&] { sink = vrtIsString(a); });
                    break;
                case 7: quiet([&] { sink = vrtIfCondition(a); }); break;
                default: {
                    const int v = in.integer();
                    REQUIRE(vrtIntIsEmpty(v) == (v == INT_MIN || v == INT_MAX), "vrtIntIsEmpty");
                }
            }
            break;
        }
        case kReport: {
            const std::string t = in.text();
            const int code = in.integer();
            bool r = true;
            switch (variant % 12) {
                case 0: r = attempt([&] { vshError(t.c_str()); }); break;
                case 1: r = attempt([&] { vshErrorWithLine(t.c_str(), code); }); break;
                case 2: r = attempt([&] { vshFatal(t.c_str()); }); break;
                case 3: r = attempt([&] { vshInternal(t.c_str(), code); }); break;
                case 4:
                    // The text reaches the host as it is.
                    freeForm = true;
                    r = attempt([&] { vhaErrMsgTxt(t.size() < 250 ? t.c_str() : "x"); });
                    freeForm = false;
                    REQUIRE(std::strcmp(raisedText, t.size() < 250 ? t.c_str() : "x") == 0,
                            "vhaErrMsgTxt");
                    break;
                case 5: r = attempt([] { vrtEval(); }); break;
                case 6: r = attempt([] { vrtSave(); }); break;
                case 7: r = attempt([] { vrtOpenQORFile(); }); break;
                case 8: r = attempt([] { vrtCloseQORFile(); }); break;
                case 9: r = attempt([] { vhaPrintf("%s", "x"); }); break;
                case 10: {
                    Matrix* name = anyOperand(in);
                    const bool withRecord = in.bit();
                    r = attempt([&] {
                        withRecord ? vrtUndefVariable(nullptr, name) : vrtUndefVariable1(name);
                    });
                    break;
                }
                default: {
                    Matrix* message = anyOperand(in);
                    const bool empty = (message->flags & NEVER_SET) || count(message) == 0;
                    REQUIRE(attempt([&] { vrtError(message); }) == !empty,
                            "vrtError raises exactly for a message");
                }
            }
            REQUIRE(r, "a report returned");
            break;
        }
        case kBuilders: {
            char buf[16];
            std::memset(buf, 'X', sizeof buf);
            const int v = in.integer();
            if (variant % 2) {
                const char* end = vshDecimal(v, buf);
                REQUIRE(end == buf + std::strlen(buf) && end < buf + 12, "vshDecimal");
            } else {
                const char* end = vshHex(v, buf);
                REQUIRE(end == buf + std::strlen(buf) && end < buf + 9, "vshHex");
            }
            const std::string t = in.text();
            std::vector<char> dst(t.size() + 1, 'X');
            REQUIRE(vshStrCpy(t.c_str(), dst.data()) == dst.data() + std::strlen(t.c_str()),
                    "vshStrCpy");
            break;
        }
        case kLine: vshLineNumber = in.integer(); break;
        case kDisplay: {
            switch (variant % 5) {
                case 0: {
                    Matrix* a = anyOperand(in);
                    const std::string label = in.text();
                    attempt([&] { vrtDEBUG(a, label.c_str()); });
                    break;
                }
                case 1: {
                    char buf[14];
                    const double x = in.value();
                    const char* end = vshGconv(x, buf);
                    REQUIRE(end == buf + std::strlen(buf), "vshGconv");
                    break;
                }
                case 2: {
                    const int k = in.integer();
                    if (k < 0 || k > kSmall) break;
                    fillValues(in, k);
                    std::vector<char> out(static_cast<std::size_t>(k) + 1, 'X');
                    vshDString(values, k, out.data());
                    REQUIRE(out[static_cast<std::size_t>(k)] == '\0', "vshDString");
                    break;
                }
                case 3: {
                    Matrix* a = in.below(8) == 0 ? nullptr : setOperand(in);
                    const std::string name = in.text();
                    // The stand-in host prints a text's codes through long long.
                    bool printable = true;
                    if (a != nullptr && a->string_flag == 1)
                        for (std::int64_t i = 0; i < count(a); ++i)
                            printable = printable && std::fabs(a->pr[i]) < 9e18;
                    if (!printable) break;
                    if (a != nullptr && isPool(a)) {
                        quiet([&] { vrtPrint(a, variant % 2 ? name.c_str() : nullptr); });
                        REQUIRE(a->name[0] == '\0', "vrtPrint leaves the name empty");
                    } else if (a == nullptr) {
                        quiet([&] { vrtPrint(nullptr, name.c_str()); });
                    }
                    break;
                }
                default: {
                    const std::string t = in.text();
                    quiet([&] { vrtPuts(t.c_str()); });
                }
            }
            break;
        }
        case kGlobals: {
            switch (variant % 4) {
                case 0: {
                    Matrix* name = setOperand(in);
                    Matrix* value = anyOperand(in);
                    const std::string key = globalKey(name);
                    const bool elements = countAfterRule(value) > 0;
                    if (!attempt([&] { vrtSetGlobal(name, value); }))
                        globals[key] = globals[key] || elements;
                    break;
                }
                case 1: {
                    Matrix* d = rec(in);
                    Matrix* name = setOperand(in);
                    attempt([&] { vrtGetGlobal(d, name); });
                    break;
                }
                case 2: {
                    Matrix* name = setOperand(in);
                    const std::string key = globalKey(name);
                    quiet([&] { vrtGlobalClear(nullptr, name); });
                    orphanGlobal(key);
                    break;
                }
                default:
                    quiet([] { vrtAllGlobalClear(); });
                    globals.clear();
            }
            break;
        }
        case kConstants: {
            const double x = in.value();
            switch (variant % 10) {
                case 0: sink = vhaGetEps() + vrtRealmax() + vrtRealmin(); break;
                case 1:
                    REQUIRE(std::isinf(vhaGetInf()) && std::isnan(vhaGetNaN()), "host constants");
                    break;
                case 2: REQUIRE((vhaIsFinite(x) != 0) == std::isfinite(x), "vhaIsFinite"); break;
                case 3: REQUIRE((vhaIsNaN(x) != 0) == std::isnan(x), "vhaIsNaN"); break;
                case 4: REQUIRE((vhaIsInf(x) != 0) == std::isinf(x), "vhaIsInf"); break;
                case 5:
                    REQUIRE((vrtScalarIsEmpty(x) != 0) == std::isinf(x), "vrtScalarIsEmpty");
                    break;
                case 6: sink = vshPi() + vshEps(); break;
                default:
                    // Unset again: the next use fills each one anew.
                    vshEpsValue = variant % 2 ? 0.0 : -0.0;
                    vshEps2[0] = vshEps2[1] = 0.0;
                    vshLog10Const = -0.0;
                    vshPiVal = 0.0;
            }
            break;
        }
        case kTexts: {
            switch (variant % 3) {
                case 0: {
                    Matrix* a = setOperand(in);
                    char* name = nullptr;
                    attempt([&] { name = vrtGetString(a); });
                    if (name != nullptr) REQUIRE(std::strlen(name) < 64, "feval name");
                    break;
                }
                case 1: {
                    const int argc = in.below(7) - 1;  // -1 .. 5: never more than the vector holds
                    vrtSetArgs(argc, arguments);
                    REQUIRE(vrtArgc() == argc - 1, "vrtArgc");
                    break;
                }
                default: {
                    Matrix* d = rec(in);
                    const int index = in.integer();
                    attempt([&] { vrtArgv(d, index); });
                }
            }
            break;
        }
        case kGrow: {
            Matrix* a = rec(in);
            const std::int64_t len = countAfterRule(a);
            if (variant % 2) {
                const int k = in.integer();
                if (k > len && !allowed(k)) break;
                unchangedOnReport(a, [&] { vrtGrowVector(a, k); });
            } else {
                const int i = in.integer(), j = in.integer();
                const int p = countAfterRule(a) == 0 ? 0 : a->m,
                          q = countAfterRule(a) == 0 ? 0 : a->n;
                if (!allowed(shape(std::max(i, p), std::max(j, q)))) break;
                unchangedOnReport(a, [&] { vrtGrowMatrix(a, i, j); });
            }
            break;
        }
        case kChecks: {
            const int i = in.integer(), j = in.integer();
            switch (variant % 7) {
                case 0: {
                    Matrix* a = setOperand(in);
                    unchangedOnReport(a, [&] { vrtCheckVectorSize(a, i); });
                    break;
                }
                case 1: {
                    Matrix* a = setOperand(in);
                    unchangedOnReport(a, [&] { vrtCheckMatrixSize(a, i, j); });
                    break;
                }
                case 2: {
                    Matrix* a = rec(in);
                    if (countAfterRule(a) == 0 && !allowed(shape(i, 1))) break;
                    attempt([&] { vrtColonOnLhs(a, i); });
                    break;
                }
                case 3: {
                    Matrix* s = anyOperand(in);
                    attempt([&] { sink = vrtGetMaxIndex(s, i); });
                    break;
                }
                case 4: {
                    Matrix* a = setOperand(in);
                    int cols = in.integer();
                    const int rows = in.integer();
                    attempt([&] { sink = vrtCalcSubscriptDimensions(rows, &cols, i, j, a); });
                    break;
                }
                case 5: {
                    int cols = in.integer();
                    const int rows = in.integer();
                    attempt([&] { sink = vshCalcResultSize(rows, &cols, i, j); });
                    break;
                }
                default:
                    REQUIRE(attempt([&] { vshCheck(i, j); }) == (i != j),
                            "vshCheck reports exactly a mismatch");
            }
            break;
        }
        case kReads: {
            Matrix* a = setOperand(in);
            const int i = in.integer(), j = in.integer();
            const double x = in.value(), y = in.value();
            Matrix* t = nullptr;
            switch (variant % 7) {
                case 0:
                    REQUIRE(unchangedOnReport(a, [&] { vrtBounds(a, 1 + in.below(2), i, j); }),
                            "vrtBounds returned");
                    break;
                case 1:
                    unchangedOnReport(a, [&] { sink = vrtGetRealMatrixElement(a, i, j); });
                    break;
                case 2:
                    unchangedOnReport(a, [&] { sink = vrtGetImagMatrixElement(a, i, j); });
                    break;
                case 3: unchangedOnReport(a, [&] { sink = vrtGetRealVectorElement(a, i); }); break;
                case 4: unchangedOnReport(a, [&] { sink = vrtGetImagVectorElement(a, i); }); break;
                case 5: unchangedOnReport(a, [&] { t = vrtTempVectorElement(a, x); }); break;
                default: unchangedOnReport(a, [&] { t = vrtTempMatrixElement(a, x, y); });
            }
            if (t != nullptr) lastTemp = t;
            break;
        }
        case kWrites: {
            Matrix* a = rec(in);
            const int i = in.integer(), j = in.integer();
            const double re = in.value(), im = in.value();
            const int p = countAfterRule(a) == 0 ? 0 : a->m, q = countAfterRule(a) == 0 ? 0 : a->n;
            const bool matrix = variant % 4 < 2;
            if (matrix && i > 0 && j > 0 && !allowed(shape(std::max(i, p), std::max(j, q)))) break;
            if (!matrix && i > countAfterRule(a) && !allowed(i)) break;
            switch (variant % 4) {
                case 0: unchangedOnReport(a, [&] { vrtSetRealMatrixElement(a, i, j, re); }); break;
                case 1: unchangedOnReport(a, [&] { vrtSetMatrixElement(a, i, j, re, im); }); break;
                case 2: unchangedOnReport(a, [&] { vrtSetRealVectorElement(a, i, re); }); break;
                default: unchangedOnReport(a, [&] { vrtSetVectorElement(a, i, re, im); });
            }
            break;
        }
        case kFill: {
            Matrix* d = rec(in);
            const double re = in.value(), im = in.value();
            switch (variant % 7) {
                case 0:
                case 1: {
                    Matrix* s = setOperand(in);
                    if (count(s) > 0) {
                        const auto truncate = [](double x) {
                            return (x > -2147483649.0 && x < 2147483648.0)
                                       ? static_cast<std::int64_t>(x)
                                       : INT_MIN;
                        };
                        const std::int64_t p = truncate(s->pr[0]),
                                           q = s->n > 1 ? truncate(s->pr[1]) : p;
                        if (p >= 0 && q >= 0 && !allowed(shape(p, q))) break;
                    }
                    attempt([&] { variant % 7 ? vrtZeros(d, s) : vrtOnes(d, s); });
                    break;
                }
                case 2:
                case 3: {
                    const int m = in.integer(), n = in.integer();
                    if (!allowed(shape(m, n))) break;
                    if (variant % 7 == 2)
                        unchangedOnReport(
                            d, [&] { variant % 2 ? vrtOnesMN(d, m, n) : vrtZerosMN(d, m, n); });
                    else
                        attempt([&] { vrtXpnd(d, re, im, m, n); });
                    break;
                }
                case 4: {
                    Matrix* model = anyOperand(in);
                    attempt([&] { vrtZerosCopyShape(d, model); });
                    break;
                }
                case 5: {
                    Matrix* s = setOperand(in);
                    attempt([&] {
                        variant % 2 ? vrtCreateConstantMatrix(d, re, im, s)
                                    : vrtCreateRealConstantMatrix(d, re, s);
                    });
                    break;
                }
                default: {
                    Matrix* i = setOperand(in);
                    Matrix* j = setOperand(in);
                    if (!allowed(count(i) * count(j))) break;
                    attempt([&] {
                        variant % 2 ? vrtCreateConstant2DMatrix(d, re, im, i, j)
                                    : vrtCreateRealConstant2DMatrix(d, re, i, j);
                    });
                }
            }
            break;
        }
        case kColon: {
            Matrix* d = rec(in);
            double start = in.value(), step = in.value(), stop = in.value();
            switch (variant % 5) {
                case 0:
                    if (colonEstimate(start, step, stop) > kSmall) break;
                    if (!attempt([&] { vrtColon(d, start, step, stop); }))
                        checkRange(d, start, step, stop);
                    break;
                case 1:
                    if (colonEstimate(start, 1.0, stop) > kSmall) break;
                    attempt([&] { vrtColon2(d, start, stop); });
                    break;
                case 2: {
                    Matrix* s = anyOperand(in);
                    Matrix* e = anyOperand(in);
                    if (countAfterRule(s) > 0 && countAfterRule(e) > 0 &&
                        colonEstimate(s->pr[0], 1.0, e->pr[0]) > kSmall)
                        break;
                    attempt([&] { vrtMatrixColon2(d, s, e); });
                    break;
                }
                case 3: {
                    Matrix* s = anyOperand(in);
                    Matrix* t = anyOperand(in);
                    Matrix* e = anyOperand(in);
                    if (countAfterRule(s) > 0 && countAfterRule(t) > 0 && countAfterRule(e) > 0 &&
                        colonEstimate(s->pr[0], t->pr[0], e->pr[0]) > kSmall)
                        break;
                    attempt([&] { vrtMatrixColon(d, s, t, e); });
                    break;
                }
                default:
                    // Both raise "Matrix too large" for unbounded and overlong ranges.
                    attempt([&] {
                        sink = static_cast<double>(vshColonCount(start, step, stop)) +
                               vshColonMax(start, step, stop);
                    });
            }
            break;
        }
        case kConcat: {
            Matrix* d = rec(in);
            Matrix* a = anyOperand(in);
            Matrix* b = anyOperand(in);
            const std::int64_t rows =
                rowsAfterRule(a) + static_cast<std::int64_t>(rowsAfterRule(b));
            const std::int64_t cols =
                colsAfterRule(a) + static_cast<std::int64_t>(colsAfterRule(b));
            if (rows * cols > kSmall) break;
            attempt([&] { variant % 2 ? vrtCatenateColumns(d, a, b) : vrtCatenateRows(d, a, b); });
            break;
        }
        case kZap: {
            Matrix* d = rec(in);
            Matrix* a = anyOperand(in);
            Matrix* s = anyOperand(in);
            // A deletion mask has a bit per row or column: an empty record
            // of 2147483640 rows (a reshape can make one) costs 2^31 bits.
            if (variant % 3 != 0 && std::max(rowsAfterRule(a), colsAfterRule(a)) > kSmall) break;
            switch (variant % 3) {
                case 0: attempt([&] { vrtZapElements(d, a, s); }); break;
                case 1: attempt([&] { vrtZapRows(d, a, s); }); break;
                default: attempt([&] { vrtZapColumns(d, a, s); });
            }
            break;
        }
        case kMask: {
            Matrix* d = rec(in);
            Matrix* a = anyOperand(in);
            if (variant % 2) {
                Matrix* s = anyOperand(in);
                const int k = in.integer();
                attempt([&] { vrtFindIndex(d, s, a, k); });
            } else {
                const int j = in.integer();
                attempt([&] { vrtForCol(d, a, j); });
            }
            break;
        }
        case kScalars: {
            const double a = in.value(), b = in.value(), c = in.value(), e = in.value();
            double re = 0, im = 0;
            const int k = in.integer();
            switch (variant % 16) {
                case 0: vshDivide(&re, &im, a, b, c, e); break;
                case 1: sink = vshDivideRealpart(a, b, c, e) + vshDivideImagPart(a, b, c, e); break;
                case 2: sink = vshHypot(a, b); break;
                case 3: vshLog(&re, &im, a, b); break;
                case 4: sink = vshLog10(a); break;
                case 5: attempt([&] { vshPower(&re, &im, a, b, c, e); }); break;
                case 6: sink = vshRealPowerInt(a, k); break;
                case 7: sink = vshRound(a); break;
                case 8: vshComplexRound(&re, &im, a, b); break;
                case 9: sink = vshFix(a); break;
                case 10: sink = vshMax(a, b) + vshMin(a, b); break;
                case 11: {
                    const int j = in.integer();
                    REQUIRE(vshIntMax(k, j) == std::max(k, j) && vshIntMin(k, j) == std::min(k, j),
                            "int extremes");
                    break;
                }
                case 12: sink = vshRealSign(a) + static_cast<double>(vshIntSign(k)); break;
                default: sink = vrtRint(a);
            }
            sink = re + im;
            break;
        }
        case kElementMaps: {
            // abs brings a never-set source into shape itself; the others
            // read their source as it is.
            static void (*const kMaps[])(Matrix*, Matrix*) = {
                vrtAbs, vrtFix,  vrtRound, vrtFloor, vrtCeil, vrtSign,  vrtSin, vrtCos,
                vrtTan, vrtAsin, vrtAcos,  vrtAtan,  vrtLog,  vrtLog10, vrtSqrt};
            const int which = variant % 15;
            Matrix* d = rec(in);
            Matrix* s = which == 0 ? anyOperand(in) : setOperand(in);
            quiet([&] { kMaps[which](d, s); });
            break;
        }
        case kBinary: {
            Matrix* d = rec(in);
            Matrix* a = setOperand(in);
            Matrix* b = setOperand(in);
            attempt([&] { variant % 2 ? vrtRealPower(d, a, b) : vrtAtan2(d, a, b); });
            break;
        }
        case kDelegated: {
            Matrix* d = rec(in);
            Matrix* a = anyOperand(in);
            Matrix* b = in.below(16) == 0 ? nullptr : anyOperand(in);
            const int which = variant % 8;
            const int entry = variant / 8 % 10;
            // The host's operations take time in proportion to the extents,
            // also of empty operands.
            if (std::max(rowsAfterRule(a), colsAfterRule(a)) > kSmall) break;
            if (b != nullptr && std::max(rowsAfterRule(b), colsAfterRule(b)) > kSmall) break;
            if (b != nullptr) {
                const std::int64_t limit = which >= 3 && which <= 5 ? kHostOperand : kSmall;
                if (countAfterRule(a) > limit || countAfterRule(b) > limit) break;
                if (hostResultSize(which, a, b) > kSmall) break;
                // The stand-in host's eigendecomposition (matrix powers)
                // reads past its arrays for a matrix with NaN or infinite
                // elements.
                if (which == 5 && countAfterRule(a) > 1 && !allFinite(a)) break;
            }
            static Matrix* (*const kTracked[])(Matrix*, Matrix*) = {tracked<hqoPower>,
                                                                    tracked<hqoRdivide>,
                                                                    tracked<hqoLdivide>,
                                                                    tracked<hqoMldivide>,
                                                                    tracked<hqoMrdivide>,
                                                                    tracked<hqoMpower>,
                                                                    crafted,
                                                                    crafted};
            // The entry points, with the host operation each hands to (the
            // index of kTracked): their size bounds are those of `which`.
            static const struct {
                void (*call)(Matrix*, Matrix*, Matrix*);
                int operation;
            } kEntries[] = {{vrtArrayPower, 0},           {vrtArrayRightDivide, 1},
                            {vrtRealArrayRightDivide, 1}, {vrtArrayLeftDivide, 2},
                            {vrtRealArrayLeftDivide, 2},  {vrtLeftDivide, 3},
                            {vrtRealLeftDivide, 3},       {vrtRightDivide, 4},
                            {vrtRealRightDivide, 4},      {vrtPower, 5}};
            if (which >= 6) craftedResult = makeHost(in);
            if (kEntries[entry].operation == which && (d->flags & COMPLEX)) {
                // A COMPLEX destination takes every result, so the entry
                // points can be called as they are (their host results
                // cannot be abandoned by an import report).
                attempt([&] { kEntries[entry].call(d, a, b); });
                break;
            }
            lastHostResult = nullptr;
            const bool r = attempt([&] { vrtCallSTANDALONE(d, a, b, kTracked[which]); });
            if (craftedResult != nullptr) {  // never handed over (no second operand)
                hstFreeMatrix(craftedResult);
                craftedResult = nullptr;
            }
            if (r && lastHostResult != nullptr) settleImport(d, lastHostResult, lastHostPr, true, true);
            lastHostResult = nullptr;
            break;
        }
        case kSums: {
            double re = 0, im = 0;
            if (variant % 11 < 8) {
                Matrix* s = setOperand(in);
                switch (variant % 11) {
                    case 0: quiet([&] { vrtVectorSum(&re, &im, s); }); break;
                    case 1: quiet([&] { sink = vrtRealVectorSum(s); }); break;
                    case 2: quiet([&] { vrtVectorProduct(&re, &im, s); }); break;
                    case 3: quiet([&] { sink = vrtRealVectorProduct(s); }); break;
                    case 4: quiet([&] { sink = vrtIntMax(s); }); break;
                    case 5: quiet([&] { sink = vrtIntMin(s); }); break;
                    case 6: quiet([&] { sink = vrtRealVectorMax(s); }); break;
                    default: quiet([&] { sink = vrtRealVectorMin(s); });
                }
            } else {
                Matrix* d = rec(in);
                Matrix* s = setOperand(in);
                if (d == s && (d->flags & NEVER_SET)) vrtIsEmpty(d);
                switch (variant % 11) {
                    case 8: quiet([&] { vrtSum(d, s); }); break;
                    case 9: quiet([&] { vrtMax(d, s); }); break;
                    default: quiet([&] { vrtMin(d, s); });
                }
            }
            break;
        }
        case kAnyAll: {
            switch (variant % 5) {
                case 0:
                case 1: {
                    Matrix* d = rec(in);
                    Matrix* s = setOperand(in);
                    attempt([&] { variant % 5 ? vrtAll(d, s) : vrtAny(d, s); });
                    break;
                }
                case 2:
                case 3: {
                    Matrix* s = setOperand(in);
                    attempt([&] { sink = variant % 5 == 2 ? vrtIntAny(s) : vrtIntAll(s); });
                    break;
                }
                default: {
                    Matrix* d = rec(in);
                    Matrix* s = anyOperand(in);
                    quiet([&] { vrtFind(d, s); });
                }
            }
            break;
        }
        case kProducts: {
            if (variant % 5 < 3) {
                Matrix* a = setOperand(in);
                Matrix* b = setOperand(in);
                double re = 0, im = 0;
                switch (variant % 5) {
                    case 0: attempt([&] { sink = vrtRealInnerProduct(a, b); }); break;
                    case 1: attempt([&] { sink = vrtIntInnerProduct(a, b); }); break;
                    default: attempt([&] { vrtInnerProduct(&re, &im, a, b); });
                }
            } else {
                Matrix* d = rec(in);
                Matrix* a = anyOperand(in);
                Matrix* b = anyOperand(in);
                const std::int64_t ca = countAfterRule(a), cb = countAfterRule(b);
                const std::int64_t result =
                    ca == 1   ? cb
                    : cb == 1 ? ca
                              : static_cast<std::int64_t>(rowsAfterRule(a)) * colsAfterRule(b);
                if (result > kSmall) break;
                attempt([&] {
                    variant % 5 == 3 ? vrtMultiply(d, a, b) : vrtRealMatrixMultiply(d, a, b);
                });
            }
            break;
        }
        case kShape: {
            Matrix* d = rec(in);
            Matrix* s = anyOperand(in);
            if (variant % 3 < 2) {
                quiet([&] { variant % 3 ? vrtConjTrans(d, s) : vrtTrans(d, s); });
            } else {
                const int p = in.integer(), q = in.integer();
                if (s->flags & NEVER_SET) vrtIsEmpty(s);
                unchangedOnReport(d, [&] { vrtReshape(d, s, p, q); });
            }
            break;
        }
        case kTextFunctions: {
            switch (variant % 5) {
                case 0: {
                    Matrix* a = anyOperand(in);
                    Matrix* b = anyOperand(in);
                    quiet([&] { sink = vrtStrcmp(a, b); });
                    break;
                }
                case 1: {
                    Matrix* d = rec(in);
                    Matrix* a = anyOperand(in);
                    Matrix* b = anyOperand(in);
                    quiet([&] { vrtFindstr(d, a, b); });
                    break;
                }
                default: {
                    Matrix* d = rec(in);
                    Matrix* s = anyOperand(in);
                    static void (*const kMaps[])(Matrix*, Matrix*) = {vrtIsLetter, vrtLower,
                                                                      vrtUpper};
                    quiet([&] { kMaps[variant % 5 - 2](d, s); });
                }
            }
            break;
        }
        case kFailNext: pendingFailure = variant % 4; return;  // applies to the next operation
        default: break;
    }
    checkAll();
}

void teardown() {
    currentOp = "teardown";
    for (Matrix& r : pool) releaseRecord(&r);
    for (Matrix* h : held) hstFreeMatrix(h);
    held.clear();
    for (void* p : statics) vshStaticFree(p);
    statics.clear();
    // Cycle the text ring with empty texts: each slot gives back host
    // storage it got for a long text.
    for (int i = 0; i < 16; ++i) lastText = vrtTempQORStr("");
    lastText = nullptr;
    lastTemp = nullptr;
    vrtAllGlobalClear();
    globals.clear();
    // Everything was released: nothing may be left on the chain.
    const long chain = chainLength();
    if (chain != 0) {
        std::fprintf(stderr, "chain %ld\n", chain);
        fail("static chain blocks do not add up at the end");
    }
    REQUIRE(chainLength() == 0, "chain not empty");
    if (qornuLiveBlocks() != liveAtStart) {
        std::fprintf(stderr, "live %ld, at start %ld\n", qornuLiveBlocks(), liveAtStart);
        fail("host blocks left after releasing everything");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    qornuSetErrorHandler(onError);
    tracing = std::getenv("VRT_FUZZ_TRACE") != nullptr;
    static std::string store[] = {"prog", "", "alpha", std::string(300, 'z'), "\xff\x80\x01 bytes",
                                  "last"};
    for (int i = 0; i < 6; ++i) arguments[i] = store[i].data();
    arguments[6] = nullptr;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    liveAtStart = qornuLiveBlocks();
    vshLineNumber = 0;
    for (int i = 0; i < kPool; ++i) initRecord(i, in);
    checkAll();
    for (int n = 0; n < kMaxOps && !in.done(); ++n) {
        const auto started = std::chrono::steady_clock::now();
        step(in);
        if (tracing)
            std::fprintf(
                stderr, "  took %lld us\n",
                static_cast<long long>(std::chrono::duration_cast<std::chrono::microseconds>(
                                           std::chrono::steady_clock::now() - started)
                                           .count()));
    }
    pendingFailure = -1;
    teardown();
    return 0;
}
