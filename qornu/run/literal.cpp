// Reader of matrix-language literals (see literal.hpp). The grammar is
// small and closed: no expressions, only constants.
#include "literal.hpp"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

namespace qornu {

namespace {

// Turns the text of one constant into a new host matrix by recursive descent over a single cursor.
// The first non-blank character selects a quoted text, a bracketed matrix or a lone number, and
// the three paths meet in one builder that allocates the host record. Numbers are gathered in row
// order first, so shapes are checked before the matrix is created. Errors leave as an exception
// carrying the cursor's place, so the cursor must stand at the offending character when one is
// raised.
struct Element {
    double re, im;
};

class Reader {
public:
    explicit Reader(const std::string& s) : s_(s) {}

    Matrix* literal() {
        skipBlanks();
        Matrix* result;
        if (peek() == '\'')
            result = text();
        else if (peek() == '[')
            result = matrix();
        else {
            const Element e = element();
            result = build(1, 1, {e});
        }
        skipBlanks();
        // Catches input such as "3 4" or "3 + 4i": outside brackets a blank ends the number, and
        // what follows is left over.
        if (!atEnd()) fail("unexpected character after the literal");
        return result;
    }

private:
    [[noreturn]] void fail(const std::string& what) const { throw LiteralError{pos_ + 1, what}; }
    bool atEnd() const { return pos_ >= s_.size(); }
    // The '\0' at the end matches no token, so callers can test the next character without a
    // bounds check.
    char peek() const { return atEnd() ? '\0' : s_[pos_]; }
    void skipBlanks() {
        while (!atEnd() && (s_[pos_] == ' ' || s_[pos_] == '\t')) ++pos_;
    }
    // Near the end compare sees only the characters left, so a short remainder simply does not
    // match.
    bool startsWith(const char* word) const { return s_.compare(pos_, std::strlen(word), word) == 0; }

    // An unsigned real: digits with an optional fraction and exponent, Inf
    // or NaN (also written inf and nan).
    bool unsignedReal(double& v) {
        if (startsWith("Inf") || startsWith("inf")) {
            pos_ += 3;
            v = std::numeric_limits<double>::infinity();
            return true;
        }
        if (startsWith("NaN") || startsWith("nan")) {
            pos_ += 3;
            v = std::numeric_limits<double>::quiet_NaN();
            return true;
        }
        const std::size_t start = pos_;
        std::size_t digits = 0;
        while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_, ++digits;
        if (peek() == '.') {
            ++pos_;
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_, ++digits;
        }
        // Accepts "5." and ".5" but not a lone "."; the cursor goes back so that the caller's
        // error points at the start.
        if (digits == 0) {
            pos_ = start;
            return false;
        }
        if (peek() == 'e' || peek() == 'E') {
            std::size_t save = pos_++;
            if (peek() == '+' || peek() == '-') ++pos_;
            if (!std::isdigit(static_cast<unsigned char>(peek()))) {
                // For "2e+" the error names position 2, the 'e', rather than the end of the text.
                pos_ = save;
                fail("expected digits of an exponent");
            }
            while (std::isdigit(static_cast<unsigned char>(peek()))) ++pos_;
        }
        // strtod gets only the characters accepted above; given the rest of the text it would read
        // "0x10" as hexadecimal, where this grammar stops after the 0.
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

    // A real or complex number: 3, -2.5e3, 4i, 3+4i, 1e3-2.5i.
    Element element() {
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

    Matrix* text() {
        ++pos_;  // opening quote
        std::vector<Element> chars;
        for (;;) {
            if (atEnd()) fail("unterminated text");
            if (s_[pos_] == '\'') {
                // A doubled quote stands for one quote character, so 'it''s' gives four elements;
                // a single one closes the text.
                if (pos_ + 1 < s_.size() && s_[pos_ + 1] == '\'') {
                    chars.push_back({'\'', 0.0});
                    pos_ += 2;
                    continue;
                }
                ++pos_;
                break;
            }
            // Going through unsigned char keeps bytes above 127 as codes 128 to 255 instead of
            // negative numbers.
            chars.push_back({static_cast<double>(static_cast<unsigned char>(s_[pos_++])), 0.0});
        }
        Matrix* a = build(chars.empty() ? 0 : 1, static_cast<int>(chars.size()), chars);
        a->string_flag = 1;
        return a;
    }

    Matrix* matrix() {
        ++pos_;  // '['
        // The last entry is the row being filled, so rows.back() is valid throughout the loop.
        std::vector<std::vector<Element>> rows(1);
        for (;;) {
            skipBlanks();
            const char c = peek();
            if (atEnd()) fail("missing ']'");
            if (c == ']') {
                ++pos_;
                break;
            }
            if (c == ';') {
                ++pos_;
                if (!rows.back().empty()) rows.emplace_back();  // empty rows vanish: [1;;2], [;1]
                continue;
            }
            if (c == ',') {
                if (rows.back().empty()) fail("expected a number before ','");
                ++pos_;
                skipBlanks();
                // The end of the text passes here on purpose: "[1," is reported by the next turn
                // of the loop as a missing ']'.
                if (peek() == ']' || peek() == ';' || peek() == ',') fail("expected a number after ','");
                continue;
            }
            rows.back().push_back(element());
            if (!atEnd() && peek() != ' ' && peek() != '\t' && peek() != ',' && peek() != ';' &&
                peek() != ']')
                fail("expected a separator between elements");
        }
        // A trailing ';' or an empty bracket adds no row.
        if (rows.back().empty()) rows.pop_back();
        const std::size_t n = rows.empty() ? 0 : rows[0].size();
        for (const auto& row : rows)
            if (row.size() != n) fail("rows of different lengths");
        std::vector<Element> storage(rows.size() * n);
        // Rows become column-major order: [1 2; 3 4] is stored as 1, 3, 2, 4.
        for (std::size_t i = 0; i < rows.size(); ++i)
            for (std::size_t j = 0; j < n; ++j) storage[j * rows.size() + i] = rows[i][j];
        return build(static_cast<int>(rows.size()), static_cast<int>(n), storage);
    }

    static Matrix* build(int m, int n, const std::vector<Element>& elements) {
        bool complex = false;
        // An imaginary part that is zero everywhere is dropped, so 3+0i becomes real; a NaN part
        // compares unequal to zero and keeps the matrix complex.
        for (const Element& e : elements) complex = complex || e.im != 0.0;
        if (m == 0 || n == 0) return hstCreateFull(0, 0, 0);
        Matrix* a = hstCreateFull(m, n, complex ? 1 : 0);
        for (std::size_t k = 0; k < elements.size(); ++k) {
            a->pr[k] = elements[k].re;
            if (complex) a->pi[k] = elements[k].im;
        }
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
