// disp (vrtcDisp): texts line by line, numbers as the host displays them
// without the name line, through the host printer's own formatter
// (qornu/number_display.hpp), written piece by piece through vrtPuts as it
// is formed; an empty value prints nothing. The display of values that
// are not matrices (showBox), by kind.
//
// The display format (format long / format short) is this library's state:
// the host's printer, which libvrt's vrtPrint hands every result to, knows
// only the short style. In the short style a result goes through vrtPrint
// unchanged; in the long style a numeric result is written here, in the
// host printer's layout ("NAME =", a blank line, the values, a blank line)
// with the long style of the shared formatter. Texts and empty values look
// the same in both styles and always go through vrtPrint.
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"
#include "number_display.hpp"

using namespace vrtc;

namespace {

qornu::display::Style style = qornu::display::Style::Short;

void writeValues(Matrix* a, int m, int n) {
    const qornu::display::Values values{a->pr, vrtcIsComplex(a) ? a->pi : nullptr, static_cast<std::size_t>(m),
                                        static_cast<std::size_t>(n)};
    qornu::display::writeNumbers(values, [](const char* piece) { vrtPuts(piece); }, style);
}

}  // namespace

extern "C" {

void vrtcFormat(Matrix* word) {
    // The word in lower case, as far as it can be one of the four.
    char text[8] = "short";
    if (word != nullptr) {
        const int count = countOf(word);
        int k = 0;
        for (; k < count && k + 1 < static_cast<int>(sizeof text); ++k) {
            const char ch = charOf(word->pr[k]);
            text[k] = ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch;
        }
        text[k] = '\0';
        if (count >= static_cast<int>(sizeof text) || word->string_flag != 1) text[0] = '\0';
    }
    if (std::strcmp(text, "short") == 0)
        style = qornu::display::Style::Short;
    else if (std::strcmp(text, "long") == 0)
        style = qornu::display::Style::Long;
    else if (std::strcmp(text, "compact") != 0 && std::strcmp(text, "loose") != 0)
        fail("format takes short, long, compact or loose");
}

void vrtcPrint(Matrix* a, const char* name) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    const bool emptyNumbers = m * n == 0 && a->string_flag != 1;
    if (!emptyNumbers && (style == qornu::display::Style::Short || m * n == 0 || a->string_flag == 1)) {
        vrtPrint(a, name);
        return;
    }
    // The name as vrtPrint gives it to the host: cut to the record's field.
    char label[sizeof a->name];
    std::size_t k = 0;
    for (; name[k] != '\0' && k + 1 < sizeof label; ++k) label[k] = name[k];
    label[k] = '\0';
    vrtPuts(label);
    if (emptyNumbers) {
        // An empty matrix shows its extents on the name's line: "x = [](1x0)".
        vrt::Message line;
        line << " = [](" << m << "x" << n << ")\n";
        vrtPuts(line.text());
        return;
    }
    vrtPuts(" =\n\n");
    writeValues(a, m, n);
    vrtPuts("\n");
}

void vrtcDisp(Matrix* a) {
    if (vrtcIsBoxed(a)) {
        dispBox(a);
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
    writeValues(a, m, n);
}

}  // extern "C"

namespace vrtc {

// disp of a box: a cell's elements, a structure's fields, a handle's text.
void dispBox(Matrix* a) {
    switch (vrtcKind(a)) {
    case VRTC_CELL: cellLines(a); return;
    case VRTC_STRUCT: dispStruct(a); return;
    case VRTC_MAP: mapLines(a); return;
    default: dispHandle(a); return;
    }
}

// The display of each kind of box is its family's.
void showBox(Matrix* a, const char* name) {
    switch (vrtcKind(a)) {
    case VRTC_CELL: showCell(a, name); return;
    case VRTC_STRUCT: showStruct(a, name); return;
    case VRTC_MAP: showMap(a, name); return;
    default: showHandle(a, name); return;
    }
}

}  // namespace vrtc
