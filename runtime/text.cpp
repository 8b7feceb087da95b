// Text: num2str (vrtcNum2str), the formatted output of sprintf, fprintf
// and error (vrtcSprintf, vrtcFprintf, vrtcErrorFormat) and the case
// matching of switch (vrtcCaseMatch). Texts are assembled in the text pool
// of crt.hpp; characters are libvrt's character codes (rules.hpp).
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "crt.hpp"

using namespace vrtc;
using std::fabs;
using std::floor;
using std::fmax;
using std::fmin;
using std::log10;
using std::memmove;
using std::signbit;
using std::size_t;
using std::sprintf;
using std::strchr;
using std::strcpy;
using std::strlen;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();

// dst = the rows x cols text whose characters chars holds row by row.
void setText(Matrix* dst, int rows, int cols, const char* chars) {
    int i, j;
    discard(dst, 0);
    vrtAllocateMatrix(dst, rows, cols);
    for (i = 0; i < dst->m; ++i)
        for (j = 0; j < dst->n; ++j)
            dst->pr[(std::size_t)j * rows + i] = (unsigned char)chars[(std::size_t)i * cols + j];
    dst->string_flag = 1;
}

// One real number as num2str writes it: whole numbers in full, others
// with `digits` significant digits; a negative `digits` is a precision the
// caller gave, which whole numbers take too (num2str(1e6, 3) is "1e+06").
void num2strReal(Text* t, double x, int digits) {
    if (x != x)
        putText(t, "NaN", 3);
    else if (x == kInf || x == -kInf)
        printText(t, "%s", x < 0.0 ? "-Inf" : "Inf");
    else if (digits < 0)
        printText(t, "%.*g", -digits, x == 0.0 ? 0.0 : x);
    else if (x == floor(x))
        printText(t, "%.0f", x == 0.0 ? 0.0 : x);
    else
        printText(t, "%.*g", digits, x);
}

// The significant digits num2str gives a non-whole value of magnitude x:
// five, and one more per decade from 10 up.
int num2strDigits(double x) {
    int d = 5;
    if (x > 0.0 && x != kInf) {
        const double e = floor(log10(x)) + 5.0;
        if (e > d) d = e > 17.0 ? 17 : (int)e;
    }
    return d;
}

// Element k of a as num2str writes it ("3", "-2.5", "1+2i"); digits 0
// gives each part its own.
void num2strCell(Text* t, const Matrix* a, int k, int c, int digits) {
    num2strReal(t, a->pr[k], digits ? digits : num2strDigits(fabs(a->pr[k])));
    if (c) {
        const double y = a->pi[k];
        putChar(t, y == y && signbit(y) ? '-' : '+');
        num2strReal(t, fabs(y), digits ? digits : num2strDigits(fabs(y)));
        putChar(t, 'i');
    }
}

void formatText(Text* out, Matrix* format, int count, Matrix* args[]);

// num2str(a, format): each row of a through the format, the rows' texts
// stacked as char stacks them (shorter ones padded with blanks on the right).
void num2strFormat(Matrix* dst, Matrix* a, Matrix* format) {
    int m, n, i, j, width = 0;
    vrtGetMatrixSize(&m, &n, a);
    beginScratch();
    Matrix* row = scratch(0);
    vrtZerosMN(row, 1, n);
    beginTexts();
    Text* rows = openText();
    Text* piece = openText();
    for (i = 0; i < m; ++i) {
        for (j = 0; j < n; ++j) row->pr[j] = a->pr[(std::size_t)j * m + i];
        Matrix* args[] = {row};
        piece->length = 0;
        formatText(piece, format, 1, args);
        putText(rows, piece->text, piece->length);
        putChar(rows, '\0');
        if ((int)piece->length > width) width = (int)piece->length;
    }
    releaseScratch();
    Text* grid = openText();
    const char* at = rows->text;
    for (i = 0; i < m && !rows->failed; ++i) {
        const size_t length = strlen(at);
        putText(grid, at, length);
        for (j = (int)length; j < width; ++j) putChar(grid, ' ');
        at += length + 1;
    }
    if (rows->failed || piece->failed || grid->failed) closeTexts();
    setText(dst, m, width, grid->text);
    closeTexts();
}

void num2str(Matrix* dst, Matrix* a, Matrix* how) {
    int m, n, count, c, k, i, j, width = 0, digits = 0, lead = INT_MAX, rowLength;
    double top = 0.0;
    vrtGetMatrixSize(&m, &n, a);
    count = m * n;
    if (a->string_flag == 1) {
        if (dst != a) {
            discard(dst, 0);
            vrtCopy(dst, a);
        }
        return;
    }
    if (count == 0) {
        setText(dst, 0, 0, "");
        return;
    }
    if (how && how->string_flag == 1) {
        num2strFormat(dst, a, how);
        return;
    }
    if (how) {
        if (countOf(how) != 1 || !(how->pr[0] >= 1.0))
            fail("num2str: PREC must be a scalar integer >= 1");
        digits = -(int)fmin(floor(how->pr[0]), 100.0);
    }
    beginTexts();
    Text* cell = openText();
    Text* grid = openText();
    c = vrtcIsComplex(a);
    // A scalar takes its own digits; the elements of a matrix share those
    // of the largest magnitude (whole numbers stay whole).
    if (count > 1 && digits == 0) {
        for (k = 0; k < count; ++k) {
            const double x = fabs(a->pr[k]), y = c ? fabs(a->pi[k]) : 0.0;
            if (x != kInf) top = fmax(top, x);  // fmax skips NaN
            if (y != kInf) top = fmax(top, y);
        }
        digits = num2strDigits(top);
    }
    // Every element in one width, right-aligned; the blanks that all rows
    // share on the left go. Whole numbers (and complex ones) take the
    // longest plus two; real fractions the width of their %g with room for
    // the digits: digits + 7, one more when one is negative
    // (num2str([1.5 -2.25]) is "1.5        -2.25").
    for (k = 0; k < count; ++k) {
        cell->length = 0;
        num2strCell(cell, a, k, c, digits);
        if ((int)cell->length + 2 > width) width = (int)cell->length + 2;
    }
    if (!c && digits > 0) {
        int fraction = 0, negative = 0;
        for (k = 0; k < count; ++k) {
            const double x = a->pr[k];
            fraction |= x == x && x != kInf && x != -kInf && x != floor(x);
            negative |= x < 0.0;
        }
        if (fraction && digits + 7 + negative > width) width = digits + 7 + negative;
    }
    for (i = 0; i < m; ++i)
        for (j = 0; j < n; ++j) {
            cell->length = 0;
            num2strCell(cell, a, j * m + i, c, digits);
            printText(grid, "%*s", width, cell->text);
            if (j == 0 && width - (int)cell->length < lead) lead = width - (int)cell->length;
        }
    if (grid->failed || cell->failed) closeTexts();
    rowLength = n * width - lead;
    for (i = 0; i < m; ++i)
        memmove(grid->text + (std::size_t)i * rowLength, grid->text + (std::size_t)i * n * width + lead,
                (std::size_t)rowLength);
    setText(dst, m, rowLength, grid->text);
    closeTexts();
}

// The elements of sprintf's arguments, in order. A text argument is read
// element by element by numeric conversions and in one piece by %s.
struct Feed {
    Matrix** args;
    int count;
    int arg;   // current argument
    int next;  // its next element
};

int feedLeft(Feed* f) {
    while (f->arg < f->count && f->next >= countOf(f->args[f->arg])) {
        ++f->arg;
        f->next = 0;
    }
    return f->arg < f->count;
}

double feedNumber(Feed* f) { return f->args[f->arg]->pr[f->next++]; }

int feedIsText(Feed* f) { return f->args[f->arg]->string_flag == 1; }

// A conversion of the format: %[flags][width][.precision]letter.
struct Conversion {
    char flags[8];
    int width;      // -1: none
    int precision;  // -1: none
    char letter;
};

// The printf format for the conversion with the given letter and length modifier.
void conversionFormat(char* out, const Conversion* s, const char* length, char letter, int precision) {
    char* p = out;
    *p++ = '%';
    p += sprintf(p, "%s", s->flags);
    if (s->width >= 0) p += sprintf(p, "%d", s->width);
    if (precision >= 0) p += sprintf(p, ".%d", precision);
    sprintf(p, "%s%c", length, letter);
}

// A text piece under the width and '-' flag of the conversion (precision cuts it
// when asked).
void putPadded(Text* t, const Conversion* s, const char* piece, size_t count, int cut) {
    const int left = strchr(s->flags, '-') != nullptr;
    size_t pad;
    if (cut && s->precision >= 0 && (std::size_t)s->precision < count) count = (std::size_t)s->precision;
    pad = s->width > 0 && (std::size_t)s->width > count ? (std::size_t)s->width - count : 0;
    if (!left)
        while (pad--) putChar(t, ' ');
    putText(t, piece, count);
    if (left)
        while (pad--) putChar(t, ' ');
}

void convertNumber(Text* t, const Conversion* s, double v) {
    char format[48], piece[40];
    const int whole = v == floor(v) && v == v && v != kInf && v != -kInf;
    if (v != v || v == kInf || v == -kInf) {
        strcpy(piece, v != v ? "NaN" : v < 0.0 ? "-Inf" : (strchr(s->flags, '+') ? "+Inf" : "Inf"));
        putPadded(t, s, piece, strlen(piece), 0);
        return;
    }
    switch (s->letter) {
    case 'd':
    case 'i':
    case 'u':
        if (!whole) break;
        if (fabs(v) < 9.2e18) {
            conversionFormat(format, s, "ll", 'd', s->precision);
            printText(t, format, (long long)v);
        } else {
            conversionFormat(format, s, "", 'f', 0);
            printText(t, format, v);
        }
        return;
    case 'x':
    case 'X':
    case 'o':
        if (!whole || v < 0.0 || v >= 1.8e19) break;
        conversionFormat(format, s, "ll", s->letter, s->precision);
        printText(t, format, (unsigned long long)v);
        return;
    case 'c':
    case 's':
        // A whole number is the character of that code; %s of other
        // numbers writes them as %g would (below).
        if (!whole || v < 0.0 || v >= 65536.0) break;
        piece[0] = charOf(v);
        putPadded(t, s, piece, 1, 0);
        return;
    default:  // f e g E G
        conversionFormat(format, s, "", s->letter, s->precision);
        printText(t, format, v);
        return;
    }
    // A value the conversion cannot write (a fraction under %d, %x or %c, a
    // negative one under %x) is written in the %g style under the same
    // flags, width and precision: sprintf('%d', 1.5) is "1.5".
    conversionFormat(format, s, "", 'g', s->precision);
    printText(t, format, v);
}

// Reads the escape at fmt[*pos] (a backslash) into t.
void putEscape(Text* t, const char* fmt, size_t length, size_t* pos) {
    const char from[] = "ntabfrv\\'\"", to[] = "\n\t\a\b\f\r\v\\'\"";
    const char* hit;
    char c;
    if (*pos + 1 >= length) {
        putChar(t, '\\');
        ++*pos;
        return;
    }
    c = fmt[*pos + 1];
    *pos += 2;
    if (c != '\0' && (hit = strchr(from, c)) != nullptr) {
        putChar(t, to[hit - from]);
    } else if (c >= '0' && c <= '7') {
        int v = c - '0', k;
        for (k = 0; k < 2 && *pos < length && fmt[*pos] >= '0' && fmt[*pos] <= '7'; ++k)
            v = v * 8 + (fmt[(*pos)++] - '0');
        putChar(t, (char)v);
    } else if (c == 'x' && *pos < length && strchr("0123456789abcdefABCDEF", fmt[*pos]) && fmt[*pos]) {
        int v = 0, k;
        for (k = 0; k < 2 && *pos < length && fmt[*pos] && strchr("0123456789abcdefABCDEF", fmt[*pos]); ++k) {
            const char h = fmt[(*pos)++];
            v = v * 16 + (h <= '9' ? h - '0' : (h | 0x20) - 'a' + 10);
        }
        putChar(t, (char)v);
    } else {
        putChar(t, '\\');
        putChar(t, c);
    }
}

// Parses the conversion at fmt[*pos] ('%'); 0 when it is not one. Widths
// and precisions given as '*' are -2, to be read from the arguments.
int parseConversion(const char* fmt, size_t length, size_t* pos, Conversion* s) {
    size_t p = *pos + 1;
    int f = 0;
    s->width = s->precision = -1;
    while (p < length && fmt[p] && strchr("-+ 0#", fmt[p]) && f < 6) s->flags[f++] = fmt[p++];
    s->flags[f] = '\0';
    if (p < length && fmt[p] == '*') {
        s->width = -2;
        ++p;
    } else {
        for (; p < length && fmt[p] >= '0' && fmt[p] <= '9'; ++p)
            if (s->width < 100000) s->width = (s->width < 0 ? 0 : s->width) * 10 + (fmt[p] - '0');
    }
    if (p < length && fmt[p] == '.') {
        ++p;
        s->precision = 0;
        if (p < length && fmt[p] == '*') {
            s->precision = -2;
            ++p;
        } else {
            for (; p < length && fmt[p] >= '0' && fmt[p] <= '9'; ++p)
                if (s->precision < 100000) s->precision = s->precision * 10 + (fmt[p] - '0');
        }
    }
    if (p >= length || !fmt[p] || !strchr("diufeEgGxXocs", fmt[p])) return 0;
    s->letter = fmt[p];
    *pos = p + 1;
    return 1;
}

// The format applied to the arguments' elements, repeated while elements
// remain; with elements left over no conversion, output stops at the first
// conversion that has none (its preceding text written). Without any
// elements the format is written once, its conversions empty.
void formatText(Text* out, Matrix* format, int count, Matrix* args[]) {
    Feed f;
    Text* fmt = openText();
    size_t pos;
    int k, total, data, used;
    total = countOf(format);
    for (k = 0; k < total; ++k) putChar(fmt, charOf(format->pr[k]));
    f.args = args;
    f.count = count;
    f.arg = f.next = 0;
    data = feedLeft(&f);
    if (!reserveText(out, 0)) return;
    out->text[out->length] = '\0';
    do {
        used = 0;
        for (pos = 0; pos < fmt->length;) {
            const char c = fmt->text[pos];
            Conversion s;
            if (c == '\\') {
                putEscape(out, fmt->text, fmt->length, &pos);
                continue;
            }
            if (c == '%' && pos + 1 < fmt->length && fmt->text[pos + 1] == '%') {
                putChar(out, '%');
                pos += 2;
                continue;
            }
            if (c != '%' || !parseConversion(fmt->text, fmt->length, &pos, &s)) {
                putChar(out, c);
                ++pos;
                continue;
            }
            if (!data) continue;
            if (s.width == -2) {
                if (!feedLeft(&f)) goto done;
                s.width = (int)fmin(fabs(feedNumber(&f)), 100000.0);
            }
            if (s.precision == -2) {
                if (!feedLeft(&f)) goto done;
                s.precision = (int)fmin(fabs(feedNumber(&f)), 100000.0);
            }
            if (!feedLeft(&f)) goto done;
            used = 1;
            if (s.letter == 's' && feedIsText(&f)) {
                Matrix* a = f.args[f.arg];
                const int last = countOf(a);
                Text* piece = openText();
                for (; f.next < last; ++f.next) putChar(piece, charOf(a->pr[f.next]));
                if (!piece->failed) putPadded(out, &s, piece->text, piece->length, 1);
                out->failed |= piece->failed;
                releaseText(piece);
            } else {
                convertNumber(out, &s, feedNumber(&f));
            }
        }
    } while (data && used && feedLeft(&f));
done:
    out->failed |= fmt->failed;
    releaseText(fmt);
}

// The format applied to the arguments, in a text of the pool; an
// allocation that failed on the way is reported.
Text* formatted(Matrix* format, int count, Matrix* args[]) {
    beginTexts();
    Text* out = openText();
    formatText(out, format, count, args);
    if (out->failed) closeTexts();
    return out;
}

}  // namespace

namespace vrtc {

const char* formatMessage(Matrix* format, int count, Matrix* args[]) {
    Text* out = formatted(format, count, args);
    // Fixed storage, as the report path needs (no release on the way out);
    // a report keeps fewer characters than this holds.
    static char text[256];
    const size_t kept = out->length < sizeof text - 1 ? out->length : sizeof text - 1;
    memmove(text, out->text, kept);
    text[kept] = '\0';
    closeTexts();
    return text;
}

}  // namespace vrtc

extern "C" {

void vrtcNum2str(Matrix* dst, Matrix* a, Matrix* how) { num2str(dst, a, how); }

void vrtcSprintf(Matrix* dst, Matrix* format, int count, Matrix* args[]) {
    Text* out = formatted(format, count, args);
    if (out->length == 0)
        rowText(dst, nullptr, 0);  // the language's empty result is 1x0
    else
        setText(dst, 1, (int)out->length, out->text);
    closeTexts();
}

int vrtcFprintf(Matrix* format, int count, Matrix* args[]) {
    // fprintf(fid, format, ...): the output streams 1 and 2 both go to the
    // host's output; a number is never a format.
    if (format->string_flag != 1 && !(format->flags & NEVER_SET) && countOf(format) == 1 && count > 0) {
        if (format->pr[0] != 1.0 && format->pr[0] != 2.0)
            fail("fprintf: only the output streams 1 and 2 can be written");
        format = args[0];
        ++args;
        --count;
    }
    Text* out = formatted(format, count, args);
    // vrtPuts writes up to a NUL: write the pieces between them
    for (size_t at = 0; at < out->length; at += strlen(out->text + at) + 1) vrtPuts(out->text + at);
    const int written = (int)out->length;
    closeTexts();
    return written;
}

void vrtcErrorFormat(Matrix* format, int count, Matrix* args[]) {
    // error(id, format, ...): the identifier goes with the report, not
    // into its text.
    char id[kIdentifierSize];
    if (count > 0 && identifierOf(format, id)) {
        format = args[0];
        ++args;
        --count;
    }
    const char* text = formatMessage(format, count, args);
    if (text[0] != '\0') raise(text, id[0] != '\0' ? id : nullptr);  // an empty message raises nothing
}

int vrtcCaseMatch(Matrix* value, Matrix* candidate) {
    const int count = countOf(value), texts = (value->string_flag == 1) + (candidate->string_flag == 1);
    if (value->string_flag != 1 && count != 1)
        fail("SWITCH expression must be a scalar or a string constant");
    if (texts) return texts == 2 && vrtStrcmp(value, candidate);
    if (countOf(candidate) != 1) return 0;
    return value->pr[0] == candidate->pr[0] &&
           (vrtcIsComplex(value) ? value->pi[0] : 0.0) ==
               (vrtcIsComplex(candidate) ? candidate->pi[0] : 0.0);
}

}  // extern "C"
