// Element reads and writes inside the bounds, against a plain out-of-line
// function doing the same load or store. The record is small enough to stay
// in the first-level cache, so the call and its checks are what is timed.
#include <string>

#include "bench.hpp"

namespace bench {
namespace {

constexpr int kSide = 50;
constexpr int kPasses = 4000;  // 10^7 calls per iteration
constexpr double kCalls = double{kSide} * kSide * kPasses;

template <class Access>
void addAccess(const std::string& name, Access access) {
    add(name, kCalls, "call", [=](benchmark::State& state) {
        Record a;
        fillRandom(a, kSide, kSide, 9);
        for (auto _ : state) {
            double sum = 0.0;
            for (int p = 0; p < kPasses; ++p)
                for (int j = 1; j <= kSide; ++j)
                    for (int i = 1; i <= kSide; ++i) sum += access(a.get(), i, j);
            benchmark::DoNotOptimize(sum);
        }
    });
}

void addPair(const char* operation, const std::string& id, double (*ours)(Matrix*, int, int),
             double (*plain)(Matrix*, int, int)) {
    addAccess("element/" + id + "/ours", ours);
    addAccess("element/" + id + "/plain", plain);
    compare({operation, "10^7 calls", "element/" + id + "/ours", "element/" + id + "/plain",
             "plain function", 0.5, "≥ 0.5× (≤ 2× the time)"});
}

}  // namespace

void registerElements() {
    addPair("vrtGetRealMatrixElement", "get-matrix", [](Matrix* a, int i, int j) {
        return vrtGetRealMatrixElement(a, i, j);
    }, [](Matrix* a, int i, int j) { return plainGet(a, i, j); });
    addPair("vrtGetRealVectorElement", "get-vector", [](Matrix* a, int i, int j) {
        return vrtGetRealVectorElement(a, i + (j - 1) * kSide);
    }, [](Matrix* a, int i, int j) { return plainGetVector(a, i + (j - 1) * kSide); });
    // Writes store the running index; the value returned is a dummy.
    addPair("vrtSetRealMatrixElement", "set-matrix", [](Matrix* a, int i, int j) {
        vrtSetRealMatrixElement(a, i, j, i);
        return 0.0;
    }, [](Matrix* a, int i, int j) {
        plainSet(a, i, j, i);
        return 0.0;
    });
    addPair("vrtSetRealVectorElement", "set-vector", [](Matrix* a, int i, int j) {
        vrtSetRealVectorElement(a, i + (j - 1) * kSide, i);
        return 0.0;
    }, [](Matrix* a, int i, int j) {
        plainSetVector(a, i + (j - 1) * kSide, i);
        return 0.0;
    });
}

}  // namespace bench
