// Column sums, maxima and minima with one column per vector lane (see
// column_fold.hpp). Each lane's running value takes its column's elements
// one at a time from the top, exactly as the scalar fold does; several
// vectors of columns run side by side so that the latency of one column's
// chain of additions is hidden behind the others.
#include "kernels/column_fold.hpp"

#include <emmintrin.h>

#include <algorithm>
#include <cstdint>

#include "kernels/cpu_features.hpp"
#include "kernels/avx2_transpose.hpp"

namespace vrt {
namespace {

template <ColumnFold kFold>
inline double step(double running, double x) {
    return FoldStep<kFold>()(running, x);
}

// Columns j .. j+count-1 by the scalar fold.
template <ColumnFold kFold>
void foldScalar(double* out, const double* x, std::size_t m, std::size_t j, std::size_t count) {
    for (std::size_t c = j; c < j + count; ++c) {
        const double* column = x + c * m;
        double running = column[0];
        for (std::size_t l = 1; l < m; ++l) running = step<kFold>(running, column[l]);
        out[c] = running;
    }
}

// Lanes hold the running values of columns j .. j+width-1; each takes its
// column's rows from..to-1 in order.
template <ColumnFold kFold>
void foldLanes(double* lanes, std::size_t width, const double* x, std::size_t m, std::size_t j,
               std::size_t from, std::size_t to) {
    // Row by row, so that the lanes' chains of steps overlap.
    for (std::size_t i = from; i < to; ++i)
        for (std::size_t c = 0; c < width; ++c) lanes[c] = step<kFold>(lanes[c], x[(j + c) * m + i]);
}

// The lanes start from the first row; rows before the returned one are
// folded in already. When all columns share their alignment (m a multiple
// of 8) the vector part starts on a 64-byte line, so that its blocks of 8
// rows use whole cache lines: with a power-of-two m the columns compete
// for the same cache sets, and a line left half used would be fetched
// twice.
template <ColumnFold kFold>
std::size_t startLanes(double* lanes, std::size_t width, const double* x, std::size_t m, std::size_t j) {
    for (std::size_t c = 0; c < width; ++c) lanes[c] = x[(j + c) * m];
    std::size_t first = 1;
    if (m % 8 == 0) {
        const std::size_t line = (reinterpret_cast<std::uintptr_t>(x + j * m + 1) / sizeof(double)) % 8;
        first = std::min(m, 1 + (8 - line) % 8);
    }
    foldLanes<kFold>(lanes, width, x, m, j, 1, first);
    return first;
}

// _mm_max_pd(x, r) is x > r ? x : r and _mm_min_pd(x, r) is x < r ? x : r,
// lane by lane: the scalar rules, NaN and signed zeros included.
template <ColumnFold kFold>
inline __m128d stepSse2(__m128d running, __m128d x) {
    if (kFold == ColumnFold::kSum) return _mm_add_pd(running, x);
    if (kFold == ColumnFold::kMax) return _mm_max_pd(x, running);
    return _mm_min_pd(x, running);
}

// kG vectors of two columns each, starting at column j.
template <ColumnFold kFold, int kG>
void groupSse2(double* out, const double* x, std::size_t m, std::size_t j) {
    constexpr int kW = 2 * kG;
    double lanes[kW];
    std::size_t l = startLanes<kFold>(lanes, kW, x, m, j);
    const double* col[kW];
    VRT_UNROLL
    for (int c = 0; c < kW; ++c) col[c] = x + (j + c) * m;
    __m128d acc[kG];
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) acc[g] = _mm_loadu_pd(lanes + 2 * g);
    for (; l + 2 <= m; l += 2) {
        VRT_UNROLL
        for (int g = 0; g < kG; ++g) {
            const __m128d a = _mm_loadu_pd(col[2 * g] + l);
            const __m128d b = _mm_loadu_pd(col[2 * g + 1] + l);
            acc[g] = stepSse2<kFold>(acc[g], _mm_unpacklo_pd(a, b));
            acc[g] = stepSse2<kFold>(acc[g], _mm_unpackhi_pd(a, b));
        }
    }
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) _mm_storeu_pd(lanes + 2 * g, acc[g]);
    foldLanes<kFold>(lanes, kW, x, m, j, l, m);
    for (int c = 0; c < kW; ++c) out[j + c] = lanes[c];
}

template <ColumnFold kFold>
void foldSse2(double* out, const double* x, std::size_t m, std::size_t n) {
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) groupSse2<kFold, 4>(out, x, m, j);
    for (; j + 2 <= n; j += 2) groupSse2<kFold, 1>(out, x, m, j);
    foldScalar<kFold>(out, x, m, j, n - j);
}

#if VRT_HAVE_AVX2_KERNELS
template <ColumnFold kFold>
VRT_AVX2 inline __m256d stepAvx2(__m256d running, __m256d x) {
    if (kFold == ColumnFold::kSum) return _mm256_add_pd(running, x);
    if (kFold == ColumnFold::kMax) return _mm256_max_pd(x, running);
    return _mm256_min_pd(x, running);
}

// kG vectors of four columns each, starting at column j; blocks of four
// rows are transposed so that each vector holds one row of its columns.
template <ColumnFold kFold, int kG>
VRT_AVX2 void groupAvx2(double* out, const double* x, std::size_t m, std::size_t j) {
    constexpr int kW = 4 * kG;
    double lanes[kW];
    std::size_t l = startLanes<kFold>(lanes, kW, x, m, j);
    const double* col[kW];
    VRT_UNROLL
    for (int c = 0; c < kW; ++c) col[c] = x + (j + c) * m;
    __m256d acc[kG];
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) acc[g] = _mm256_loadu_pd(lanes + 4 * g);
    for (; l + 8 <= m; l += 8) {
        VRT_UNROLL
        for (int g = 0; g < kG; ++g) {
            __m256d v[8], w[8];
            VRT_UNROLL
            for (int q = 0; q < 4; ++q) {
                v[q] = _mm256_loadu_pd(col[4 * g + q] + l);
                v[q + 4] = _mm256_loadu_pd(col[4 * g + q] + l + 4);
            }
            transpose4(v, w);
            transpose4(v + 4, w + 4);
            VRT_UNROLL
            for (int q = 0; q < 8; ++q) acc[g] = stepAvx2<kFold>(acc[g], w[q]);
        }
    }
    VRT_UNROLL
    for (int g = 0; g < kG; ++g) _mm256_storeu_pd(lanes + 4 * g, acc[g]);
    foldLanes<kFold>(lanes, kW, x, m, j, l, m);
    for (int c = 0; c < kW; ++c) out[j + c] = lanes[c];
}

template <ColumnFold kFold>
VRT_AVX2 void foldAvx2(double* out, const double* x, std::size_t m, std::size_t n) {
    std::size_t j = 0;
    for (; j + 8 <= n; j += 8) groupAvx2<kFold, 2>(out, x, m, j);
    for (; j + 4 <= n; j += 4) groupAvx2<kFold, 1>(out, x, m, j);
    foldScalar<kFold>(out, x, m, j, n - j);
}
#endif

template <ColumnFold kFold>
void foldAt(double* out, const double* x, std::size_t m, std::size_t n) {
#if VRT_HAVE_AVX2_KERNELS
    if (useAvx2()) return foldAvx2<kFold>(out, x, m, n);
#endif
    foldSse2<kFold>(out, x, m, n);
}

}  // namespace

void foldColumns(ColumnFold fold, double* out, const double* x, std::size_t m, std::size_t n) {
    switch (fold) {
        case ColumnFold::kSum: return foldAt<ColumnFold::kSum>(out, x, m, n);
        case ColumnFold::kMax: return foldAt<ColumnFold::kMax>(out, x, m, n);
        case ColumnFold::kMin: return foldAt<ColumnFold::kMin>(out, x, m, n);
    }
}

}  // namespace vrt
