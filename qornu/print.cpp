// Output of the stand-in host: the matrix display (a function handle's
// too) and ioPrintf.
//
// The display is "NAME =", a blank line, the values, a blank line. Numbers
// are shown by the formatter of number_display.hpp (which libvrtcrt's disp
// shares); text prints as its characters, an empty matrix as "[]". The
// display is written as it is formed, in memory that does not grow with
// the matrix.
#include <cstdarg>
#include <cstdio>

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
        std::fflush(stdout);
    });
}

}  // extern "C"
