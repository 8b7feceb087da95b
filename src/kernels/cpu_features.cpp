// Run-time choice of the kernels' instruction-set level (see
// cpu_features.hpp).
#include "kernels/cpu_features.hpp"

#include "kernels/isa_kernels.hpp"

#include <cstdlib>
#include <cstring>

namespace vrt {
namespace {

Isa detect() {
    Isa best = Isa::kSse2;
#if VRT_HAVE_AVX2_KERNELS
    // Also false when the operating system does not save the AVX state.
    if (__builtin_cpu_supports("avx2")) best = Isa::kAvx2;
#endif
    const char* wanted = std::getenv("VRT_ISA");
    if (wanted != nullptr && std::strcmp(wanted, "sse2") == 0) return Isa::kSse2;
    return best;
}

}  // namespace

Isa isa() {
    static const Isa level = detect();
    return level;
}

const IsaKernels& isaKernels() {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx2()) return isaKernelsAvx2();
#endif
    return isaKernelsSse2();
}

}  // namespace vrt
