// Element reads and writes inside the bounds, against a plain out-of-line
// function doing the same load or store. The record is small enough to stay
// in the first-level cache, so the call and its checks are what is timed.
// Growth by subscripted assignment, one element or one column at a time,
// against the same element writes into storage sized once beforehand; the
// substring search's worst case at 10^6 characters, judged on its time.
#include <algorithm>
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

constexpr int kGrowLength = 10000000;
constexpr int kGrowRows = 1000, kGrowColumns = 4000;

// x(k) = k for k = 1 .. 10^7 as compiled code does it: the growth check,
// then the write; the reference starts from x = zeros(1, 10^7).
void growVector(bool preallocated) {
    Record a;
    if (preallocated) vrtAllocateMatrix(a, 1, kGrowLength);
    for (int k = 1; k <= kGrowLength; ++k) {
        vrtGrowVector(a, k);
        vrtSetRealVectorElement(a, k, k);
    }
    keep(a->pr);
}

// A(:, j) = column j for j = 1 .. 4000, element by element.
void growColumns(bool preallocated) {
    Record a;
    if (preallocated) vrtAllocateMatrix(a, kGrowRows, kGrowColumns);
    for (int j = 1; j <= kGrowColumns; ++j) {
        vrtGrowMatrix(a, kGrowRows, j);
        for (int i = 1; i <= kGrowRows; ++i) vrtSetRealMatrixElement(a, i, j, i + j);
    }
    keep(a->pr);
}

void addGrowth(const char* operation, const std::string& id, const std::string& size, double elements,
               void (*grow)(bool)) {
    add("growth/" + id + "/ours", elements, "element", [=](benchmark::State& state) {
        for (auto _ : state) grow(false);
    });
    add("growth/" + id + "/preallocated", elements, "element", [=](benchmark::State& state) {
        for (auto _ : state) grow(true);
    });
    compare({operation, size, "growth/" + id + "/ours", "growth/" + id + "/preallocated",
             "preallocated writes", 0.5, "≥ 0.5× (≤ 2× the time)"});
}

// 10^6 'a' against 5*10^5 - 1 'a' and a 'b': every alignment matches all
// but its last element, the worst case of a search by start positions.
void addFindstrWorstCase() {
    constexpr int kText = 1000000, kPattern = 500000;
    add("findstr/worst/ours", double{kText}, "element", [](benchmark::State& state) {
        Record text, pattern, dst;
        vrtAllocateMatrix(text, 1, kText);
        vrtAllocateMatrix(pattern, 1, kPattern);
        std::fill(text->pr, text->pr + kText, 97.0);
        std::fill(pattern->pr, pattern->pr + kPattern, 97.0);
        pattern->pr[kPattern - 1] = 98.0;
        for (auto _ : state) {
            vrtFindstr(dst, text, pattern);
            keep(dst->pr);
        }
    });
    compare({"vrtFindstr", "10^6 against 5·10^5 characters, worst case", "findstr/worst/ours", "", "", 0.05,
             "≤ 0.05 s"});
}

}  // namespace

void registerElements() {
    addFindstrWorstCase();
    addGrowth("vrtGrowVector", "vector", "to 10^7, one element at a time", double{kGrowLength}, growVector);
    addGrowth("vrtGrowMatrix", "columns", "1000×4000, one column at a time", double{kGrowRows} * kGrowColumns,
              growColumns);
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
