// The blocked product's driver: blocking over columns, over l and over
// rows, packing of the operands into the panels the register tiles read,
// and the edge tiles. The tiles themselves live in gemm_tiles.hpp,
// instantiated per level by isa_*.cpp.
//
// Loop order: columns of C in blocks of nc; l in blocks of kc (B's block is
// packed once); rows in blocks of mc (A's block is packed once); then
// NR-wide column panels and MR-high row panels, one register tile each.
// Because l-blocks are visited in ascending order and every tile after the
// first continues from the sums in C, each element's terms are added in
// ascending l. Packing pads partial panels with zeros; the padded lanes of
// a tile are computed but never stored.
//
// Scratch for the packed panels comes from the stack or the host
// allocator, is bounded by the block sizes, and is released when the call
// ends (also when a report unwinds through it).
#include <algorithm>
#include <cstdint>
#include <optional>

#include "kernels/cpu_features.hpp"
#include "core/rules.hpp"
#include "kernels/gemm.hpp"
#include "kernels/isa_kernels.hpp"

namespace vrt {
namespace {

constexpr std::size_t kAlign = 64;
constexpr std::size_t kStackDoubles = 8192;  // 64 KiB

double* aligned(const HostBlock& block) {
    const auto p = reinterpret_cast<std::uintptr_t>(block.get());
    return reinterpret_cast<double*>((p + kAlign - 1) & ~std::uintptr_t{kAlign - 1});
}

// One operand: real parts and, for complex products, imaginary parts
// (null: zeros). `parts` is 1 for a real product and 2 for a complex one.
struct Operand {
    const double* re;
    const double* im;
    std::size_t ld;
};

// Copies `rows` doubles and zero-fills the rest of a panel line of `mr`;
// full lines of the usual tile heights are fixed-size copies.
template <std::size_t kN>
inline void copyLine(double* out, const double* src) {
    for (std::size_t i = 0; i < kN; ++i) out[i] = src[i];
}

inline void panelLine(double* out, const double* src, std::size_t rows, std::size_t mr) {
    if (src == nullptr) rows = 0;
    if (rows == mr && mr == 8)
        copyLine<8>(out, src);
    else if (rows == mr && mr == 4)
        copyLine<4>(out, src);
    else if (rows == mr && mr == 2)
        copyLine<2>(out, src);
    else {
        for (std::size_t i = 0; i < rows; ++i) out[i] = src[i];
        for (std::size_t i = rows; i < mr; ++i) out[i] = 0.0;
    }
}

// A's rows i0 .. i0+mc-1 and columns l0 .. l0+kc-1 as MR-high panels; in a
// panel each l holds MR real parts, then (complex) MR imaginary parts.
void packA(double* out, const Operand& a, std::size_t i0, std::size_t mc, std::size_t l0,
           std::size_t kc, int mr, int parts) {
    const std::size_t MR = static_cast<std::size_t>(mr);
    for (std::size_t ip = 0; ip < mc; ip += MR) {
        const std::size_t rows = std::min(MR, mc - ip);
        for (std::size_t l = 0; l < kc; ++l) {
            const std::size_t from = (i0 + ip) + (l0 + l) * a.ld;
            panelLine(out, a.re + from, rows, MR);
            out += MR;
            if (parts == 2) {
                panelLine(out, a.im != nullptr ? a.im + from : nullptr, rows, MR);
                out += MR;
            }
        }
    }
}

// B's rows l0 .. l0+kc-1 and columns j0 .. j0+nc-1 as NR-wide panels; in a
// panel each l holds NR real parts, then (complex) NR imaginary parts. Each
// column of B is read down its contiguous storage.
void packB(double* out, const Operand& b, std::size_t l0, std::size_t kc, std::size_t j0,
           std::size_t nc, int nr, int parts) {
    const std::size_t NR = static_cast<std::size_t>(nr), P = static_cast<std::size_t>(parts);
    const std::size_t stride = NR * P;
    for (std::size_t jp = 0; jp < nc; jp += NR) {
        const std::size_t cols = std::min(NR, nc - jp);
        for (std::size_t part = 0; part < P; ++part) {
            const double* src = part == 0 ? b.re : b.im;
            for (std::size_t j = 0; j < NR; ++j) {
                double* line = out + part * NR + j;
                if (src != nullptr && j < cols) {
                    const double* column = src + l0 + (j0 + jp + j) * b.ld;
                    for (std::size_t l = 0; l < kc; ++l) line[l * stride] = column[l];
                } else {
                    for (std::size_t l = 0; l < kc; ++l) line[l * stride] = 0.0;
                }
            }
        }
        out += kc * stride;
    }
}

// A tile that sticks out of C goes through a full-size buffer: in (when
// accumulating) and out again, only the part inside C.
void edgeTile(const GemmKernel& k, std::size_t kc, const double* a, const double* b, double* c,
              double* ci, std::size_t ldc, std::size_t rows, std::size_t cols, bool accumulate) {
    constexpr std::size_t kMaxTile = 64;
    double re[kMaxTile] = {}, im[kMaxTile] = {};
    const std::size_t MR = static_cast<std::size_t>(k.mr);
    auto move = [&](bool in) {
        for (std::size_t j = 0; j < cols; ++j) {
            double* cj = c + j * ldc;
            double* tj = re + j * MR;
            in ? std::copy_n(cj, rows, tj) : std::copy_n(tj, rows, cj);
            if (ci != nullptr) {
                double* cij = ci + j * ldc;
                double* tij = im + j * MR;
                in ? std::copy_n(cij, rows, tij) : std::copy_n(tij, rows, cij);
            }
        }
    };
    if (accumulate) move(true);
    k.tile(kc, a, b, re, ci != nullptr ? im : nullptr, MR, accumulate);
    move(false);
}

void blocked(const GemmKernel& k, int parts, double* cRe, double* cIm, const Operand& a,
             const Operand& b, std::size_t r, std::size_t depth, std::size_t cols) {
    const std::size_t MR = static_cast<std::size_t>(k.mr), NR = static_cast<std::size_t>(k.nr);
    const std::size_t P = static_cast<std::size_t>(parts);
    const std::size_t kc = std::min(k.kc, depth);
    const std::size_t mc = std::min(k.mc, (r + MR - 1) / MR * MR);
    const std::size_t nc = std::min(k.nc, (cols + NR - 1) / NR * NR);
    // Both packed blocks in one scratch area, B's 64-byte aligned after A's:
    // on the stack for small products, else one host block.
    constexpr std::size_t kLine = kAlign / sizeof(double);
    const std::size_t aSize = (mc * kc * P + kLine - 1) / kLine * kLine;
    const std::size_t total = aSize + nc * kc * P;
    alignas(kAlign) double local[kStackDoubles];
    std::optional<HostBlock> heap;
    double* aPack = local;
    if (total > kStackDoubles) {
        heap.emplace(total * sizeof(double) + kAlign, 1);
        aPack = aligned(*heap);
    }
    double* bPack = aPack + aSize;

    for (std::size_t j0 = 0; j0 < cols; j0 += nc) {
        const std::size_t ncNow = std::min(nc, cols - j0);
        for (std::size_t l0 = 0; l0 < depth; l0 += kc) {
            const std::size_t kcNow = std::min(kc, depth - l0);
            const bool accumulate = l0 > 0;
            packB(bPack, b, l0, kcNow, j0, ncNow, k.nr, parts);
            for (std::size_t i0 = 0; i0 < r; i0 += mc) {
                const std::size_t mcNow = std::min(mc, r - i0);
                packA(aPack, a, i0, mcNow, l0, kcNow, k.mr, parts);
                for (std::size_t jp = 0; jp < ncNow; jp += NR) {
                    const double* bPanel = bPack + jp * kcNow * P;
                    const std::size_t tileCols = std::min(NR, ncNow - jp);
                    for (std::size_t ip = 0; ip < mcNow; ip += MR) {
                        const double* aPanel = aPack + ip * kcNow * P;
                        const std::size_t tileRows = std::min(MR, mcNow - ip);
                        const std::size_t at = (i0 + ip) + (j0 + jp) * r;
                        double* ci = cIm != nullptr ? cIm + at : nullptr;
                        if (tileRows == MR && tileCols == NR)
                            k.tile(kcNow, aPanel, bPanel, cRe + at, ci, r, accumulate);
                        else
                            edgeTile(k, kcNow, aPanel, bPanel, cRe + at, ci, r, tileRows, tileCols,
                                     accumulate);
                    }
                }
            }
        }
    }
}

const GemmKernel& kernelFor(GemmKind kind) {
    return isaKernels().gemm.of(kind);
}

}  // namespace

void gemmReal(double* c, const double* a, const double* b, std::size_t r, std::size_t k,
              std::size_t cols) {
    blocked(kernelFor(GemmKind::kReal), 1, c, nullptr, {a, nullptr, r}, {b, nullptr, k}, r, k, cols);
}

void gemmComplex(double* cRe, double* cIm, const double* aRe, const double* aIm, const double* bRe,
                 const double* bIm, std::size_t r, std::size_t k, std::size_t cols) {
    const GemmKind kind = cIm != nullptr ? GemmKind::kComplex : GemmKind::kComplexRealPart;
    blocked(kernelFor(kind), 2, cRe, cIm, {aRe, aIm, r}, {bRe, bIm, k}, r, k, cols);
}

}  // namespace vrt
