// The thread count and the worker team behind parallel.hpp, on OpenMP: its
// team persists between calls, never shrinks (runThreads says why) and does
// not keep the process from exiting.
#include "kernels/parallel.hpp"

#include <atomic>
#include <cfenv>
#include <cstdlib>

#ifdef _OPENMP
#include <omp.h>
#endif
// ThreadSanitizer cannot see the synchronisation inside an uninstrumented
// OpenMP run time and would report its barriers as races. Its build starts
// and joins plain threads per call instead, which it does see, so that what
// it checks is the property that matters: shares that never touch the
// same memory.
#if defined(__SANITIZE_THREAD__)
#define VRT_PLAIN_THREADS 1
#include <thread>
#include <vector>
#endif
#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#elif defined(_WIN32)
#include <windows.h>
#endif

namespace vrt {
namespace {

// Set in a child made by fork: the team's threads exist only in the parent,
// and entering a parallel region there could wait for them for ever.
volatile bool forkedChild = false;

unsigned processCpus() {
#if defined(__linux__)
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return static_cast<unsigned>(n);
    }
    return 1;
#elif defined(_WIN32)
    DWORD_PTR process = 0, system = 0;
    if (GetProcessAffinityMask(GetCurrentProcess(), &process, &system) && process != 0) {
        unsigned n = 0;
        for (; process != 0; process &= process - 1) ++n;
        return n;
    }
    return 1;
#else
    return 1;
#endif
}

// The CPUs are counted once; the child handler is registered with it.
unsigned defaultThreads() {
    static const unsigned cpus = [] {
#if defined(__linux__)
        pthread_atfork(nullptr, nullptr, [] { forkedChild = true; });
#endif
        return processCpus();
    }();
    return cpus;
}

unsigned wantedThreads() {
    const unsigned cpus = defaultThreads();
    if (forkedChild) return 1;
    const char* text = std::getenv("VRT_NUM_THREADS");
    if (text == nullptr || *text == '\0') return cpus;
    char* end = nullptr;
    const unsigned long n = std::strtoul(text, &end, 10);
    if (*end != '\0' || n == 0) return cpus;
    return n > 1024 ? 1024u : static_cast<unsigned>(n);
}

}  // namespace

unsigned threadsFor(std::uint64_t work, std::uint64_t minPerThread, std::size_t parts) {
#ifdef _OPENMP
    if (work < 2 * minPerThread || parts < 2) return 1;
    std::uint64_t n = wantedThreads();
    if (n > work / minPerThread) n = work / minPerThread;
    if (n > parts) n = parts;
    return n < 1 ? 1u : static_cast<unsigned>(n);
#else
    (void)work;
    (void)minPerThread;
    (void)parts;
    return 1;
#endif
}

void runThreads(unsigned count, void (*body)(void*, unsigned), void* context) {
#if defined(VRT_PLAIN_THREADS)
    std::fenv_t env;
    std::fegetenv(&env);
    std::vector<std::thread> team;
    for (unsigned t = 1; t < count; ++t)
        team.emplace_back([&env, body, context, t] {
            std::fesetenv(&env);
            body(context, t);
        });
    body(context, 0);
    for (std::thread& worker : team) worker.join();
#elif defined(_OPENMP)
    // The team never shrinks. The OpenMP run time ends the threads a
    // smaller team leaves over (and starts them again for the next larger
    // one), and on Windows a thread still ending when the process exits is
    // killed holding the threading library's key lock, which the unloading
    // DLLs then wait for: the exit never finishes. So every region asks for
    // the largest team asked so far, and its threads past `count` only pass
    // the closing barrier. A team smaller than asked (a nested call, a
    // limit of the run time) takes over the missing shares itself. Workers
    // take the caller's floating-point environment (rounding,
    // flush-to-zero), so that a share is computed as the caller would.
    static std::atomic<unsigned> largestTeam{0};
    unsigned team = largestTeam.load(std::memory_order_relaxed);
    while (team < count && !largestTeam.compare_exchange_weak(team, count, std::memory_order_relaxed)) {
    }
    if (team < count) team = count;
    std::fenv_t env;
    std::fegetenv(&env);
#pragma omp parallel num_threads(team)
    {
        const unsigned have = static_cast<unsigned>(omp_get_num_threads());
        unsigned t = static_cast<unsigned>(omp_get_thread_num());
        if (t != 0 && t < count) std::fesetenv(&env);
        for (; t < count; t += have) body(context, t);
    }
#else
    for (unsigned t = 0; t < count; ++t) body(context, t);
#endif
}

}  // namespace vrt
