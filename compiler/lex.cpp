// lex.cpp: source text -> tokens.
//
// The language's lexical rules depend on context; all of it is settled here
// so that the parser reads a plain token stream:
//   - inside ( [ { the word 'end' is a value (Tok::EndValue), elsewhere the
//     block keyword;
//   - inside [ ] and { }, blanks between an element that has ended and one
//     that starts become a Comma ([1 -2] is two elements, [1 - 2] one);
//   - a quote directly after a value (no blank) is a transpose, any other
//     quote opens a text.
//   - the dialect's spellings become the canonical tokens: '#' comments
//     and #{ #} blocks, '!=' and '!' for '~=' and '~', '**' and '.**' for
//     '^' and '.^', "double-quoted" texts with backslash escapes, and the
//     block ends endif, endwhile, endfor, endfunction, endswitch,
//     end_try_catch, end_unwind_protect as the keyword 'end' (the parser
//     reads the spelling back from the source to check what it closes);
//   - outside brackets, 'x += e' and its kin are one operator token, and
//     'x++' / 'x--' at the end of a statement one token each ("a--b" stays
//     a minus a negated b).
// Comments, continuations ("..." to the end of the line) and %{ %} blocks
// vanish. Every line break is a Newline token, inside brackets too, where
// the parser takes it as a row separator. Bytes outside texts and comments
// are checked one by one, so no input, however broken, reads past the end.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "vrtc.hpp"

namespace vrtc {
namespace {

constexpr std::size_t maxNameLength = 63;

const char* const keywords[] = {
    "function", "end",    "if",       "elseif",   "else",     "for",   "while",
    "break",    "continue", "return", "switch",   "case",     "otherwise", "global",
    "try",      "catch",    "persistent", "do",     "until",
    // reserved for constructs the parser refuses by name
    "parfor",   "classdef", "spmd",     "unwind_protect",
};

// Block ends of the dialect, lexed as the keyword 'end'.
const char* const spelledEnds[] = {
    "endif", "endwhile", "endfor", "endfunction", "endswitch", "end_try_catch", "end_unwind_protect",
};

bool isBlank(int c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }
bool isDigit(int c) { return c >= '0' && c <= '9'; }
bool isLetter(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isNameChar(int c) { return isLetter(c) || isDigit(c) || c == '_'; }
// Characters that make a '.' the first half of an element-wise operator.
bool isDotOperator(int c) { return c == '*' || c == '/' || c == '\\' || c == '^' || c == '\''; }

class Lexer {
public:
    explicit Lexer(const SourceFile& f) : file(f), text(f.text) {}

    std::vector<Token> run() {
        startLine();
        while (pos < text.size()) {
            int c = at(pos);
            if (isBlank(c)) {
                ++pos;
                blank = true;
            } else if (c == '\n') {
                // A line break inside ( ) is the parser's error; the
                // parentheses end with the line, so that the lines after
                // it read as they would without the error.
                while (!open.empty() && (open.back() == '(' || open.back() == 'p')) open.pop_back();
                push(Tok::Newline, pos, pos + 1, "", false);
                ++pos;
                newLine();
            } else if (c == '%' || c == '#') {
                skipToLineEnd();
                blank = true;
            } else if (c == '.' && at(pos + 1) == '.' && at(pos + 2) == '.') {
                skipToLineEnd();
                blank = true;
                if (pos < text.size()) {
                    ++pos;
                    newLine();
                }
            } else if (isDigit(c) || (c == '.' && isDigit(at(pos + 1)) && (blank || !prevIsValue()))) {
                number();
            } else if (isLetter(c)) {
                word();
            } else if (c == '\'') {
                if (!blank && prevIsValue()) {
                    ++pos;
                    push(Tok::Op, pos - 1, pos, "'", false);
                } else {
                    quotedText();
                }
            } else if (c == '"') {
                quotedText();
            } else if (c == '!' && open.empty() && (toks.empty() || toks.back().kind == Tok::Newline)) {
                errorAt(here(), "shell escapes are not supported");
            } else {
                op();
            }
        }
        push(Tok::Eof, pos, pos, "", false);
        return std::move(toks);
    }

private:
    const SourceFile& file;
    const std::string& text;
    std::size_t pos = 0;
    std::size_t lineStart = 0;  // offset of the current line's first byte
    int line = 1;
    std::vector<char> open;     // brackets ( [ { not yet closed, innermost last; p: @( parameters
    std::size_t paramsEnd = static_cast<std::size_t>(-1);  // the token that closed the last @( ... )
    bool blank = false;         // blanks, a comment or a continuation since the last token
    std::vector<Token> toks;

    // The byte at i, or -1 past the end: every look-ahead goes through here.
    int at(std::size_t i) const { return i < text.size() ? static_cast<unsigned char>(text[i]) : -1; }

    Loc locAt(std::size_t offset) const {
        return Loc{&file, line, static_cast<int>(offset - lineStart) + 1};
    }
    Loc here() const { return locAt(pos); }

    bool inElementList() const { return !open.empty() && (open.back() == '[' || open.back() == '{'); }

    // Tokens after which a quote is a transpose and a blank may end an element.
    bool prevIsValue() const {
        if (toks.empty()) return false;
        const Token& t = toks.back();
        switch (t.kind) {
        case Tok::Number: case Tok::Imaginary: case Tok::String: case Tok::Ident: case Tok::EndValue:
            return true;
        case Tok::Op:
            if (toks.size() - 1 == paramsEnd) return false;  // @(x): the body follows
            return t.text == ")" || t.text == "]" || t.text == "}" || t.text == "'" || t.text == ".'";
        default:
            return false;
        }
    }

    // startsElement: the token can begin an element of [ ] or { }; after a
    // blank that follows a finished element it begins a new one.
    void push(Tok kind, std::size_t begin, std::size_t end, std::string spelling, bool startsElement,
              double number = 0.0) {
        if (startsElement && blank && inElementList() && prevIsValue()) {
            Token comma;
            comma.kind = Tok::Comma;
            comma.text = ",";
            comma.loc = locAt(begin);
            comma.begin = comma.end = begin;
            toks.push_back(std::move(comma));
        }
        Token t;
        t.kind = kind;
        t.text = std::move(spelling);
        t.number = number;
        t.loc = locAt(begin);
        t.begin = begin;
        t.end = end;
        toks.push_back(std::move(t));
        blank = false;
    }

    void skipToLineEnd() {
        while (pos < text.size() && text[pos] != '\n') ++pos;
    }

    // pos has just passed a '\n'.
    void newLine() {
        ++line;
        lineStart = pos;
        startLine();
    }

    // The line starting at `from` holds only `marker` between blanks: returns
    // the offset of the marker, and sets *next to the start of the next line.
    bool markerLine(std::size_t from, char second, std::size_t* markerAt, std::size_t* next) const {
        std::size_t i = from;
        while (isBlank(at(i))) ++i;
        if ((at(i) != '%' && at(i) != '#') || at(i + 1) != second) return false;
        *markerAt = i;
        i += 2;
        while (isBlank(at(i))) ++i;
        if (at(i) != '\n' && at(i) != -1) return false;
        *next = at(i) == '\n' ? i + 1 : i;
        return true;
    }

    // Skips the %{ %} blocks (they nest) that start at the current line.
    void startLine() {
        std::size_t markerAt, next;
        while (markerLine(pos, '{', &markerAt, &next)) {
            Loc opening = locAt(markerAt);
            int depth = 0;
            do {
                if (pos >= text.size()) errorAt(opening, "block comment is not terminated");
                if (markerLine(pos, '{', &markerAt, &next)) {
                    ++depth;
                } else if (markerLine(pos, '}', &markerAt, &next)) {
                    --depth;
                } else {
                    std::size_t lf = text.find('\n', pos);
                    next = lf == std::string::npos ? text.size() : lf + 1;
                }
                pos = next;
                if (pos > 0 && text[pos - 1] == '\n') {
                    ++line;
                    lineStart = pos;
                }
            } while (depth > 0);
        }
    }

    // 3  1.5  .5  1.  1e-3  1E+3, with an optional i/j suffix for an
    // imaginary literal. A '.' right after the digits belongs to the number
    // unless it starts an element-wise operator or a continuation.
    void number() {
        std::size_t begin = pos;
        while (isDigit(at(pos))) ++pos;
        if (at(pos) == '.' && !isDotOperator(at(pos + 1)) && !(at(pos + 1) == '.' && at(pos + 2) == '.')) {
            ++pos;
            while (isDigit(at(pos))) ++pos;
        }
        if (at(pos) == 'e' || at(pos) == 'E') {
            std::size_t d = pos + 1;
            if (at(d) == '+' || at(d) == '-') ++d;
            if (isDigit(at(d))) {
                pos = d;
                while (isDigit(at(pos))) ++pos;
            }
        }
        std::string digits = text.substr(begin, pos - begin);
        Tok kind = Tok::Number;
        if (at(pos) == 'i' || at(pos) == 'j' || at(pos) == 'I' || at(pos) == 'J') {
            kind = Tok::Imaginary;
            ++pos;
        }
        // 1e, 2x, 1..2, 1.5.5: the literal runs into something that is
        // neither an operator nor a separator.
        int c = at(pos);
        if (isNameChar(c) || (c == '.' && !isDotOperator(at(pos + 1)) && !(at(pos + 1) == '.' && at(pos + 2) == '.')))
            errorAt(locAt(begin), "malformed number");
        // strtod on the exact spelling: the nearest double, as any other
        // reader of decimal literals rounds.
        double value = std::strtod(digits.c_str(), nullptr);
        push(kind, begin, pos, text.substr(begin, pos - begin), true, value);
    }

    void word() {
        std::size_t begin = pos;
        while (isNameChar(at(pos))) ++pos;
        if (pos - begin > maxNameLength) errorAt(locAt(begin), "name is too long");
        std::string w = text.substr(begin, pos - begin);
        for (const char* k : spelledEnds) {
            if (w == k) {
                push(Tok::Keyword, begin, pos, "end", false);
                return;
            }
        }
        for (const char* k : keywords) {
            if (w == k) {
                if (w == "end" && !open.empty())
                    push(Tok::EndValue, begin, pos, std::move(w), true);
                else
                    push(Tok::Keyword, begin, pos, std::move(w), false);
                return;
            }
        }
        push(Tok::Ident, begin, pos, std::move(w), true);
    }

    // 'it''s' and "it's\n": a doubled quote stands for one and the text
    // ends on its line; in a double-quoted text a backslash starts an
    // escape, in a single-quoted one bytes are kept as they are.
    void quotedText() {
        const int quote = at(pos);
        std::size_t begin = pos++;
        std::string s;
        for (;;) {
            int c = at(pos);
            if (c == -1 || c == '\n') errorAt(locAt(begin), "text is not terminated");
            ++pos;
            if (c == quote) {
                if (at(pos) != quote) break;
                ++pos;
            } else if (c == '\\' && quote == '"') {
                c = escape(begin);
            }
            s += static_cast<char>(c);
        }
        push(Tok::String, begin, pos, std::move(s), true);
    }

    // The character of the escape whose backslash was just read: the C
    // escapes, octal \ooo and hexadecimal \xhh; any other character stands
    // for itself.
    int escape(std::size_t begin) {
        int c = at(pos);
        if (c == -1 || c == '\n') errorAt(locAt(begin), "text is not terminated");
        ++pos;
        switch (c) {
        case 'n': return '\n';
        case 't': return '\t';
        case 'r': return '\r';
        case 'a': return '\a';
        case 'b': return '\b';
        case 'f': return '\f';
        case 'v': return '\v';
        case 'x': {
            int value = 0, digits = 0;
            for (; digits < 2 && std::isxdigit(at(pos)); ++digits, ++pos)
                value = value * 16 + (isDigit(at(pos)) ? at(pos) - '0' : (at(pos) | 0x20) - 'a' + 10);
            return digits == 0 ? 'x' : value;
        }
        default:
            if (c >= '0' && c <= '7') {
                int value = c - '0';
                for (int digits = 1; digits < 3 && at(pos) >= '0' && at(pos) <= '7'; ++digits, ++pos)
                    value = value * 8 + (at(pos) - '0');
                return value & 0xFF;
            }
            return c;
        }
    }

    // After the operator token that would end at `end`: only blanks, then
    // the end of the statement (a separator, a line end or a comment).
    bool statementEndsAt(std::size_t end) const {
        while (isBlank(at(end))) ++end;
        int c = at(end);
        return c == -1 || c == '\n' || c == ';' || c == ',' || c == '%' || c == '#';
    }

    void op() {
        // Longest first; the dialect's spellings carry the canonical text.
        static const char* const spelled[][2] = {
            {".**", ".^"}, {"**", "^"}, {"!=", "~="},
        };
        static const char* const twoChar[] = {"==", "~=", "<=", ">=", "&&", "||", ".*", "./", ".\\", ".^", ".'"};
        static const char* const compound[] = {"+=", "-=", "*=", "/=", "^="};
        std::size_t begin = pos;
        int c = at(pos);
        for (const auto& t : spelled) {
            std::size_t n = std::strlen(t[0]);
            if (text.compare(pos, n, t[0]) == 0) {
                pos += n;
                push(Tok::Op, begin, pos, t[1], false);
                return;
            }
        }
        if (open.empty()) {
            for (const char* t : compound) {
                if (c == t[0] && at(pos + 1) == t[1]) {
                    pos += 2;
                    push(Tok::Op, begin, pos, t, false);
                    return;
                }
            }
            if ((c == '+' || c == '-') && at(pos + 1) == c && prevIsValue() && statementEndsAt(pos + 2)) {
                pos += 2;
                push(Tok::Op, begin, pos, c == '+' ? "++" : "--", false);
                return;
            }
        }
        for (const char* t : twoChar) {
            if (c == t[0] && at(pos + 1) == t[1]) {
                pos += 2;
                push(Tok::Op, begin, pos, t, false);
                return;
            }
        }
        switch (c) {
        case ',':
            ++pos;
            push(Tok::Comma, begin, pos, ",", false);
            return;
        case ';':
            ++pos;
            push(Tok::Semicolon, begin, pos, ";", false);
            return;
        case '(': case '[': case '{': {
            // '(' right after '@' opens an anonymous function's parameters
            // ('p'): its ')' ends no element, so {@(x) x + 1, 2} is two.
            const bool params = c == '(' && !toks.empty() && toks.back().kind == Tok::Op && toks.back().text == "@";
            ++pos;
            push(Tok::Op, begin, pos, std::string(1, static_cast<char>(c)), true);
            open.push_back(params ? 'p' : static_cast<char>(c));
            return;
        }
        case ')': case ']': case '}':
            ++pos;
            push(Tok::Op, begin, pos, std::string(1, static_cast<char>(c)), false);
            if (!open.empty()) {
                if (open.back() == 'p') paramsEnd = toks.size() - 1;
                open.pop_back();  // a mismatch is the parser's to report
            }
            return;
        case '+': case '-': {
            // After a blank, "-2" starts an element and "- 2" continues one.
            int n = at(pos + 1);
            ++pos;
            push(Tok::Op, begin, pos, std::string(1, static_cast<char>(c)), !(isBlank(n) || n == '\n' || n == -1));
            return;
        }
        case '~': case '!': case '@':
            ++pos;
            push(Tok::Op, begin, pos, c == '!' ? "~" : std::string(1, static_cast<char>(c)), true);
            return;
        case '*': case '/': case '\\': case '^': case '<': case '>': case '&': case '|':
        case '=': case ':': case '.':
            ++pos;
            push(Tok::Op, begin, pos, std::string(1, static_cast<char>(c)), false);
            return;
        default:
            break;
        }
        char name[32];
        if (c > 0x20 && c < 0x7f)
            std::snprintf(name, sizeof name, "'%c'", c);
        else
            std::snprintf(name, sizeof name, "0x%02X", static_cast<unsigned>(c));
        errorAt(here(), std::string("invalid character ") + name);
    }
};

}  // namespace

std::vector<Token> lex(const SourceFile& file) { return Lexer(file).run(); }

bool isName(const std::string& word) {
    if (word.empty() || word.size() > maxNameLength || !isLetter(static_cast<unsigned char>(word[0]))) return false;
    for (char c : word)
        if (!isNameChar(static_cast<unsigned char>(c))) return false;
    return true;
}

}  // namespace vrtc
