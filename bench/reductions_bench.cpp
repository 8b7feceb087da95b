// Column reductions against the literal loop (each column folded from its
// first element, top to bottom).
#include <string>

#include "bench.hpp"

namespace bench {
namespace {

// Pairs a library reduction with the loop that defines it. The operation text becomes part of both
// benchmark names, so it must differ between entries.
struct Reduction {
    const char* operation;
    void (*ours)(Matrix*, Matrix*);
    void (*literal)(double*, const double*, int, int);
};

void addReduction(const Reduction& r, int m, int n, double target, const std::string& targetText) {
    const std::string id = std::to_string(m) + "x" + std::to_string(n);
    const std::string ours = std::string("reduce/") + r.operation + "/ours/" + id;
    const std::string literal = std::string("reduce/") + r.operation + "/literal/" + id;
    // The cast comes before the multiplication, so the count is formed in double. Rates are per
    // input element, not per result.
    const double elements = static_cast<double>(m) * n;
    // Capturing by value copies the Reduction behind the reference; the array it comes from is
    // local to registerReductions and gone when the body runs.
    add(ours, elements, "element", [=](benchmark::State& state) {
        Record src, dst;
        fillRandom(src, m, n, 7);
        r.ours(dst, src);
        for (auto _ : state) {
            r.ours(dst, src);
            keep(dst->pr);
        }
    });
    add(literal, elements, "element", [=](benchmark::State& state) {
        Record src;
        fillRandom(src, m, n, 7);
        // One result per column, so n values however tall the matrix is.
        std::vector<double> out = touched(static_cast<std::size_t>(n));
        for (auto _ : state) {
            r.literal(out.data(), src->pr, m, n);
            keep(out.data());
        }
    });
    compare({r.operation, std::to_string(m) + "×" + std::to_string(n), ours, literal, "literal loop",
             target, targetText});
}

}  // namespace

void registerReductions() {
    // The sum must stay first, as the scaling series below takes it by index 0.
    const Reduction reductions[] = {
        {"vrtSum", vrtSum, literalColumnSums},
        {"vrtMax", vrtMax, literalColumnMax},
        {"vrtMin", vrtMin, literalColumnMin},
    };
    // The sides give 8 MiB and 128 MiB of doubles. The larger matrix has the lower target, since
    // memory speed limits both loops more there.
    for (const Reduction& r : reductions) {
        addReduction(r, 1024, 1024, 4.0, "≥ 4×");
        addReduction(r, 4096, 4096, 2.5, "≥ 2.5×");
    }
    // Scaling of the column sum, 10^3 to 10^7 elements.
    for (int side : {32, 100, 316, 3162}) addReduction(reductions[0], side, side, 0.0, "");
}

}  // namespace bench
