// The threaded series (run by scripts/bench.sh --threads, not pinned to
// one CPU): products against OpenBLAS on the same number of threads, and
// the streaming operations against memcpy of the same bytes split over the
// same number of threads. Each benchmark sets VRT_NUM_THREADS (and the BLAS
// thread count) for its own run and restores one thread after.
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>

#include <sched.h>

#include "bench.hpp"

namespace bench {
namespace {

int machineThreads() {
    cpu_set_t set;
    return sched_getaffinity(0, sizeof set, &set) == 0 ? CPU_COUNT(&set) : 1;
}

std::string id(const std::string& what, int p) { return "threads/" + what + "/" + std::to_string(p); }
std::string onThreads(int p) { return p == 1 ? ", 1 thread" : ", " + std::to_string(p) + " threads"; }

// memcpy of `bytes` in p contiguous parts on p threads (started per
// iteration, as a team that persists would only be faster).
std::string parallelMemcpy(std::size_t bytes, int p) {
    const std::string name = id("memcpy/" + std::to_string(bytes), p);
    if (!isRegistered(name))
        add(name, static_cast<double>(bytes), "B", [=](benchmark::State& state) {
            std::vector<double> from = touched(bytes / sizeof(double)), to = touched(bytes / sizeof(double));
            for (auto _ : state) {
                std::vector<std::thread> team;
                const std::size_t count = from.size();
                for (int t = 0; t < p; ++t)
                    team.emplace_back([&, t] {
                        const std::size_t b = count * t / p, e = count * (t + 1) / p;
                        std::memcpy(to.data() + b, from.data() + b, (e - b) * sizeof(double));
                    });
                for (auto& th : team) th.join();
                keep(to.data());
            }
        });
    return name;
}

void addStreaming(const std::string& operation, const std::string& size, const std::string& what,
                  std::size_t bytes, int p, std::function<void(Matrix*, Matrix*)> op, int m, int n) {
    add(id(what, p), static_cast<double>(bytes), "B", [=](benchmark::State& state) {
        ThreadCount threads(p);
        Record src, dst;
        fillRandom(src, m, n, 3);
        op(dst, src);
        for (auto _ : state) {
            op(dst, src);
            keep(dst->pr);
        }
    });
    compare({operation + onThreads(p), size, id(what, p),
             parallelMemcpy(bytes, p), "memcpy on as many threads", 0.8, "≥ 0.8×"});
}

}  // namespace

void registerThreads() {
    const int all = machineThreads();
    std::vector<int> counts{1, 2, 4, 8};
    if (all != 1 && all != 2 && all != 4 && all != 8) counts.push_back(all);
    for (int p : counts) {
        addOurs(id("real/ours", p), vrtRealMatrixMultiply, false, 2048, 2048, 2048, p);
        addDgemm(id("real/dgemm", p), 2048, 2048, 2048, p);
        compare({"vrtRealMatrixMultiply" + onThreads(p), "2048×2048", id("real/ours", p),
                 id("real/dgemm", p), "OpenBLAS dgemm, as many threads", 0.9, "≥ 0.9×"});
        addOurs(id("complex/ours", p), vrtMultiply, true, 1024, 1024, 1024, p);
        addZgemm(id("complex/zgemm", p), 1024, 1024, 1024, p);
        compare({"vrtMultiply (complex)" + onThreads(p), "1024×1024", id("complex/ours", p),
                 id("complex/zgemm", p), "OpenBLAS zgemm, as many threads", 0.8, "≥ 0.8×"});
        addOurs(id("vector/ours", p), vrtRealMatrixMultiply, false, 1000, 1000, 1, p);
        addDgemv(id("vector/dgemv", p), 1000, 1000, p);
        compare({"vrtRealMatrixMultiply" + onThreads(p), "1000×1000 · 1000×1", id("vector/ours", p),
                 id("vector/dgemv", p), "OpenBLAS dgemv, as many threads", 0.67, "≥ 0.67×"});
        addSymmetric(id("symmetric/ours", p), 1000, 1000, p);
        addDsyrk(id("symmetric/dsyrk", p), 1000, 1000, p);
        compare({"vrtRealMatrixMultiply, A * A'" + onThreads(p), "1000×1000", id("symmetric/ours", p),
                 id("symmetric/dsyrk", p), "OpenBLAS dsyrk, as many threads", 0.67, "≥ 0.67×"});
        if (p == 1) continue;
        compare({"vrtRealMatrixMultiply, speed-up on " + std::to_string(p), "2048×2048",
                 id("real/ours", p), id("real/ours", 1), "ours on 1 thread", 0.0, "—"});
        compare({"vrtMultiply (complex), speed-up on " + std::to_string(p), "1024×1024",
                 id("complex/ours", p), id("complex/ours", 1), "ours on 1 thread", 0.0, "—"});
    }
    // Small operations start no thread: all CPUs allowed against one.
    addOurs(id("small/ours", all), vrtRealMatrixMultiply, false, 64, 64, 64, all);
    addOurs(id("small/ours", 1), vrtRealMatrixMultiply, false, 64, 64, 64, 1);
    compare({"vrtRealMatrixMultiply" + onThreads(all) + " allowed", "64×64", id("small/ours", all),
             id("small/ours", 1), "ours on 1 thread", 0.95, "≥ 0.95×"});
    for (int p : {all, 1})
        add(id("small/sqrt", p), 1000.0 * sizeof(double), "B", [=](benchmark::State& state) {
            ThreadCount threads(p);
            Record src, dst;
            fillRandom(src, 1, 1000, 3);
            vrtSqrt(dst, src);
            for (auto _ : state) {
                vrtSqrt(dst, src);
                keep(dst->pr);
            }
        });
    compare({"vrtSqrt" + onThreads(all) + " allowed", "10^3", id("small/sqrt", all), id("small/sqrt", 1),
             "ours on 1 thread", 0.95, "≥ 0.95×"});

    // Operations of different sizes in turn use teams of different sizes
    // (here all threads, then 3): the smaller team must not end the
    // threads the larger one needs again.
    for (int p : {all, 1})
        add(id("mixed/sqrt", p), 1.0, "call", [=](benchmark::State& state) {
            ThreadCount threads(p);
            Record large, medium, dst;
            fillRandom(large, 1, 1000000, 3);
            fillRandom(medium, 1, 3 << 16, 4);
            for (auto _ : state) {
                vrtSqrt(dst, large);
                vrtSqrt(dst, medium);
                keep(dst->pr);
            }
        });
    compare({"vrtSqrt, 10^6 then 196,608 elements in turn" + onThreads(all), "10^6 + 196,608",
             id("mixed/sqrt", all), id("mixed/sqrt", 1), "ours on 1 thread", 1.0, "≥ 1×"});

    const std::size_t square = std::size_t{4096} * 4096 * sizeof(double);
    const std::size_t elements = std::size_t{10000000} * sizeof(double);
    for (int p : counts) {
        addStreaming("vrtTrans", "4096×4096", "trans", square, p, vrtTrans, 4096, 4096);
        addStreaming("vrtSum", "4096×4096", "sum", square, p, vrtSum, 4096, 4096);
        addStreaming("vrtSqrt", "10^7", "sqrt", elements, p, vrtSqrt, 1, 10000000);
    }
}

}  // namespace bench
