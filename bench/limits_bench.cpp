// The machine's own limits, measured in the same run as the kernels, and
// each kernel's figure as a fraction of its limit beside its ratio to a
// peer. The limits: the rate of separate multiplies and adds at the
// widest vector width the processor has (no fused multiply-add: the most
// a product computed in the defined order of operations can reach), and
// the memory bandwidth of copying (memcpy) and of reading (a summing
// stream), on one core and on all of them.
//
// On processors whose multiplies and adds share the fused multiply-add
// units, the unfused peak is half the fused one; the table's machine line
// says which kind this is (support.cpp).
#include <immintrin.h>

#include <string>
#include <thread>
#include <vector>

#include <sched.h>

#include "bench.hpp"

namespace bench {
namespace {

// The independent chains of the peak loop, of each kind (multiplies,
// adds): enough in flight to cover a latency of 4 cycles on two pipes of
// each kind, in the 32 registers of AVX-512; AVX2's 16 registers hold 6
// of each. Each call makes kPeakSteps passes over its chains, two
// operations of each chain a pass (peakFlops()).
constexpr int kChains512 = 8, kChains256 = 6;
constexpr long kPeakSteps = 1L << 20;

// The result keeps the compiler from dropping the chains, and the start
// from merging calls.
__attribute__((target("avx512f"))) __attribute__((noinline)) double peak512(double start) {
    const __m512d f = _mm512_set1_pd(1.0000000001), d = _mm512_set1_pd(1e-12);
    __m512d x[kChains512], y[kChains512];
    for (int c = 0; c < kChains512; ++c) x[c] = _mm512_set1_pd(start + c), y[c] = _mm512_set1_pd(c);
    for (long s = 0; s < kPeakSteps; ++s)
        for (int c = 0; c < kChains512; ++c) x[c] = _mm512_mul_pd(x[c], f), y[c] = _mm512_add_pd(y[c], d);
    __m512d t = _mm512_setzero_pd();
    for (int c = 0; c < kChains512; ++c) t = _mm512_add_pd(t, _mm512_add_pd(x[c], y[c]));
    return _mm512_reduce_add_pd(t);
}

__attribute__((target("avx2"))) __attribute__((noinline)) double peak256(double start) {
    const __m256d f = _mm256_set1_pd(1.0000000001), d = _mm256_set1_pd(1e-12);
    __m256d x[kChains256], y[kChains256];
    for (int c = 0; c < kChains256; ++c) x[c] = _mm256_set1_pd(start + c), y[c] = _mm256_set1_pd(c);
    for (long s = 0; s < kPeakSteps; ++s)
        for (int c = 0; c < kChains256; ++c) x[c] = _mm256_mul_pd(x[c], f), y[c] = _mm256_add_pd(y[c], d);
    __m256d t = _mm256_setzero_pd();
    for (int c = 0; c < kChains256; ++c) t = _mm256_add_pd(t, _mm256_add_pd(x[c], y[c]));
    double lanes[4];
    _mm256_storeu_pd(lanes, t);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

// As many chains of fused multiply-adds (two flops each, so twice the
// unfused loop's flops a call). Beside the unfused peak it shows whether
// multiplies and adds have pipes of their own (a ratio near 1) or share
// the fused units (near 0.5).
__attribute__((target("avx512f,fma"))) __attribute__((noinline)) double fused512(double start) {
    const __m512d f = _mm512_set1_pd(1.0000000001), d = _mm512_set1_pd(1e-12);
    __m512d x[2 * kChains512];
    for (int c = 0; c < 2 * kChains512; ++c) x[c] = _mm512_set1_pd(start + c);
    for (long s = 0; s < kPeakSteps; ++s)
        for (int c = 0; c < 2 * kChains512; ++c) x[c] = _mm512_fmadd_pd(x[c], f, d);
    __m512d t = _mm512_setzero_pd();
    for (int c = 0; c < 2 * kChains512; ++c) t = _mm512_add_pd(t, x[c]);
    return _mm512_reduce_add_pd(t);
}

__attribute__((target("avx2,fma"))) __attribute__((noinline)) double fused256(double start) {
    const __m256d f = _mm256_set1_pd(1.0000000001), d = _mm256_set1_pd(1e-12);
    __m256d x[2 * kChains256];
    for (int c = 0; c < 2 * kChains256; ++c) x[c] = _mm256_set1_pd(start + c);
    for (long s = 0; s < kPeakSteps; ++s)
        for (int c = 0; c < 2 * kChains256; ++c) x[c] = _mm256_fmadd_pd(x[c], f, d);
    __m256d t = _mm256_setzero_pd();
    for (int c = 0; c < 2 * kChains256; ++c) t = _mm256_add_pd(t, x[c]);
    double lanes[4];
    _mm256_storeu_pd(lanes, t);
    return lanes[0] + lanes[1] + lanes[2] + lanes[3];
}

bool wide() { return __builtin_cpu_supports("avx512f"); }
// The flops of one call of the unfused loop (the fused loop does twice).
double peakFlops() { return wide() ? 2.0 * kChains512 * 8 * kPeakSteps : 2.0 * kChains256 * 4 * kPeakSteps; }
double peakCall(double start) { return wide() ? peak512(start) : peak256(start); }

// The sum of count doubles at p, read once in order (eight vector
// accumulators, so that the adds' latency never limits the stream).
__attribute__((target("avx2"))) double stream256(const double* p, std::size_t count) {
    __m256d a[8];
    for (__m256d& v : a) v = _mm256_setzero_pd();
    std::size_t k = 0;
    for (; k + 32 <= count; k += 32)
        for (int c = 0; c < 8; ++c) a[c] = _mm256_add_pd(a[c], _mm256_loadu_pd(p + k + 4 * c));
    double lanes[4], total = 0.0;
    for (const __m256d& v : a) {
        _mm256_storeu_pd(lanes, v);
        total += lanes[0] + lanes[1] + lanes[2] + lanes[3];
    }
    for (; k < count; ++k) total += p[k];
    return total;
}

int machineThreads() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

// f(t) on p threads, started per call (a team that persisted would only
// make the limit higher, never the fraction of it flattering).
template <typename F>
void onTeam(int p, F f) {
    if (p == 1) return f(0);
    std::vector<std::thread> team;
    for (int t = 0; t < p; ++t) team.emplace_back([&f, t] { f(t); });
    for (std::thread& th : team) th.join();
}

// The unfused (or, with `fused`, the fused) peak on p threads; a team
// runs kTeamCalls calls a thread, so that starting it is a trifle.
constexpr int kTeamCalls = 32;

std::string peakBenchmark(int p, bool fused = false) {
    const std::string name = std::string(fused ? "limit/fused/" : "limit/peak/") + std::to_string(p);
    const int calls = p == 1 ? 1 : kTeamCalls;
    if (!isRegistered(name))
        add(name, (fused ? 2.0 : 1.0) * peakFlops() * p * calls, "flop", [p, fused, calls](benchmark::State& state) {
            std::vector<double> sink(static_cast<std::size_t>(p));
            for (auto _ : state) {
                onTeam(p, [&](int t) {
                    for (int k = 0; k < calls; ++k)
                        sink[static_cast<std::size_t>(t)] += fused ? (wide() ? fused512(1.0 + k) : fused256(1.0 + k)) : peakCall(1.0 + k);
                });
                keep(sink.data());
            }
        });
    return name;
}

std::string streamBenchmark(std::size_t bytes, int p) {
    const std::string name = "limit/stream/" + std::to_string(bytes) + "/" + std::to_string(p);
    if (!isRegistered(name))
        add(name, static_cast<double>(bytes), "B", [bytes, p](benchmark::State& state) {
            const std::vector<double> data = touched(bytes / sizeof(double));
            std::vector<double> sink(static_cast<std::size_t>(p));
            for (auto _ : state) {
                onTeam(p, [&](int t) {
                    const std::size_t b = data.size() * t / p, e = data.size() * (t + 1) / p;
                    sink[static_cast<std::size_t>(t)] = stream256(data.data() + b, e - b);
                });
                keep(sink.data());
            }
        });
    return name;
}

// vrtSum of an m x n matrix, counted in the bytes it reads, on p threads.
std::string columnSums(int m, int n, int p) {
    const std::string name = "limit/vrtSum/" + std::to_string(m) + "x" + std::to_string(n) + "/" + std::to_string(p);
    if (!isRegistered(name))
        add(name, static_cast<double>(m) * n * sizeof(double), "B", [m, n, p](benchmark::State& state) {
            ThreadCount threads(p);
            Record src, dst;
            fillRandom(src, m, n, 7);
            vrtSum(dst, src);
            for (auto _ : state) {
                vrtSum(dst, src);
                keep(dst->pr);
            }
        });
    return name;
}

}  // namespace

void registerLimits() {
    // The limit rows: the unfused peak against the fused one, the read
    // stream against memcpy of the same bytes.
    const std::string peak = peakBenchmark(1);
    const std::string width = wide() ? "512-bit vectors" : "256-bit vectors";
    compare({"limit: separate multiplies and adds, one core", width, peak, peakBenchmark(1, true),
             "fused multiply-add peak", 0.0, "—"});
    const std::size_t big = std::size_t{4096} * 4096 * sizeof(double);
    const std::string stream = streamBenchmark(big, 1);
    compare({"limit: read stream, one core", "128 MiB", stream, memcpyBenchmark(big), "memcpy", 0.0, "—"});

    // The kernels as fractions of their limits.
    for (int n : {1024, 2048})
        compare({"vrtRealMatrixMultiply, of the unfused peak", std::to_string(n) + "×" + std::to_string(n),
                 "product/real/ours/" + std::to_string(n), peak, "unfused peak, one core", 0.9, "≥ 0.9× of the limit"});
    compare({"vrtSum (column sums), of the read stream", "4096×4096", columnSums(4096, 4096, 1), stream,
             "read stream, one core", 0.8, "≥ 0.8× of the limit"});
}

void registerThreadLimits() {
    const int all = machineThreads();
    const std::string peak = peakBenchmark(all);
    compare({"limit: separate multiplies and adds, " + std::to_string(all) + " threads", wide() ? "512-bit" : "256-bit",
             peak, peakBenchmark(1), "one core", 0.0, "—"});
    // A GiB read by all cores: more than the caches of a large processor
    // hold (128 MiB may stay in them, as the column sums' row shows).
    const std::size_t huge = std::size_t{1} << 30;
    const std::string stream = streamBenchmark(huge, all);
    compare({"limit: read stream, " + std::to_string(all) + " threads", "1 GiB", stream, streamBenchmark(huge, 1),
             "one core", 0.0, "—"});
    for (int n : {2048, 4096}) {
        const std::string ours = "limit/product/" + std::to_string(n) + "/" + std::to_string(all);
        const std::string blas = "limit/dgemm/" + std::to_string(n) + "/" + std::to_string(all);
        addOurs(ours, vrtRealMatrixMultiply, false, n, n, n, all);
        addDgemm(blas, n, n, n, all);
        const std::string size = std::to_string(n) + "×" + std::to_string(n);
        compare({"vrtRealMatrixMultiply, " + std::to_string(all) + " threads", size, ours, blas,
                 "OpenBLAS dgemm, as many threads", 1.0, "≥ 1×"});
        compare({"vrtRealMatrixMultiply, " + std::to_string(all) + " threads, of the unfused peak", size, ours, peak,
                 "unfused peak, all cores", 0.0, "—"});
    }
    compare({"vrtSum (column sums), " + std::to_string(all) + " threads, of the read stream", "4096×4096",
             columnSums(4096, 4096, all), streamBenchmark(std::size_t{4096} * 4096 * sizeof(double), all),
             "read stream of the same 128 MiB, all cores", 0.8, "≥ 0.8× of the limit"});
}

}  // namespace bench
