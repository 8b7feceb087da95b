// The display of a numeric matrix's values, shared by the stand-in host's
// printer (print.cpp) and libvrtcrt's disp: one formatter, compiled into
// each, so that a compiled program shows a value as the host shows it.
//
// One format serves every element of a matrix: whole numbers print without
// decimals; other values in fixed point with four decimals, under a common
// scale factor line ("  1.0e+05 *") when the largest magnitude is at or
// above 1000 or below 0.001; a 1x1 value that would need one prints each
// part in exponent form instead ("1.0000e+03"), as the language shows a
// scalar; an exact zero of a real matrix among such values prints as "0".
// Complex elements print as a + bi. Columns are right-aligned and
// split into groups ("Columns 1 through 8") so that no line exceeds 80
// characters. The display is handed to its writer piece by piece as it is
// formed, in memory that does not grow with the matrix.
//
// The long style (format long in compiled code; the host's own printer
// always shows the short one) keeps these rules and shows 16 significant
// digits of the largest magnitude in place of 4 decimals: 15 decimals
// below 10 (3.141592653589793, 0.333333333333333, and every value under a
// scale line), one fewer for each further digit of the integer part
// (314.1592653589793), and "%.15e" for a 1x1 value in exponent form.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>

namespace qornu {
namespace display {

constexpr std::size_t kLineWidth = 80;

// The values of an m x n matrix: pi null for a real one.
struct Values {
    const double* pr;
    const double* pi;
    std::size_t m, n;
};

enum class Style { Short, Long };

struct Format {
    bool whole = true;  // every finite value is an integer
    int scaleExponent = 0;
    bool exponential = false;  // a 1x1 value: "%.4e", no scale line
    int decimals = 4;          // of fixed and exponent forms
};

inline Format chooseFormat(const Values& a, Style style = Style::Short) {
    Format f;
    double largest = 0.0;
    const std::size_t count = a.m * a.n;
    for (std::size_t k = 0; k < count; ++k) {
        for (const double* part : {a.pr, a.pi}) {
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
    if (style == Style::Long) {
        f.decimals = 15;
        // Fixed point without a scale line: largest is below 1000.
        if (!f.exponential && f.scaleExponent == 0 && largest >= 10.0) f.decimals = largest >= 100.0 ? 13 : 14;
    }
    return f;
}

// v / 10^e. Below 10^-300 the power itself is subnormal or zero (10^-324
// is 0, 10^-321 has three significant digits), so v is brought up by
// 10^300 first: subnormal values then show their digits under their scale.
inline double unscaled(double v, int e) {
    if (e < -300) return (v * 1e300) / std::pow(10.0, e + 300);
    return v / std::pow(10.0, e);
}

// Every text of a cell is short (a whole number below 10^10, a value
// under its scale, Inf or NaN), so it fits fixed storage.
constexpr std::size_t kTextSize = 64;

// "%.4e" (or "%.15e") with an exponent of at least two digits on every C
// library (some print three).
inline void exponentForm(double v, int decimals, char* text) {
    std::snprintf(text, kTextSize, "%.*e", decimals, v);
    char* digits = std::strchr(text, 'e') + 2;  // past the exponent's sign
    while (std::strlen(digits) > 2 && digits[0] == '0') std::memmove(digits, digits + 1, std::strlen(digits));
}

// bareZero: an exact zero of a real matrix in fixed point prints as "0",
// as the language shows it among values with decimals ([1.5 0] is
// "1.5000        0"); complex parts keep their decimals.
inline void number(double v, const Format& f, char* text, bool bareZero = false) {
    if (bareZero && v == 0.0 && !f.exponential && !f.whole)
        std::snprintf(text, kTextSize, "0");
    else if (std::isnan(v))
        std::snprintf(text, kTextSize, "NaN");
    else if (std::isinf(v))
        std::snprintf(text, kTextSize, "%s", v < 0 ? "-Inf" : "Inf");
    else if (f.exponential)
        exponentForm(v, f.decimals, text);
    else if (f.whole)
        std::snprintf(text, kTextSize, "%.0f", v == 0.0 ? 0.0 : v);
    else
        std::snprintf(text, kTextSize, "%.*f", f.decimals, unscaled(v, f.scaleExponent));
}

// The element as printed, without alignment: "3", "-1.5000", "1 + 2i".
struct Cell {
    char real[kTextSize];
    const char* sign = "";  // " + " or " - " for complex elements
    char imag[kTextSize + 1] = "";
};

inline Cell cellOf(const Values& a, std::size_t k, const Format& f) {
    Cell c;
    number(a.pr[k], f, c.real, a.pi == nullptr);
    if (a.pi != nullptr) {
        const double im = a.pi[k];
        c.sign = std::signbit(im) && !std::isnan(im) ? " - " : " + ";
        number(std::isnan(im) ? im : std::fabs(im), f, c.imag);
        const std::size_t length = std::strlen(c.imag);
        c.imag[length] = 'i';
        c.imag[length + 1] = '\0';
    }
    return c;
}

// Writes the values of a (at least one element) through write(const char*):
// the scale line, column group headings and rows. One pass finds the
// widths of the columns, a second formats each cell again as its row of
// its column group is written: no more than one cell is held at a time,
// whatever the size of the matrix.
template <class Write>
void writeNumbers(const Values& a, Write write, Style style = Style::Short) {
    const Format f = chooseFormat(a, style);
    const bool complex = a.pi != nullptr;
    const std::size_t count = a.m * a.n;
    std::size_t realWidth = 0, imagWidth = 0;
    for (std::size_t k = 0; k < count; ++k) {
        const Cell c = cellOf(a, k, f);
        realWidth = std::max(realWidth, std::strlen(c.real));
        imagWidth = std::max(imagWidth, std::strlen(c.imag));
    }
    const std::size_t cellWidth = 3 + realWidth + (complex ? 3 + imagWidth : 0);
    const std::size_t perGroup = std::max<std::size_t>(1, kLineWidth / cellWidth);

    // A piece is one heading or one cell: at most 3 + 2 * kTextSize + 4 bytes.
    char piece[3 * kTextSize];
    if (f.scaleExponent != 0) {
        std::snprintf(piece, sizeof piece, "  1.0e%+03d *\n\n", f.scaleExponent);
        write(piece);
    }
    const std::size_t n = a.n, m = a.m;
    for (std::size_t first = 0; first < n; first += perGroup) {
        const std::size_t last = std::min(n, first + perGroup);
        if (perGroup < n) {
            if (last - first == 1)
                std::snprintf(piece, sizeof piece, " Column %lu\n\n", static_cast<unsigned long>(first + 1));
            else
                std::snprintf(piece, sizeof piece, " Columns %lu through %lu\n\n",
                              static_cast<unsigned long>(first + 1), static_cast<unsigned long>(last));
            write(piece);
        }
        for (std::size_t i = 0; i < m; ++i) {
            for (std::size_t j = first; j < last; ++j) {
                const Cell c = cellOf(a, j * m + i, f);
                if (complex)
                    std::snprintf(piece, sizeof piece, "   %*s%s%-*s", static_cast<int>(realWidth), c.real, c.sign,
                                  static_cast<int>(imagWidth), c.imag);
                else
                    std::snprintf(piece, sizeof piece, "   %*s", static_cast<int>(realWidth), c.real);
                write(piece);
            }
            write("\n");
        }
        if (last < n) write("\n");
    }
}

}  // namespace display
}  // namespace qornu
