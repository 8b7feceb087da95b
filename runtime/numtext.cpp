// The standard functions of numbers, small linear algebra, texts and time
// (vrtcNumtext): inv, det, trace, dot, cross, kron, rank (by the
// singular values of linalg.cpp), log2, nthroot,
// hypot, factorial, nchoosek, primes, isprime, gcd, lcm, mat2str,
// int2str, str2double, str2num, strrep, strtrim, tic, toc, rand, randn,
// randi, rng and randperm. The linear algebra takes complex operands; the others
// refuse them by name. Every sum runs left to right in double, as sum does.
//
// The random functions draw from the Mersenne Twister, seeded as the
// language seeds its default generator: rand gives the language's numbers
// for a seed, on every target (randn and randperm use the same stream in
// ways of their own).
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <random>
#include <utility>

#ifdef _WIN32
#include <windows.h>
#else
#include <time.h>
#endif

#include "crt.hpp"
#include "diag/message.hpp"
#include "expand.hpp"

using namespace vrtc;

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

const char* const kNames[] = {"inv",      "det",      "trace",   "dot",     "cross",      "kron",
                              "rank",     "log2",     "factorial", "nchoosek", "primes",    "isprime",
                              "mat2str",  "int2str",  "str2double", "str2num", "strrep",    "strtrim",
                              "tic",      "toc",      "rand",    "randn",   "randi",
                              "rng",      "randperm"};
static_assert(sizeof kNames / sizeof kNames[0] == VRTC_NT_COUNT, "a name per operation");

[[noreturn]] void report(int op, const char* what) {
    vrt::Message msg;
    msg << kNames[op] << ": " << what;
    fail(msg.text());
}

int rowsOf(Matrix* a) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    return m;
}
int colsOf(Matrix* a) {
    int m, n;
    vrtGetMatrixSize(&m, &n, a);
    return n;
}

// The operation's real argument (complex ones are refused).
Matrix* realArg(int op, Matrix* a) {
    if (vrtcIsComplex(a)) report(op, "complex arguments are not supported");
    return a;
}

bool isInteger(double x) { return std::isfinite(x) && x == std::floor(x); }

// Writes an empty of rows x cols into dst (Result keeps 0x0 only).
void emptyOf(Matrix* dst, int rows, int cols) {
    vrtcFree(dst);
    *dst = vrtInitialMatrix;
    dst->m = rows;
    dst->n = cols;
}

// dst = the real number x, whatever dst held.
void scalarResult(Matrix* dst, double x) {
    vrtcFree(dst);
    vrtCreateRealScalar(dst, x);
}

// ---- Linear algebra ------------------------------------------------------------

// The operations run on double for real operands and on Cx for complex
// ones: one algorithm each, in the element type's arithmetic.
double mag(double x) { return std::fabs(x); }
double mag(Cx x) { return magnitude(x.re, x.im); }
double conjOf(double x) { return x; }
Cx conjOf(Cx x) { return {x.re, -x.im}; }

template <class T>
T num(double re);
template <>
double num<double>(double re) { return re; }
template <>
Cx num<Cx>(double re) { return {re, 0.0}; }

// Element k of a record (a real one read as complex has zero imaginary parts).
template <class T>
T at(Matrix* a, int k);
template <>
double at<double>(Matrix* a, int k) { return a->pr[k]; }
template <>
Cx at<Cx>(Matrix* a, int k) { return {a->pr[k], vrtcIsComplex(a) ? a->pi[k] : 0.0}; }

void put(Matrix* r, int k, double x) { r->pr[k] = x; }
void put(Matrix* r, int k, Cx x) {
    r->pr[k] = x.re;
    r->pi[k] = x.im;
}

bool anyComplex(Matrix* a, Matrix* b) { return vrtcIsComplex(a) || (b != nullptr && vrtcIsComplex(b)); }
template <class T>
constexpr int complexity() { return sizeof(T) == sizeof(Cx) ? 1 : 0; }

int squareOrder(int op, Matrix* a) {
    const int m = rowsOf(a), n = colsOf(a);
    if (m != n) report(op, "Matrix must be square.");
    return n;
}

// A scratch copy of a's m*n elements, and room for `extra` pivot positions after them.
template <class T>
T* workCopy(Matrix* a, int count, int extra, int** perm) {
    Matrix* w = scratch(0);
    const int doubles = count * static_cast<int>(sizeof(T) / sizeof(double));
    vrtAllocateMatrix(w, doubles + extra + 1, 1);
    T* v = reinterpret_cast<T*>(w->pr);
    for (int k = 0; k < count; ++k) v[k] = at<T>(a, k);
    if (perm) *perm = reinterpret_cast<int*>(w->pr + doubles);
    return v;
}

// LU by partial pivoting of the n x n copy w (column-major) in place (the
// largest magnitude in the column, the first of equals); returns the sign
// of the row permutation, 0 when a pivot is zero.
template <class T>
int factor(T* w, int n, int* perm) {
    int sign = 1;
    for (int k = 0; k < n; ++k) perm[k] = k;
    for (int k = 0; k < n; ++k) {
        int p = k;
        for (int i = k + 1; i < n; ++i)
            if (mag(w[i + k * n]) > mag(w[p + k * n])) p = i;
        if (mag(w[p + k * n]) == 0.0) return 0;
        if (p != k) {
            for (int j = 0; j < n; ++j) std::swap(w[k + j * n], w[p + j * n]);
            std::swap(perm[k], perm[p]);
            sign = -sign;
        }
        for (int i = k + 1; i < n; ++i) {
            const T l = w[i + k * n] / w[k + k * n];
            w[i + k * n] = l;
            for (int j = k + 1; j < n; ++j) w[i + j * n] = w[i + j * n] - l * w[k + j * n];
        }
    }
    return sign;
}

// The product of the pivots, left to right, times the permutation's sign.
template <class T>
void det(Matrix* dst, Matrix* a) {
    const int n = squareOrder(VRTC_NT_DET, a);
    T d = num<T>(1.0);
    if (n > 0) {
        beginScratch();
        int* perm;
        T* w = workCopy<T>(a, n * n, n, &perm);
        const int sign = factor(w, n, perm);
        d = num<T>(sign);
        if (sign != 0)
            for (int k = 0; k < n; ++k) d = d * w[k + k * n];
        releaseScratch();
    }
    Result r(dst, dst == a, false, 1, 1, complexity<T>());
    put(r.get(), 0, d);
    r.finish();
}

template <class T>
void inv(Matrix* dst, Matrix* a) {
    const int n = squareOrder(VRTC_NT_INV, a);
    if (n == 0) return emptyOf(dst, 0, 0);
    beginScratch();
    int* perm;
    T* w = workCopy<T>(a, n * n, n, &perm);
    const int sign = factor(w, n, perm);
    // The columns are solved in a copy of their own: dst may be a, whose
    // elements workCopy has already read.
    T* x = workCopy<T>(a, n * n, 0, nullptr);
    if (sign == 0) {
        vrtPuts("warning: Matrix is singular to working precision.\n");
        for (int k = 0; k < n * n; ++k) x[k] = num<T>(kInf);
    } else {
        // Column j of the inverse solves L U x = P e_j.
        for (int j = 0; j < n; ++j) {
            T* col = x + static_cast<std::size_t>(j) * n;
            for (int i = 0; i < n; ++i) col[i] = num<T>(perm[i] == j ? 1.0 : 0.0);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < i; ++k) col[i] = col[i] - w[i + k * n] * col[k];
            for (int i = n - 1; i >= 0; --i) {
                for (int k = i + 1; k < n; ++k) col[i] = col[i] - w[i + k * n] * col[k];
                col[i] = col[i] / w[i + i * n];
            }
        }
    }
    Result r(dst, dst == a, false, n, n, complexity<T>());
    for (int k = 0; k < n * n; ++k) put(r.get(), k, x[k]);
    releaseScratch();
    r.finish();
}

template <class T>
void trace(Matrix* dst, Matrix* a) {
    const int n = squareOrder(VRTC_NT_TRACE, a);
    T s = num<T>(0.0);
    for (int k = 0; k < n; ++k) s = s + at<T>(a, k + k * n);
    Result r(dst, dst == a, false, 1, 1, complexity<T>());
    put(r.get(), 0, s);
    r.finish();
}

// dot of two vectors of one length, or of two matrices of one shape along
// dim (1: column by column, 2: row by row; 0: the first, or a vector's
// own): the sum of conj(a) .* b, left to right.
template <class T>
void dot(Matrix* dst, Matrix* a, Matrix* b, int dim) {
    const int m = rowsOf(a), n = colsOf(a), bm = rowsOf(b), bn = colsOf(b);
    const bool vectors = dim == 0 && (m == 1 || n == 1) && (bm == 1 || bn == 1);
    if (vectors ? m * n != bm * bn : (m != bm || n != bn)) report(VRTC_NT_DOT, "Vectors must be the same length.");
    if (vectors) dim = m == 1 && bm == 1 ? 2 : 1;
    if (dim == 0) dim = 1;
    // Element k of group g is at g * groupStep + k * step.
    const int len = vectors ? m * n : dim == 1 ? m : n, groups = vectors ? 1 : dim == 1 ? n : m;
    const int step = vectors || dim == 1 ? 1 : m, groupStep = vectors ? 0 : dim == 1 ? m : 1;
    Result r(dst, dst == a || dst == b, false, dim == 1 || vectors ? 1 : groups, dim == 1 || vectors ? groups : 1,
             complexity<T>());
    for (int g = 0; g < groups; ++g) {
        T s = num<T>(0.0);
        for (int k = 0; k < len; ++k) {
            const int at0 = g * groupStep + k * step;
            s = s + conjOf(at<T>(a, at0)) * at<T>(b, at0);
        }
        put(r.get(), g, s);
    }
    r.finish();
}

template <class T>
void cross(Matrix* dst, Matrix* a, Matrix* b) {
    const int m = rowsOf(a), n = colsOf(a);
    if (m * n != 3 || rowsOf(b) * colsOf(b) != 3 || (m != 1 && n != 1))
        report(VRTC_NT_CROSS, "A and B must be of length 3 in the dimension in which the cross product is taken.");
    const T x0 = at<T>(a, 0), x1 = at<T>(a, 1), x2 = at<T>(a, 2);
    const T y0 = at<T>(b, 0), y1 = at<T>(b, 1), y2 = at<T>(b, 2);
    const T c[3] = {x1 * y2 - x2 * y1, x2 * y0 - x0 * y2, x0 * y1 - x1 * y0};
    Result r(dst, dst == a || dst == b, false, m, n, complexity<T>());
    for (int k = 0; k < 3; ++k) put(r.get(), k, c[k]);
    r.finish();
}

template <class T>
void kron(Matrix* dst, Matrix* a, Matrix* b) {
    const int am = rowsOf(a), an = colsOf(a), bm = rowsOf(b), bn = colsOf(b);
    checkSize(static_cast<std::int64_t>(am) * bm, static_cast<std::int64_t>(an) * bn);
    const int m = am * bm, n = an * bn;
    if (m == 0 || n == 0) return emptyOf(dst, m, n);
    Result r(dst, dst == a || dst == b, false, m, n, complexity<T>());
    for (int j = 0; j < an; ++j)
        for (int i = 0; i < am; ++i)
            for (int q = 0; q < bn; ++q)
                for (int p = 0; p < bm; ++p)
                    put(r.get(), (i * bm + p) + (j * bn + q) * m, at<T>(a, i + j * am) * at<T>(b, p + q * bm));
    r.finish();
}

// ---- Numbers, element by element ---------------------------------------------

// One element of a function of one number.
double log2Of(double x) { return std::log2(x); }

double factorialOf(double x) {
    if (!(isInteger(x) && x >= 0.0)) report(VRTC_NT_FACTORIAL, "N must be an array of real non-negative integers.");
    double p = 1.0;
    for (double k = 2.0; k <= x && p != kInf; k = k + 1.0) p = p * k;
    return p;
}

double isprimeOf(double x) {
    if (!(isInteger(x) && x >= 0.0)) report(VRTC_NT_ISPRIME, "All entries of X must be nonnegative integers.");
    if (x < 2.0) return 0.0;
    for (double d = 2.0; d * d <= x; d = d + 1.0)
        if (std::fmod(x, d) == 0.0) return 0.0;
    return 1.0;
}

void eachOf(Matrix* dst, Matrix* a, int op, double (*f)(double)) {
    realArg(op, a);
    const int m = rowsOf(a), n = colsOf(a);
    if (m == 0 || n == 0) return emptyOf(dst, m, n);
    Result r(dst, dst == a, true, m, n, 0);
    for (int k = 0; k < m * n; ++k) r.get()->pr[k] = f(a->pr[k]);
    r.finish();
}

// log2 of negative numbers leaves the reals: log2|x| + i pi / log 2.
void log2All(Matrix* dst, Matrix* a) {
    realArg(VRTC_NT_LOG2, a);
    const int count = countOf(a);
    bool negative = false;
    for (int k = 0; k < count; ++k) negative = negative || a->pr[k] < 0.0;
    if (!negative) return eachOf(dst, a, VRTC_NT_LOG2, log2Of);
    const int m = rowsOf(a), n = colsOf(a);
    Result r(dst, dst == a, false, m, n, 1);
    const double turn = 3.14159265358979323846 / std::log(2.0);
    for (int k = 0; k < count; ++k) {
        const double x = a->pr[k];
        r.get()->pr[k] = std::log2(std::fabs(x));
        r.get()->pi[k] = x < 0.0 ? turn : 0.0;
    }
    r.finish();
}

double scalarArg(int op, Matrix* a, const char* what) {
    realArg(op, a);
    if (countOf(a) != 1) report(op, what);
    return a->pr[0];
}

// The binomial coefficient: each partial product is one too, an integer,
// which rounding keeps exact while it stays below 2^53.
double binomial(double n, double k) {
    const double j = k > n - k ? n - k : k;
    double r = 1.0;
    for (double i = 1.0; i <= j; i = i + 1.0) r = std::round(r * (n - j + i) / i);
    return r;
}

// nchoosek(n, k) of a number, or of a vector v: the combinations of k of
// its elements, one a row, in the order of their positions.
void nchoosek(Matrix* dst, Matrix* nm, Matrix* km) {
    realArg(VRTC_NT_NCHOOSEK, nm);
    const double k = scalarArg(VRTC_NT_NCHOOSEK, km, "K must be a scalar.");
    const int count = countOf(nm);
    if (count == 1) {
        const double n = nm->pr[0];
        if (!(isInteger(n) && n >= 0.0)) report(VRTC_NT_NCHOOSEK, "N must be a non-negative integer.");
        if (!(isInteger(k) && k >= 0.0 && k <= n)) report(VRTC_NT_NCHOOSEK, "K must be an integer between 0 and N.");
        return scalarResult(dst, binomial(n, k));
    }
    if (rowsOf(nm) != 1 && colsOf(nm) != 1) report(VRTC_NT_NCHOOSEK, "The first input must be a vector or a scalar.");
    if (!(isInteger(k) && k >= 0.0)) report(VRTC_NT_NCHOOSEK, "K must be a non-negative integer.");
    const int picks = k > count ? -1 : static_cast<int>(k);
    if (picks < 0) return emptyOf(dst, 0, k > 2147483647.0 ? 2147483647 : static_cast<int>(k));
    const double rows = binomial(count, picks);
    checkSize(rows > 2147483647.0 ? 2147483648LL : static_cast<std::int64_t>(rows), picks);
    if (picks == 0) return emptyOf(dst, 1, 0);
    const int m = static_cast<int>(rows);
    beginScratch();
    Matrix* positions = scratch(0);
    vrtAllocateMatrix(positions, picks, 1);
    double* at = positions->pr;
    for (int j = 0; j < picks; ++j) at[j] = j;
    Result r(dst, dst == nm, false, m, picks, 0);
    for (int row = 0; row < m; ++row) {
        for (int j = 0; j < picks; ++j) r.get()->pr[row + static_cast<std::size_t>(j) * m] = nm->pr[static_cast<int>(at[j])];
        // The next combination: the last position that can move moves on
        // by one, and those after it follow it.
        int i = picks - 1;
        while (i >= 0 && at[i] == count - picks + i) --i;
        if (i < 0) break;
        at[i] = at[i] + 1.0;
        for (int j = i + 1; j < picks; ++j) at[j] = at[j - 1] + 1.0;
    }
    releaseScratch();
    r.finish();
}

void primes(Matrix* dst, Matrix* nm) {
    const double n = std::floor(scalarArg(VRTC_NT_PRIMES, nm, "N must be a scalar."));
    int count = 0;
    for (double x = 2.0; x <= n; x = x + 1.0) count += isprimeOf(x) != 0.0;
    if (count == 0) return emptyOf(dst, 1, 0);
    Result r(dst, dst == nm, false, 1, count, 0);
    int k = 0;
    for (double x = 2.0; k < count; x = x + 1.0)
        if (isprimeOf(x) != 0.0) r.get()->pr[k++] = x;
    r.finish();
}

// ---- Texts ---------------------------------------------------------------------

bool isText(Matrix* a) { return !vrtcIsBoxed(a) && !(a->flags & NEVER_SET) && a->string_flag; }

// A text of one row, or an empty matrix.
Matrix* textArg(int op, Matrix* a, const char* what) {
    if (vrtcIsBoxed(a) || (countOf(a) > 0 && (!isText(a) || rowsOf(a) != 1))) report(op, what);
    return a;
}

// dst = the text t (dst may be an operand: t is built apart).
void textResult(Matrix* dst, Text* t) {
    const int n = static_cast<int>(t->length);
    Matrix* codes = scratch(0);
    vrtAllocateMatrix(codes, 1, n > 0 ? n : 1);
    for (int k = 0; k < n; ++k) codes->pr[k] = static_cast<unsigned char>(t->text[k]);
    releaseText(t);
    closeTexts();
    rowText(dst, codes->pr, n);
    releaseScratch();
}

void putNumber(Text* t, double x, int digits) {
    if (x != x)
        putText(t, "NaN", 3);
    else if (x == kInf)
        putText(t, "Inf", 3);
    else if (x == -kInf)
        putText(t, "-Inf", 4);
    else
        printText(t, "%.*g", digits, x == 0.0 ? 0.0 : x);
}

void mat2str(Matrix* dst, Matrix* a, Matrix* precision) {
    realArg(VRTC_NT_MAT2STR, a);
    if (vrtcIsBoxed(a)) report(VRTC_NT_MAT2STR, "Input matrix must be numeric, char, or logical.");
    int digits = 15;
    if (precision) {
        const double p = scalarArg(VRTC_NT_MAT2STR, precision, "The precision must be a positive integer.");
        if (!(isInteger(p) && p >= 1.0 && p <= 100.0)) report(VRTC_NT_MAT2STR, "The precision must be a positive integer.");
        digits = static_cast<int>(p);
    }
    const int m = rowsOf(a), n = colsOf(a);
    const bool text = isText(a);
    beginScratch();
    beginTexts();
    Text* t = openText();
    if (m * n == 0 && text) {
        putText(t, "''", 2);
    } else if (m * n == 0) {
        printText(t, "zeros(%d,%d)", m, n);
    } else {
        const bool brackets = m * n != 1 && !(text && m == 1);
        if (brackets) putChar(t, '[');
        for (int i = 0; i < m; ++i) {
            if (i > 0) putChar(t, ';');
            if (text) {
                putChar(t, '\'');
                for (int j = 0; j < n; ++j) {
                    const char c = static_cast<char>(a->pr[i + j * m]);
                    putChar(t, c);
                    if (c == '\'') putChar(t, c);
                }
                putChar(t, '\'');
                continue;
            }
            for (int j = 0; j < n; ++j) {
                if (j > 0) putChar(t, ' ');
                putNumber(t, a->pr[i + j * m], digits);
            }
        }
        if (brackets) putChar(t, ']');
    }
    textResult(dst, t);
}

void int2str(Matrix* dst, Matrix* a) {
    realArg(VRTC_NT_INT2STR, a);
    beginScratch();
    Matrix* rounded = scratch(0);
    vrtcFunction(rounded, a, VRTC_ROUND);
    vrtcNum2str(dst, rounded, nullptr);
    releaseScratch();
}

// The number a whole text spells ("1.5", "-2e3", "Inf", "nan", with blanks
// around), or NaN.
double parseNumber(const char* s, const char** end) {
    const char* p = s;
    while (*p == ' ' || *p == '\t') ++p;
    int sign = 1;
    if (*p == '+' || *p == '-') sign = *p++ == '-' ? -1 : 1;
    if ((p[0] == 'I' || p[0] == 'i') && (p[1] == 'n' || p[1] == 'N') && (p[2] == 'f' || p[2] == 'F')) {
        *end = p + 3;
        if (std::strncmp(p + 3, "inity", 5) == 0) *end = p + 8;
        return sign * kInf;
    }
    if ((p[0] == 'N' || p[0] == 'n') && (p[1] == 'a' || p[1] == 'A') && (p[2] == 'N' || p[2] == 'n')) {
        *end = p + 3;
        return kNaN;
    }
    if (!((*p >= '0' && *p <= '9') || (*p == '.' && p[1] >= '0' && p[1] <= '9'))) {
        *end = s;
        return kNaN;
    }
    char* stop;
    const double x = std::strtod(p, &stop);
    // strtod takes hexadecimal and other spellings the language's literals do not.
    for (const char* q = p; q < stop; ++q)
        if (!((*q >= '0' && *q <= '9') || *q == '.' || *q == 'e' || *q == 'E' || *q == '+' || *q == '-')) {
            *end = s;
            return kNaN;
        }
    *end = stop;
    return sign * x;
}

// A text record's characters, NUL-terminated, in a text of the pool.
const char* cText(Text* t, Matrix* a) {
    const int count = countOf(a);
    for (int k = 0; k < count; ++k) putChar(t, static_cast<char>(a->pr[k]));
    putChar(t, '\0');
    return t->text;
}

double str2doubleOf(Matrix* a) {
    if (!isText(a) || rowsOf(a) != 1) return kNaN;
    beginTexts();
    Text* t = openText();
    const char* end;
    const char* s = cText(t, a);
    double x = parseNumber(s, &end);
    if (end == s) x = kNaN;
    while (*end == ' ' || *end == '\t') ++end;
    if (*end != '\0') x = kNaN;
    releaseText(t);
    closeTexts();
    return x;
}

void str2double(Matrix* dst, Matrix* a) {
    if (vrtcKind(a) == VRTC_CELL) {
        VrtcBox* box = vrtcBoxOf(a);
        const int m = box->m, n = box->n;
        if (m * n == 0) return emptyOf(dst, m, n);
        Matrix* values = holdSpare();
        vrtAllocateMatrix(values, m, n);
        for (int k = 0; k < m * n; ++k) values->pr[k] = str2doubleOf(&box->items[k]);
        vrtcMove(dst, values);
        releasePositions();
        return;
    }
    const double x = str2doubleOf(a);
    vrtcFree(dst);
    vrtCreateRealScalar(dst, x);
}

// str2num of a literal: numbers separated by blanks or commas, rows by
// semicolons or line ends, inside optional brackets; anything else (an
// expression, a name) is refused.
void str2num(Matrix* dst, Matrix* a) {
    textArg(VRTC_NT_STR2NUM, a, "The input must be a character vector.");
    beginTexts();
    Text* t = openText();
    const char* s = cText(t, a);
    // Two passes: the shape first, then the values.
    int rows = 0, cols = 0, inRow = 0;
    Matrix* values = nullptr;
    for (int pass = 0; pass < 2; ++pass) {
        const char* p = s;
        int row = 0;
        inRow = 0;
        bool open = false;
        while (*p == ' ' || *p == '\t' || *p == '\n') ++p;
        if (*p == '[') open = true, ++p;
        for (;;) {
            while (*p == ' ' || *p == '\t' || *p == ',') ++p;
            if (*p == ';' || *p == '\n' || *p == '\0' || (open && *p == ']')) {
                if (inRow > 0) {
                    if (pass == 0 && rows > 0 && inRow != cols) {
                        releaseText(t);
                        closeTexts();
                        report(VRTC_NT_STR2NUM, "Dimensions of arrays being concatenated are not consistent.");
                    }
                    cols = inRow;
                    if (pass == 0) ++rows;
                    ++row;
                }
                inRow = 0;
                if (*p == '\0') break;
                if (*p == ']') {
                    ++p;
                    while (*p == ' ' || *p == '\t' || *p == '\n' || *p == ';') ++p;
                    if (*p != '\0') p = nullptr;  // text after the closing bracket
                    open = false;
                    break;
                }
                ++p;
                continue;
            }
            const char* end;
            const double x = parseNumber(p, &end);
            // A number ends at a separator; "1-2" or "2*x" is an expression.
            if (end == p || !(*end == ' ' || *end == '\t' || *end == ',' || *end == ';' || *end == '\n' ||
                              *end == '\0' || *end == ']')) {
                p = nullptr;
                break;
            }
            if (pass == 1) values->pr[row + static_cast<std::size_t>(inRow) * rows] = x;
            ++inRow;
            p = end;
        }
        if (p == nullptr || open) {
            releaseText(t);
            closeTexts();
            report(VRTC_NT_STR2NUM, "only numbers, rows and matrices written as literals are supported");
        }
        if (pass == 0) {
            if (rows == 0) {
                releaseText(t);
                closeTexts();
                return emptyOf(dst, 0, 0);
            }
            values = holdSpare();
            vrtAllocateMatrix(values, rows, cols);
        }
    }
    releaseText(t);
    closeTexts();
    vrtcMove(dst, values);
    releasePositions();
}

bool matchAt(Matrix* s, int i, Matrix* old) {
    const int n = countOf(old);
    if (i + n > countOf(s)) return false;
    for (int k = 0; k < n; ++k)
        if (s->pr[i + k] != old->pr[k]) return false;
    return true;
}

// Every occurrence of old, overlapping ones too, becomes new: a character
// that starts a match gives new, one inside a match gives nothing.
void strrep(Matrix* dst, Matrix* s, Matrix* old, Matrix* repl) {
    const char* what = "Char inputs must be row vectors.";
    textArg(VRTC_NT_STRREP, s, what);
    textArg(VRTC_NT_STRREP, old, what);
    textArg(VRTC_NT_STRREP, repl, what);
    const int n = countOf(s), len = countOf(old), rn = countOf(repl);
    if (len == 0) {
        if (dst != s) vrtcCopy(dst, s);
        return;
    }
    beginScratch();
    beginTexts();
    Text* t = openText();
    int covered = 0;
    for (int i = 0; i < n; ++i) {
        if (matchAt(s, i, old)) {
            for (int k = 0; k < rn; ++k) putChar(t, static_cast<char>(repl->pr[k]));
            covered = i + len;
        } else if (i >= covered) {
            putChar(t, static_cast<char>(s->pr[i]));
        }
    }
    textResult(dst, t);
}

bool isBlank(double c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == 0.0; }

void strtrim(Matrix* dst, Matrix* s) {
    textArg(VRTC_NT_STRTRIM, s, "Input should be a string or a cell array of strings.");
    const int n = countOf(s);
    int first = 0, last = n;
    while (first < n && isBlank(s->pr[first])) ++first;
    while (last > first && isBlank(s->pr[last - 1])) --last;
    if (first == 0 && last == n) {
        if (dst != s) vrtcCopy(dst, s);
        return;
    }
    beginScratch();
    Matrix* codes = scratch(0);
    vrtAllocateMatrix(codes, 1, last > first ? last - first : 1);
    std::memcpy(codes->pr, s->pr + first, sizeof(double) * static_cast<std::size_t>(last - first));
    rowText(dst, codes->pr, last - first);
    releaseScratch();
}

// f(item result, item) for each text of a cell, into a cell of its shape
// (dst may be the cell: the result is built apart).
template <class F>
void eachText(Matrix* dst, Matrix* cell, F f) {
    VrtcBox* in = vrtcBoxOf(cell);
    Matrix* out = holdSpare();
    VrtcBox* box = vrtcNewBox(out, VRTC_CELL, in->m, in->n, 0);
    for (int k = 0; k < in->m * in->n; ++k) f(&box->items[k], &in->items[k]);
    vrtcMove(dst, out);
    releasePositions();
}

void strrepAny(Matrix* dst, Matrix* s, Matrix* old, Matrix* repl) {
    if (vrtcKind(s) != VRTC_CELL) return strrep(dst, s, old, repl);
    eachText(dst, s, [old, repl](Matrix* d, Matrix* item) { strrep(d, item, old, repl); });
}

void strtrimAny(Matrix* dst, Matrix* s) {
    if (vrtcKind(s) != VRTC_CELL) return strtrim(dst, s);
    eachText(dst, s, strtrim);
}

// ---- Time ----------------------------------------------------------------------

double clockSeconds() {
#ifdef _WIN32
    LARGE_INTEGER count, rate;
    QueryPerformanceCounter(&count);
    QueryPerformanceFrequency(&rate);
    return static_cast<double>(count.QuadPart) / static_cast<double>(rate.QuadPart);
#else
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
#endif
}

double ticTime = -1.0;

// ---- Random numbers --------------------------------------------------------------

// The generator is the 32-bit Mersenne Twister (std::mt19937, whose
// every output the C++ standard fixes), seeded by rng(seed) as the
// language's default generator is: seed 0, also rng('default') and the
// state at load, is the twister's customary 5489. A double of rand takes
// two outputs, 27 and 26 of their high bits, into 53 bits: the
// language's rand gives the same numbers from the same seed (rng(0) or
// rng('default') then rand is 0.8147236863931789).
std::mt19937 twister(5489u);

void seedTwister(double seed) { twister.seed(seed == 0.0 ? 5489u : static_cast<std::uint32_t>(seed)); }

// Uniform in the open interval (0, 1).
double uniform() {
    double u;
    do {
        const std::uint32_t a = static_cast<std::uint32_t>(twister()) >> 5, b = static_cast<std::uint32_t>(twister()) >> 6;
        u = (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
    } while (u == 0.0);
    return u;
}

// Standard normal by the polar method (sqrt is exact in every libm; the
// logarithm is libvrt's).
double normal() {
    static bool spare = false;
    static double kept = 0.0;
    if (spare) {
        spare = false;
        return kept;
    }
    double x, y, s;
    do {
        x = 2.0 * uniform() - 1.0;
        y = 2.0 * uniform() - 1.0;
        s = x * x + y * y;
    } while (s >= 1.0 || s == 0.0);
    double lr, li;
    vshLog(&lr, &li, s, 0.0);
    const double f = std::sqrt(-2.0 * lr / s);
    kept = y * f;
    spare = true;
    return x * f;
}

// One extent of a size argument (negative ones count as 0).
int extent(int op, double x) {
    if (!isInteger(x) && !(x == kInf || x == -kInf)) report(op, "Size inputs must be integers.");
    return x < 0.0 ? 0 : x > 2147483647.0 ? 2147483647 : static_cast<int>(x);
}

// The shape of rand(n), rand(m, n) and rand([m n]) from the size arguments.
void shapeOf(int op, int count, Matrix* sizes[], int* m, int* n) {
    *m = *n = 1;
    if (count == 1 && !vrtcIsComplex(sizes[0]) && countOf(sizes[0]) == 2 &&
        (rowsOf(sizes[0]) == 1 || colsOf(sizes[0]) == 1)) {
        *m = extent(op, sizes[0]->pr[0]);
        *n = extent(op, sizes[0]->pr[1]);
        return;
    }
    if (count >= 1) *m = *n = extent(op, scalarArg(op, sizes[0], "Size inputs must be scalar."));
    if (count >= 2) *n = extent(op, scalarArg(op, sizes[1], "Size inputs must be scalar."));
}

void randomMatrix(Matrix* dst, int op, int count, Matrix* args[]) {
    int first = 0;
    double low = 1.0, high = 1.0;
    if (op == VRTC_NT_RANDI) {
        Matrix* range = realArg(op, args[0]);
        const int c = countOf(range);
        if (c == 1) {
            high = range->pr[0];
        } else if (c == 2) {
            low = range->pr[0];
            high = range->pr[1];
        }
        if ((c != 1 && c != 2) || !isInteger(low) || !isInteger(high) || high < low || (c == 1 && high < 1.0))
            report(op, "The first input must be a positive integer scalar or a range [IMIN IMAX] of integers.");
        first = 1;
    }
    int m, n;
    shapeOf(op, count - first, args + first, &m, &n);
    checkSize(m, n);
    if (m == 0 || n == 0) return emptyOf(dst, m, n);
    Result r(dst, false, false, m, n, 0);
    for (int k = 0; k < m * n; ++k) {
        double x;
        if (op == VRTC_NT_RAND)
            x = uniform();
        else if (op == VRTC_NT_RANDN)
            x = normal();
        else
            x = low - 1.0 + std::ceil(uniform() * (high - low + 1.0));
        r.get()->pr[k] = x;
    }
    r.finish();
}

// rng(seed), rng(seed, 'twister'), rng('default'), rng('shuffle') (a
// seed from the clock).
void rng(int op, int count, Matrix* args[]) {
    if (count == 2 && !textIs(args[1], "twister"))
        report(op, "only the 'twister' generator is available.");
    Matrix* s = args[0];
    if (!vrtcIsBoxed(s) && s->string_flag == 1) {
        if (textIs(s, "default"))
            seedTwister(0.0);
        else if (textIs(s, "shuffle"))
            seedTwister(std::fmod(std::floor(clockSeconds() * 1e6), 4294967296.0));
        else
            report(op, "The seed must be a nonnegative integer, 'default' or 'shuffle'.");
        return;
    }
    const double seed = scalarArg(op, s, "The seed must be a nonnegative integer scalar.");
    if (!isInteger(seed) || seed < 0.0 || seed > 4294967295.0)
        report(op, "The seed must be an integer between 0 and 2^32 - 1.");
    seedTwister(seed);
}

// randperm(n) and randperm(n, k): a row of the whole numbers 1..n in the
// order that sorting n uniform draws gives (stable for equal draws), of
// which the first k.
void randperm(Matrix* dst, int op, int count, Matrix* args[]) {
    const double n = scalarArg(op, args[0], "N must be a nonnegative integer scalar.");
    if (!isInteger(n) || n < 0.0) report(op, "N must be a nonnegative integer scalar.");
    double k = n;
    if (count > 1) {
        k = scalarArg(op, args[1], "K must be a nonnegative integer scalar.");
        if (!isInteger(k) || k < 0.0 || k > n) report(op, "K must be an integer between 0 and N.");
    }
    checkSize(1, static_cast<int>(std::min(n, 2147483647.0)));
    if (k == 0.0) return emptyOf(dst, 1, 0);
    // The draws and then the numbers 1..n in one held record of 2n (no
    // C++ allocation: a DLL of compiled code links no C++ run time); the
    // numbers sorted by their draws, equal draws in order of the numbers.
    if (n > 1073741823.0) report(op, "N is too large for the draws of a permutation.");
    const int total = static_cast<int>(n);
    Matrix* work = holdSpare();
    vrtAllocateMatrix(work, 1, 2 * total);
    double* draws = work->pr;
    double* order = work->pr + total;
    for (int j = 0; j < total; ++j) draws[j] = uniform(), order[j] = j + 1;
    std::sort(order, order + total, [draws](double x, double y) {
        const double dx = draws[static_cast<int>(x) - 1], dy = draws[static_cast<int>(y) - 1];
        return dx < dy || (dx == dy && x < y);
    });
    Result r(dst, false, false, 1, static_cast<int>(k), 0);
    for (int j = 0; j < static_cast<int>(k); ++j) r.get()->pr[j] = order[j];
    r.finish();
    releasePositions();
}

}  // namespace

extern "C" {

void vrtcNumtext(Matrix* dst, int op, int count, Matrix* args[]) {
    Matrix* a = count > 0 ? args[0] : nullptr;
    Matrix* b = count > 1 ? args[1] : nullptr;
    // The linear algebra takes complex operands; the rest refuse them.
    const bool complexAware = op <= VRTC_NT_RANK && a != nullptr && anyComplex(a, b);
    switch (op) {
    case VRTC_NT_INV: complexAware ? inv<Cx>(dst, a) : inv<double>(dst, a); break;
    case VRTC_NT_DET: complexAware ? det<Cx>(dst, a) : det<double>(dst, a); break;
    case VRTC_NT_TRACE: complexAware ? trace<Cx>(dst, a) : trace<double>(dst, a); break;
    case VRTC_NT_DOT: {
        int dim = 0;
        if (count > 2) {
            const double d = scalarArg(op, args[2], "Dimension argument must be a positive integer scalar.");
            if (d != 1.0 && d != 2.0) report(op, "Dimension argument must be 1 or 2.");
            dim = static_cast<int>(d);
        }
        complexAware ? dot<Cx>(dst, a, b, dim) : dot<double>(dst, a, b, dim);
        break;
    }
    case VRTC_NT_CROSS: complexAware ? cross<Cx>(dst, a, b) : cross<double>(dst, a, b); break;
    case VRTC_NT_KRON: complexAware ? kron<Cx>(dst, a, b) : kron<double>(dst, a, b); break;
    // The rank counts singular values (linalg.cpp).
    case VRTC_NT_RANK: vrtcLinalg(VRTC_LA_RANK, 1, &dst, count, args); break;
    case VRTC_NT_LOG2: log2All(dst, a); break;
    case VRTC_NT_FACTORIAL: eachOf(dst, a, op, factorialOf); break;
    case VRTC_NT_NCHOOSEK: nchoosek(dst, a, b); break;
    case VRTC_NT_PRIMES: primes(dst, a); break;
    case VRTC_NT_ISPRIME: eachOf(dst, a, op, isprimeOf); break;
    case VRTC_NT_MAT2STR: mat2str(dst, a, b); break;
    case VRTC_NT_INT2STR: int2str(dst, a); break;
    case VRTC_NT_STR2DOUBLE: str2double(dst, a); break;
    case VRTC_NT_STR2NUM: str2num(dst, a); break;
    case VRTC_NT_STRREP: strrepAny(dst, a, b, args[2]); break;
    case VRTC_NT_STRTRIM: strtrimAny(dst, a); break;
    case VRTC_NT_TIC:
        // t = tic gives the clock in whole microseconds and leaves the
        // stopwatch of tic and toc alone.
        if (dst == nullptr)
            ticTime = clockSeconds();
        else
            scalarResult(dst, std::floor(clockSeconds() * 1e6));
        break;
    case VRTC_NT_TOC: {
        if (count == 0 && ticTime < 0.0)
            report(op, "You must call TIC without an output argument before calling TOC without an input argument.");
        const double start = count == 0 ? ticTime : scalarArg(op, a, "The timer value must be a scalar.") * 1e-6;
        const double elapsed = clockSeconds() - start;
        if (dst == nullptr) {
            char line[80];
            std::snprintf(line, sizeof line, "Elapsed time is %.6f seconds.\n", elapsed);
            vrtPuts(line);
        } else {
            scalarResult(dst, elapsed);
        }
        break;
    }
    case VRTC_NT_RAND:
    case VRTC_NT_RANDN:
    case VRTC_NT_RANDI: randomMatrix(dst, op, count, args); break;
    case VRTC_NT_RNG: rng(op, count, args); break;
    case VRTC_NT_RANDPERM: randperm(dst, op, count, args); break;
    default: fail("vrtcNumtext: unknown operation");
    }
}

}  // extern "C"
