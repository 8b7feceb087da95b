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
    // Each also false when the operating system does not save the state
    // of the level's registers.
    if (__builtin_cpu_supports("avx2")) best = Isa::kAvx2;
    if (best == Isa::kAvx2 && __builtin_cpu_supports("avx512f")) best = Isa::kAvx512;
#endif
    const char* wanted = std::getenv("VRT_ISA");
    if (wanted == nullptr) return best;
    const Isa named = std::strcmp(wanted, "sse2") == 0   ? Isa::kSse2
                      : std::strcmp(wanted, "avx2") == 0 ? Isa::kAvx2
                                                         : best;
    return named < best ? named : best;
}

}  // namespace

Isa isa() {
    static const Isa level = detect();
    return level;
}

const IsaKernels& isaKernels() {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx512()) {
        static const IsaKernels avx512 = [] {
            IsaKernels k = isaKernelsAvx2();
            k.gemm = gemmKernelsAvx512();
            return k;
        }();
        return avx512;
    }
    if (useAvx2()) return isaKernelsAvx2();
#endif
    return isaKernelsSse2();
}

}  // namespace vrt
