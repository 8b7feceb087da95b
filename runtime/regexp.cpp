// Regular expressions: regexp (vrtcRegexp) and regexprep (vrtcRegexprep),
// on a small backtracking matcher of this library's own (the compiled
// libraries link no C++ run time, and the C library's matchers differ
// between targets and from the language's syntax).
//
// The syntax covered: literals and the escapes \t \n \r \f \v \\ (and a
// backslash before any other sign, which stands for the sign); . (any
// character, newline too); classes [abc], [^a-z] with ranges and \d \w \s
// inside; \d \D \w \W \s \S; ^ and $ (the text's
// start and end); \< and \> (a word's start and end); groups (...) that
// capture, (?:...) that do not, and (?<name>...) (captures, and the fields
// of the 'names' output); alternation |; the quantifiers * + ? {m} {m,} {m,n},
// lazy with a ? after. Lookaround and back references are refused.
//
// A pattern compiles into a program of fixed storage (kMostInstructions)
// whose jumps are relative, so that a quantified part is copied as it is.
// The matcher keeps its backtracking entries and the matches found in
// records of a frame of the caller's: a report (a refused pattern, out of
// memory) releases them with the frame. Empty matches are skipped, as the
// language's default does.
#include <cstring>

#include "crt.hpp"
#include "diag/message.hpp"

using namespace vrtc;

namespace {

enum Op : unsigned char { kNop, kChar, kAny, kClass, kSplit, kJump, kSave, kProgress, kStart, kEnd, kWordStart, kWordEnd, kMatch };

struct Instruction {
    Op op;
    bool negated;  // kClass: matches what the class does not hold
    int x, y;      // kChar: the code; kClass: the class; kSplit/kJump: relative targets (x first); kSave/kProgress: the slot
};

constexpr int kMostInstructions = 4096;
constexpr int kMostClasses = 128;
constexpr int kMostGroups = 32;
constexpr int kMostLoops = 64;

// The pattern being compiled and then run: fixed storage, rebuilt by every
// call (compiled code runs one call at a time).
struct Program {
    Instruction code[kMostInstructions];
    int count;
    unsigned char classes[kMostClasses][32];
    int classCount;
    int groups;  // capturing groups; slots 2g and 2g+1 hold group g's bounds (0: the match)
    int loops;   // progress slots of the unbounded loops, after the groups'
    bool fold;   // letters of either case match
    char names[kMostGroups + 1][64];  // group g's name, "" when it has none
    Instruction copy[kMostInstructions];  // a quantified part while it is repeated
};
Program prog;

[[noreturn]] void refuse(const char* what) {
    vrt::Message msg;
    msg << "regexp: " << what;
    fail(msg.text());
}

int emit(Op op, int x = 0, int y = 0, bool negated = false) {
    if (prog.count >= kMostInstructions) refuse("the pattern is too long");
    prog.code[prog.count] = Instruction{op, negated, x, y};
    return prog.count++;
}

int lower(int c) { return c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c; }
int upper(int c) { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

int newClass() {
    if (prog.classCount >= kMostClasses) refuse("the pattern has too many classes");
    std::memset(prog.classes[prog.classCount], 0, 32);
    return prog.classCount++;
}
void addRange(int cls, int from, int to) {
    for (int c = from; c <= to && c < 256; ++c) {
        prog.classes[cls][c >> 3] |= static_cast<unsigned char>(1u << (c & 7));
        if (prog.fold) {
            const int l = lower(c), u = upper(c);
            prog.classes[cls][l >> 3] |= static_cast<unsigned char>(1u << (l & 7));
            prog.classes[cls][u >> 3] |= static_cast<unsigned char>(1u << (u & 7));
        }
    }
}
bool inClass(int cls, int c) { return c >= 0 && c < 256 && (prog.classes[cls][c >> 3] >> (c & 7) & 1) != 0; }

// \d \w \s (lower case) into a class.
void addShorthand(int cls, int letter) {
    switch (letter) {
    case 'd': addRange(cls, '0', '9'); break;
    case 'w':
        addRange(cls, 'a', 'z'), addRange(cls, 'A', 'Z'), addRange(cls, '0', '9'), addRange(cls, '_', '_');
        break;
    default: addRange(cls, ' ', ' '), addRange(cls, '\t', '\r'); break;  // \t \n \v \f \r
    }
}

// The character an escape stands for (\n, \t, ..., or the sign itself).
int escaped(int c) {
    switch (c) {
    case 'n': return '\n';
    case 't': return '\t';
    case 'r': return '\r';
    case 'f': return '\f';
    case 'v': return '\v';
    case 'a': return '\a';
    case 'e': return 27;
    default: return c;
    }
}
bool isShorthand(int c) { return c == 'd' || c == 'w' || c == 's' || c == 'D' || c == 'W' || c == 'S'; }

class Parser {
public:
    Parser(const int* p, int n) : p_(p), n_(n) {}

    void pattern() {
        alternatives();
        if (at_ < n_) refuse("unbalanced parenthesis in the pattern");
    }

private:
    const int* p_;
    int n_;
    int at_ = 0;

    bool more() const { return at_ < n_; }
    int peek() const { return p_[at_]; }

    // a|b|c: each alternative but the last starts with a split to the next
    // and ends with a jump past the last.
    void alternatives() {
        int split = emit(kNop);
        int jumps[256], jumpCount = 0;
        sequence();
        while (more() && peek() == '|') {
            ++at_;
            if (jumpCount == 256) refuse("the pattern has too many alternatives");
            jumps[jumpCount++] = emit(kJump);
            prog.code[split] = Instruction{kSplit, false, 1, prog.count - split};
            split = emit(kNop);
            sequence();
        }
        for (int k = 0; k < jumpCount; ++k) prog.code[jumps[k]].x = prog.count - jumps[k];
    }

    void sequence() {
        while (more() && peek() != '|' && peek() != ')') {
            const int start = prog.count;
            const bool repeatable = atom();
            quantifier(start, repeatable);
        }
    }

    // One element; returns whether a quantifier may follow it.
    bool atom() {
        const int c = p_[at_++];
        switch (c) {
        case '.': emit(kAny); return true;
        case '^': emit(kStart); return false;
        case '$': emit(kEnd); return false;
        case '(': group(); return true;
        case '[': charClass(); return true;
        case '*': case '+': case '?': case '{':
            if (c != '{' || (more() && peek() >= '0' && peek() <= '9')) refuse("a quantifier follows nothing in the pattern");
            literal(c);
            return true;
        case '\\': {
            if (!more()) refuse("the pattern ends with a backslash");
            const int e = p_[at_++];
            if (isShorthand(e)) {
                const int cls = newClass();
                addShorthand(cls, lower(e));
                emit(kClass, cls, 0, e != lower(e));
            } else if (e == '<') {
                emit(kWordStart);
                return false;
            } else if (e == '>') {
                emit(kWordEnd);
                return false;
            } else if (e >= '1' && e <= '9') {
                refuse("back references are not supported");
            } else {
                literal(escaped(e));
            }
            return true;
        }
        default: literal(c); return true;
        }
    }

    void literal(int c) {
        if (prog.fold && lower(c) != upper(c)) {
            const int cls = newClass();
            addRange(cls, c, c);
            emit(kClass, cls);
        } else {
            emit(kChar, c);
        }
    }

    void group() {
        int slot = -1;
        if (more() && peek() == '?') {
            ++at_;
            const int kind = more() ? p_[at_++] : 0;
            if (kind == '<' && more() && peek() != '=' && peek() != '!') {
                slot = newGroup();
                int length = 0;
                for (; more() && peek() != '>'; ++at_) {
                    const int c = peek();
                    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
                    if (length == 63 || !(letter || (length > 0 && ((c >= '0' && c <= '9') || c == '_'))))
                        refuse("a token name must be a name");
                    prog.names[slot][length++] = static_cast<char>(c);
                }
                if (!more() || length == 0) refuse("a token name is not closed in the pattern");
                prog.names[slot][length] = '\0';
                ++at_;
            } else if (kind != ':') {
                refuse("lookaround and other (? groups are not supported");
            }
        } else {
            slot = newGroup();
        }
        if (slot >= 0) emit(kSave, 2 * slot);
        alternatives();
        if (!more() || peek() != ')') refuse("unbalanced parenthesis in the pattern");
        ++at_;
        if (slot >= 0) emit(kSave, 2 * slot + 1);
    }

    int newGroup() {
        if (prog.groups >= kMostGroups) refuse("the pattern has too many groups");
        ++prog.groups;
        prog.names[prog.groups][0] = '\0';
        return prog.groups;
    }

    void charClass() {
        const int cls = newClass();
        bool negated = false;
        if (more() && peek() == '^') negated = true, ++at_;
        bool first = true;
        while (more() && (peek() != ']' || first)) {
            first = false;
            int c = p_[at_++];
            if (c == '\\' && more()) {
                const int e = p_[at_++];
                if (isShorthand(e)) {
                    if (e != lower(e)) refuse("\\D, \\W and \\S are not supported inside a class");
                    addShorthand(cls, e);
                    continue;
                }
                c = escaped(e);
            }
            int to = c;
            if (at_ + 1 < n_ && peek() == '-' && p_[at_ + 1] != ']') {
                ++at_;
                to = p_[at_++];
                if (to == '\\' && more()) to = escaped(p_[at_++]);
                if (to < c) refuse("a range of a class is reversed in the pattern");
            }
            addRange(cls, c, to);
        }
        if (!more()) refuse("a class is not closed in the pattern");
        ++at_;
        emit(kClass, cls, 0, negated);
    }

    // A count of a quantifier {m,n}; -1 when there is none.
    int number() {
        int v = -1;
        while (more() && peek() >= '0' && peek() <= '9') {
            v = (v < 0 ? 0 : v * 10) + (peek() - '0');
            if (v > 1000) refuse("a count of a quantifier is too large");
            ++at_;
        }
        return v;
    }

    void quantifier(int start, bool repeatable) {
        if (!more()) return;
        int least, most;  // most -1: no bound
        const int c = peek();
        if (c == '*') {
            least = 0, most = -1, ++at_;
        } else if (c == '+') {
            least = 1, most = -1, ++at_;
        } else if (c == '?') {
            least = 0, most = 1, ++at_;
        } else if (c == '{' && at_ + 1 < n_ && p_[at_ + 1] >= '0' && p_[at_ + 1] <= '9') {
            ++at_;
            least = number();
            most = least;
            if (more() && peek() == ',') {
                ++at_;
                most = number();
            }
            if (!more() || peek() != '}') refuse("a quantifier {m,n} is not closed in the pattern");
            ++at_;
            if (most >= 0 && most < least) refuse("a quantifier {m,n} has n below m");
        } else {
            return;
        }
        if (!repeatable) refuse("a quantifier follows an anchor in the pattern");
        bool greedy = true;
        if (more() && peek() == '?') greedy = false, ++at_;
        if (more() && (peek() == '*' || peek() == '+' || peek() == '?')) refuse("a quantifier follows a quantifier");
        repeat(start, least, most, greedy);
    }

    // The part code[start..count) repeated least to most times.
    void repeat(int start, int least, int most, bool greedy) {
        const int length = prog.count - start;
        std::memcpy(prog.copy, prog.code + start, static_cast<std::size_t>(length) * sizeof(Instruction));
        prog.count = start;
        const auto part = [&] {
            if (prog.count + length > kMostInstructions) refuse("the pattern is too long");
            std::memcpy(prog.code + prog.count, prog.copy, static_cast<std::size_t>(length) * sizeof(Instruction));
            prog.count += length;
        };
        for (int k = 0; k < least; ++k) part();
        if (most < 0) {
            // loop: split body/after; body: save the position, the part, fail
            // unless it moved on, jump back.
            if (prog.loops >= kMostLoops) refuse("the pattern has too many repetitions");
            const int slot = 2 * (kMostGroups + 1) + prog.loops++;
            const int loop = emit(kSplit);
            emit(kSave, slot);
            part();
            emit(kProgress, slot);
            const int back = emit(kJump);
            prog.code[back].x = loop - back;
            const int after = prog.count - loop;
            prog.code[loop].x = greedy ? 1 : after;
            prog.code[loop].y = greedy ? after : 1;
            return;
        }
        // Each optional copy may be skipped, to the end of them all.
        const int optional = most - least, base = prog.count, end = base + optional * (length + 1);
        for (int k = 0; k < optional; ++k) {
            const int split = emit(kSplit);
            prog.code[split].x = greedy ? 1 : end - split;
            prog.code[split].y = greedy ? end - split : 1;
            part();
        }
    }
};

void compile(Matrix* pattern, bool fold, Matrix* codes) {
    if (vrtcIsBoxed(pattern) || pattern->string_flag != 1 || (pattern->flags & NEVER_SET)) refuse("the pattern must be a text");
    const int n = countOf(pattern);
    vrtcFree(codes);
    vrtZerosMN(codes, 1, n > 0 ? n : 1);
    // The pattern's characters as ints, in the codes record's storage.
    int* p = reinterpret_cast<int*>(codes->pr);
    for (int k = 0; k < n; ++k) p[k] = vrt::charCode(pattern->pr[k]);
    prog.count = prog.classCount = prog.groups = prog.loops = 0;
    prog.fold = fold;
    Parser(p, n).pattern();
    emit(kMatch);
}

// ---- Matching --------------------------------------------------------------

int slots[2 * (kMostGroups + 1) + kMostLoops];

// The backtracking entries (a branch: pc >= 0 and the position; a slot to
// restore: -1 - slot and its old value) in a record of doubles that grows.
struct Stack {
    Matrix* rec;
    Matrix* spare;
    int top;
    void push(double a, double b) {
        if (2 * top + 2 > rec->n) {
            const int room = rec->n < 64 ? 128 : 2 * rec->n;
            vrtcFree(spare);
            vrtZerosMN(spare, 1, room);
            if (top > 0) std::memcpy(spare->pr, rec->pr, static_cast<std::size_t>(2 * top) * sizeof(double));
            vrtcMove(rec, spare);
        }
        rec->pr[2 * top] = a;
        rec->pr[2 * top + 1] = b;
        ++top;
    }
};

bool isWord(int c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'; }

// Runs the program on text (n codes) from position start; on a match the
// slots hold the bounds.
bool runAt(const double* text, int n, int start, Stack& stack) {
    const int slotCount = 2 * (kMostGroups + 1) + prog.loops;
    for (int k = 0; k < slotCount; ++k) slots[k] = -1;
    stack.top = 0;
    stack.push(0, start);
    while (stack.top > 0) {
        --stack.top;
        const double a = stack.rec->pr[2 * stack.top], b = stack.rec->pr[2 * stack.top + 1];
        if (a < 0) {
            slots[static_cast<int>(-1 - a)] = static_cast<int>(b);
            continue;
        }
        int pc = static_cast<int>(a), sp = static_cast<int>(b);
        for (bool alive = true; alive;) {
            const Instruction& in = prog.code[pc];
            const int c = sp < n ? vrt::charCode(text[sp]) : -1;
            switch (in.op) {
            case kNop: ++pc; break;
            case kChar:
                if (c == in.x) ++pc, ++sp; else alive = false;
                break;
            case kAny:
                if (c >= 0) ++pc, ++sp; else alive = false;
                break;
            case kClass:
                if (c >= 0 && inClass(in.x, c) != in.negated) ++pc, ++sp; else alive = false;
                break;
            case kSplit:
                stack.push(pc + in.y, sp);
                pc += in.x;
                break;
            case kJump: pc += in.x; break;
            case kSave:
                stack.push(-1.0 - in.x, slots[in.x]);
                slots[in.x] = sp;
                ++pc;
                break;
            case kProgress:
                if (slots[in.x] == sp) alive = false; else ++pc;
                break;
            case kStart:
                if (sp == 0) ++pc; else alive = false;
                break;
            case kEnd:
                if (sp == n) ++pc; else alive = false;
                break;
            case kWordStart:
            case kWordEnd: {
                const bool before = sp > 0 && isWord(vrt::charCode(text[sp - 1])), after = c >= 0 && isWord(c);
                if (in.op == kWordStart ? (!before && after) : (before && !after)) ++pc; else alive = false;
                break;
            }
            case kMatch:
                slots[0] = start;
                slots[1] = sp;
                return true;
            }
        }
    }
    return false;
}

// The matches of the program in text, each as its slots 0 .. 2*groups+1,
// appended to found (a record of doubles, its count in *count).
void findAll(Matrix* text, bool once, Stack& stack, Stack& found, int* count) {
    const int n = countOf(text);
    const int width = 2 * (prog.groups + 1);
    *count = 0;
    found.top = 0;
    for (int pos = 0; pos <= n;) {
        int at = pos;
        while (at <= n && !runAt(text->pr, n, at, stack)) ++at;
        if (at > n) break;
        if (slots[1] == slots[0]) {  // an empty match is skipped
            pos = slots[0] + 1;
            continue;
        }
        for (int k = 0; k < width; k += 2) found.push(slots[k], slots[k + 1]);
        ++*count;
        pos = slots[1];
        if (once) break;
    }
}

// Match m's group g (0: the whole match) bounds.
int boundOf(const Stack& found, int m, int g, int which) {
    return static_cast<int>(found.rec->pr[(m * (prog.groups + 1) + g) * 2 + which]);
}

// dst = text's characters from..to-1 as a text row (1x0 when empty or unset).
void piece(Matrix* dst, Matrix* text, int from, int to) {
    rowText(dst, from >= 0 && to > from ? text->pr + from : nullptr, from >= 0 && to > from ? to - from : 0);
}

// The options both functions take: 'once', 'ignorecase', 'matchcase' (in
// either case, as all options).
bool modeOption(Matrix* o, bool& once, bool& fold) {
    if (textIs(o, "once", true))
        once = true;
    else if (textIs(o, "ignorecase", true))
        fold = true;
    else if (textIs(o, "matchcase", true))
        fold = false;
    else
        return false;
    return true;
}

enum Output { kMatchOut, kTokensOut, kNamesOut, kSplitOut, kStartOut, kEndOut, kExtentsOut };
constexpr int kMostOutputs = 7;

// regexp's outputs order[0..nout) for one text into dsts (whatever they
// held goes).
void outputsOf(Matrix* s, int nout, const int* order, bool once, Stack& stack, Stack& found, Matrix* const dsts[]) {
    int matches = 0;
    findAll(s, once, stack, found, &matches);
    const int n = countOf(s);
    for (int k = 0; k < nout; ++k) {
        Matrix* d = dsts[k];
        switch (order[k]) {
        case kMatchOut:
            if (once) {
                piece(d, s, matches ? boundOf(found, 0, 0, 0) : -1, matches ? boundOf(found, 0, 0, 1) : -1);
            } else {
                VrtcBox* box = vrtcNewBox(d, VRTC_CELL, 1, matches, 0);
                for (int m = 0; m < matches; ++m) piece(&box->items[m], s, boundOf(found, m, 0, 0), boundOf(found, m, 0, 1));
            }
            break;
        case kTokensOut: {
            // Each match's tokens, a 1xT cell; without groups the match itself.
            const int tokens = prog.groups > 0 ? prog.groups : 1, first = prog.groups > 0 ? 1 : 0;
            const auto fill = [&](Matrix* cell, int m) {
                VrtcBox* t = vrtcNewBox(cell, VRTC_CELL, 1, tokens, 0);
                for (int g = 0; g < tokens; ++g)
                    piece(&t->items[g], s, boundOf(found, m, first + g, 0), boundOf(found, m, first + g, 1));
            };
            if (once) {
                if (matches)
                    fill(d, 0);
                else
                    vrtcNewBox(d, VRTC_CELL, 0, 0, 0);
            } else {
                VrtcBox* box = vrtcNewBox(d, VRTC_CELL, 1, matches, 0);
                for (int m = 0; m < matches; ++m) fill(&box->items[m], m);
            }
            break;
        }
        case kNamesOut: {
            // A structure array of the matches (1x1 or 0x0 with 'once')
            // whose fields are the named tokens.
            int named = 0, groups[kMostGroups];
            for (int g = 1; g <= prog.groups; ++g)
                if (prog.names[g][0] != '\0') groups[named++] = g;
            const int count = once ? (matches ? 1 : 0) : matches;
            VrtcBox* box = vrtcNewBox(d, VRTC_STRUCT, count == 0 ? 0 : 1, count, named);
            for (int f = 0; f < named; ++f) {
                if (vrtcFieldIndex(box, prog.names[groups[f]]) >= 0) refuse("two tokens have the same name");
                vrtcNameField(box, f, prog.names[groups[f]]);
            }
            for (int m = 0; m < count; ++m)
                for (int f = 0; f < named; ++f)
                    piece(&box->items[m * named + f], s, boundOf(found, m, groups[f], 0), boundOf(found, m, groups[f], 1));
            break;
        }
        case kExtentsOut: {
            // Each match's tokens' first and last positions (1-based), a
            // Tx2 matrix; without groups the match's own.
            const int tokens = prog.groups > 0 ? prog.groups : 1, first = prog.groups > 0 ? 1 : 0;
            const auto fill = [&](Matrix* extents, int m) {
                vrtcFree(extents);
                vrtZerosMN(extents, tokens, 2);
                for (int g = 0; g < tokens; ++g) {
                    extents->pr[g] = boundOf(found, m, first + g, 0) + 1.0;
                    extents->pr[tokens + g] = boundOf(found, m, first + g, 1);
                }
            };
            if (once) {
                if (matches)
                    fill(d, 0);
                else
                    vrtcFree(d), vrtZerosMN(d, 0, 0);
            } else {
                VrtcBox* box = vrtcNewBox(d, VRTC_CELL, 1, matches, 0);
                for (int m = 0; m < matches; ++m) fill(&box->items[m], m);
            }
            break;
        }
        case kSplitOut: {
            VrtcBox* box = vrtcNewBox(d, VRTC_CELL, 1, matches + 1, 0);
            int from = 0;
            for (int m = 0; m < matches; ++m) {
                piece(&box->items[m], s, from, boundOf(found, m, 0, 0));
                from = boundOf(found, m, 0, 1);
            }
            piece(&box->items[matches], s, from, n);
            break;
        }
        default: {
            // start and end: 1-based, the end inclusive; a row, or one
            // number (or []) with 'once'.
            const int which = order[k] == kStartOut ? 0 : 1;
            vrtcFree(d);
            if (once)
                vrtZerosMN(d, matches ? 1 : 0, matches ? 1 : 0);
            else
                vrtZerosMN(d, matches ? 1 : 0, matches);
            for (int m = 0; m < (once ? (matches ? 1 : 0) : matches); ++m)
                d->pr[m] = boundOf(found, m, 0, which) + (which == 0 ? 1.0 : 0.0);
            break;
        }
        }
    }
}

}  // namespace

extern "C" {

void vrtcRegexp(int nout, Matrix* out[], Matrix* s, Matrix* pattern, int count, Matrix* options[]) {
    bool once = false, fold = false;
    int order[8], outputs = 0;
    for (int k = 0; k < count; ++k) {
        Matrix* o = options[k];
        int which = -1;
        if (modeOption(o, once, fold))
            continue;
        if (textIs(o, "match", true))
            which = kMatchOut;
        else if (textIs(o, "tokens", true))
            which = kTokensOut;
        else if (textIs(o, "split", true))
            which = kSplitOut;
        else if (textIs(o, "start", true))
            which = kStartOut;
        else if (textIs(o, "end", true))
            which = kEndOut;
        else if (textIs(o, "names", true))
            which = kNamesOut;
        else if (textIs(o, "tokenextents", true))
            which = kExtentsOut;
        else
            refuse("unknown option");
        if (which >= 0 && outputs < 8) order[outputs++] = which;
    }
    // Without output options the outputs come in the language's order.
    if (outputs == 0)
        for (int which : {kStartOut, kEndOut, kExtentsOut, kMatchOut, kTokensOut, kNamesOut, kSplitOut})
            order[outputs++] = which;
    if (nout > outputs || nout > kMostOutputs) refuse("more outputs than the options name");
    const bool cell = vrtcKind(s) == VRTC_CELL;
    if (!cell && !isRowText(s)) refuse("the text must be a character row or a cell array of them");
    VrtcFrame frame;
    // r[0..1] the backtracking stack, r[2..3] the matches, r[4] the
    // pattern's codes, r[5..] the outputs.
    Matrix* r = vrtcEnterFrame(&frame, 5 + kMostOutputs);
    compile(pattern, fold, &r[4]);
    Stack stack{&r[0], &r[1], 0}, found{&r[2], &r[3], 0};
    // One text: its outputs; a cell of texts: cells of its shape holding
    // each text's outputs.
    const int wanted = nout > 0 ? nout : 1;
    Matrix* dsts[kMostOutputs];
    if (!cell) {
        for (int k = 0; k < wanted; ++k) dsts[k] = &r[5 + k];
        outputsOf(s, wanted, order, once, stack, found, dsts);
    } else {
        const VrtcBox* texts = vrtcBoxOf(s);
        for (int k = 0; k < wanted; ++k) vrtcNewBox(&r[5 + k], VRTC_CELL, texts->m, texts->n, 0);
        for (int e = 0; e < texts->m * texts->n; ++e) {
            if (!isRowText(&texts->items[e])) refuse("the text must be a character row or a cell array of them");
            for (int k = 0; k < wanted; ++k) dsts[k] = &vrtcBoxOf(&r[5 + k])->items[e];
            outputsOf(&texts->items[e], wanted, order, once, stack, found, dsts);
        }
    }
    for (int k = 0; k < wanted; ++k) vrtcMove(out[k], &r[5 + k]);
    vrtcLeaveFrame(&frame);
}

void vrtcRegexprep(Matrix* dst, Matrix* s, Matrix* pattern, Matrix* replacement, int count, Matrix* options[]) {
    bool once = false, fold = false;
    for (int k = 0; k < count; ++k)
        if (!modeOption(options[k], once, fold)) refuse("unknown option of regexprep");
    if (!isRowText(replacement)) refuse("the replacement must be a text");
    const bool cell = vrtcKind(s) == VRTC_CELL;
    if (!cell && !isRowText(s)) refuse("the text must be a character row or a cell array of them");
    VrtcFrame frame;
    // r[0..1] the backtracking stack, r[2..3] the matches, r[4] the
    // pattern's codes, r[5..6] the text being built, r[7] the result.
    Matrix* r = vrtcEnterFrame(&frame, 8);
    compile(pattern, fold, &r[4]);
    const int items = cell ? vrtcBoxOf(s)->m * vrtcBoxOf(s)->n : 1;
    if (cell) vrtcNewBox(&r[7], VRTC_CELL, vrtcBoxOf(s)->m, vrtcBoxOf(s)->n, 0);
    const int rn = countOf(replacement);
    for (int e = 0; e < items; ++e) {
        Matrix* text = cell ? &vrtcBoxOf(s)->items[e] : s;
        if (!isRowText(text)) refuse("the text must be a character row or a cell array of them");
        Stack stack{&r[0], &r[1], 0}, found{&r[2], &r[3], 0}, built{&r[5], &r[6], 0};
        int matches = 0;
        findAll(text, once, stack, found, &matches);
        // The result's codes, one entry each.
        const int n = countOf(text);
        int from = 0;
        const auto put = [&](double code) { built.push(code, 0.0); };
        for (int m = 0; m < matches; ++m) {
            for (int k = from; k < boundOf(found, m, 0, 0); ++k) put(text->pr[k]);
            for (int k = 0; k < rn; ++k) {
                const int c = vrt::charCode(replacement->pr[k]);
                const int next = k + 1 < rn ? vrt::charCode(replacement->pr[k + 1]) : -1;
                if (c == '$' && next >= '0' && next <= '9') {
                    const int g = next - '0';
                    ++k;
                    if (g <= prog.groups)
                        for (int j = boundOf(found, m, g, 0); j >= 0 && j < boundOf(found, m, g, 1); ++j) put(text->pr[j]);
                } else if (c == '\\' && next >= 0) {
                    ++k;
                    put(escaped(next));
                } else {
                    put(replacement->pr[k]);
                }
            }
            from = boundOf(found, m, 0, 1);
        }
        for (int k = from; k < n; ++k) put(text->pr[k]);
        Matrix* d = cell ? &vrtcBoxOf(&r[7])->items[e] : &r[7];
        vrtcFree(d);
        if (built.top == 0) {
            piece(d, text, -1, -1);
        } else {
            vrtAllocateMatrix(d, 1, built.top);
            for (int k = 0; k < built.top; ++k) d->pr[k] = built.rec->pr[2 * k];
            d->string_flag = 1;
        }
    }
    vrtcMove(dst, &r[7]);
    vrtcLeaveFrame(&frame);
}

}  // extern "C"
