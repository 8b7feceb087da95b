// The debug dump, the compact number display, character-code texts, and
// printing through the host.
//
// vrtDEBUG accepts any record: a never-set one shows its header only (its
// other fields are garbage); any other is shown as it stands, then checked
// for a pi that disagrees with COMPLEX. Each dump line is assembled in one
// 256-byte buffer and written whole through vrtPuts; a line cut short by a
// report is not written. vrtPrint borrows the record's name field for the
// duration of the print and leaves it empty.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/rules.hpp"
#include "diag/message.hpp"
#include "qornu/host/host.h"
#include "libvrt/diag.h"

namespace {

constexpr int kDumpElements = 12;
constexpr int kDumpTextRows = 10;
constexpr int kDumpTextColumns = 60;

// Room for the longest vshGconv text: sign, ".", five digits, " e" and a
// four-character exponent, and the NUL.
constexpr int kNumberRoom = 14;

void putLine(const vrt::Message& line) { vrtPuts(line.text()); }

void appendNumber(vrt::Message& line, double x) {
    char number[kNumberRoom];
    vshGconv(x, number);
    line << number;
}

// Header: "label: m x n, flags F ( WORDS ), sz=capacity\n", or for a
// never-set record "label: NEVER SET, flags F ( WORDS )\n". The label is
// cut, never the rest, so the line keeps its ending.
void putHeader(const Matrix* a, const char* label) {
    const bool neverSet = (a->flags & NEVER_SET) != 0;
    vrt::BasicMessage<128> rest;
    rest << ": ";
    if (neverSet)
        rest << "NEVER SET";
    else
        rest << a->m << " x " << a->n;
    rest << ", flags ";
    rest.hex(a->flags);
    rest << " ( ";
    if (a->flags & COMPLEX) rest << "COMPLEX ";
    if (a->string_flag == 1) rest << "STRING ";
    if (a->flags & NEVER_SET) rest << "NEVER_SET ";
    if (a->flags & STATIC) rest << "STATIC ";
    if (neverSet)
        rest << ")\n";
    else
        rest << "), sz=" << a->capacity << "\n";

    vrt::Message line;
    line.appendLeaving(label, rest.length());
    line << rest.text();
    putLine(line);
}

// A name shorter than four characters ends the line at its terminator,
// before the hexadecimal part and the line feed.
void putNameAndTags(const Matrix* a) {
    if (a->name[0] != '\0') {
        char first[5] = {};
        std::copy(a->name, a->name + 4, first);
        vrt::Message line;
        line << "***MATRIX HAS NAME: " << first;
        if (std::strlen(first) == 4) {
            line << "... (0x";
            for (int i = 0; i < 3; ++i) line.hex(static_cast<unsigned char>(a->name[i]));
            line << "...)\n";
        }
        putLine(line);
    }
    if (a->storage_tag != 0) {
        vrt::Message line;
        line << "***MATRIX IS NOT A FULL MATRIX (" << a->storage_tag << ")\n";
        putLine(line);
    }
    if (a->precision_tag != 0) {
        vrt::Message line;
        line << "***MATRIX IS NOT DOUBLE PRECISION (" << a->precision_tag << ")\n";
        putLine(line);
    }
    if (a->nonzero_tag != 0) {
        vrt::Message line;
        line << "***NONZERO TAG: ";
        line.hex(a->nonzero_tag);
        line << "\n";
        putLine(line);
    }
}

// Code 0 as \0, control codes as \xHH, everything else as the byte itself.
void appendCharacter(vrt::Message& line, double code) {
    if (!(code >= 0.0 && code <= 255.0 && code == std::floor(code)))
        vshError("Illegal character value in string\n");
    const int c = static_cast<int>(code);
    if (c == 0) {
        line << "\\0";
    } else if (c < 32) {
        line << (c < 16 ? "\\x0" : "\\x");
        line.hex(c);
    } else {
        line << static_cast<char>(c);
    }
}

void putTextRows(const Matrix* a) {
    const int rows = std::min(a->m, kDumpTextRows);
    const int columns = std::min(a->n, kDumpTextColumns);
    for (int i = 0; i < rows; ++i) {
        vrt::Message line;
        line << "\t\t\"";
        for (int j = 0; j < columns; ++j)
            appendCharacter(line, a->pr[static_cast<std::size_t>(j) * a->m + i]);
        if (a->n > kDumpTextColumns) line << "...";
        line << "\"\n";
        putLine(line);
    }
    if (a->m > kDumpTextRows) vrtPuts("\t\t. . .\n");
}

void putElements(const Matrix* a) {
    const std::size_t count = vrt::elementCount(a);
    const std::size_t shown = std::min<std::size_t>(count, kDumpElements);
    for (std::size_t k = 0; k < shown; ++k) {
        vrt::Message line;
        line << "     ";
        appendNumber(line, a->pr[k]);
        if (a->pi != nullptr) {
            line << "    ";
            appendNumber(line, a->pi[k]);
        }
        line << "\n";
        putLine(line);
    }
    if (count > kDumpElements) vrtPuts("    ....\n");
}

}  // namespace

extern "C" {

VRT_API char* vshGconv(double x, char* dst) {
    if (vhaIsNaN(x)) return vshStrCpy("NaN", dst);
    if (x < 0.0) {
        *dst++ = '-';
        x = -x;
    } else {
        *dst++ = ' ';
    }
    if (vhaIsInf(x)) return vshStrCpy("Inf", dst);
    if (x < 100000.0 && x == static_cast<double>(vrt::toInt(x))) return vshDecimal(vrt::toInt(x), dst);

    // Bring x into [0.1, 1] so that the value is x * 10^e.
    int e = 0;
    while (x < 0.1) {
        x *= 10.0;
        --e;
    }
    while (x > 100000.0) {
        x *= 0.1;
        ++e;
    }
    while (x > 1.0) {
        x *= 0.1;
        ++e;
    }
    *dst++ = '.';
    const double y = x * 100000.0 + 0.5;
    dst = (y >= 100000.0) ? vshStrCpy("99999", dst) : vshDecimal(vrt::toInt(y), dst);
    dst = vshStrCpy(" e", dst);
    return vshDecimal(e, dst);
}

VRT_API char* vshDString(const double* codes, int count, char* dst) {
    for (int i = 0; i < count; ++i) *dst++ = static_cast<char>(vrt::charCode(codes[i]));
    *dst = '\0';
    return dst;
}

VRT_API void vrtDEBUG(Matrix* a, const char* label) {
    putHeader(a, label);
    if (a->flags & NEVER_SET) return;
    putNameAndTags(a);
    if (a->string_flag == 1)
        putTextRows(a);
    else
        putElements(a);

    if ((a->flags & COMPLEX) && a->pr != nullptr && a->pi == nullptr)
        vshFatal("**** marked complex but no pi");
    if (!(a->flags & COMPLEX) && a->pr != nullptr && a->pi != nullptr)
        vshFatal("**** real matrix has a complex part");
}

VRT_API void vrtPrint(Matrix* a, const char* name) {
    if (a == nullptr) return;
    vrt::BasicMessage<sizeof a->name> label;
    label << (name != nullptr ? name : "ans");
    std::copy(label.text(), label.text() + label.length() + 1, a->name);
    hqoPrintMatrix(a);
    a->name[0] = '\0';
}

VRT_API void vrtPuts(const char* text) { ioPrintf("%s", text); }

}  // extern "C"
