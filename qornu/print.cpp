// Output of the stand-in host: the matrix display and ioPrintf.
//
// The display is "NAME =", a blank line, the values, a blank line. One
// format serves every element of a matrix: whole numbers print without
// decimals; other values in fixed point with four decimals, under a common
// scale factor line ("  1.0e+05 *") when the largest magnitude is at or
// above 1000 or below 0.001; a 1x1 value that would need one prints each
// part in exponent form instead ("1.0000e+03"), as the language shows a
// scalar. Complex elements print as a + bi. Columns are
// right-aligned and split into groups ("Columns 1 through 8") so that no
// line exceeds 80 characters. Text prints as its characters, an empty
// matrix as "[]". The display is written as it is formed, in memory that
// does not grow with the matrix.
#include <cmath>
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "entry.hpp"
#include "qornu.h"

namespace {

constexpr std::size_t kLineWidth = 80;

struct Format {
    bool whole = true;  // every finite value is an integer
    int scaleExponent = 0;
    bool exponential = false;  // a 1x1 value: "%.4e", no scale line
};

Format chooseFormat(const Matrix* a, std::size_t count) {
    Format f;
    double largest = 0.0;
    for (std::size_t k = 0; k < count; ++k) {
        for (const double* part : {a->pr, a->pi}) {
            if (part == nullptr) continue;
            const double v = part[k];
            if (!std::isfinite(v)) continue;
            if (v != std::floor(v) || std::fabs(v) >= 1e10) f.whole = false;
            largest = std::fmax(largest, std::fabs(v));
        }
    }
    if (!f.whole && largest > 0.0 && (largest >= 1000.0 || largest < 0.001)) {
        if (count == 1) {
            f.exponential = true;
        } else {
            f.scaleExponent = static_cast<int>(std::floor(std::log10(largest)));
        }
    }
    return f;
}

// v / 10^e. Below 10^-300 the power itself is subnormal or zero (10^-324
// is 0, 10^-321 has three significant digits), so v is brought up by
// 10^300 first: subnormal values then show their digits under their scale.
double unscaled(double v, int e) {
    if (e < -300) return (v * 1e300) / std::pow(10.0, e + 300);
    return v / std::pow(10.0, e);
}

// Every text of a cell is short (a whole number below 10^10, a value
// under its scale, Inf or NaN), so it fits fixed storage.
constexpr std::size_t kTextSize = 64;

// "%.4e" with an exponent of at least two digits on every C library (some
// print three).
void exponentForm(double v, char* text) {
    std::snprintf(text, kTextSize, "%.4e", v);
    char* digits = std::strpbrk(std::strchr(text, 'e'), "+-") + 1;
    while (std::strlen(digits) > 2 && digits[0] == '0') std::memmove(digits, digits + 1, std::strlen(digits));
}

void number(double v, const Format& f, char* text) {
    if (std::isnan(v))
        std::snprintf(text, kTextSize, "NaN");
    else if (std::isinf(v))
        std::snprintf(text, kTextSize, "%s", v < 0 ? "-Inf" : "Inf");
    else if (f.exponential)
        exponentForm(v, text);
    else if (f.whole)
        std::snprintf(text, kTextSize, "%.0f", v == 0.0 ? 0.0 : v);
    else
        std::snprintf(text, kTextSize, "%.4f", unscaled(v, f.scaleExponent));
}

// The element as printed, without alignment: "3", "-1.5000", "1 + 2i".
struct Cell {
    char real[kTextSize];
    const char* sign = "";  // " + " or " - " for complex elements
    char imag[kTextSize + 1] = "";
};

Cell cellOf(const Matrix* a, std::size_t k, const Format& f) {
    Cell c;
    number(a->pr[k], f, c.real);
    if (a->pi != nullptr) {
        const double im = a->pi[k];
        c.sign = std::signbit(im) && !std::isnan(im) ? " - " : " + ";
        number(std::isnan(im) ? im : std::fabs(im), f, c.imag);
        std::strcat(c.imag, "i");
    }
    return c;
}

void printText(const Matrix* a) {
    for (int i = 0; i < a->m; ++i) {
        std::fputs("    ", stdout);
        for (int j = 0; j < a->n; ++j) {
            const double code = a->pr[static_cast<std::size_t>(j) * a->m + i];
            const bool inRange = code > -2147483649.0 && code < 2147483648.0;  // NaN fails too
            std::putchar(inRange ? static_cast<int>(code) & 0xFF : '?');
        }
        std::putchar('\n');
    }
}

// One pass finds the widths of the columns, a second formats each cell
// again as its row of its column group is written: the display holds no
// more than one cell at a time, whatever the size of the matrix.
void printNumbers(const Matrix* a, std::size_t count) {
    const Format f = chooseFormat(a, count);
    const bool complex = a->pi != nullptr;
    std::size_t realWidth = 0, imagWidth = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Cell c = cellOf(a, k, f);
        realWidth = std::max(realWidth, std::strlen(c.real));
        imagWidth = std::max(imagWidth, std::strlen(c.imag));
    }
    const std::size_t cellWidth = 3 + realWidth + (complex ? 3 + imagWidth : 0);
    const std::size_t perGroup = std::max<std::size_t>(1, kLineWidth / cellWidth);

    if (f.scaleExponent != 0) std::printf("  1.0e%+03d *\n\n", f.scaleExponent);
    const std::size_t n = a->n, m = a->m;
    for (std::size_t first = 0; first < n; first += perGroup) {
        const std::size_t last = std::min(n, first + perGroup);
        if (perGroup < n) {
            if (last - first == 1)
                std::printf(" Column %zu\n\n", first + 1);
            else
                std::printf(" Columns %zu through %zu\n\n", first + 1, last);
        }
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = first; j < last; ++j) {
                const Cell c = cellOf(a, j * m + i, f);
                std::printf("   %*s", static_cast<int>(realWidth), c.real);
                if (complex) std::printf("%s%-*s", c.sign, static_cast<int>(imagWidth), c.imag);
            }
            std::putchar('\n');
        }
        if (last < n) std::putchar('\n');
    }
}

}  // namespace

extern "C" {

HST_API int ioPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    return written;
}

HST_API void hqoPrintMatrix(Matrix* a) {
    qornu::entry([a] {
        std::printf("%.20s =\n\n", a->name[0] != '\0' ? a->name : "ans");
        const std::size_t count = static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
        if (count == 0)
            std::puts("     []");
        else if (a->string_flag == 1)
            printText(a);
        else
            printNumbers(a, count);
        std::putchar('\n');
        std::fflush(stdout);
    });
}

}  // extern "C"
