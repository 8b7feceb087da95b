// Text functions of texts and cells of texts that the other families do
// not hold: blanks, deblank, strvcat, strfind, strtok, isspace, isstrprop,
// strncmp/strncmpi, contains/startsWith/endsWith, newline, upper/lower of
// cells, and the conversions between numbers and their digits in a base
// (dec2bin, dec2hex, dec2base, bin2dec, hex2dec, base2dec).
//
// One entry point, vrtcStrings, takes the operation's code. Arguments may
// be any value (a record that carries a box or not): each operation
// checks the kinds and raises the language's error. Results are built in
// records of a frame of the call's own and moved into the destinations at
// the end, so a destination may be an argument and a report on the way
// releases everything built so far. Characters are compared by code, and
// the classes of isstrprop are those of the ASCII codes.
#include <cmath>
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

const char* const kNames[VRTC_SG_COUNT] = {
    "blanks",  "deblank",   "strvcat",  "strfind", "strtok",  "isspace",  "isstrprop", "strncmp",
    "strncmpi", "contains", "startsWith", "endsWith", "newline", "dec2bin", "dec2hex",  "dec2base",
    "bin2dec", "hex2dec",  "base2dec", "upper",   "lower",
};

[[noreturn]] void refuse(int op, const char* what) {
    vrt::Message msg;
    msg << kNames[op] << ": " << what;
    fail(msg.text());
}

bool isCell(const Matrix* a) { return vrtcKind(a) == VRTC_CELL; }
int cellCount(const Matrix* c) { return vrtcBoxOf(c)->m * vrtcBoxOf(c)->n; }
Matrix* item(const Matrix* c, int k) { return &vrtcBoxOf(c)->items[k]; }
// A text (any shape), never a box and set.
bool isText(const Matrix* a) { return !vrtcIsBoxed(a) && !(a->flags & NEVER_SET) && a->string_flag == 1; }

// A text row, or the rows of a text that the caller reads one by one.
void needRowText(int op, const Matrix* a) {
    if (!isRowText(a)) refuse(op, "the argument must be a text or a cell array of texts");
}

// The whitespace of the language: blank, tab, newline, vertical tab, form
// feed, carriage return.
bool isBlank(double c) { return c == ' ' || (c >= 9 && c <= 13); }

// dst = an m x n matrix of zeros (logical results, positions, numbers),
// in the language's empty shapes (1x0, 0x3) when it has no elements.
void numbersOf(Matrix* dst, int m, int n) {
    vrtcFree(dst);
    if (m * n == 0) {
        *dst = vrtInitialMatrix;
        dst->m = m, dst->n = n;
        return;
    }
    vrtZerosMN(dst, m, n);
}

void truthOf(Matrix* dst, bool v) {
    numbersOf(dst, 1, 1);
    dst->pr[0] = v ? 1.0 : 0.0;
}

// dst = fn(a) for a text, or a cell of a's shape holding fn of each of its
// texts.
template <class Fn>
void eachText(int op, Matrix* dst, Matrix* a, Fn fn) {
    if (!isCell(a)) {
        fn(dst, a);
        return;
    }
    const int count = cellCount(a);
    // Read before the new box replaces whatever dst held (dst is a
    // record of the frame, never a).
    VrtcBox* out = vrtcNewBox(dst, VRTC_CELL, vrtcBoxOf(a)->m, vrtcBoxOf(a)->n, 0);
    for (int k = 0; k < count; ++k) {
        Matrix* t = item(a, k);
        if (!isText(t) && countOf(t) != 0) refuse(op, "the cell array must hold texts only");
        fn(&out->items[k], t);
    }
}

// ---- Blanks --------------------------------------------------------------------

int wholeCount(int op, Matrix* a, const char* what) {
    Matrix* v = vrtcNumeric(a);
    if (countOf(v) != 1 || vrtcIsComplex(v) || !(v->pr[0] >= 0.0) ||
        v->pr[0] != std::floor(v->pr[0]) || v->pr[0] > 2147483647.0)
        refuse(op, what);
    return static_cast<int>(v->pr[0]);
}

void blanks(Matrix* dst, Matrix* n) {
    const int count = wholeCount(VRTC_SG_BLANKS, n, "N must be a non-negative integer");
    checkSize(1, count);
    rowText(dst, nullptr, 0);
    if (count == 0) return;
    vrtAllocateMatrix(dst, 1, count);
    for (int k = 0; k < count; ++k) dst->pr[k] = ' ';
    dst->string_flag = 1;
}

// deblank: the trailing columns that hold only whitespace and NULs go.
void deblank(Matrix* dst, Matrix* a) {
    if (!isText(a)) {
        if (countOf(a) != 0) refuse(VRTC_SG_DEBLANK, "the argument must be a text or a cell array of texts");
        rowText(dst, nullptr, 0);
        return;
    }
    const int m = a->m, n = a->n;
    int keep = n;
    for (; keep > 0; --keep) {
        bool blank = true;
        for (int i = 0; i < m && blank; ++i) {
            const double c = a->pr[static_cast<std::size_t>(keep - 1) * m + i];
            blank = isBlank(c) || c == 0.0;
        }
        if (!blank) break;
    }
    if (m <= 1 || keep == 0) {
        rowText(dst, a->pr, m == 0 ? 0 : keep);
        return;
    }
    vrtAllocateMatrix(dst, m, keep);
    std::memcpy(dst->pr, a->pr, static_cast<std::size_t>(m) * keep * sizeof(double));
    dst->string_flag = 1;
}

// strvcat: the rows of every argument (texts, numbers as codes, the texts
// of cells) stacked, the empty ones left out, padded on the right.
void strvcat(Matrix* dst, int count, Matrix* args[]) {
    int rows = 0, width = 0;
    // Two passes: the shape, then the characters.
    for (int pass = 0; pass < 2; ++pass) {
        int row = 0;
        const auto add = [&](Matrix* t) {
            if (vrtcIsBoxed(t)) refuse(VRTC_SG_STRVCAT, "the arguments must be texts, numbers or cells of texts");
            const int m = countOf(t) == 0 ? 0 : t->m, n = countOf(t) == 0 ? 0 : t->n;
            for (int i = 0; i < m; ++i) {
                if (pass == 0) {
                    width = n > width ? n : width;
                } else {
                    for (int j = 0; j < n; ++j) dst->pr[static_cast<std::size_t>(j) * rows + row] = t->pr[static_cast<std::size_t>(j) * m + i];
                }
                ++row;
            }
        };
        for (int k = 0; k < count; ++k) {
            if (isCell(args[k]))
                for (int e = 0; e < cellCount(args[k]); ++e) add(item(args[k], e));
            else
                add(args[k]);
        }
        if (pass == 0) {
            rows = row;
            if (rows == 0 || width == 0) {
                rowText(dst, nullptr, 0);
                dst->m = 0;
                return;
            }
            checkSize(rows, width);
            vrtcFree(dst);
            vrtAllocateMatrix(dst, rows, width);
            for (int k = 0; k < rows * width; ++k) dst->pr[k] = ' ';
            dst->string_flag = 1;
        }
    }
}

// ---- Searches --------------------------------------------------------------------

bool sameCode(double a, double b, bool fold) {
    if (fold && a >= 'A' && a <= 'Z') a += 'a' - 'A';
    if (fold && b >= 'A' && b <= 'Z') b += 'a' - 'A';
    return a == b;
}

// Whether pattern p occurs in text s at position at.
bool occursAt(const Matrix* s, int sn, const Matrix* p, int pn, int at, bool fold) {
    if (at < 0 || at + pn > sn) return false;
    for (int k = 0; k < pn; ++k)
        if (!sameCode(s->pr[at + k], p->pr[k], fold)) return false;
    return true;
}

// strfind: every position (1-based) where the pattern starts, overlapping
// matches too; a row, 1x0 when there is none.
void strfind(Matrix* dst, Matrix* s, Matrix* p) {
    needRowText(VRTC_SG_STRFIND, s);
    const int sn = countOf(s), pn = countOf(p);
    int found = 0;
    for (int at = 0; pn > 0 && at + pn <= sn; ++at) found += occursAt(s, sn, p, pn, at, false);
    numbersOf(dst, 1, found);
    found = 0;
    for (int at = 0; pn > 0 && at + pn <= sn; ++at)
        if (occursAt(s, sn, p, pn, at, false)) dst->pr[found++] = at + 1;
}

bool inSet(double c, Matrix* set) {
    if (set == nullptr) return isBlank(c) || c == 0.0;
    for (int k = 0; k < countOf(set); ++k)
        if (set->pr[k] == c) return true;
    return false;
}

// strtok: the first token after leading delimiters, and the rest from the
// delimiter that ends it.
void strtok(Matrix* token, Matrix* rest, Matrix* s, Matrix* delimiters) {
    needRowText(VRTC_SG_STRTOK, s);
    const int n = countOf(s);
    int from = 0;
    while (from < n && inSet(s->pr[from], delimiters)) ++from;
    int to = from;
    while (to < n && !inSet(s->pr[to], delimiters)) ++to;
    rowText(token, s->pr + (from < n ? from : 0), to - from);
    if (rest != nullptr) rowText(rest, to < n ? s->pr + to : nullptr, n - to);
}

// ---- Classes of characters ---------------------------------------------------------

bool inClass(int which, double c) {
    const bool ascii = c >= 0 && c < 128 && c == std::floor(c);
    const int k = ascii ? static_cast<int>(c) : -1;
    const bool upper = k >= 'A' && k <= 'Z', lower = k >= 'a' && k <= 'z', digit = k >= '0' && k <= '9';
    switch (which) {
    case 0: return upper || lower;                                      // alpha
    case 1: return digit;                                               // digit
    case 2: return upper || lower || digit;                             // alphanum
    case 3: return upper;                                               // upper
    case 4: return lower;                                               // lower
    case 5: return isBlank(c);                                          // wspace
    case 6: return k > 32 && k < 127 && !(upper || lower || digit);     // punct
    case 7: return (k >= 0 && k < 32) || k == 127;                      // cntrl
    case 8: return digit || (k >= 'a' && k <= 'f') || (k >= 'A' && k <= 'F');  // xdigit
    case 9: return k > 32 && k < 127;                                   // graphic
    default: return k >= 32 && k < 127;                                 // print
    }
}

int classOf(Matrix* type) {
    static const char* const names[] = {"alpha", "digit", "alphanum", "upper", "lower", "wspace",
                                        "punct", "cntrl", "xdigit",   "graphic", "print"};
    for (int k = 0; k < 11; ++k)
        if (textIs(type, names[k], false)) return k;
    if (textIs(type, "graph", false)) return 9;
    refuse(VRTC_SG_ISSTRPROP, "unknown character class");
}

// Element by element, any array of codes: a logical of its shape.
void classes(Matrix* dst, Matrix* a, int which) {
    if (vrtcIsBoxed(a)) refuse(VRTC_SG_ISSTRPROP, "the argument must be a text, numbers or a cell array");
    const int m = vrtcRows(a), n = vrtcColumns(a);
    numbersOf(dst, m, n);
    for (int k = 0; k < m * n; ++k) dst->pr[k] = inClass(which, a->pr[k]);
}

// ---- Comparisons -------------------------------------------------------------------

// The first n characters of two texts agree (a text shorter than n must
// be the whole of the other).
bool sameStart(Matrix* a, Matrix* b, int n, bool fold) {
    if (!isText(a) || !isText(b) || (a->m > 1 && countOf(a) > 0) || (b->m > 1 && countOf(b) > 0)) return false;
    const int an = countOf(a), bn = countOf(b);
    const int la = an < n ? an : n, lb = bn < n ? bn : n;
    if (la != lb) return false;
    for (int k = 0; k < la; ++k)
        if (!sameCode(a->pr[k], b->pr[k], fold)) return false;
    return true;
}

void strncmp(Matrix* dst, Matrix* a, Matrix* b, Matrix* count, bool fold) {
    const int op = fold ? VRTC_SG_STRNCMPI : VRTC_SG_STRNCMP;
    const int n = wholeCount(op, count, "N must be a positive integer");
    if (n == 0) refuse(op, "N must be a positive integer");
    const bool ca = isCell(a), cb = isCell(b);
    int m = 1, cols = 1;
    if (ca && cb) {
        const int na = cellCount(a), nb = cellCount(b);
        if (na != 1 && nb != 1 && (vrtcRows(a) != vrtcRows(b) || vrtcColumns(a) != vrtcColumns(b)))
            refuse(op, "nonconformant cell arrays");
        Matrix* big = na == 1 ? b : a;
        m = vrtcRows(big), cols = vrtcColumns(big);
    } else if (ca || cb) {
        m = vrtcRows(ca ? a : b), cols = vrtcColumns(ca ? a : b);
    }
    numbersOf(dst, m, cols);
    for (int k = 0; k < m * cols; ++k) {
        Matrix* x = ca ? item(a, cellCount(a) == 1 ? 0 : k) : a;
        Matrix* y = cb ? item(b, cellCount(b) == 1 ? 0 : k) : b;
        dst->pr[k] = sameStart(x, y, n, fold);
    }
}

// contains, startsWith, endsWith: texts (a text or a cell of them) against
// patterns (the same), 'IgnoreCase' and its truth after them.
void patternTest(Matrix* dst, int op, int count, Matrix* args[]) {
    Matrix *s = args[0], *p = args[1];
    bool fold = false;
    if (count == 3 || count > 4) refuse(op, "the options come in pairs");
    if (count == 4) {
        if (!textIs(args[2], "ignorecase", true)) refuse(op, "the only option is 'IgnoreCase'");
        Matrix* v = vrtcNumeric(args[3]);
        if (countOf(v) != 1) refuse(op, "'IgnoreCase' takes a true or false");
        fold = v->pr[0] != 0.0;
    }
    const bool ps = isCell(p);
    const int patterns = ps ? cellCount(p) : 1;
    for (int k = 0; k < patterns; ++k)
        if (!isRowText(ps ? item(p, k) : p)) refuse(op, "the pattern must be a text or a cell array of texts");
    const auto test = [&](Matrix* t) {
        if (!isRowText(t)) refuse(op, "the first argument must be a text or a cell array of texts");
        const int tn = countOf(t);
        for (int k = 0; k < patterns; ++k) {
            Matrix* q = ps ? item(p, k) : p;
            const int qn = countOf(q);
            if (op == VRTC_SG_STARTSWITH && occursAt(t, tn, q, qn, 0, fold)) return true;
            if (op == VRTC_SG_ENDSWITH && occursAt(t, tn, q, qn, tn - qn, fold)) return true;
            if (op == VRTC_SG_CONTAINS)
                for (int at = 0; at + qn <= tn; ++at)
                    if (occursAt(t, tn, q, qn, at, fold)) return true;
        }
        return false;
    };
    if (!isCell(s)) {
        truthOf(dst, test(s));
        return;
    }
    // The texts' truths are found first: dst is a record of the frame.
    numbersOf(dst, vrtcRows(s), vrtcColumns(s));
    for (int k = 0; k < cellCount(s); ++k) dst->pr[k] = test(item(s, k));
}

// upper and lower of a text's letters (ASCII).
void changeCase(Matrix* dst, Matrix* a, bool up) {
    if (!isText(a)) {
        if (countOf(a) != 0) refuse(up ? VRTC_SG_UPPER : VRTC_SG_LOWER, "the cell array must hold texts only");
        rowText(dst, nullptr, 0);
        return;
    }
    const int m = a->m, n = a->n;
    if (m * n == 0) {
        rowText(dst, nullptr, 0);
        return;
    }
    vrtAllocateMatrix(dst, m, n);
    for (int k = 0; k < m * n; ++k) {
        double c = a->pr[k];
        if (up && c >= 'a' && c <= 'z') c -= 'a' - 'A';
        if (!up && c >= 'A' && c <= 'Z') c += 'a' - 'A';
        dst->pr[k] = c;
    }
    dst->string_flag = 1;
}

// ---- Numbers in a base ----------------------------------------------------------------

const char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

// The symbols of a base: 2..36 of kDigits, or a text of distinct symbols.
int symbolsOf(int op, Matrix* base, double* symbols) {
    if (isText(base)) {
        const int n = countOf(base);
        if (n < 2 || n > 36) refuse(op, "the symbols of the base must be 2 to 36 characters");
        for (int k = 0; k < n; ++k) {
            if (isBlank(base->pr[k])) refuse(op, "the symbols of the base may not be whitespace");
            for (int j = 0; j < k; ++j)
                if (base->pr[j] == base->pr[k]) refuse(op, "the symbols of the base must differ");
            symbols[k] = base->pr[k];
        }
        return n;
    }
    Matrix* b = vrtcNumeric(base);
    if (countOf(b) != 1 || !(b->pr[0] >= 2.0 && b->pr[0] <= 36.0) || b->pr[0] != std::floor(b->pr[0]))
        refuse(op, "BASE must be an integer from 2 to 36 or a text of symbols");
    const int n = static_cast<int>(b->pr[0]);
    for (int k = 0; k < n; ++k) symbols[k] = kDigits[k];
    return n;
}

// dec2bin, dec2hex, dec2base: a row of digits per element (in column
// order), all of one width (at least `least`), zeros on the left.
void toBase(Matrix* dst, int op, Matrix* d, int base, const double* symbols, Matrix* least) {
    Matrix* v = vrtcNumeric(d);
    const int count = countOf(v);
    int width = least != nullptr ? wholeCount(op, least, "the number of digits must be a non-negative integer") : 0;
    for (int k = 0; k < count; ++k) {
        double x = v->pr[k];
        if (!(x >= 0.0) || x != std::floor(x) || x >= 9007199254740992.0)
            refuse(op, "D must be a non-negative integer smaller than 2^53");
        int digits = 1;
        while ((x = (x - std::fmod(x, base)) / base) > 0.0) ++digits;
        width = digits > width ? digits : width;
    }
    if (count == 0) {
        rowText(dst, nullptr, 0);
        dst->m = 0;
        return;
    }
    checkSize(count, width);
    vrtAllocateMatrix(dst, count, width);
    dst->string_flag = 1;
    for (int k = 0; k < count; ++k) {
        double x = v->pr[k];
        for (int j = width - 1; j >= 0; --j) {
            const double r = std::fmod(x, base);
            dst->pr[static_cast<std::size_t>(j) * count + k] = symbols[static_cast<int>(r)];
            x = (x - r) / base;
        }
    }
}

// bin2dec, hex2dec, base2dec: the number each text row (or text of a
// cell) writes in the base, blanks skipped; NaN for a row with another
// sign. A column, one number per row.
void fromBase(Matrix* dst, int op, Matrix* s, int base, const double* symbols, bool folded) {
    const bool cell = isCell(s);
    if (!cell && !isText(s) && countOf(s) != 0) refuse(op, "the argument must be a text or a cell array of texts");
    const int rows = cell ? cellCount(s) : (countOf(s) == 0 ? 0 : s->m);
    numbersOf(dst, rows, rows == 0 ? 0 : 1);
    for (int i = 0; i < rows; ++i) {
        Matrix* t = cell ? item(s, i) : s;
        if (cell && !isRowText(t)) refuse(op, "the cell array must hold texts only");
        const int m = cell ? 1 : s->m, n = countOf(t) == 0 ? 0 : (cell ? countOf(t) : s->n), row = cell ? 0 : i;
        double value = 0.0;
        bool any = false;
        for (int j = 0; j < n; ++j) {
            double c = t->pr[static_cast<std::size_t>(j) * m + row];
            if (c == ' ') continue;
            if (folded && c >= 'a' && c <= 'z') c -= 'a' - 'A';
            int digit = -1;
            for (int k = 0; k < base && digit < 0; ++k)
                if (symbols[k] == c) digit = k;
            if (digit < 0) {
                value = std::nan("");
                break;
            }
            value = value * base + digit;
            any = true;
        }
        dst->pr[i] = any || value != value ? value : std::nan("");
    }
}

}  // namespace

extern "C" {

void vrtcStrings(int nout, Matrix* out[], int op, int count, Matrix* args[]) {
    if (op < 0 || op >= VRTC_SG_COUNT) fail("vrtcStrings: unknown operation");
    VrtcFrame frame;
    // r[0], r[1] the results; r[2] the second result of one text of a cell.
    Matrix* r = vrtcEnterFrame(&frame, 3);
    Matrix* a = count > 0 ? args[0] : nullptr;
    double symbols[36];
    switch (op) {
    case VRTC_SG_BLANKS: blanks(&r[0], a); break;
    case VRTC_SG_DEBLANK: eachText(op, &r[0], a, deblank); break;
    case VRTC_SG_STRVCAT: strvcat(&r[0], count, args); break;
    case VRTC_SG_STRFIND:
        if (!isRowText(args[1])) refuse(op, "the pattern must be a text");
        eachText(op, &r[0], a, [&](Matrix* d, Matrix* t) { strfind(d, t, args[1]); });
        break;
    case VRTC_SG_STRTOK: {
        Matrix* delimiters = count > 1 ? args[1] : nullptr;
        if (delimiters != nullptr && (vrtcIsBoxed(delimiters) || (delimiters->flags & NEVER_SET))) refuse(op, "the delimiters must be a text");
        if (!isCell(a)) {
            strtok(&r[0], nout > 1 ? &r[1] : nullptr, a, delimiters);
            break;
        }
        const VrtcBox* texts = vrtcBoxOf(a);
        vrtcNewBox(&r[0], VRTC_CELL, texts->m, texts->n, 0);
        if (nout > 1) vrtcNewBox(&r[1], VRTC_CELL, texts->m, texts->n, 0);
        for (int k = 0; k < cellCount(a); ++k)
            strtok(item(&r[0], k), nout > 1 ? item(&r[1], k) : nullptr, item(a, k), delimiters);
        break;
    }
    case VRTC_SG_ISSPACE:
        if (vrtcIsBoxed(a)) refuse(op, "the argument must be a text");
        numbersOf(&r[0], vrtcRows(a), vrtcColumns(a));
        if (isText(a))
            for (int k = 0; k < countOf(a); ++k) r[0].pr[k] = isBlank(a->pr[k]);
        break;
    case VRTC_SG_ISSTRPROP: {
        const int which = classOf(args[1]);
        eachText(op, &r[0], a, [&](Matrix* d, Matrix* t) { classes(d, t, which); });
        break;
    }
    case VRTC_SG_STRNCMP:
    case VRTC_SG_STRNCMPI: strncmp(&r[0], a, args[1], args[2], op == VRTC_SG_STRNCMPI); break;
    case VRTC_SG_CONTAINS:
    case VRTC_SG_STARTSWITH:
    case VRTC_SG_ENDSWITH: patternTest(&r[0], op, count, args); break;
    case VRTC_SG_NEWLINE: {
        const double code = '\n';
        rowText(&r[0], &code, 1);
        break;
    }
    case VRTC_SG_DEC2BIN:
    case VRTC_SG_DEC2HEX: {
        const int base = op == VRTC_SG_DEC2BIN ? 2 : 16;
        for (int k = 0; k < base; ++k) symbols[k] = kDigits[k];
        toBase(&r[0], op, a, base, symbols, count > 1 ? args[1] : nullptr);
        break;
    }
    case VRTC_SG_DEC2BASE: {
        const int base = symbolsOf(op, args[1], symbols);
        toBase(&r[0], op, a, base, symbols, count > 2 ? args[2] : nullptr);
        break;
    }
    case VRTC_SG_BIN2DEC:
    case VRTC_SG_HEX2DEC: {
        const int base = op == VRTC_SG_BIN2DEC ? 2 : 16;
        for (int k = 0; k < base; ++k) symbols[k] = kDigits[k];
        fromBase(&r[0], op, a, base, symbols, true);
        break;
    }
    case VRTC_SG_BASE2DEC: {
        const int base = symbolsOf(op, args[1], symbols);
        fromBase(&r[0], op, a, base, symbols, !isText(args[1]));
        break;
    }
    case VRTC_SG_UPPER:
    case VRTC_SG_LOWER:
        // Numbers are their own upper and lower case.
        if (!isCell(a) && !isText(a))
            vrtcCopy(&r[0], vrtcNumeric(a));
        else
            eachText(op, &r[0], a, [&](Matrix* d, Matrix* t) { changeCase(d, t, op == VRTC_SG_UPPER); });
        break;
    }
    for (int k = 0; k < nout && k < 2; ++k)
        if (out[k] != nullptr) vrtcMove(out[k], &r[k]);
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
