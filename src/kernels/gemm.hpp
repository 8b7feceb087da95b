// The blocked matrix product behind vrtMultiply and vrtRealMatrixMultiply.
//
// Every element of C is its own sum: it starts from +0.0 and adds the
// terms of l = 0, 1, ..., k - 1 in this order, one rounded product and
// one rounded addition at a time, never fused. Blocking, packing and
// register tiles only decide which elements are worked on together; an
// element split over several blocks of l carries its running sum in C
// from one block to the next. So the result is bit-identical to the
// literal triple loop at every instruction-set level.
//
// Arrays are column-major with leading dimensions equal to their row
// counts: A is r x k, B is k x c, C is r x c. C must not overlap A or B.
#pragma once

#include <cstddef>

namespace vrt {

// C = A * B with the term a(i,l) * b(l,j).
void gemmReal(double* c, const double* a, const double* b, std::size_t r, std::size_t k,
              std::size_t cols);

// The complex product with the terms (ar*br - ai*bi) for the real part
// and (ai*br + ar*bi) for the imaginary part. A missing imaginary array
// (null aIm or bIm) reads as zeros in the full formula; a null cIm asks
// for the real part only.
void gemmComplex(double* cRe, double* cIm, const double* aRe, const double* aIm, const double* bRe,
                 const double* bIm, std::size_t r, std::size_t k, std::size_t cols);

// The register tile of one instruction-set level: C's MR x NR block at c
// (and ci) with leading dimension ldc receives the kc terms of the packed
// panels a and b, starting from +0.0 when `accumulate` is false and from
// the block's current contents otherwise.
using GemmTile = void (*)(std::size_t kc, const double* a, const double* b, double* c, double* ci,
                          std::size_t ldc, bool accumulate);

struct GemmKernel {
    int mr, nr;              // the register tile's rows and columns, mr * nr <= kMaxTileElements
    std::size_t kc, mc, nc;  // the blocks of l, of rows and of columns
    GemmTile tile;
};

// The largest register tile of any level, in elements (the driver's edge
// tiles go through a buffer of this size).
constexpr int kMaxTileElements = 192;

// Per level (isa_kernels.hpp) and kind: real, complex, and the real part
// of a complex product.
enum class GemmKind { kReal, kComplex, kComplexRealPart };

struct GemmKernels {
    GemmKernel real, complex, complexRealPart;

    const GemmKernel& of(GemmKind kind) const {
        if (kind == GemmKind::kReal) return real;
        return kind == GemmKind::kComplex ? complex : complexRealPart;
    }
};

}  // namespace vrt
