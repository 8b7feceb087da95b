// Element-wise operations against memcpy of the result's bytes.
#include <string>

#include "bench.hpp"

namespace bench {
namespace {

// Times op on a 1 x count real vector. The lambda captures op and count by value because it runs
// only after registration has returned.
void addMap(const char* operation, void (*op)(Matrix*, Matrix*), int count, double target) {
    const std::string name = std::string("map/") + operation + "/" + std::to_string(count);
    const std::size_t bytes = static_cast<std::size_t>(count) * sizeof(double);
    add(name, static_cast<double>(bytes), "B", [=](benchmark::State& state) {
        Record src, dst;
        fillRandom(src, 1, count, 8);
        // Values up to +-1000 with fractions, half of them negative.
        for (int i = 0; i < count; ++i) src->pr[i] *= 1000.0;
        // An untimed first call, so that dst already has its storage when the loop starts.
        op(dst, src);
        for (auto _ : state) {
            op(dst, src);
            keep(dst->pr);
        }
    });
    const std::string ref = memcpyBenchmark(bytes);
    compare({std::string(operation) + " (real)", std::to_string(count) + " elements", name, ref, "memcpy",
             target, "≥ 0.5×"});
}

}  // namespace

void registerElementwise() {
    // Each entry pairs an operation with the name used for its benchmark and table row.
    const struct {
        const char* name;
        void (*op)(Matrix*, Matrix*);
    } maps[] = {{"vrtAbs", vrtAbs}, {"vrtRound", vrtRound}, {"vrtFloor", vrtFloor},
                {"vrtSqrt", vrtSqrt}, {"vrtSign", vrtSign}};
    for (const auto& m : maps) addMap(m.name, m.op, 10000000, 0.5);
    // Scaling, 10^3 to 10^6 elements.
    for (int count = 1000; count < 10000000; count *= 10) {
        // These rows have no target. The loop stops short of 10^7 because that size is registered
        // above, and would otherwise appear twice under one name.
        addMap("vrtAbs", vrtAbs, count, 0.0);
        addMap("vrtRound", vrtRound, count, 0.0);
    }
}

}  // namespace bench
