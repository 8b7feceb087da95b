// Tests of the vrtc front end: lexer, parser and diagnostics.
//
// Trees are checked through a small printer: expressions as prefix forms
// ("(+ 1 (* 2 3))", ranges as "(: start step stop)"), statements one per
// line, indented, with ';' after the ones that do not display. Bad sources
// are a table with the exact diagnostic each must give.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "vrtc.hpp"

using namespace vrtc;

namespace {

// ---- printer

const char* opName(Op op) {
    // There is no default label, so a compiler that checks switches over enums can point at an
    // operator added to Op without a spelling here. Op::None leaves the switch and prints as a
    // question mark, which makes a missing operator show up in the compared text.
    switch (op) {
    case Op::Add: return "+";
    case Op::Sub: return "-";
    case Op::MatMul: return "*";
    case Op::MatDiv: return "/";
    case Op::MatLeftDiv: return "\\";
    case Op::MatPow: return "^";
    case Op::Mul: return ".*";
    case Op::Div: return "./";
    case Op::LeftDiv: return ".\\";
    case Op::Pow: return ".^";
    case Op::Eq: return "==";
    case Op::Ne: return "~=";
    case Op::Lt: return "<";
    case Op::Le: return "<=";
    case Op::Gt: return ">";
    case Op::Ge: return ">=";
    case Op::And: return "&";
    case Op::Or: return "|";
    case Op::AndAnd: return "&&";
    case Op::OrOr: return "||";
    // The unary minus and plus get words, because a sign is also a binary operator: -a prints as
    // (neg a) while b - a prints as (- b a), so a tree that mixes up the two cannot compare equal.
    case Op::Neg: return "neg";
    case Op::Plus: return "plus";
    case Op::Not: return "not";
    case Op::CTrans: return "'";
    case Op::Trans: return ".'";
    case Op::None: break;
    }
    return "?";
}

std::string number(double v) {
    char buf[64];
    // 17 significant digits tell any two different doubles apart, so two trees print alike only if
    // their values are the same. The price is that 0.1 prints as 0.10000000000000001; the expected
    // trees therefore use values such as 0.5 and 3.5. The longest finite result takes about 24
    // characters, well within the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

// Declared ahead because list() and show() call each other: a list prints its elements through
// show(), and a call, matrix or cell prints its parts through list().
std::string show(const Node& n);

std::string list(const std::vector<NodePtr>& kids) {
    std::string s;
    // The comma is chosen by whether anything has been written yet, not by a position. This relies
    // on the first element printing as a nonempty text, which holds even for an empty string
    // literal since show() puts quotes around it.
    for (const NodePtr& k : kids) s += (s.empty() ? "" : ", ") + show(*k);
    return s;
}

// The kids are read by position and without checks, so this function is also where the layout of
// each expression node can be looked up. A kind that is no expression gives the fixed text of the
// default label instead of failing, and the comparison in the test then shows it.
std::string show(const Node& n) {
    switch (n.kind) {
    case NodeKind::Number: return number(n.number);
    case NodeKind::Imaginary: return number(n.number) + "i";
    case NodeKind::String: return "'" + n.text + "'";
    case NodeKind::Name: return n.text;
    // A call and an index into a variable are the same Apply node and print alike: f(1) and x(1).
    // The name sits in the node's text and the kids are just the arguments, unlike Subscript and
    // Brace, whose first kid is the value being indexed.
    case NodeKind::Apply: return n.text + "(" + list(n.kids) + ")";
    case NodeKind::Colon: return ":";
    case NodeKind::End: return "end";
    case NodeKind::Unary: return std::string("(") + opName(n.op) + " " + show(*n.kids[0]) + ")";
    case NodeKind::Binary:
        return std::string("(") + opName(n.op) + " " + show(*n.kids[0]) + " " + show(*n.kids[1]) + ")";
    // The kids are stored as start, stop and then the optional step, but printed in source order.
    // 1:2:n has the kids 1, n, 2 and prints as (: 1 2 n); 1:n has two kids and prints as (: 1 n).
    case NodeKind::Range:
        return "(: " + show(*n.kids[0]) + (n.kids.size() == 3 ? " " + show(*n.kids[2]) : "") + " " +
               show(*n.kids[1]) + ")";
    case NodeKind::Matrix: {
        std::string s = "[";
        for (std::size_t r = 0; r < n.rows.size(); ++r) s += (r ? "; " : "") + list(n.rows[r]);
        return s + "]";
    }
    case NodeKind::CellList: return "{" + list(n.kids) + "}";
    // The subscript of a value that is not a plain name. Kid 0 is that value and the arguments
    // begin at kid 1, hence the loop's start and the comma from k = 2 on: size(x)(2) prints as
    // (sub size(x) 2).
    case NodeKind::Subscript: {
        std::string args;
        for (std::size_t k = 1; k < n.kids.size(); ++k) args += (k > 1 ? ", " : "") + show(*n.kids[k]);
        return "(sub " + show(*n.kids[0]) + " " + args + ")";
    }
    case NodeKind::Cell: {
        std::string s = "{";
        for (std::size_t r = 0; r < n.rows.size(); ++r) s += (r ? "; " : "") + list(n.rows[r]);
        return s + "}";
    }
    case NodeKind::Brace: {
        std::string s = show(*n.kids[0]) + "{";
        for (std::size_t k = 1; k < n.kids.size(); ++k) s += (k > 1 ? ", " : "") + show(*n.kids[k]);
        return s + "}";
    }
    // A second kid means that the field name is computed, and it prints in parentheses: s.(f).
    // Otherwise the name is the node's own text, as in s.a.
    case NodeKind::Field:
        return show(*n.kids[0]) + "." + (n.kids.size() > 1 ? "(" + show(*n.kids[1]) + ")" : n.text);
    default: return "<statement>";
    }
}

std::string target(const Target& t) {
    // An empty name stands for an output that is thrown away, the tilde in [a, ~] = g(x).
    if (t.name.empty()) return "~";
    // A first pair of parentheses directly after the name is kept in indexed and args, while
    // everything that follows a field or a brace is in steps. For s.a{end+1}(2).b the name is s,
    // and the steps .a, {(+ end 1)}, (2) and .b are appended in order. A field step with arguments
    // is a computed name and prints like .(f).
    std::string s = t.indexed ? t.name + "(" + list(t.args) + ")" : t.name;
    for (const Step& st : t.steps) {
        if (st.kind == Step::Kind::Field)
            s += "." + (st.args.empty() ? st.name : "(" + list(st.args) + ")");
        else
            s += (st.kind == Step::Kind::Brace ? "{" : "(") + list(st.args) + (st.kind == Step::Kind::Brace ? "}" : ")");
    }
    return s;
}

// Declared ahead because blocks nest: showStatement() prints the body of a block through
// showBody(), which calls showStatement() for each statement in it.
void showBody(const Body& body, const std::string& indent, std::string& out);

void showStatement(const Node& n, const std::string& indent, std::string& out) {
    std::string in = indent + "  ";
    // Only expression statements and assignments use this, so "break;" and "break" print the same.
    // A statement that shows its result prints without the semicolon, as in the source.
    std::string semi = n.display ? "" : ";";
    switch (n.kind) {
    case NodeKind::ExprStmt: out += indent + show(*n.kids[0]) + semi + "\n"; break;
    case NodeKind::Assign: {
        std::string lhs;
        // A single target prints without brackets, so the text does not tell [a] = g from a = g.
        // With several targets the brackets and commas are normalised: [b c] and [b, c] both print
        // as [b, c].
        if (n.targets.size() == 1) {
            lhs = target(n.targets[0]);
        } else {
            for (const Target& t : n.targets) lhs += (lhs.empty() ? "" : ", ") + target(t);
            lhs = "[" + lhs + "]";
        }
        out += indent + lhs + " = " + show(*n.kids[0]) + semi + "\n";
        break;
    }
    case NodeKind::If:
        // The first clause is the if and the later ones are its elseif parts, all in one node, so
        // a chain does not indent deeper with its length and ends with a single "end".
        for (std::size_t i = 0; i < n.clauses.size(); ++i) {
            out += indent + (i ? "elseif " : "if ") + show(*n.clauses[i].cond) + "\n";
            showBody(n.clauses[i].body, in, out);
        }
        // The flag is tested and not whether the body is empty, so an else without statements
        // still prints its line. Switch and try use the same two members for otherwise and catch.
        if (n.hasElse) {
            out += indent + "else\n";
            showBody(n.elseBody, in, out);
        }
        out += indent + "end\n";
        break;
    case NodeKind::For:
        out += indent + "for " + n.text + " = " + show(*n.kids[0]) + "\n";
        showBody(n.body, in, out);
        out += indent + "end\n";
        break;
    case NodeKind::While:
        out += indent + "while " + show(*n.kids[0]) + "\n";
        showBody(n.body, in, out);
        out += indent + "end\n";
        break;
    case NodeKind::Switch:
        out += indent + "switch " + show(*n.kids[0]) + "\n";
        for (const Clause& c : n.clauses) {
            out += indent + "case " + show(*c.cond) + "\n";
            showBody(c.body, in, out);
        }
        if (n.hasElse) {
            out += indent + "otherwise\n";
            showBody(n.elseBody, in, out);
        }
        out += indent + "end\n";
        break;
    case NodeKind::Try:
        out += indent + "try\n";
        showBody(n.body, in, out);
        // A try without a catch part and one whose catch part is empty are different trees, and
        // the flag keeps them apart in the text. The node's text holds the catch variable and is
        // empty if the source names none.
        if (n.hasElse) {
            out += indent + "catch" + (n.text.empty() ? "" : " " + n.text) + "\n";
            showBody(n.elseBody, in, out);
        }
        out += indent + "end\n";
        break;
    case NodeKind::Break: out += indent + "break\n"; break;
    case NodeKind::Continue: out += indent + "continue\n"; break;
    case NodeKind::Return: out += indent + "return\n"; break;
    case NodeKind::Global:
    case NodeKind::Persistent: {
        out += indent + (n.kind == NodeKind::Global ? "global" : "persistent");
        for (const std::string& name : n.names) out += " " + name;
        out += "\n";
        break;
    }
    // The condition is kid 0 as for while, but it prints after the body, where the source has it.
    case NodeKind::DoUntil:
        out += indent + "do\n";
        showBody(n.body, in, out);
        out += indent + "until " + show(*n.kids[0]) + "\n";
        break;
    // An expression node directly in a body would mean that the parser left out the ExprStmt
    // around it. It prints in a form that no expected text contains, so the test fails with the
    // tree visible.
    default: out += indent + "<expression " + show(n) + ">\n"; break;
    }
}

void showBody(const Body& body, const std::string& indent, std::string& out) {
    for (const NodePtr& s : body) showStatement(*s, indent, out);
}

std::string names(const std::vector<std::string>& v) {
    std::string s;
    for (const std::string& x : v) s += (s.empty() ? "" : ", ") + x;
    return s;
}

// No line is printed for the end of a function, so sources whose functions are closed by "end" and
// sources without it can be compared with each other. The parentheses are printed even without
// inputs, and an empty output list, "function [] = g()", prints like none at all.
std::string showFunctions(const std::vector<std::unique_ptr<Function>>& fns) {
    std::string out;
    for (const auto& f : fns) {
        out += "function ";
        if (f->outputs.size() == 1) out += f->outputs[0] + " = ";
        if (f->outputs.size() > 1) out += "[" + names(f->outputs) + "] = ";
        out += f->name + "(" + names(f->inputs) + ")\n";
        showBody(f->body, "  ", out);
    }
    return out;
}

// ---- helpers

struct Parsed {
    // Locations and functions point at this object, so it must stay at one address for as long as
    // the functions are used. It is declared before them, which means it is destroyed after them.
    SourceFile file;
    std::vector<std::unique_ptr<Function>> functions;
};

// The Parsed is made on the heap before lexing, because the tokens and the tree keep pointers to
// its file; returning the owner moves the pointer and not the object. The fixed path shows up in
// the tests twice: as the start of every expected report, and as the name f given to a script. A
// CompileError passes through to the caller.
std::unique_ptr<Parsed> parseText(const std::string& text) {
    auto p = std::make_unique<Parsed>();
    p->file.path = "f.qm";
    p->file.text = text;
    p->functions = parse(p->file, lex(p->file));
    return p;
}

std::string printed(const std::string& text) { return showFunctions(parseText(text)->functions); }

// The tree of the right-hand side of "x = <source>;" in a function.
std::string expression(const std::string& source) {
    auto p = parseText("function f\nx = " + source + ";\n");
    const Node& stmt = *p->functions.at(0)->body.at(0);
    // A non-fatal check, since a fatal gtest assertion can only be used in a function that returns
    // void.
    EXPECT_EQ(stmt.kind, NodeKind::Assign) << source;
    return show(*stmt.kids.at(0));
}

// The report parse() gives for a source, or "" when it parses.
std::string diagnostic(const std::string& text) {
    // When the handler runs, unwinding has already destroyed the Parsed and its source text, so
    // the exception must carry the finished report itself. Only CompileError is caught: anything
    // else thrown by the lexer or the parser leaves this function and fails the test.
    try {
        parseText(text);
    } catch (const CompileError& e) {
        return e.what();
    }
    return "";
}

std::string firstLine(const std::string& s) { return s.substr(0, s.find('\n')); }

// Tokens as text: Strings in double quotes, EndValue as END, Newline as NL.
std::string tokens(const std::string& text) {
    // The file is a local that outlives the loop, because the tokens' locations refer to it.
    // Commas that the lexer inserts between matrix elements carry the same text as written ones,
    // so [1 -2] and [1, -2] give the same string here.
    SourceFile file{"f.qm", text};
    std::string s;
    for (const Token& t : lex(file)) {
        std::string one;
        switch (t.kind) {
        case Tok::String: one = "\"" + t.text + "\""; break;
        case Tok::EndValue: one = "END"; break;
        case Tok::Newline: one = "NL"; break;
        // This continues the for loop, not the switch: the end-of-file token adds neither a text
        // nor a blank, so the expected strings need no mark for it.
        case Tok::Eof: continue;
        default: one = t.text; break;
        }
        s += (s.empty() ? "" : " ") + one;
    }
    return s;
}

// ---- diagnostics

TEST(Diag, ReportHasPositionLineAndCaretUnderTheColumn) {
    // Columns count bytes from 1 and a tab counts as one. Column 12 of the second line is the h of
    // "here", with eleven bytes before it: a tab, seven characters, a tab and two more. The caret
    // line repeats them as tab, seven blanks, tab, two blanks.
    SourceFile file{"dir/f.qm", "function f\n\tx = 1 +\t# here\nnext\n"};
    try {
        errorAt(Loc{&file, 2, 12}, "boom");
        // Reached if errorAt() returns, which would otherwise let the test pass without a single
        // check.
        FAIL();
    } catch (const CompileError& e) {
        // Tabs before the column are copied so the caret lines up.
        EXPECT_EQ(std::string(e.what()), "dir/f.qm:2:12: error: boom\n\tx = 1 +\t# here\n\t       \t  ^\n");
    }
}

// An error at the end of the file is placed one past the last character. "x = 1 +" has seven
// characters, so the report names column 8. The source with a NUL byte is built with its length,
// 18, because a plain literal would stop at that byte.
TEST(Diag, LineEndingsAndPositionsPastTheText) {
    // A CR before the line feed is not part of the line shown.
    EXPECT_EQ(diagnostic("function f\r\n  x = $\r\n"), "f.qm:2:7: error: invalid character '$'\n  x = $\n      ^\n");
    // End of file right after the last character, and after a final line break.
    EXPECT_EQ(diagnostic("function f\nx = 1 +"), "f.qm:2:8: error: unexpected end of file\nx = 1 +\n       ^\n");
    EXPECT_EQ(diagnostic("function f\nx = [1 2;\n"), "f.qm:3:1: error: unexpected end of file\n\n^\n");
    // A NUL byte would end what() early; the line shows it as a blank.
    EXPECT_EQ(diagnostic(std::string("function f\nx = \0;\n", 18)),
              "f.qm:2:5: error: invalid character 0x00\nx =  ;\n    ^\n");
}

// ---- lexer

TEST(Lex, NumbersAreTheNearestDouble) {
    struct Case {
        const char* spelling;
        double value;
    };
    // The expected values are converted by the C++ compiler, and the comparison is exact, so an
    // error in the last bit fails. 9007199254740993 is 2^53 + 1, which lies midway between two
    // doubles and goes to the even one, ending in 992. The two values with exponents near -308 and
    // -324 lie in the subnormal range, where fewer bits are left and a conversion by repeated
    // scaling easily loses the last one.
    const Case cases[] = {
        {"3", 3.0},
        {"0.1", 0.1},
        {"1e-3", 1e-3},
        {"1E+3", 1e3},
        {".5", 0.5},
        {"1.", 1.0},
        {"1.e5", 1e5},
        {"1e23", 1e23},  // a literal that digit-by-digit accumulation rounds wrongly
        {"9007199254740993", 9007199254740992.0},
        {"2.2250738585072011e-308", 2.2250738585072011e-308},
        {"4.9e-324", 4.9e-324},
        {"0.30000000000000004", 0.30000000000000004},
    };
    for (const Case& c : cases) {
        SourceFile file{"f.qm", c.spelling};
        std::vector<Token> t = lex(file);
        // The number and the end-of-file token. A spelling cut in two, such as "1." read as 1 and
        // a dot, would give three.
        ASSERT_EQ(t.size(), 2u) << c.spelling;
        EXPECT_EQ(t[0].kind, Tok::Number) << c.spelling;
        EXPECT_EQ(t[0].number, c.value) << c.spelling;
    }
    // A literal too large for a double is accepted and becomes infinity; it is not an error of the
    // source.
    SourceFile huge{"f.qm", "1e999"};
    EXPECT_TRUE(std::isinf(lex(huge)[0].number));
}

TEST(Lex, ImaginaryLiteralsCarryTheImaginaryPart) {
    SourceFile file{"f.qm", "2i 3.5j 1e3i 4J"};
    std::vector<Token> t = lex(file);
    // Four literals and the end-of-file token. The suffix may be i or j, in either case as far as
    // J shows, and the number holds the value before it, so 1e3i carries 1000.
    ASSERT_EQ(t.size(), 5u);
    const double imaginary[] = {2.0, 3.5, 1000.0, 4.0};
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(t[i].kind, Tok::Imaginary);
        EXPECT_EQ(t[i].number, imaginary[i]);
    }
}

TEST(Lex, ContextDecidesQuotesBlanksAndEnd) {
    struct Case {
        const char* source;
        const char* tokens;
    };
    // Inside brackets and braces a blank separates elements unless an operator follows with a
    // blank after it: [1 -2] is two elements, [1 - 2] is one, and in f(1 -2) the parentheses
    // switch the rule off. A quote right after a value is a transpose, so a'' is two of them,
    // while after a blank in brackets it opens a text. A line break inside brackets stays as NL
    // because it ends a row, but one after "..." disappears.
    const Case cases[] = {
        // blanks between elements
        {"[1 -2]", "[ 1 , - 2 ]"},
        {"[1 - 2]", "[ 1 - 2 ]"},
        {"[1 -2 + 3]", "[ 1 , - 2 + 3 ]"},
        {"[a (1)]", "[ a , ( 1 ) ]"},
        {"[f(1) 2]", "[ f ( 1 ) , 2 ]"},
        {"[a ~b]", "[ a , ~ b ]"},
        {"[a ~= b]", "[ a ~= b ]"},
        {"[ 1 , 2 ]", "[ 1 , 2 ]"},
        {"{1 'a'}", "{ 1 , \"a\" }"},
        {"f(1 -2)", "f ( 1 - 2 )"},
        // transpose or text
        {"[a' b']", "[ a ' , b ' ]"},
        {"[a 'xy']", "[ a , \"xy\" ]"},
        {"[x' ; y']", "[ x ' ; y ' ]"},
        {"x = a'';", "x = a ' ' ;"},
        {"x = [1 2]' + a.';", "x = [ 1 , 2 ] ' + a .' ;"},
        {"x = 'it''s';", "x = \"it's\" ;"},
        {"x(end)'", "x ( END ) '"},
        {"disp 'hi'", "disp \"hi\""},
        // 'end' is a value inside any bracket
        {"[end] {end} if end", "[ END ] { END } if end"},
        // dots
        {"1.5.^2 3./x 3.'", "1.5 .^ 2 3 ./ x 3 .'"},
        {"x.y x.5", "x . y x . 5"},
        // comments and continuations
        {"x = 1 ... comment\n + 2 % more", "x = 1 + 2"},
        {"[1 2 ...\n 3]", "[ 1 , 2 , 3 ]"},
        {"[1 2 % c\n 3]", "[ 1 , 2 NL 3 ]"},
        {"x\n%{\nanything ' # \"\n %{\n  nested\n %}\n%}\ny", "x NL y"},
        {"%{ not alone\ny", "NL y"},
    };
    for (const Case& c : cases) EXPECT_EQ(tokens(c.source), c.tokens) << c.source;
}

TEST(Lex, TextsKeepTheirBytes) {
    // Outside texts these bytes are refused; inside they are the text.
    const std::string bytes("\xC3\xA9\0\x80#\"%", 7);
    // The length 7 given with the bytes above counts the NUL, so the two bytes behind it are not
    // lost. The quote, the hash and the percent sign among them would each start something else
    // outside a text. The test wants one String token holding all seven bytes unchanged.
    SourceFile file{"f.qm", "x = '" + bytes + "';"};
    std::vector<Token> t = lex(file);
    ASSERT_EQ(t.size(), 5u);
    EXPECT_EQ(t[2].kind, Tok::String);
    EXPECT_EQ(t[2].text, bytes);
}

TEST(Lex, LinesAfterBlockCommentsAndContinuations) {
    SourceFile file{"f.qm", "a ...\nb\n%{\n\n%}\n  c"};
    std::vector<Token> t = lex(file);
    ASSERT_EQ(t.size(), 5u);  // a b NL c Eof
    EXPECT_EQ(t[1].loc.line, 2);
    EXPECT_EQ(t[3].text, "c");
    EXPECT_EQ(t[3].loc.line, 6);
    EXPECT_EQ(t[3].loc.column, 3);
}

// ---- expressions

TEST(Parse, ExpressionTrees) {
    struct Case {
        const char* source;
        const char* tree;
    };
    // The prefix form shows the grouping the parser chose. Powers group from the left, so 2^3^2 is
    // (2^3)^2, and bind tighter than a sign before them: -2^2 is the negative of 2^2. A sign in an
    // exponent takes just the operand next to it, so 2^-1^2 is (2^-1)^2. A range binds looser than
    // + and tighter than a comparison. Empty rows of a matrix vanish: [;1;;2;] has two rows.
    const Case cases[] = {
        {"1 + 2 * 3", "(+ 1 (* 2 3))"},
        {"1 - 2 - 3", "(- (- 1 2) 3)"},
        {"(1 + 2) * 3", "(* (+ 1 2) 3)"},
        {"a \\ b ./ c .\\ d .* e / f", "(/ (.* (.\\ (./ (\\ a b) c) d) e) f)"},
        {"2^3^2", "(^ (^ 2 3) 2)"},
        {"-2^2", "(neg (^ 2 2))"},
        {"2^-1", "(^ 2 (neg 1))"},
        {"2^-1^2", "(^ (^ 2 (neg 1)) 2)"},
        {"-a*b", "(* (neg a) b)"},
        {"- -a + +b", "(+ (neg (neg a)) (plus b))"},
        {"~a == !b", "(== (not a) (not b))"},
        {"a ~= b", "(~= a b)"},
        {"a' * b.'", "(* (' a) (.' b))"},
        {"a.^b'", "(.^ a (' b))"},
        {"-a'", "(neg (' a))"},
        {"a || b && c | d & e == f", "(|| a (&& b (| c (& d (== e f)))))"},
        {"a | b || c", "(|| (| a b) c)"},
        {"a < b + 1", "(< a (+ b 1))"},
        // Cells and structures: literals, braces, fields and chains of them.
        {"{1, 'a'; b, {}}", "{1, 'a'; b, {}}"},
        {"c{end}(2) + s.a.b", "(+ (sub c{end} 2) s.a.b)"},
        {"s(2).(f){1:end}'", "(' s(2).(f){(: 1 end)})"},
        {"[c{:}, x.y]", "[c{:}, x.y]"},
        {"1:n", "(: 1 n)"},
        {"1:2:n", "(: 1 2 n)"},
        {"a+1:b-1 == c", "(== (: (+ a 1) (- b 1)) c)"},
        {"(1:2):3", "(: (: 1 2) 3)"},
        {"x(1, :, end, 2:end-1)", "x(1, :, end, (: 2 (- end 1)))"},
        {"size(x)(2)", "(sub size(x) 2)"},
        {"f(x)(i)(end - 1)", "(sub (sub f(x) i) (- end 1))"},
        {"(a')(1, :)", "(sub (' a) 1, :)"},
        {"x(2:3)(1)'", "(' (sub x((: 2 3)) 1))"},
        {"[1 2](2) + 1", "(+ (sub [1, 2] 2) 1)"},
        {"x(:)", "x(:)"},
        {"f()", "f()"},
        {"f (1)", "f(1)"},
        {"'it''s'", "'it's'"},
        {"2i + 3.5j", "(+ 2i 3.5i)"},
        {"1e3i", "1000i"},
        {".5 + 1.", "(+ 0.5 1)"},
        {"[1 2; 3 4]", "[1, 2; 3, 4]"},
        {"[1 -2 + 3]", "[1, (+ (neg 2) 3)]"},
        {"[1 - 2]", "[(- 1 2)]"},
        {"[a (1) f(1) 2]", "[a, 1, f(1), 2]"},
        {"[a' 'xy']", "[(' a), 'xy']"},
        {"[x' ; y']", "[(' x); (' y)]"},
        {"[]", "[]"},
        {"[;1;;2;]", "[1; 2]"},
        {"[\n  1 2 % first row\n  3 4\n]", "[1, 2; 3, 4]"},
        {"[1, 2,]", "[1, 2]"},
        {"[x(end) 1:3]", "[x(end), (: 1 3)]"},
    };
    for (const Case& c : cases) EXPECT_EQ(expression(c.source), c.tree) << c.source;
}

TEST(Parse, LongChainsAreLoopsUpToTheHeightBound) {
    // 1+1+...+1 builds a left-deep tree, as high as the chain is long; the
    // parser climbs it in a loop, so a long chain is not nesting: only the
    // height bound, four times the nesting bound, refuses it.
    std::string sum = "1";
    // 1999 additions over 2000 ones: each addition adds a level, and with the leaf the tree is
    // 2000 high, which is just accepted.
    for (int i = 0; i < 1999; ++i) sum += "+1";
    auto p = parseText("function f\nx = " + sum + ";\n");
    const Node* n = p->functions[0]->body[0]->kids[0].get();
    int depth = 0;
    // Follows the left operands down to the first 1. The count equals the number of additions only
    // if the whole chain grouped to the left.
    for (; n->kind == NodeKind::Binary; n = n->kids[0].get()) ++depth;
    EXPECT_EQ(depth, 1999);
    // The source starts at column 5 and the accepted sum is 3999 characters long, so the plus that
    // is one too many is at column 4004. The report points at the operator that crosses the bound,
    // not at the start of the expression.
    EXPECT_EQ(firstLine(diagnostic("function f\nx = " + sum + "+1;\n")),
              "f.qm:2:4004: error: expression too long: split it over several statements");
    // Real nesting still meets the nesting bound, in a chain or not.
    std::string nested = "1";
    // Every round puts "1+(" in front, three columns for one more group. The expected column 755
    // is 5 + 3 * 250, so the bound is met after 250 groups: each one uses up two of the 500
    // nesting levels, one for the operand and one for the parentheses.
    for (int i = 0; i < 500; ++i) nested = "1+(" + nested + ")";
    EXPECT_EQ(firstLine(diagnostic("function f\nx = " + nested + ";\n")),
              "f.qm:2:755: error: expression nested too deeply");
}

// ---- statements and functions

TEST(Parse, StatementForms) {
    const char* source =
        "function [a, b] = f(x, y)\n"
        "  a = 1;\n"
        "  b = x'\n"
        "  x(2, :) = [];\n"
        "  [a, ~] = g(x);\n"
        "  [b c] = g(y)\n"
        "  y(end+1) = 3;\n"
        "  s.a{end+1}(2).b = 4;\n"
        "  s.(f) += 1;\n"
        "  if x > 0, a = 1; elseif x < 0 a = 2; else a = 3; end\n"
        "  for k = 1:3\n"
        "    continue\n"
        "  end\n"
        "  for (k = x)\n"
        "    break;\n"
        "  end\n"
        "  while a, return, end\n"
        "  switch x\n"
        "    case {1, 2}\n"
        "      b = 0;\n"
        "    case 'a'\n"
        "    otherwise\n"
        "      b = 1;\n"
        "  end\n"
        "  global G H\n"
        "  persistent P\n"
        "  do a++; until a > 3\n"
        "  disp(a), a;\n"
        "  a -1\n"
        "  methods(x); properties = 1;\n";
    // The whole listing is compared, so one wrong form fails with all statements in view. Some
    // forms leave no trace in the tree: the parentheses of "for (k = x)" are dropped, and s.(f) +=
    // 1 and a++ become plain assignments. "a -1" stays a subtraction and is not read as a command
    // with an argument, and methods and properties are ordinary names when a call or an assignment
    // follows.
    EXPECT_EQ(printed(source),
              "function [a, b] = f(x, y)\n"
              "  a = 1;\n"
              "  b = (' x)\n"
              "  x(2, :) = [];\n"
              "  [a, ~] = g(x);\n"
              "  [b, c] = g(y)\n"
              "  y((+ end 1)) = 3;\n"
              "  s.a{(+ end 1)}(2).b = 4;\n"
              "  s.(f) = (+ s.(f) 1);\n"
              "  if (> x 0)\n"
              "    a = 1;\n"
              "  elseif (< x 0)\n"
              "    a = 2;\n"
              "  else\n"
              "    a = 3;\n"
              "  end\n"
              "  for k = (: 1 3)\n"
              "    continue\n"
              "  end\n"
              "  for k = x\n"
              "    break\n"
              "  end\n"
              "  while a\n"
              "    return\n"
              "  end\n"
              "  switch x\n"
              "  case {1, 2}\n"
              "    b = 0;\n"
              "  case 'a'\n"
              "  otherwise\n"
              "    b = 1;\n"
              "  end\n"
              "  global G H\n"
              "  persistent P\n"
              "  do\n"
              "    a = (+ a 1);\n"
              "  until (> a 3)\n"
              "  disp(a)\n"
              "  a;\n"
              "  (- a 1)\n"
              "  methods(x);\n"
              "  properties = 1;\n");
}

// try and catch: the catch variable is the name that ends the catch's own
// line; a body may be empty, the catch part absent; a field of a name
// reads as one node.
TEST(Parse, TryForms) {
    // "catch err" names a variable, but in "catch, x = 0;" the comma comes first and there is
    // none. In the third try, e stands on the line after catch and is a statement. The fourth has
    // no catch part, so no catch line is printed. In the last one each catch must go to its own
    // try.
    EXPECT_EQ(printed("function f\n"
                      "try, x = g(); catch, x = 0; end\n"
                      "try\n  y = 1;\ncatch err\n  disp(err.message)\nend\n"
                      "try\ncatch\n  e\nend\n"
                      "try x = 1; end_try_catch\n"
                      "try\n  try, a; catch inner; b; end\ncatch outer, c\nend\n"),
              "function f()\n"
              "  try\n    x = g();\n  catch\n    x = 0;\n  end\n"
              "  try\n    y = 1;\n  catch err\n    disp(err.message)\n  end\n"
              "  try\n  catch\n    e\n  end\n"
              "  try\n    x = 1;\n  end\n"
              "  try\n    try\n      a;\n    catch inner\n      b;\n    end\n  catch outer\n    c\n  end\n");
}

// The dialect's spellings read as the canonical forms: each row's two
// sources give the same tree.
TEST(Parse, DialectFormsAreTheCanonicalOnes) {
    // The rows are compared through the printer, so positions may differ while grouping and
    // display may not. A compound assignment takes the whole right-hand side as one operand: y -=
    // a * b is y - (a * b). A default value for an input becomes a test of nargin against the
    // input's position at the start of the body, so n, the second input, gets its value if nargin
    // is below 2.
    const struct {
        const char* dialect;
        const char* canonical;
    } rows[] = {
        {"function f\nif a != b, x = !c; endif\n", "function f\nif a ~= b, x = ~c; end\n"},
        {"function f\nwhile a\n x = 1;\nendwhile\n", "function f\nwhile a\n x = 1;\nend\n"},
        {"function f\nfor k = 1:3\n x = k;\nendfor\n", "function f\nfor k = 1:3\n x = k;\nend\n"},
        {"function f\nswitch a\n case 1\n x = 1;\nendswitch\n", "function f\nswitch a\n case 1\n x = 1;\nend\n"},
        {"function f\nx = 1;\nendfunction\n", "function f\nx = 1;\nend\n"},
        {"function f\nx = a ** 2 + b .** 3;\n", "function f\nx = a ^ 2 + b .^ 3;\n"},
        {"function f\nx = 1; # a comment\n#{\nx = 2;\n#}\ny = 3;\n", "function f\nx = 1;\n\n\n\ny = 3;\n"},
        {"function f\nx += 1;\ny -= a * b;\nz *= 2;\nw /= 4;\nv ^= 2;\n",
         "function f\nx = x + 1;\ny = y - (a * b);\nz = z * 2;\nw = w / 4;\nv = v ^ 2;\n"},
        {"function f\nx(k, 2) += 1\n", "function f\nx(k, 2) = x(k, 2) + 1\n"},
        {"function f\nk++;\nn--\n", "function f\nk = k + 1;\nn = n - 1\n"},
        {"function f\nx = a--b;\ny = [a ++b];\n", "function f\nx = a - -b;\ny = [a, +(+b)];\n"},
        {"function f\nx = \"it's \"\"q\"\"\";\n", "function f\nx = 'it''s \"q\"';\n"},
        {"function f\nhold on\n  format long g;\ndisp 'two words' 'it''s', clear x y\n",
         "function f\nhold('on')\n  format('long', 'g');\ndisp('two words', 'it''s'), clear('x', 'y')\n"},
        {"function r = f(a, n = 10, tol = 1e-3)\nr = a;\n",
         "function r = f(a, n, tol)\nif nargin < 2, n = 10; end\nif nargin < 3, tol = 1e-3; end\nr = a;\n"},
    };
    for (const auto& row : rows) EXPECT_EQ(printed(row.dialect), printed(row.canonical)) << row.dialect;

    // Backslash escapes of double-quoted texts; a single-quoted text keeps
    // its backslashes.
    EXPECT_EQ(tokens("x = \"a\\tb\\n\\\\\\\"\\x41\\101\\q\""), "x = \"a\tb\n\\\"AAq\"");
    EXPECT_EQ(tokens("x = 'a\\n'"), "x = \"a\\n\"");
}

// Statements outside functions make the file a script: a function named
// after the file, first, whatever the order of the source.
TEST(Parse, ScriptsAreFunctionsNamedAfterTheirFile) {
    EXPECT_EQ(printed("x = 1;\ny = g(x)\nfunction r = g(a)\n  r = a;\nend\n"),
              printed("function f\n  x = 1;\n  y = g(x)\nend\nfunction r = g(a)\n  r = a;\nend\n"));
    // Statements on both sides of the functions are gathered into the one script function, in
    // their order, and the other functions follow in theirs. The semicolons are kept, so x still
    // displays and y does not.
    EXPECT_EQ(printed("function r = g(a)\n  r = a;\nend\nx = g(2)\nfunction h\nend\ny = 3;\n"),
              printed("function f\n  x = g(2)\n  y = 3;\nend\nfunction r = g(a)\n  r = a;\nend\nfunction h\nend\n"));
    auto p = parseText("x = 1;\n");
    EXPECT_TRUE(p->functions.at(0)->isMain);

    // parseText() always uses the path f.qm, so this case calls the lexer and the parser itself.
    // The name is taken without the folder and the extension, and the hyphen makes it unusable as
    // a function name.
    SourceFile badName{"dir/my-script.qm", "x = 1;\n"};
    try {
        parse(badName, lex(badName));
        ADD_FAILURE() << "a script file name that is no name was accepted";
    } catch (const CompileError& e) {
        EXPECT_EQ(firstLine(e.what()),
                  "dir/my-script.qm:1:1: error: a script is named after its file, and 'my-script' is not a valid name");
    }
}

TEST(Parse, FunctionsWithoutEnd) {
    auto p = parseText(
        "% leading comment\n"
        "\n"
        "%{\n"
        "block\n"
        "%}\n"
        "function y = f(x)\n"
        "  y = g(x);\n"
        "function g\n"
        "  disp(1)\n");
    // Without "end" a function runs up to the next "function" or the end of the file. The comments
    // and the blank line ahead of the first function are no statements and do not turn the file
    // into a script.
    EXPECT_EQ(showFunctions(p->functions),
              "function y = f(x)\n"
              "  y = g(x);\n"
              "function g()\n"
              "  disp(1)\n");
    ASSERT_EQ(p->functions.size(), 2u);
    EXPECT_TRUE(p->functions[0]->isMain);
    EXPECT_FALSE(p->functions[1]->isMain);
    EXPECT_EQ(p->functions[0]->file, &p->file);
    EXPECT_EQ(p->functions[0]->loc.line, 6);
    EXPECT_EQ(p->functions[0]->inputLocs.at(0).column, 16);
    EXPECT_EQ(p->functions[1]->body.at(0)->line, 9);
}

TEST(Parse, FunctionsWithEnd) {
    // In the last function everything is on one line: the first "end" closes the if and the second
    // the function. The source also stops without a line break, which must not matter.
    EXPECT_EQ(printed("function f\n  x = 1;\nend\n\nfunction [] = g()\nend % done\n"
                      "function h, if 1, end, end"),
              "function f()\n"
              "  x = 1;\n"
              "function g()\n"
              "function h()\n"
              "  if 1\n"
              "  end\n");
}

TEST(Parse, DisplayLineAndSource) {
    auto p = parseText(
        "function f\n"
        "  x = [1 2 ... first row\n"
        "       3];  % comment\n"
        "  y = x' , z = 'a*/b';\n"
        "  if x == 1 % c\n"
        "  end\n"
        "  m = [1 2 % c\n"
        "    3 4]\n");
    const Body& b = p->functions[0]->body;
    // Fatal, because the loop below indexes five statements.
    ASSERT_EQ(b.size(), 5u);
    struct Want {
        int line;
        bool display;
        const char* source;
    };
    // The source text kept for a statement is cleaned: comments and the final semicolon go, and a
    // continuation closes up to one blank, so the first statement reads x = [1 2 3]. A line break
    // inside a matrix stays together with the indentation after it, since it separates rows. A
    // block keeps just its head, if x == 1. Two statements on one line share the line number but
    // not the text.
    const Want want[] = {
        {2, false, "x = [1 2 3]"},
        {4, true, "y = x'"},
        {4, false, "z = 'a*/b'"},
        {5, false, "if x == 1"},
        {7, true, "m = [1 2\n    3 4]"},
    };
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(b[i]->line, want[i].line) << i;
        EXPECT_EQ(b[i]->display, want[i].display) << i;
        EXPECT_EQ(b[i]->source, want[i].source) << i;
    }
    // The lengths 22 and 9 count the NUL inside the text. Both sides are std::string, so the
    // comparison goes on past that byte and proves that the b and the closing quote were kept.
    auto nul = parseText(std::string("function f\nx = 'a\0b';\n", 22));
    EXPECT_EQ(nul->functions[0]->body[0]->source, std::string("x = 'a\0b'", 9));
}

TEST(Parse, LocationsPointAtTheConstruct) {
    auto p = parseText("function f\n  x = a + b(2);\n  global A B\n");
    const Node& assign = *p->functions[0]->body[0];
    // A binary node is located at its operator and a call at its name, so reports about them point
    // there. In the first statement x is at column 3, the plus at 9 and b at 11.
    EXPECT_EQ(assign.targets[0].loc.column, 3);
    const Node& sum = *assign.kids[0];
    EXPECT_EQ(sum.loc.column, 9);              // the operator
    EXPECT_EQ(sum.kids[1]->loc.column, 11);    // the name of b(2)
    const Node& global = *p->functions[0]->body[1];
    ASSERT_EQ(global.nameLocs.size(), 2u);
    EXPECT_EQ(global.nameLocs[1].line, 3);
    EXPECT_EQ(global.nameLocs[1].column, 12);
}

// ---- bad sources

TEST(Parse, Diagnostics) {
    struct Case {
        // A std::string and not a pointer, because one source holds a NUL byte and another is put
        // together from longName.
        std::string source;
        const char* report;  // the first line of the report, after "f.qm:"
    };
    // One character more than the 63 that NamesUpToTheLimitAreAccepted takes, so the two tests fix
    // the limit from both sides.
    const std::string longName(64, 'a');
    // A block that is not closed is reported where it opens, since the end of the file says
    // little: "if x" without an end gives 2:1. A wrong closing word is reported at that word,
    // together with the block it fails to close. A line break inside parentheses is an error,
    // unlike one inside brackets.
    const Case cases[] = {
        // file structure
        {"% only a comment\n", "2:1: error: the file holds no statement and no function"},
        {"x = 1;\nend\n", "2:1: error: unexpected 'end'"},
        {"function f\nx = 1;\nend\nfunction g\nx = 2;\n", "4:1: error: missing 'end' for 'function'"},
        {"function f\nx = 1;\nfunction g\nx = 2;\nend\n", "5:1: error: mixed function endings: 'f' has no 'end'"},
        {"function f\nend\nend\n", "3:1: error: unexpected 'end'"},
        {"function f x\n", "1:12: error: unexpected 'x'"},
        {"function y = end(x)\n", "1:14: error: unexpected 'end'"},
        {"function y = if(x)\n", "1:14: error: unexpected 'if'"},
        {"function [a b] f\n", "1:16: error: expected '='"},
        {"function f(x, y, x)\n", "1:18: error: 'x' appears twice in the input list"},
        {"function [a, a] = f\n", "1:14: error: 'a' appears twice in the output list"},
        // blocks
        {"function f\nif x\n  y = 1;\n", "2:1: error: missing 'end' for 'if'"},
        {"function f\nif x\n  y\nendwhile\n", "4:1: error: 'endwhile' does not close 'if'"},
        {"function f\nwhile x\n  y\nend_try_catch\n", "4:1: error: 'end_try_catch' does not close 'while'"},
        {"function f\nx = 1;\nendif\n", "3:1: error: 'endif' does not close 'function'"},
        {"function f\nwhile x\nfunction g\n", "2:1: error: missing 'end' for 'while'"},
        {"function f\nelse\n", "2:1: error: unexpected 'else'"},
        {"function f\ncase 1\n", "2:1: error: unexpected 'case'"},
        {"function f\nswitch x\n  y = 1;\nend\n", "3:3: error: unexpected 'y'"},
        {"function f\nfor 1 = x\nend\n", "2:5: error: unexpected '1'"},
        {"function f\nglobal\n", "2:7: error: unexpected end of line"},
        // refused constructs
        {"classdef A\nend\n", "1:1: error: 'classdef' is not supported"},
        {"function f\n  try\n    x = 1;\n  endif\n", "4:3: error: 'endif' does not close 'try'"},
        {"function f\nx = 1;\ncatch\n", "3:1: error: unexpected 'catch'"},
        {"function f\ntry\n  x = 1;\n", "2:1: error: missing 'end' for 'try'"},
        {"function f\n  persistent\n", "2:13: error: unexpected end of line"},
        {"function f\n  parfor i = 1:3\n  end\n", "2:3: error: 'parfor' is not supported"},
        {"function f\n  spmd\n  end\n", "2:3: error: 'spmd' is not supported"},
        {"function f\n  unwind_protect\n", "2:3: error: 'unwind_protect' is not supported"},
        {"function f\n  do\n    x = 1;\n", "2:3: error: missing 'until' for 'do'"},
        {"function f\nx = until;\n", "2:5: error: unexpected 'until'"},
        {"function f\nmethods\n", "2:1: error: 'methods' is not supported"},
        {"function f\nh = @3;\n", "2:6: error: expected a function name or '(' after '@'"},
        {"function f\nh = @(x, x) x;\n", "2:10: error: 'x' appears twice in the parameter list"},
        {"function f\nx = {1, 2}{1};\n", "2:11: error: braces after this value are not supported"},
        {"function f\nx = [1 2].a;\n", "2:10: error: a field of this value is not supported"},
        {"function f\nc{1}(2){3} = 3;\n", "2:8: error: chained subscripts are not supported"},
        {"function f\nx = {1, 2;\n", "3:1: error: unexpected end of file"},
        {"function f\n!ls -l #\n", "2:1: error: shell escapes are not supported"},
        {"function f\nx = \"abc;\n", "2:5: error: text is not terminated"},
        {"function f\nx = \"ab\\\n", "2:5: error: text is not terminated"},
        {"function f\nx(1)(2) = 3;\n", "2:5: error: chained subscripts are not supported"},
        {"function f\nx = a'(1);\n", "2:7: error: a subscript after a transpose needs parentheses: (x')(k)"},
        // lexical errors
        {"function f\nx = 1..2;\n", "2:5: error: malformed number"},
        {"function f\nx = 1e;\n", "2:5: error: malformed number"},
        {"function f\nx = 3x;\n", "2:5: error: malformed number"},
        {"function f\nx = 'abc;\n", "2:5: error: text is not terminated"},
        {"function f\nx = 1 $ 2;\n", "2:7: error: invalid character '$'"},
        {"function f\nx = y++;\n", "2:6: error: unexpected '++'"},
        {"function f\nx = \x80;\n", "2:5: error: invalid character 0x80"},
        {std::string("function f\nx = \0;\n", 18), "2:5: error: invalid character 0x00"},
        {"function f\n" + longName + " = 1;\n", "2:1: error: name is too long"},
        {"function f\n%{\nx = 1;\n", "2:1: error: block comment is not terminated"},
        {"function f\n  %{\n  %{\n  %}\n", "2:3: error: block comment is not terminated"},
        // syntax
        {"function f\nx = (1 + 2;\n", "2:11: error: expected ')'"},
        {"function f\nx = (1 +\n2);\n", "2:9: error: unexpected end of line"},
        {"function f\nx = f(1, 2\n);\n", "2:11: error: expected ')'"},
        {"function f\nx(1 2) = 3;\n", "2:5: error: expected ')'"},
        {"function f\nx = [1 2};\n", "2:9: error: expected ']'"},
        {"function f\nx = );\n", "2:5: error: unexpected ')'"},
        {"function f\nx = 1 2;\n", "2:7: error: unexpected '2'"},
        {"function f\nx = a 'b';\n", "2:7: error: unexpected text"},
        {"function f\nx = 1:2:3:4;\n", "2:10: error: unexpected ':'"},
        {"function f\n[a, 1] = g;\n", "2:5: error: unexpected '1'"},
        {"function f\nif x = 1\nend\n", "2:6: error: '=' in an expression; did you mean '=='?"},
        {"function f\ny = f(x = 1);\n", "2:9: error: '=' in an expression; did you mean '=='?"},
    };
    // Just the first line counts. One mistake may lead to further reports after it, which are cut
    // off here; EveryErrorOfAFileIsReported compares complete reports.
    for (const Case& c : cases) EXPECT_EQ(firstLine(diagnostic(c.source)), std::string("f.qm:") + c.report) << c.source;
}

// Every statement that does not parse is reported in one run, in source
// order, each with its line and caret; parsing resumes on the next line.
TEST(Parse, EveryErrorOfAFileIsReported) {
    EXPECT_EQ(diagnostic("function f\n"
                         "  x = (1;\n"
                         "  y = 2;\n"
                         "  if x\n"
                         "    z = 3 +* 4;\n"
                         "  end\n"
                         "  w = ];\n"),
              "f.qm:2:9: error: expected ')'\n  x = (1;\n        ^\n"
              "f.qm:5:12: error: unexpected '*'\n    z = 3 +* 4;\n           ^\n"
              "f.qm:7:7: error: unexpected ']'\n  w = ];\n      ^\n");
    // At most twenty reports.
    std::string many = "function f\n";
    for (int k = 0; k < 30; ++k) many += "x = );\n";
    const std::string reports = diagnostic(many);
    // Each report has one caret under its source line, and neither the line nor the message
    // contains another, so counting carets counts reports. Thirty lines are wrong.
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '^'), 20) << reports;
}

// Every file of a build is parsed before it stops, within the one limit
// of twenty reports; a build that parses reports every name that does not
// resolve.
TEST(Parse, EveryFileOfABuildIsReported) {
    // Runs the whole front end over several files at once, which parseText() cannot do. The word
    // returned on success equals no expected report, so a build that wrongly passes fails the
    // comparison.
    auto reportsOf = [](std::vector<std::pair<std::string, std::string>> files) {
        Program program;
        for (auto& f : files) program.files.push_back(std::make_unique<SourceFile>(SourceFile{f.first, f.second}));
        try {
            compileToC(program);
        } catch (const CompileError& e) {
            return std::string(e.what());
        }
        return std::string("accepted");
    };
    EXPECT_EQ(reportsOf({{"a.qm", "function a\n  x = );\n"}, {"b.qm", "function b\n  y = (;\n"}}),
              "a.qm:2:7: error: unexpected ')'\n  x = );\n      ^\n"
              "b.qm:2:8: error: unexpected ';'\n  y = (;\n       ^\n");
    std::string many = "function a\n";
    // 15 errors in each of two files. A limit applied per file would let all 30 through; with the
    // shared one the second file has room for five.
    for (int k = 0; k < 15; ++k) many += "x = );\n";
    const std::string reports = reportsOf({{"a.qm", many}, {"b.qm", many}});
    EXPECT_EQ(std::count(reports.begin(), reports.end(), '^'), 20) << reports;
    // Both names are reported although the first already stops the build, and in the order of the
    // source. The file has no syntax error, so the check of names is reached.
    EXPECT_EQ(reportsOf({{"a.qm", "function a\n  x = p;\n  y = q(1);\n"}}),
              "a.qm:2:7: error: undefined function or variable 'p'\n  x = p;\n      ^\n"
              "a.qm:3:7: error: undefined function or variable 'q'\n  y = q(1);\n      ^\n");
}

TEST(Parse, NamesUpToTheLimitAreAccepted) {
    const std::string name(63, 'b');
    EXPECT_EQ(printed("function " + name + "\n" + name + " = 1;\n"), "function " + name + "()\n  " + name + " = 1;\n");
}

// ---- hostile input

TEST(Robust, NestingIsBounded) {
    // The opening parentheses start at column 5, so column 505 is the 501st: 500 levels are
    // accepted. The parser has to give up there, since descending through all 100000 could use up
    // the stack. Signs and brackets count the same way and stop at the same column.
    EXPECT_EQ(firstLine(diagnostic("function f\nx = " + std::string(100000, '(') + "1")),
              "f.qm:2:505: error: expression nested too deeply");
    EXPECT_EQ(firstLine(diagnostic("function f\nx = " + std::string(100000, '-') + "1")),
              "f.qm:2:505: error: expression nested too deeply");
    EXPECT_EQ(firstLine(diagnostic("function f\nx = " + std::string(100000, '[') + "1")),
              "f.qm:2:505: error: expression nested too deeply");
    std::string sum;
    // This chain is far beyond the bound but gives the same column as in
    // LongChainsAreLoopsUpToTheHeightBound: the 2000th plus, at 4 + 2 * 2000. Parsing must stop
    // there and not first build the tree.
    for (int i = 0; i < 100000; ++i) sum += "+1";
    EXPECT_EQ(firstLine(diagnostic("function f\nx = 1" + sum)),
              "f.qm:2:4004: error: expression too long: split it over several statements");
    // The a takes column 5, so column 505 is the 500th quote. A chain of postfix operators gets
    // the message of the long sum but meets its bound much earlier than the 2000 additions.
    EXPECT_EQ(firstLine(diagnostic("function f\nx = a" + std::string(100000, '\'') + ";\n")),
              "f.qm:2:505: error: expression too long: split it over several statements");
    std::string ifs;
    for (int i = 0; i < 1000; ++i) ifs += "if x\n";
    EXPECT_EQ(firstLine(diagnostic("function f\n" + ifs)), "f.qm:502:1: error: blocks nested too deeply");
}

TEST(Robust, ArbitraryBytesGiveAReportOrATree) {
    // Fragments of the language, some of them unfinished, such as "y(", "1e" and a lone quote.
    // Random bytes alone would mostly stop at the first invalid character; joined pieces get
    // deeper into the parser.
    const char* const pieces[] = {
        "function f\n", "function [a,b] = g(x)\n", "x", "y(", "=", "==", "(", ")", "[", "]", "{", "}",
        "'", "\"", "end", "if ", "else", "for ", "while ", "switch ", "case ", "otherwise", "global ",
        "\n", " ", "\t", "...", "%{\n", "%}\n", "%", ",", ";", "1", ".5", "1e", "2i", "@", "#", "!",
        ":", "~", "-", "+", "^", ".'", ".", "\r\n",
    };
    const std::size_t pieceCount = sizeof pieces / sizeof pieces[0];
    // A fixed seed gives the same 20000 sources in every run, so a failure can be repeated.
    unsigned long long state = 12345;
    auto random = [&state] {
        // The unsigned product wraps, which is well defined and part of the method. The upper 31
        // bits are returned because the low bits of such a generator repeat after short periods,
        // and the remainders taken below would show it.
        state = state * 6364136223846793005ULL + 1442695040888963407ULL;
        return static_cast<unsigned>(state >> 33);
    };
    int parsed = 0;
    for (int round = 0; round < 20000; ++round) {
        // Odd rounds begin inside a function, so their pieces reach the statement parser; even
        // rounds begin with whatever comes and also try the structure of the file and scripts.
        std::string text = round % 2 ? "function f\n" : "";
        int n = random() % 40;
        for (int i = 0; i < n; ++i) {
            // About one piece in eight is a single byte of any value, NUL and invalid characters
            // included.
            if (random() % 8 == 0)
                text += static_cast<char>(random() % 256);
            else
                text += pieces[random() % pieceCount];
        }
        // The main check is that this returns at all. A crash or an endless loop would end the
        // run, and an exception other than CompileError would fail the test.
        std::string report = diagnostic(text);
        if (report.empty()) {
            ++parsed;
            continue;
        }
        // One report of three lines: position and message, source line, caret.
        ASSERT_EQ(report.compare(0, 5, "f.qm:"), 0) << report;
        ASSERT_NE(report.find(": error: "), std::string::npos) << report;
        // Guards the next line: with a shorter report, size() - 2 would wrap around to a huge
        // position.
        ASSERT_GE(report.size(), 2u);
        ASSERT_EQ(report.substr(report.size() - 2), "^\n") << report;
    }
    EXPECT_GT(parsed, 0);  // the generator reaches valid sources too
}

// Sanitizers and memcheck slow everything down many times over; absolute
// time bounds hold for plain builds only.
bool instrumented() {
#if defined(__SANITIZE_ADDRESS__)
    // GCC defines a macro under AddressSanitizer, while Clang is asked through __has_feature,
    // hence the two branches.
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#endif
#endif
    // Valgrind loads libraries whose names contain vgpreload into the process, and they are listed
    // in this Linux file. Where the file cannot be opened the loop does not run, and the build
    // counts as plain.
    std::ifstream maps("/proc/self/maps");  // memcheck preloads its own library
    std::string line;
    while (std::getline(maps, line))
        if (line.find("vgpreload") != std::string::npos) return true;
    return false;
}

TEST(Robust, ParsingTimeIsLinearAndSmall) {
    // The block mixes the costly cases: a matrix with blanks as separators, a transpose, "end" as
    // a value, a doubled quote, one-line blocks and a continuation. The number of statements is
    // four times the number of blocks, which the calls below pass along: 200 gives 800 and 1600
    // gives 6400.
    auto source = [](int blocks) {  // five lines, four statements a block
        std::string text = "function [s, t] = f(n)\n";
        for (int i = 0; i < blocks; ++i) {
            text += "  s = s + [1 -2 3; 4 5 6]' * n(end, :) / 3.5e-2;  % a comment\n";
            text += "  if s(1) >= 2 && ~isempty(t), t(end+1) = 'it''s'; end\n";
            text += "  for k = 1:2:n, t = [t k]; end\n";
            text += "  [a, ~] = g(s, ...\n";
            text += "            0);\n";
        }
        return text;
    };
    // Best of seven: the suite runs in parallel with others, and a round
    // may lose the processor.
    auto bestOfSeven = [](const std::string& text, std::size_t statements) {
        double best = 1e9;
        for (int round = 0; round < 7; ++round) {
            auto start = std::chrono::steady_clock::now();
            auto p = parseText(text);
            // Interference can only add time, so the smallest round is closest to the true cost.
            // The clock is read while p is still alive, which leaves the release of the tree out
            // of the measurement.
            best = std::min(best, std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
            // Makes sure that the time was spent on the complete source and not on a parse that
            // dropped statements.
            EXPECT_EQ(p->functions[0]->body.size(), statements);
        }
        return best;
    };
    double thousand = bestOfSeven(source(200), 800);
    double eightThousand = bestOfSeven(source(1600), 6400);
    // The larger source is eight times as long. 32 leaves linear parsing a factor of four for
    // noise and is still half of what quadratic parsing would need. The check is a ratio, so it
    // also holds in instrumented builds, where both times grow alike.
    EXPECT_LT(eightThousand, 32 * thousand);  // linear gives 8, quadratic 64
    if (!instrumented()) {
        EXPECT_LT(thousand, 250.0);  // about 4 ms when the machine is idle
    }
}

}  // namespace
