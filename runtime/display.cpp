// disp (vrtcDisp): texts line by line, numbers as the host displays them
// without the name line, through the host printer's own formatter
// (qornu/number_display.hpp), written piece by piece through vrtPuts as it
// is formed; an empty value prints nothing. The display of values that
// are not matrices (showBox), by kind.
#include "crt.hpp"
#include "diag/message.hpp"
#include "number_display.hpp"

using namespace vrtc;

extern "C" {

void vrtcDisp(Matrix* a) {
    if (vrtcKind(a) == VRTC_CELL) {
        cellLines(a);
        return;
    }
    if (vrtcKind(a) == VRTC_STRUCT) {
        structLines(a);
        return;
    }
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    if (m * n == 0) return;
    if (a->string_flag == 1) {
        // A row at a time; a NUL character (code 0) is left out.
        beginTexts();
        Text* line = openText();
        for (int i = 0; i < m; ++i) {
            line->length = 0;
            for (int j = 0; j < n; ++j) {
                const char ch = charOf(a->pr[static_cast<std::size_t>(j) * m + i]);
                if (ch != '\0') putChar(line, ch);
            }
            putChar(line, '\n');
            if (line->failed) closeTexts();
            vrtPuts(line->text);
        }
        closeTexts();
        return;
    }
    const qornu::display::Values values{a->pr, vrtcIsComplex(a) ? a->pi : nullptr, static_cast<std::size_t>(m),
                                        static_cast<std::size_t>(n)};
    qornu::display::writeNumbers(values, [](const char* piece) { vrtPuts(piece); });
}

}  // extern "C"

namespace vrtc {

// The display of each kind of box is its family's.
void showBox(Matrix* a, const char* name) {
    switch (vrtcKind(a)) {
    case VRTC_CELL: showCell(a, name); return;
    case VRTC_STRUCT: showStruct(a, name); return;
    default: showHandle(a, name); return;
    }
}

}  // namespace vrtc
