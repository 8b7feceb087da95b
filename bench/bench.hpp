// Benchmark support: records owned by a benchmark, the comparisons that
// make up the report table, and the reference implementations.
//
// Every figure the report quotes is a ratio of two benchmarks measured in
// the same process: one of the library's operations and a reference doing
// the same work (the literal loop of the operation's definition, a
// single-threaded BLAS call, or memcpy of the same bytes).
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "libvrt.h"

namespace bench {

// A record that releases its storage when the benchmark ends.
class Record {
public:
    explicit Record(std::int32_t flags = 0);
    ~Record();
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;
    Matrix* get() { return &rec_; }
    operator Matrix*() { return &rec_; }
    Matrix* operator->() { return &rec_; }

private:
    Matrix rec_;
};

// Fills a record m x n with values from [-1, 1) (and imaginary parts when
// it is COMPLEX); the same seed gives the same values.
void fillRandom(Matrix* a, int m, int n, std::uint64_t seed);

// A benchmark of `work` units per iteration; `unit` names them in the
// table ("flop", "B", "element", "call").
using Body = std::function<void(benchmark::State&)>;
void add(const std::string& name, double work, const std::string& unit, Body body);
bool isRegistered(const std::string& name);

// Registers memcpy of `arrays` arrays of `bytes` bytes each (one call per
// array, as an operation moves a record's real and imaginary arrays)
// between buffers touched beforehand, once for each size, and returns the
// benchmark's name.
std::string memcpyBenchmark(std::size_t bytes, int arrays = 1);

// For the life of the object, the library (VRT_NUM_THREADS) and OpenBLAS
// use p threads; one thread again after. p <= 0 changes nothing.
class ThreadCount {
public:
    explicit ThreadCount(int p);
    ~ThreadCount();
    ThreadCount(const ThreadCount&) = delete;
    ThreadCount& operator=(const ThreadCount&) = delete;

private:
    int p_;
};

// The products of random r x k and k x c operands (the same values for
// each): ours through `op`, real or complex (operands and destination),
// and OpenBLAS dgemm and zgemm (dgemv for c = 1); `threads` > 0 runs them
// on that many threads (ThreadCount).
void addOurs(const std::string& name, void (*op)(Matrix*, Matrix*, Matrix*), bool complex, int r,
             int k, int c, int threads = 0);
void addDgemm(const std::string& name, int r, int k, int c, int threads = 0);
void addDgemv(const std::string& name, int r, int k, int threads = 0);
// A * A' of an n x k A: ours (A and its transpose) and OpenBLAS dsyrk.
void addSymmetric(const std::string& name, int n, int k, int threads = 0);
void addDsyrk(const std::string& name, int n, int k, int threads = 0);
void addZgemm(const std::string& name, int r, int k, int c, int threads = 0);

// One row of the report: our benchmark against a reference benchmark of
// the same work. The ratio is the reference's time over ours, so higher is
// better; the row's target is met when the ratio is at least `target`.
// A row without a reference (empty name) is judged on the time of one
// iteration of ours instead: met when it is at most `target` seconds.
struct Comparison {
    std::string operation, size;
    std::string ours, reference;  // benchmark names
    std::string referenceLabel;
    double target;
    std::string targetText;
};
void compare(Comparison c);

// Registration of each group of benchmarks (one per source file).
void registerProducts();
void registerCopies();
void registerReductions();
void registerElementwise();
void registerElements();
// Programs compiled by vrtc and its front end; `quick` shortens the
// longest of them.
void registerCompiled(bool quick);
// The threaded series alone (--threads), on every CPU the process may use.
void registerThreads();
// The machine's limits (peak of separate multiplies and adds, memory
// bandwidth) and the kernels as fractions of them: one core, and (with
// the threaded series) all cores.
void registerLimits();
void registerThreadLimits();

// Whether multiply and add run on pipes of their own (so that separate
// multiplies and adds reach the peak of fused multiply-add), and the text
// that says so.
bool separateMulAddPipes();
std::string cpuDescription();

// Keeps the compiler from dropping the work whose result `p` points at.
inline void keep(const void* p) { benchmark::DoNotOptimize(p); benchmark::ClobberMemory(); }

// ---- References (reference.cpp, compiled apart so nothing is inlined) ----

// C = A * B (r x k times k x c) by the literal triple loop: column j, row
// i, and for each element a sum from +0.0 over ascending l.
void literalProduct(double* c, const double* a, const double* b, int r, int k, int cols);
// Column sums, maxima and minima of an m x n array, each column folded
// from its first element, top to bottom.
void literalColumnSums(double* out, const double* x, int m, int n);
void literalColumnMax(double* out, const double* x, int m, int n);
void literalColumnMin(double* out, const double* x, int m, int n);
// A plain out-of-line load and store of one element, as the element
// operations do it without their checks.
double plainGet(const Matrix* a, int i, int j);
void plainSet(Matrix* a, int i, int j, double v);
double plainGetVector(const Matrix* a, int k);
void plainSetVector(Matrix* a, int k, double v);

// A buffer of bytes touched once, so that page faults stay out of the
// timings.
std::vector<double> touched(std::size_t count);

}  // namespace bench
