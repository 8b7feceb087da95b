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
// A product with one column of B takes a path of its own (matrixVector,
// below), with the same sums.
//
// Scratch for the packed panels comes from the stack or the host
// allocator, is bounded by the block sizes (per thread), and is released
// when the call ends (also when a report unwinds through it). Large
// products are split over threads (parallel.hpp) by a grid of blocks of C
// (Grid, below).
#include <algorithm>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <optional>

#include "kernels/cpu_features.hpp"
#include "core/rules.hpp"
#include "kernels/gemm.hpp"
#include "kernels/isa_kernels.hpp"
#include "kernels/parallel.hpp"

namespace vrt {
namespace {

constexpr std::size_t kAlign = kLineDoubles * sizeof(double);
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

// Packing reads A and B from memory that other threads read too; at many
// threads it waits on misses more than it copies. So it fetches the lines
// it will copy two columns of the source later (of B the column's kc
// values, of A the panel's MR rows). `ahead` is false for an operand small
// enough to stay in the caches (below kFetchFrom doubles), where the
// fetches would only cost instructions.
constexpr std::uint64_t kFetchFrom = std::uint64_t{1} << 17;  // 1 MiB

inline void prefetch(const double* p) { __builtin_prefetch(p); }

// A's rows i0 .. i0+mc-1 and columns l0 .. l0+kc-1 as MR-high panels; in a
// panel each l holds MR real parts, then (complex) MR imaginary parts.
void packA(double* out, const Operand& a, std::size_t i0, std::size_t mc, std::size_t l0,
           std::size_t kc, int mr, int parts, bool ahead) {
    const std::size_t MR = static_cast<std::size_t>(mr);
    for (std::size_t ip = 0; ip < mc; ip += MR) {
        const std::size_t rows = std::min(MR, mc - ip);
        for (std::size_t l = 0; l < kc; ++l) {
            const std::size_t from = (i0 + ip) + (l0 + l) * a.ld;
            if (ahead && l + 2 < kc) {
                prefetch(a.re + from + 2 * a.ld);
                prefetch(a.re + from + 2 * a.ld + rows - 1);
                if (a.im != nullptr) {
                    prefetch(a.im + from + 2 * a.ld);
                    prefetch(a.im + from + 2 * a.ld + rows - 1);
                }
            }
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
// panel each l holds NR real parts, then (complex) NR imaginary parts.
void packB(double* out, const Operand& b, std::size_t l0, std::size_t kc, std::size_t j0,
           std::size_t nc, int nr, int parts, bool ahead) {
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
                    if (ahead && jp + j + 2 < nc)
                        for (std::size_t l = 0; l < kc; l += kLineDoubles)
                            prefetch(column + 2 * b.ld + l);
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
    double re[kMaxTileElements], im[kMaxTileElements];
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
    if (accumulate) {
        // An accumulating tile reads all of its elements: the padding
        // lanes start from zeros, never from stale bits (a subnormal or a
        // NaN would only cost time, but cost it on every term).
        const std::size_t elements = MR * static_cast<std::size_t>(k.nr);
        std::fill_n(re, elements, 0.0);
        if (ci != nullptr) std::fill_n(im, elements, 0.0);
        move(true);
    }
    k.tile(kc, a, b, re, ci != nullptr ? im : nullptr, MR, accumulate);
    move(false);
}

// The block sizes of one product and the scratch one thread packs into.
struct Blocking {
    std::size_t kc, mc, nc, aSize, total, stride;  // stride: total rounded to a cache line
    bool aheadA, aheadB;                           // packing fetches ahead (kFetchFrom)

    Blocking(const GemmKernel& k, std::size_t parts, std::size_t r, std::size_t depth,
             std::size_t cols) {
        const std::size_t MR = static_cast<std::size_t>(k.mr), NR = static_cast<std::size_t>(k.nr);
        kc = std::min(k.kc, depth);
        mc = std::min(k.mc, (r + MR - 1) / MR * MR);
        nc = std::min(k.nc, (cols + NR - 1) / NR * NR);
        // Both packed blocks in one area, B's 64-byte aligned after A's.
        aSize = (mc * kc * parts + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
        total = aSize + nc * kc * parts;
        stride = (total + kLineDoubles - 1) / kLineDoubles * kLineDoubles;
        aheadA = std::uint64_t{r} * depth * parts >= kFetchFrom;
        aheadB = std::uint64_t{depth} * cols * parts >= kFetchFrom;
    }
};

// No skipped tiles (see blocked).
constexpr std::ptrdiff_t kAllTiles = PTRDIFF_MAX;

// C's rows 0 .. r-1 and columns 0 .. cols-1 (leading dimension ldc) from
// A's rows and B's columns at a and b, packing into aPack (64-byte aligned,
// bk.total doubles). The row and column counts of a thread's share are
// only ever smaller than the whole product's, so bk fits them too. With
// `diagonal` = d, a tile all of whose elements (i, j) have i > j + d is
// left out (a block of rows all below that line is not even packed).
void blocked(const GemmKernel& k, const Blocking& bk, int parts, double* cRe, double* cIm,
             std::size_t ldc, const Operand& a, const Operand& b, std::size_t r, std::size_t depth,
             std::size_t cols, double* aPack, std::ptrdiff_t diagonal = kAllTiles) {
    // Whether rows from `row` on lie below the line at every column before `end`.
    auto below = [diagonal](std::size_t row, std::size_t end) {
        return diagonal != kAllTiles &&
               static_cast<std::ptrdiff_t>(row) > static_cast<std::ptrdiff_t>(end) - 1 + diagonal;
    };
    const std::size_t MR = static_cast<std::size_t>(k.mr), NR = static_cast<std::size_t>(k.nr);
    const std::size_t P = static_cast<std::size_t>(parts);
    const std::size_t kc = bk.kc, mc = bk.mc, nc = bk.nc;
    double* bPack = aPack + bk.aSize;

    for (std::size_t j0 = 0; j0 < cols; j0 += nc) {
        const std::size_t ncNow = std::min(nc, cols - j0);
        for (std::size_t l0 = 0; l0 < depth; l0 += kc) {
            const std::size_t kcNow = std::min(kc, depth - l0);
            const bool accumulate = l0 > 0;
            packB(bPack, b, l0, kcNow, j0, ncNow, k.nr, parts, bk.aheadB);
            for (std::size_t i0 = 0; i0 < r; i0 += mc) {
                const std::size_t mcNow = std::min(mc, r - i0);
                if (below(i0, j0 + ncNow)) break;
                packA(aPack, a, i0, mcNow, l0, kcNow, k.mr, parts, bk.aheadA);
                for (std::size_t jp = 0; jp < ncNow; jp += NR) {
                    const double* bPanel = bPack + jp * kcNow * P;
                    const std::size_t tileCols = std::min(NR, ncNow - jp);
                    for (std::size_t ip = 0; ip < mcNow; ip += MR) {
                        if (below(i0 + ip, j0 + jp + tileCols)) break;
                        const double* aPanel = aPack + ip * kcNow * P;
                        const std::size_t tileRows = std::min(MR, mcNow - ip);
                        const std::size_t at = (i0 + ip) + (j0 + jp) * ldc;
                        double* ci = cIm != nullptr ? cIm + at : nullptr;
                        if (tileRows == MR && tileCols == NR)
                            k.tile(kcNow, aPanel, bPanel, cRe + at, ci, ldc, accumulate);
                        else
                            edgeTile(k, kcNow, aPanel, bPanel, cRe + at, ci, ldc, tileRows,
                                     tileCols, accumulate);
                    }
                }
            }
        }
    }
}

// The packing scratch of `threads` threads, bk.stride doubles each, taken
// on the calling thread: on the stack for one thread whose blocks fit,
// otherwise one host block.
struct PackScratch {
    alignas(kAlign) double local[kStackDoubles];
    std::optional<HostBlock> heap;
    double* base = local;

    PackScratch(const Blocking& bk, unsigned threads) {
        if (threads > 1 || bk.total > kStackDoubles) {
            heap.emplace(threads * bk.stride * sizeof(double) + kAlign, 1);
            base = aligned(*heap);
        }
    }
    double* of(unsigned t, const Blocking& bk) const { return base + t * bk.stride; }
};

// Below this many terms per thread a thread costs more than it saves
// (a 64 x 64 product is 2^18 terms and runs on the caller alone).
constexpr std::uint64_t kTermsPerThread = std::uint64_t{1} << 18;

// The grid of shares: C's row panels cut into `bands` bands, band b run by
// the threads [threads * b / bands, threads * (b + 1) / bands) and holding
// row panels in proportion to them; a band's columns cut evenly among its
// threads. Each thread packs only its own rows of A and columns of B, so
// the more square the shares, the less of either is packed more than once.
struct Grid {
    std::size_t rowPanels, colPanels;
    unsigned threads, bands;

    Grid(std::size_t rp, std::size_t cp, unsigned p, std::size_t MR, std::size_t NR)
        : rowPanels(rp), colPanels(cp), threads(p), bands(1) {
        // A share of rows / n by cols * n / p elements packs their sum times
        // the depth. A band's threads never outnumber its column panels, and
        // every band gets a row panel when rp * floor(p / n) >= p.
        const double rows = static_cast<double>(rp * MR), cols = static_cast<double>(cp * NR);
        const std::size_t fewest = (p + cp - 1) / cp, most = std::min<std::size_t>(p, rp);
        bands = static_cast<unsigned>(fewest);
        double best = rows / fewest + cols * fewest / p;
        for (std::size_t n = fewest + 1; n <= most; ++n) {
            const double packed = rows / n + cols * n / p;
            const bool everyBandRows = std::uint64_t{rp} * (p / n) >= p;
            if (everyBandRows && packed < best) best = packed, bands = static_cast<unsigned>(n);
        }
    }

    // Thread t's row panels [r0, r1) and column panels [c0, c1).
    void share(unsigned t, std::size_t& r0, std::size_t& r1, std::size_t& c0,
               std::size_t& c1) const {
        unsigned band = 0;
        while (std::uint64_t{threads} * (band + 1) / bands <= t) ++band;
        const unsigned first = static_cast<unsigned>(std::uint64_t{threads} * band / bands);
        const unsigned last = static_cast<unsigned>(std::uint64_t{threads} * (band + 1) / bands);
        // In 64 bits: on a 32-bit target rowPanels * first can pass 2^32.
        r0 = static_cast<std::size_t>(std::uint64_t{rowPanels} * first / threads);
        r1 = static_cast<std::size_t>(std::uint64_t{rowPanels} * last / threads);
        shareOf(colPanels, last - first, t - first, c0, c1);
    }
};

// The whole product: scratch for every thread from the stack or one host
// block, taken here on the calling thread, then C cut into a grid of
// shares of whole register tiles, one per thread. Each share runs the same
// blocked loops with the same blocks of l, so every element gets the same
// terms in the same order for any cut.
void product(const GemmKernel& k, int parts, double* cRe, double* cIm, const Operand& a,
             const Operand& b, std::size_t r, std::size_t depth, std::size_t cols) {
    const std::size_t MR = static_cast<std::size_t>(k.mr), NR = static_cast<std::size_t>(k.nr);
    const Blocking bk(k, static_cast<std::size_t>(parts), r, depth, cols);
    const std::size_t colPanels = (cols + NR - 1) / NR, rowPanels = (r + MR - 1) / MR;
    const std::uint64_t terms = std::uint64_t{r} * depth * cols * static_cast<unsigned>(parts);
    const unsigned threads = threadsFor(terms, kTermsPerThread, colPanels * rowPanels);
    const Grid grid(rowPanels, colPanels, threads, MR, NR);

    PackScratch scratch(bk, threads);
    auto share = [&](unsigned t) {
        std::size_t r0, r1, c0, c1;
        grid.share(t, r0, r1, c0, c1);
        const std::size_t i0 = r0 * MR, i1 = std::min(r, r1 * MR);
        const std::size_t j0 = c0 * NR, j1 = std::min(cols, c1 * NR);
        if (i0 >= i1 || j0 >= j1) return;
        const Operand ai{a.re + i0, a.im != nullptr ? a.im + i0 : nullptr, a.ld};
        const Operand bj{b.re + j0 * b.ld, b.im != nullptr ? b.im + j0 * b.ld : nullptr, b.ld};
        const std::size_t at = i0 + j0 * r;
        blocked(k, bk, parts, cRe + at, cIm != nullptr ? cIm + at : nullptr, r, ai, bj, i1 - i0,
                depth, j1 - j0, scratch.of(t, bk));
    };
    runThreads(threads, share);
}

const GemmKernel& kernelFor(GemmKind kind) {
    return isaKernels().gemm.of(kind);
}

// A matrix times one column streams A once and is bound by memory, not by
// the arithmetic the tiles are built for: it goes down A's columns without
// packing (matrix_vector_lanes.hpp), in bands of rows over threads from
// 2^16 terms (half a megabyte of A) per thread.
constexpr std::uint64_t kVectorTermsPerThread = std::uint64_t{1} << 16;

void matrixVector(double* y, const double* a, const double* x, std::size_t r, std::size_t k) {
    const auto kernel = isaKernels().matrixVector;
    const std::uint64_t rowsPerThread = (kVectorTermsPerThread + k - 1) / k;
    splitElements(r, rowsPerThread, [&](std::size_t from, std::size_t to) {
        kernel(y, a, x, r, k, from, to);
    });
}

// ---- Symmetric products ----------------------------------------------------
//
// When B is A transposed, bit for bit (A * A' and A' * A, the transpose
// formed by the caller), element (j, i) of C sums a(j,l) * a(i,l) over
// ascending l and element (i, j) sums a(i,l) * a(j,l): the same products
// added in the same order. A product of doubles does not depend on the
// order of its factors, signs, zeros, infinities and overflow included,
// with one exception: of two NaN factors the processor keeps the payload
// of the one in its first operand, and which factor that is, the compiler
// chooses for each instruction. So when every NaN of A has the same bits,
// (j, i) equals (i, j) to the bit, and only the elements on and above the
// diagonal are summed (by the blocked loops, with the whole product's
// blocks of l, so each is the general path's sum); those below are copies
// of their mirrors.

// Below this many terms the check of B costs more than the half it saves.
constexpr std::uint64_t kSymmetricFromTerms = std::uint64_t{1} << 18;

// The bits of a double.
inline std::uint64_t bitsOf(double x) {
    std::uint64_t u;
    std::memcpy(&u, &x, sizeof u);
    return u;
}

// Whether b (k x r) is a (r x k) transposed, bit for bit, and all NaNs of
// a have the same bits. Rows of a are read a cache line (kLineDoubles
// rows) at a time, against as many columns of b read down; threads take
// groups of rows and give up as soon as any of them finds a difference.
bool transposedWithOneNaN(const double* a, const double* b, std::size_t r, std::size_t k) {
    std::atomic<bool> differs{false};
    std::atomic<std::uint64_t> nanBits{0};  // 0: no NaN seen (0 is no NaN)
    const std::size_t groups = (r + kLineDoubles - 1) / kLineDoubles;
    const unsigned threads = threadsFor(std::uint64_t{r} * k, kElementsPerThread, groups);
    auto share = [&](unsigned t) {
        std::size_t g0, g1;
        shareOf(groups, threads, t, g0, g1);
        for (std::size_t g = g0; g < g1 && !differs.load(std::memory_order_relaxed); ++g) {
            const std::size_t i0 = g * kLineDoubles, i1 = std::min(r, i0 + kLineDoubles);
            for (std::size_t l = 0; l < k; ++l)
                for (std::size_t i = i0; i < i1; ++i) {
                    const double x = a[i + l * r];
                    const std::uint64_t bits = bitsOf(x);
                    if (bits != bitsOf(b[l + i * k])) {
                        differs.store(true, std::memory_order_relaxed);
                        return;
                    }
                    if (x != x) {
                        std::uint64_t seen = 0;
                        if (!nanBits.compare_exchange_strong(seen, bits, std::memory_order_relaxed) &&
                            seen != bits) {
                            differs.store(true, std::memory_order_relaxed);
                            return;
                        }
                    }
                }
        }
    };
    runThreads(threads, share);
    return !differs.load(std::memory_order_relaxed);
}

// The square r x r product summed in square units of elements on and
// above the diagonal (a diagonal unit leaves out its tiles below the
// diagonal), shared among the threads in runs of equal counts; then every
// element below the diagonal copied from its mirror with the
// transposition's blocks.
void symmetricProduct(const GemmKernel& k, double* c, const double* a, const double* b,
                      std::size_t r, std::size_t depth) {
    const std::size_t MR = static_cast<std::size_t>(k.mr), NR = static_cast<std::size_t>(k.nr);
    // Units are a multiple of both tile sides, so that they hold whole
    // tiles. One thread sums the whole square as one unit; p threads cut
    // it into about sqrt(8p) bands, so that each thread's equal count of
    // units (about four) is near equal work.
    std::size_t side = MR;
    while (side % NR != 0) side += MR;
    const std::uint64_t terms = std::uint64_t{r} * depth * r / 2;
    const unsigned most = threadsFor(terms, kTermsPerThread, r / side);
    std::size_t cut = 1;
    while (most > 1 && cut * cut < 8u * most) ++cut;
    const std::size_t unit = ((r + cut - 1) / cut + side - 1) / side * side;
    const std::size_t bands = (r + unit - 1) / unit, units = bands * (bands + 1) / 2;
    const unsigned threads = most > 1 ? threadsFor(terms, kTermsPerThread, units) : 1u;
    const Blocking bk(k, 1, r, depth, r);

    PackScratch scratch(bk, threads);
    auto sum = [&](unsigned t) {
        std::size_t u0, u1;
        shareOf(units, threads, t, u0, u1);
        // Unit u is row block `row` of column band `band`, row <= band.
        std::size_t band = 0, row = u0;
        while (row > band) row -= ++band;
        for (std::size_t u = u0; u < u1; ++u) {
            const std::size_t i0 = row * unit, i1 = std::min(r, i0 + unit);
            const std::size_t j0 = band * unit, j1 = std::min(r, j0 + unit);
            blocked(k, bk, 1, c + i0 + j0 * r, nullptr, r, {a + i0, nullptr, r},
                    {b + j0 * depth, nullptr, depth}, i1 - i0, depth, j1 - j0, scratch.of(t, bk),
                    static_cast<std::ptrdiff_t>(j0) - static_cast<std::ptrdiff_t>(i0));
            if (++row > band) row = 0, ++band;
        }
    };
    runThreads(threads, sum);

    // Below the diagonal: block (p, q) of C, p > q, is block (q, p)
    // transposed; a diagonal block copies its own upper half. Blocks of
    // 64 x 64, as the transposition's, keep the pages one touches within
    // the TLB.
    const TransposeBlock move = isaKernels().transpose.of(TransposeWay::kDownColumns, false);
    constexpr std::size_t kMirror = 64;
    const std::size_t blocks = (r + kMirror - 1) / kMirror;
    const unsigned mirrorThreads =
        threadsFor(std::uint64_t{r} * r / 2, kElementsPerThread, blocks);
    auto mirror = [&](unsigned t) {
        // Column bands of the lower part alternate between the threads,
        // which evens out the shrinking bands.
        for (std::size_t q = t; q < blocks; q += mirrorThreads) {
            const std::size_t j0 = q * kMirror, j1 = std::min(r, j0 + kMirror);
            for (std::size_t j = j0; j < j1; ++j)
                for (std::size_t i = j + 1; i < j1; ++i) c[i + j * r] = c[j + i * r];
            for (std::size_t p0 = j1; p0 < r; p0 += kMirror)
                move(c, c, r, r, j0, j1, p0, std::min(r, p0 + kMirror));
        }
    };
    runThreads(mirrorThreads, mirror);
}

}  // namespace

void gemmReal(double* c, const double* a, const double* b, std::size_t r, std::size_t k,
              std::size_t cols) {
    if (cols == 1) return matrixVector(c, a, b, r, k);
    const GemmKernel& kernel = kernelFor(GemmKind::kReal);
    if (cols == r && std::uint64_t{r} * k * r >= kSymmetricFromTerms &&
        transposedWithOneNaN(a, b, r, k))
        return symmetricProduct(kernel, c, a, b, r, k);
    product(kernel, 1, c, nullptr, {a, nullptr, r}, {b, nullptr, k}, r, k, cols);
}

void gemmComplex(double* cRe, double* cIm, const double* aRe, const double* aIm, const double* bRe,
                 const double* bIm, std::size_t r, std::size_t k, std::size_t cols) {
    const GemmKind kind = cIm != nullptr ? GemmKind::kComplex : GemmKind::kComplexRealPart;
    product(kernelFor(kind), 2, cRe, cIm, {aRe, aIm, r}, {bRe, bIm, k}, r, k, cols);
}

}  // namespace vrt
