// Output of the stand-in host: the matrix printer and ioPrintf.
#include <cstdarg>
#include <cstdio>

#include "qornu.h"

extern "C" {

HST_API int ioPrintf(const char* format, ...) {
    va_list args;
    va_start(args, format);
    const int written = std::vprintf(format, args);
    va_end(args);
    return written;
}

HST_API void hqoPrintMatrix(Matrix* a) {
    std::printf("%.20s =\n\n", a->name);
    const int m = a->m, n = a->n;
    if (m == 0 || n == 0) {
        std::printf("     []\n\n");
        return;
    }
    for (int i = 0; i < m; ++i) {
        for (int j = 0; j < n; ++j) {
            const std::size_t k = static_cast<std::size_t>(j) * m + i;
            if (a->string_flag == 1) {
                std::putchar(static_cast<int>(a->pr[k]) & 0xFF);
                continue;
            }
            std::printf("  %10.5g", a->pr[k]);
            if (a->pi != nullptr) std::printf(" %+10.5gi", a->pi[k]);
        }
        std::putchar('\n');
    }
    std::putchar('\n');
}

}  // extern "C"
