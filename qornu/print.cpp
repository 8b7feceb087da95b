// Output of the stand-in host: the matrix display (a function handle's
// too) and ioPrintf.
//
// The display is "NAME =", a blank line, the values, a blank line; a
// cell's or a structure's elements each show so under their own names. Numbers
// are shown by the formatter of number_display.hpp (which libvrtcrt's disp
// shares); text prints as its characters, an empty matrix as "[]". The
// display is written as it is formed, in memory that does not grow with
// the matrix.
#include <cstdarg>
#include <cstdio>
#include <string>

#include "entry.hpp"
#include "number_display.hpp"
#include "qornu.h"

namespace {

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

void printNumbers(const Matrix* a) {
    const qornu::display::Values values{a->pr, a->pi, static_cast<std::size_t>(a->m), static_cast<std::size_t>(a->n)};
    qornu::display::writeNumbers(values, [](const char* piece) { std::fputs(piece, stdout); });
}

void printValue(const Matrix* a, const std::string& name);

// A cell's elements as name{k} (name{i,j} for a matrix of them), a
// structure's fields as name.f (name(k).f in an array), each a value of
// its own; an empty one shows its size.
void printElements(const Matrix* a, const std::string& name) {
    const bool cell = (a->flags & QORNU_CELL) != 0;
    const int fields = cell ? 1 : qornuFieldCount(a);
    const int count = a->m * a->n;
    if (count == 0 || fields == 0) {
        std::printf("%s =\n\n  %dx%d %s\n\n", name.c_str(), a->m, a->n, cell ? "cell" : "struct");
        return;
    }
    const bool vector = a->m == 1 || a->n == 1;
    for (int k = 0; k < count; ++k) {
        const std::string at = vector ? std::to_string(k + 1)
                                      : std::to_string(k % a->m + 1) + "," + std::to_string(k / a->m + 1);
        for (int f = 0; f < fields; ++f) {
            const Matrix* item = qornuItems(a)[k * fields + f];
            const std::string itemName = cell ? name + "{" + at + "}"
                                              : (count == 1 ? name : name + "(" + at + ")") + "." + qornuNames(a)[f];
            if (item == nullptr) {
                std::printf("%s =\n\n     []\n\n", itemName.c_str());
                continue;
            }
            printValue(item, itemName);
        }
    }
}

void printValue(const Matrix* a, const std::string& name) {
    if (a->flags & (QORNU_CELL | QORNU_STRUCT)) {
        printElements(a, name);
        return;
    }
    std::printf("%s =\n\n", name.c_str());
    const std::size_t count = static_cast<std::size_t>(a->m) * static_cast<std::size_t>(a->n);
    if (a->storage_tag == QORNU_HANDLE_TAG) {
        std::fputs("  function_handle with value:\n\n", stdout);
        printText(a);
    } else if (count == 0)
        std::puts("     []");
    else if (a->string_flag == 1)
        printText(a);
    else
        printNumbers(a);
    std::putchar('\n');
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
        char name[21];
        std::snprintf(name, sizeof name, "%.20s", a->name[0] != '\0' ? a->name : "ans");
        printValue(a, name);
        std::fflush(stdout);
    });
}

}  // extern "C"
