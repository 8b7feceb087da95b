// Records, registration and the machine description of the benchmarks.
#include <cpuid.h>

#include <algorithm>

#include <cstring>
#include <fstream>
#include <random>

#include "bench.hpp"
#include "bench_table.hpp"

namespace bench {

// The copy overwrites the whole record, so the flags have to be set after it.
Record::Record(std::int32_t flags) {
    std::memcpy(&rec_, &vrtInitialMatrix, sizeof rec_);
    rec_.flags = flags;
}

Record::~Record() { vrtFreeMatrix(&rec_); }

// Allocation comes first because it decides whether pi exists. The generator's sequence is fixed
// by the seed, and the real parts are drawn before the imaginary ones, so a real and a complex
// record of one shape and seed share their real parts.
void fillRandom(Matrix* a, int m, int n, std::uint64_t seed) {
    vrtAllocateMatrix(a, m, n);
    std::mt19937_64 rng(seed);
    std::uniform_real_distribution<double> unit(-1.0, 1.0);
    const std::size_t count = static_cast<std::size_t>(m) * static_cast<std::size_t>(n);
    for (std::size_t i = 0; i < count; ++i) a->pr[i] = unit(rng);
    if (a->pi != nullptr)
        for (std::size_t i = 0; i < count; ++i) a->pi[i] = unit(rng);
}

// Writes every element, so the pages are in memory before timing. The values run from 0 to 1023
// and repeat: element 1024 is 0 again.
std::vector<double> touched(std::size_t count) {
    std::vector<double> v(count);
    for (std::size_t i = 0; i < count; ++i) v[i] = static_cast<double>(i & 1023);
    return v;
}

// Records the work under the name, which is also what isRegistered looks up, then wraps the body
// so that each benchmark reports a rate.
void add(const std::string& name, double work, const std::string& unit, Body body) {
    table().work[name] = {work, unit};
    benchmark::RegisterBenchmark(name.c_str(), [work, body](benchmark::State& state) {
        body(state);
        // Set after the body, when the iterations are done. The flag multiplies work by the
        // iteration count and divides by the time: 2·10^9 flop over 10 iterations in 5 s gives
        // 4·10^9 per second. UseRealTime makes that wall time, which threaded bodies need.
        state.counters["rate"] = benchmark::Counter(work, benchmark::Counter::kIsIterationInvariantRate);
    })
        ->UseRealTime()
        // Of a rate the largest is the best repetition (of a time it would
        // be the worst, but the report reads only the rate).
        ->ComputeStatistics("best", [](const std::vector<double>& v) {
            // max_element of an empty range returns its end, which must not be dereferenced.
            return v.empty() ? 0.0 : *std::max_element(v.begin(), v.end());
        });
}

bool isRegistered(const std::string& name) { return table().work.count(name) != 0; }

// Several comparisons can share one memcpy reference: the first call registers it and later ones
// only get the name back. Two arrays of 8192 bytes give "memcpy/2x8192".
std::string memcpyBenchmark(std::size_t bytes, int arrays) {
    const std::string name = "memcpy/" + std::to_string(arrays) + "x" + std::to_string(bytes);
    if (!isRegistered(name))
        add(name, static_cast<double>(bytes) * arrays, "B", [=](benchmark::State& state) {
            std::vector<std::vector<double>> from, to;
            for (int a = 0; a < arrays; ++a) {
                // The division rounds down while the copy uses bytes itself, so bytes has to be a
                // multiple of 8.
                from.push_back(touched(bytes / sizeof(double)));
                to.push_back(touched(bytes / sizeof(double)));
            }
            for (auto _ : state) {
                for (int a = 0; a < arrays; ++a) std::memcpy(to[a].data(), from[a].data(), bytes);
                keep(to.back().data());
            }
        });
    return name;
}

void compare(Comparison c) { table().rows.push_back(std::move(c)); }

namespace {

// Returns 0 when a CPUID leaf is unavailable. *amd is written only once leaf 0 has been read, so
// callers initialise it to false.
unsigned cpuFamily(bool* amd) {
    unsigned eax = 0, ebx = 0, ecx = 0, edx = 0;
    char vendor[13] = {};
    if (!__get_cpuid(0, &eax, &ebx, &ecx, &edx)) return 0;
    // CPUID spreads the vendor text over the registers in the order ebx, edx, ecx. The thirteenth
    // byte stays zero and ends the string.
    std::memcpy(vendor, &ebx, 4);
    std::memcpy(vendor + 4, &edx, 4);
    std::memcpy(vendor + 8, &ecx, 4);
    *amd = std::strcmp(vendor, "AuthenticAMD") == 0;
    if (!__get_cpuid(1, &eax, &ebx, &ecx, &edx)) return 0;
    // The extended family counts only when the base field is full: base 0xf plus extended 8 gives
    // 0x17, while a base of 6 is returned as it is.
    const unsigned base = (eax >> 8) & 0xf;
    return base == 0xf ? base + ((eax >> 20) & 0xff) : base;
}

std::string modelName() {
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind("model name", 0) == 0) {
            const std::size_t colon = line.find(':');
            // Skips the colon and the blank after it.
            return colon == std::string::npos ? line : line.substr(colon + 2);
        }
    return "unknown CPU";
}

}  // namespace

// AMD's cores since family 17h (Zen) multiply and add on separate pipes;
// elsewhere (Intel's cores) both run on the fused multiply-add units, so
// an unfused multiply and add take two of their slots.
bool separateMulAddPipes() {
    bool amd = false;
    const unsigned family = cpuFamily(&amd);
    // Both tests are needed, as family numbers mean different things for each vendor. A failed
    // CPUID gives family 0 and so false.
    return amd && family >= 0x17;
}

std::string cpuDescription() {
    bool amd = false;
    const unsigned family = cpuFamily(&amd);
    char extra[160];
    // Two hexadecimal digits at least: family 6 prints as 06h and 0x17 as 17h.
    std::snprintf(extra, sizeof extra, " (family %02Xh; %s)", family,
                  separateMulAddPipes() ? "multiply and add on separate pipes"
                                        : "multiply and add share the fused multiply-add units");
    std::string cpu = modelName() + extra;
    cpu += __builtin_cpu_supports("avx512f") ? ", AVX-512" : ", no AVX-512";
    cpu += __builtin_cpu_supports("avx2") ? ", AVX2" : ", no AVX2";
    return cpu;
}

}  // namespace bench
