// Operations that move elements (transposition, concatenation, deletion)
// or write them from a formula (colon ranges), against memcpy of the same
// bytes.
#include <string>

#include "bench.hpp"

namespace bench {
namespace {

std::string dims(int m, int n) { return std::to_string(m) + "×" + std::to_string(n); }

// `body` moving `arrays` arrays of `bytes` bytes each into its result,
// compared with memcpy of them.
void addAgainstMemcpy(const std::string& operation, const std::string& size, const std::string& name,
                      std::size_t bytes, int arrays, double target, const std::string& targetText,
                      std::function<void(benchmark::State&)> body) {
    // The amount covers all arrays together, while memcpyBenchmark below takes the size of one
    // array. A complex 4096×4096 transpose passes 134217728 bytes and 2 arrays, so its work is
    // 268435456 bytes.
    add(name, static_cast<double>(bytes) * arrays, "B", std::move(body));
    compare({operation, size, name, memcpyBenchmark(bytes, arrays), arrays == 1 ? "memcpy" : "memcpy of each array",
             target, targetText});
}

// The conjugating form is measured on complex records and the plain one on real records, so
// `conjugate` settles the operation, the record flags and the number of arrays the reference
// copies.
void addTranspose(bool conjugate, int m, int n, double target) {
    const char* op = conjugate ? "vrtConjTrans" : "vrtTrans";
    const bool complex = conjugate;
    const std::size_t bytes = static_cast<std::size_t>(m) * n * sizeof(double);
    addAgainstMemcpy(std::string(op) + (complex ? " (complex)" : ""), dims(m, n),
                     std::string("copy/") + op + "/" + std::to_string(m) + "x" + std::to_string(n),
                     bytes, complex ? 2 : 1, target, target >= 0.8 ? "≥ 0.8×" : "≥ 0.5×", [=](benchmark::State& state) {
                         // Both records get the flag: COMPLEX on the source makes fillRandom write
                         // imaginary parts too, which the two-array memcpy reference accounts for.
                         const std::int32_t flags = complex ? COMPLEX : 0;
                         Record src(flags), dst(flags);
                         fillRandom(src, m, n, 3);
                         (conjugate ? vrtConjTrans : vrtTrans)(dst, src);
                         // One call has already run untimed, so giving the empty `dst` its first
                         // storage stays out of the figure.
                         for (auto _ : state) {
                             (conjugate ? vrtConjTrans : vrtTrans)(dst, src);
                             // Passing the real array is enough for complex records as well,
                             // because keep also clobbers memory, which forces the other pending
                             // writes out.
                             keep(dst->pr);
                         }
                     });
}

}  // namespace

void registerCopies() {
    for (bool conjugate : {false, true}) {
        addTranspose(conjugate, 4096, 4096, 0.8);
        // 4097 × 4095 is 16777215 elements, one fewer than 4096 × 4096, so the amount of data
        // barely changes while neither side is a power of two.
        addTranspose(conjugate, 4097, 4095, 0.8);
    }
    // Scaling of the real transpose (1000: rows of `out` that are no
    // multiple of 1 KiB apart, walked down the columns).
    for (int n : {256, 1000, 1024}) addTranspose(false, n, n, 0.0);

    const int half = 2048;
    // Bytes of the joined result: 2048 × 2048 × 2 × 8 = 67108864. Both directions give this size,
    // so they share one memcpy reference.
    const std::size_t joined = static_cast<std::size_t>(half) * half * 2 * sizeof(double);
    for (bool columns : {true, false}) {
        const char* op = columns ? "vrtCatenateColumns" : "vrtCatenateRows";
        addAgainstMemcpy(op, "two " + dims(half, half), std::string("copy/") + op, joined, 1, 0.8, "≥ 0.8×",
                         [=](benchmark::State& state) {
                             // The operands are built inside the body, which captures by value, so
                             // it doesn't depend on the loop variable once registration has moved
                             // on.
                             Record a, b, dst;
                             fillRandom(a, half, half, 4);
                             fillRandom(b, half, half, 5);
                             (columns ? vrtCatenateColumns : vrtCatenateRows)(dst, a, b);
                             for (auto _ : state) {
                                 (columns ? vrtCatenateColumns : vrtCatenateRows)(dst, a, b);
                                 keep(dst->pr);
                             }
                         });
    }
    // Every second column of [X, Y] deleted: 2048 runs of one column.
    addAgainstMemcpy("vrtZapColumns", dims(half, 2 * half) + ", every 2nd column", "copy/vrtZapColumns",
                     joined / 2, 1, 0.8, "≥ 0.8×", [=](benchmark::State& state) {
                         Record a, s, dst;
                         fillRandom(a, half, 2 * half, 6);
                         vrtAllocateMatrix(s, 1, half);
                         // Subscripts count from 1: j = 0 gives 2 and j = 2047 gives 4096. The
                         // 2048 odd columns survive, which is why the reference copies joined / 2
                         // bytes.
                         for (int j = 0; j < half; ++j) s->pr[j] = 2.0 * j + 2.0;
                         vrtZapColumns(dst, a, s);
                         for (auto _ : state) {
                             vrtZapColumns(dst, a, s);
                             keep(dst->pr);
                         }
                     });

    // Colon ranges with a fractional step, 10^3 to 10^7 elements.
    for (int count = 1000; count <= 10000000; count *= 10) {
        const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
        // Only the longest range has a target to reach; a target of 0.0 is met by any ratio, so
        // the shorter ranges just show scaling.
        addAgainstMemcpy("vrtColon", std::to_string(count) + " elements",
                         "copy/vrtColon/" + std::to_string(count), bytes, 1, count == 10000000 ? 0.5 : 0.0,
                         "≥ 0.5×", [=](benchmark::State& state) {
                             Record dst;
                             // The stop is the last element itself, so the range has exactly
                             // `count` elements: for 1000 it is 0.25 + 0.5 × 999 = 499.75.
                             // Quarters and halves of this size are exact in a double, so rounding
                             // can't add or drop an element.
                             const double start = 0.25, step = 0.5, stop = start + step * (count - 1);
                             vrtColon(dst, start, step, stop);
                             for (auto _ : state) {
                                 vrtColon(dst, start, step, stop);
                                 keep(dst->pr);
                             }
                         });
    }
}

}  // namespace bench
