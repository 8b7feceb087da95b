// Which instruction-set level the kernels may use.
//
// One binary carries a kernel per level and picks one at run time, so it is
// fast on a current CPU and still runs on a plain x86 (SSE2 is the
// baseline of every build). The level is decided once per process: the
// highest one the CPU and the operating system support, lowered to the
// level named in the environment variable VRT_ISA ("sse2", "avx2" or
// "avx512") when that is set. The tests use VRT_ISA to run every kernel
// the machine can execute; results are bit-identical at every level.
#pragma once

#include <cstddef>

// The AVX2 kernels need the sixteen vector registers of x86-64; they are
// isa_avx2.cpp, the one file the build compiles with -mavx2 -mno-fma. The
// AVX-512 tiles (isa_avx512.cpp, -mavx512f) exist where these do.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define VRT_HAVE_AVX2_KERNELS 1
#else
#define VRT_HAVE_AVX2_KERNELS 0
#endif

// Loops over the lanes of a register tile are unrolled completely, so that
// the tile lives in registers.
#define VRT_UNROLL _Pragma("GCC unroll 16")

namespace vrt {

// Doubles in a 64-byte cache line, the unit in which threads share
// element-wise work, transposes store runs and the product packs and fetches.
constexpr std::size_t kLineDoubles = 8;

enum class Isa { kSse2, kAvx2, kAvx512 };

Isa isa();

inline bool useAvx2() { return VRT_HAVE_AVX2_KERNELS && isa() >= Isa::kAvx2; }
inline bool useAvx512() { return VRT_HAVE_AVX2_KERNELS && isa() == Isa::kAvx512; }

}  // namespace vrt
