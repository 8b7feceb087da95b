// A process that loads the stand-in host has one thread until it starts
// others itself, and a solve runs in the calling thread. Threads started
// as a library loads reserve stacks and buffers before the program runs,
// fail under an address-space limit and can keep the process from ending.
#include <fstream>
#include <string>

#include "vrt_test.hpp"

namespace {

// The "Threads:" count of /proc/self/status, -1 when there is none.
int threadsOfThisProcess() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("Threads:", 0) == 0) return std::stoi(line.substr(8));
    return -1;
}

TEST(HostLoad, StartsNoWorkerAtLoadNorInASolve) {
#if !defined(__linux__)
    GTEST_SKIP() << "counts the threads in /proc/self/status";
#endif
    const long before = qornuLiveBlocks();  // the host is loaded and in use
    EXPECT_EQ(threadsOfThisProcess(), 1);
    // (I + 1/n) x = ones has 1/2 in every element; large enough for a
    // blocked factorisation.
    const int n = 300;
    Matrix* a = hstCreateFull(n, n, 0);
    Matrix* b = hstCreateFull(n, 1, 0);
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) a->pr[static_cast<std::size_t>(j) * n + i] = (i == j) + 1.0 / n;
        b->pr[j] = 1;
    }
    Matrix* x = hqoMldivide(a, b);
    EXPECT_EQ(threadsOfThisProcess(), 1);
    for (int i = 0; i < n; ++i) ASSERT_NEAR(x->pr[i], 0.5, 1e-12) << i;
    for (Matrix* m : {a, b, x}) hstFreeMatrix(m);
    EXPECT_EQ(qornuLiveBlocks(), before);
}

}  // namespace
