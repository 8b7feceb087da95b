// Reader of matrix-language literals (see literal.hpp). The grammar is
// small and closed: constants, ranges of constants, constructor calls with
// constant sizes and brackets that concatenate them; no other expression.
//
// Every value is read into a Block (a shape and its elements in column
// order), so brackets concatenate texts, ranges, constructor results and
// nested brackets by one rule. Ranges are built by libvrt itself, so an
// argument's range has exactly the elements compiled code gives it.
#include "literal.hpp"

#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "libvrt.h"
#include "qornu.h"

namespace qornu {

namespace {

// Brackets inside brackets: deeper input is refused, never a deep recursion.
constexpr int kMaxNesting = 64;

// Turns the text of one constant into a new host matrix by recursive descent over a single cursor.
// The first non-blank character selects a quoted text, a bracketed matrix or a lone number, and
// the three paths meet in one builder that allocates the host record. Numbers are gathered in row
// order first, so shapes are checked before the matrix is created. Errors leave as an exception
// carrying the cursor's place, so the cursor must stand at the offending character when one is
// raised.
struct Element {
    double re, im;
};

// An m×n value in column order; `text` when its elements are character
// codes. `at` is where it starts in the literal, for a refusal of its shape.
struct Block {
    int m = 0, n = 0;
    std::vector<Element> elements;
    bool text = false;
    std::size_t at = 0;
};

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}

    Matrix* literal() {
        skipBlanks();
        Owned owned;
        Matrix* a = owned.keep(hostValue(0));
        skipBlanks();
        if (!atEnd()) fail("unexpected character after the literal");
        owned.release();
        return a;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { fail(pos_, what); }
    [[noreturn]] void fail(std::size_t at, const std::string& what) const { throw LiteralError{at + 1, what}; }
    bool atEnd() const { return pos_ >= s_.size(); }
    char peek(std::size_t ahead = 0) const { return pos_ + ahead < s_.size() ? s_[pos_ + ahead] : '\0'; }
    void skipBlanks() {
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    static bool isDigit(char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; }
    static bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_'; }

    // A text, brackets, a constructor call, or a number, with a range
    // after it when a ':' follows.
    Block value(int nesting) {
        const std::size_t start = pos_;
        Block b = valueAt(nesting);
        b.at = start;
        return b;
    }

    Block valueAt(int nesting) {
        if (peek() == '\'' || peek() == '"') return text(peek());
        if (peek() == '[') return brackets(nesting);
        if (std::isalpha(static_cast<unsigned char>(peek())) && peekCall()) return call(nesting);
        const std::size_t start = pos_;
        const Element first = number();
        if (!rangeFollows()) return Block{1, 1, {first}, false, start};
        std::vector<double> operands{realOperand(first, start)};
        while (operands.size() < 3 && rangeFollows()) {
            skipBlanks();
            ++pos_;  // ':'
            skipBlanks();
            const std::size_t at = pos_;
            operands.push_back(realOperand(number(), at));
        }
        if (rangeFollows()) fail("a range has at most three parts");
        return range(operands);
    }

    // A ':' after blanks, as in "1 : 5".
    bool rangeFollows() const {
        std::size_t k = pos_;
        while (k < s_.size() && (s_[k] == ' ' || s_[k] == '\t')) ++k;
        return k < s_.size() && s_[k] == ':';
    }

    double realOperand(const Element& e, std::size_t at) const {
        if (e.im != 0.0) fail(at, "a range takes real numbers");
        return e.re;
    }

    static Block range(const std::vector<double>& operands) {
        Matrix r = vrtInitialMatrix;
        if (operands.size() == 2)
            vrtColon2(&r, operands[0], operands[1]);
        else
            vrtColon(&r, operands[0], operands[1], operands[2]);
        Block b;
        b.m = r.m;
        b.n = r.n;
        const std::size_t count = static_cast<std::size_t>(r.m) * static_cast<std::size_t>(r.n);
        b.elements.reserve(count);
        for (std::size_t k = 0; k < count; ++k) b.elements.push_back({r.pr[k], 0.0});
        vrtFreeMatrix(&r);
        return b;
    }

    // ---- numbers

    // The word at the current position (letters, digits, '_').
    std::string word() const {
        std::size_t k = pos_;
        while (k < s_.size() && isNameChar(s_[k])) ++k;
        return s_.substr(pos_, k - pos_);
    }

    // The named constants, as values of one element.
    static bool namedConstant(const std::string& w, double& v) {
        if (w == "Inf" || w == "inf") {
            v = std::numeric_limits<double>::infinity();
        } else if (w == "NaN" || w == "nan") {
            v = std::numeric_limits<double>::quiet_NaN();
        } else if (w == "pi") {
            v = 3.141592653589793;  // the double nearest to pi
        } else if (w == "true") {
            v = 1.0;
        } else if (w == "false") {
            v = 0.0;
        } else {
            return false;
        }
        return true;
    }

    // An unsigned real: digits with an optional fraction and exponent, or
    // a named constant.
    bool unsignedReal(double& v) {
        if (std::isalpha(static_cast<unsigned char>(peek()))) {
            const std::string w = word();
            if (!namedConstant(w, v)) fail("unknown name '" + w + "'");
            pos_ += w.size();
            return true;
        }
        const std::size_t start = pos_;
        std::size_t digits = 0;
        while (isDigit(peek())) ++pos_, ++digits;
        if (peek() == '.') {
            ++pos_;
            while (isDigit(peek())) ++pos_, ++digits;
        }
        if (digits == 0) {
            pos_ = start;
            return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            std::size_t save = pos_++;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!isDigit(peek())) {
                pos_ = save;
                fail("expected digits of an exponent");
            }
            while (isDigit(peek())) ++pos_;
        }
        v = std::strtod(s_.substr(start, pos_ - start).c_str(), nullptr);
        return true;
    }

    double signedReal() {
        double sign = 1.0;
        if (peek() == '+' || peek() == '-') sign = s_[pos_++] == '-' ? -1.0 : 1.0;
        double v;
        if (!unsignedReal(v)) fail("expected a number");
        return sign * v;
    }

    // A real or complex number: 3, -2.5e3, pi, 4i, 3+4i, 1e3-2.5i.
    Element number() {
        Element e{signedReal(), 0.0};
        if (peek() == 'i' || peek() == 'j') {
            ++pos_;
            return {0.0, e.re};
        }
        if (peek() == '+' || peek() == '-') {
            const double im = signedReal();
            if (peek() != 'i' && peek() != 'j') fail("expected 'i' after the imaginary part");
            ++pos_;
            e.im = im;
        }
        return e;
    }

    // ---- texts

    // 'it''s' keeps its bytes; "a\tb" also reads the backslash escapes of
    // double-quoted texts. Either doubles its own quote to hold it.
    Block text(char quote) {
        const std::size_t opening = pos_++;
        Block b;
        b.text = true;
        for (;;) {
            if (atEnd()) fail(opening, "unterminated text");
            char c = s_[pos_++];
            if (c == quote) {
                if (peek() != quote) break;
                ++pos_;
            } else if (c == '\\' && quote == '"') {
                c = escape();
            }
            b.elements.push_back({static_cast<double>(static_cast<unsigned char>(c)), 0.0});
        }
        b.n = static_cast<int>(b.elements.size());
        b.m = b.n > 0 ? 1 : 0;  // '' is 0x0
        return b;
    }

    // After a backslash: \\ \" \' \a \b \f \n \r \t \v, up to three octal
    // digits (\0), or \x and up to two hexadecimal digits.
    char escape() {
        if (atEnd()) fail("unterminated text");
        const char c = s_[pos_++];
        switch (c) {
        case '\\': case '"': case '\'': return c;
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'n': return '\n';
        case 'r': return '\r';
        case 't': return '\t';
        case 'v': return '\v';
        default: break;
        }
        unsigned code = 0;
        int digits = 0;
        if (c >= '0' && c <= '7') {
            code = static_cast<unsigned>(c - '0');
            for (digits = 1; digits < 3 && peek() >= '0' && peek() <= '7'; ++digits)
                code = code * 8 + static_cast<unsigned>(s_[pos_++] - '0');
        } else if (c == 'x') {
            for (; digits < 2 && std::isxdigit(static_cast<unsigned char>(peek())); ++digits) {
                const char h = s_[pos_++];
                code = code * 16 + static_cast<unsigned>(isDigit(h) ? h - '0' : std::tolower(h) - 'a' + 10);
            }
        }
        if (digits == 0 || code > 255) fail(pos_ - 1, std::string("unknown escape '\\") + c + "'");
        return static_cast<char>(code);
    }

    // ---- constructor calls

    bool peekCall() const {
        std::size_t k = pos_;
        while (k < s_.size() && isNameChar(s_[k])) ++k;
        return k < s_.size() && s_[k] == '(';
    }

    // zeros, ones, eye and the constants that take sizes (true, false,
    // Inf, NaN, pi): NAME(), NAME(n) for n×n, NAME(m, n), NAME([m n]).
    Block call(int nesting) {
        const std::size_t start = pos_;
        const std::string name = word();
        double fill = 0.0;
        const bool identity = name == "eye";
        if (name == "zeros" || identity)
            fill = 0.0;
        else if (name == "ones")
            fill = 1.0;
        else if (!namedConstant(name, fill))
            fail("unknown function '" + name + "'");
        pos_ += name.size() + 1;  // the name and '('
        std::vector<double> sizes;
        skipBlanks();
        while (peek() != ')') {
            if (!sizes.empty()) {
                if (peek() != ',') fail("expected ',' or ')'");
                ++pos_;
                skipBlanks();
            }
            const std::size_t at = pos_;
            const Block size = value(nesting + 1);
            if (size.text) fail(at, "a size is a number");
            for (const Element& e : size.elements) sizes.push_back(realOperand(e, at));
            skipBlanks();
            if (atEnd()) fail("missing ')'");
        }
        ++pos_;
        if (sizes.size() == 1) sizes.push_back(sizes[0]);
        if (sizes.empty()) sizes = {1.0, 1.0};
        if (sizes.size() != 2) fail(start, name + " takes two sizes here");
        Block b;
        b.m = extent(sizes[0], start);
        b.n = extent(sizes[1], start);
        checkCount(static_cast<std::int64_t>(b.m) * b.n, start);
        b.elements.assign(static_cast<std::size_t>(b.m) * static_cast<std::size_t>(b.n), {fill, 0.0});
        if (identity)
            for (int k = 0; k < b.m && k < b.n; ++k) b.elements[static_cast<std::size_t>(k) * b.m + k].re = 1.0;
        return b;
    }

    // A whole number of rows or columns; one below zero means none.
    int extent(double v, std::size_t at) const {
        if (!(v == std::floor(v)) || std::isinf(v)) fail(at, "sizes must be whole numbers");
        if (v > 2147483647.0) fail(at, "too many elements");
        return v < 0 ? 0 : static_cast<int>(v);
    }

    // The host's matrices hold at most 2^31 - 1 elements.
    void checkCount(std::int64_t count, std::size_t at) const {
        if (count > 2147483647) fail(at, "too many elements");
    }

    // ---- brackets

    // Values side by side in a row (separated by blanks or ','), rows
    // separated by ';'. Values of 0×0 drop out; the rest of a row must
    // have one height, and the rows one width. A text among them makes the
    // result a text.
    Block brackets(int nesting) {
        if (nesting >= kMaxNesting) fail("brackets nested too deeply");
        std::vector<Block> rows;
        for (const std::vector<Block>& row : rowsUpTo(']', [&] { return value(nesting + 1); })) rows.push_back(beside(row));
        return above(rows);
    }

    // After an opening bracket: the rows up to `closer`, elements
    // separated by commas or blanks, rows by ';' (an empty row stays, as
    // brackets keep it).
    template <class Read>
    auto rowsUpTo(char closer, Read read) -> std::vector<std::vector<decltype(read())>> {
        const std::string missing = std::string("missing '") + closer + "'";
        const std::string after = std::string("expected a value after ','");
        ++pos_;  // the opening bracket
        std::vector<std::vector<decltype(read())>> rows(1);
        bool expectSeparator = false;
        for (;;) {
            const bool blank = peek() == ' ' || peek() == '\t';
            skipBlanks();
            const char c = peek();
            if (atEnd()) fail(missing);
            if (c == closer) {
                ++pos_;
                return rows;
            }
            if (c == ';') {
                ++pos_;
                rows.emplace_back();
                expectSeparator = false;
                continue;
            }
            if (c == ',') {
                if (!expectSeparator) fail("expected a value before ','");
                ++pos_;
                skipBlanks();
                if (peek() == closer || peek() == ';' || peek() == ',') fail(after);
                expectSeparator = false;
                continue;
            }
            if (expectSeparator && !blank) fail("expected a separator between elements");
            rows.back().push_back(read());
            expectSeparator = true;
        }
    }

    // ---- cells and structures: host values of their own

    // Host values built so far, released when a refusal leaves the reader.
    struct Owned {
        std::vector<Matrix*> values;
        ~Owned() {
            for (Matrix* a : values) hstFreeMatrix(a);
        }
        Matrix* keep(Matrix* a) {
            values.push_back(a);
            return a;
        }
        void release() { values.clear(); }
    };

    // {a, b; c, d} (every value one element, rows of equal length, empty
    // rows skipped), struct('name', value, ...) of one element, or a matrix.
    Matrix* hostValue(int nesting) {
        if (nesting >= kMaxNesting) fail("brackets nested too deeply");
        if (peek() == '{') return cell(nesting);
        if (word() == "struct" && peekCall()) return structure(nesting);
        return build(value(nesting));
    }

    Matrix* cell(int nesting) {
        Owned owned;
        const std::size_t at = pos_;
        auto rows = rowsUpTo('}', [&] { return owned.keep(hostValue(nesting + 1)); });
        std::size_t width = 0, height = 0;
        for (const auto& row : rows) {
            if (row.empty()) continue;
            if (height > 0 && row.size() != width) fail(at, "rows of a cell have different lengths");
            width = row.size();
            ++height;
        }
        Matrix* c = qornuCreateCell(static_cast<int>(height), static_cast<int>(width));
        owned.release();
        std::size_t i = 0;
        for (const auto& row : rows) {
            if (row.empty()) continue;
            for (std::size_t j = 0; j < row.size(); ++j) qornuItems(c)[j * height + i] = row[j];
            ++i;
        }
        return c;
    }

    Matrix* structure(int nesting) {
        Owned owned;
        pos_ += 6;  // "struct"
        ++pos_;     // '('
        std::vector<std::string> names;
        std::vector<Matrix*> values;
        skipBlanks();
        while (peek() != ')') {
            if (!names.empty()) {
                if (peek() != ',') fail("expected ',' or ')'");
                ++pos_;
                skipBlanks();
            }
            if (peek() != '\'' && peek() != '"') fail("expected a field name as text");
            const Block name = text(peek());
            std::string field;
            for (const Element& e : name.elements) field += static_cast<char>(e.re);
            names.push_back(field);
            skipBlanks();
            if (peek() != ',') fail("expected ',' and the field's value");
            ++pos_;
            skipBlanks();
            values.push_back(owned.keep(hostValue(nesting + 1)));
            skipBlanks();
        }
        ++pos_;  // ')'
        std::vector<const char*> list;
        for (const std::string& n : names) list.push_back(n.c_str());
        Matrix* s = qornuCreateStruct(1, 1, static_cast<int>(names.size()), list.data());
        owned.release();
        for (std::size_t f = 0; f < values.size(); ++f) qornuItems(s)[f] = values[f];
        return s;
    }

    // The blocks of a row side by side.
    Block beside(const std::vector<Block>& blocks) const {
        Block r;
        for (const Block& b : blocks) {
            if (b.m == 0 && b.n == 0) {
                r.text = r.text || b.text;
                continue;
            }
            if (r.n > 0 && b.m != r.m) fail(b.at, "elements of a row have different heights");
            if (r.n == 0) r.at = b.at;
            r.m = b.m;
            checkCount(static_cast<std::int64_t>(r.m) * (static_cast<std::int64_t>(r.n) + b.n), b.at);
            r.n += b.n;
            r.text = r.text || b.text;
            r.elements.insert(r.elements.end(), b.elements.begin(), b.elements.end());
        }
        return r;
    }

    // The rows one above the other.
    Block above(const std::vector<Block>& rows) const {
        Block r;
        for (const Block& b : rows) {
            r.text = r.text || b.text;
            if (b.m == 0 && b.n == 0) continue;  // empty rows vanish: [1;;2], [;1]
            if (r.m > 0 && b.n != r.n) fail(b.at, "rows of different lengths");
            r.n = b.n;
            checkCount((static_cast<std::int64_t>(r.m) + b.m) * r.n, b.at);
            r.m += b.m;
        }
        r.elements.reserve(static_cast<std::size_t>(r.m) * static_cast<std::size_t>(r.n));
        for (int j = 0; j < r.n; ++j)
            for (const Block& b : rows)
                for (int i = 0; i < b.m && b.n > 0; ++i)
                    r.elements.push_back(b.elements[static_cast<std::size_t>(j) * b.m + i]);
        return r;
    }

    // ---- the result

    Matrix* build(const Block& b) const {
        bool complex = false;
        for (const Element& e : b.elements) complex = complex || e.im != 0.0;
        if (complex && b.text) fail(0, "a text cannot hold complex numbers");
        Matrix* a = hstCreateFull(b.m, b.n, complex ? 1 : 0);
        for (std::size_t k = 0; k < b.elements.size(); ++k) {
            a->pr[k] = b.elements[k].re;
            if (complex) a->pi[k] = b.elements[k].im;
        }
        a->string_flag = b.text ? 1 : 0;
        return a;
    }

    // Held by reference, so the text must outlive the reader.
    const std::string& s_;
    // Never passes s_.size(), since compare in startsWith throws for a start beyond the end.
    std::size_t pos_ = 0;
};

}  // namespace

Matrix* parseLiteral(const std::string& text) { return Reader(text).literal(); }

}  // namespace qornu
