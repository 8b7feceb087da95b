// The decisions of the type pass as they show in the generated C: which
// variables become C doubles, which reads check for an unassigned
// variable, which inputs are copied. The corpus checks what programs
// compute; these check that the fast forms are chosen where they are
// allowed and never where they are not.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "known.hpp"
#include "vrtc.hpp"

namespace {

std::string compile(const std::string& text, const std::string& path = "t.qm") {
    vrtc::Program program;
    program.files.push_back(std::make_unique<vrtc::SourceFile>(vrtc::SourceFile{path, text}));
    return vrtc::compileToC(program);
}

// The C as a compiler reads it: the code outside comments and string
// literals (each left as "") is returned, the inside of each comment goes
// to *comments.
std::string codeOutsideComments(const std::string& c, std::vector<std::string>* comments) {
    std::string code;
    for (std::size_t k = 0; k < c.size();) {
        if (c[k] == '"') {
            std::size_t e = k + 1;
            while (e < c.size() && c[e] != '"') e += c[e] == '\\' ? 2 : 1;
            code += "\"\"";
            k = e + 1;
        } else if (c.compare(k, 2, "/*") == 0) {
            const std::size_t e = c.find("*/", k + 2);
            comments->push_back(c.substr(k + 2, e - k - 2));
            k = e == std::string::npos ? c.size() : e + 2;
        } else {
            code += c[k++];
        }
    }
    return code;
}

// The text between the first occurrence of `from` and the next `to`.
std::string between(const std::string& c, const std::string& from, const std::string& to) {
    const std::size_t a = c.find(from);
    if (a == std::string::npos) return "";
    const std::size_t b = c.find(to, a + from.size());
    return c.substr(a, b == std::string::npos ? std::string::npos : b - a);
}

TEST(Codegen, ScalarLoopIsPlainC) {
    const std::string c = compile(
        "function total = steps(N)\n"
        "  total = 0;\n"
        "  for n = 1:N\n"
        "    k = n;\n"
        "    while k ~= 1\n"
        "      if mod(k, 2) == 0\n"
        "        k = k / 2;\n"
        "      else\n"
        "        k = 3 * k + 1;\n"
        "      end\n"
        "      total = total + 1;\n"
        "    end\n"
        "  end\n");
    EXPECT_NE(c.find("double v_total = 0.0, v_n = 0.0, v_k = 0.0;"), std::string::npos) << c;
    // Inside the while loop: C arithmetic and the inline helpers only.
    const std::string loop = between(c, "/* while k ~= 1 */", "    }\n    }\n");
    ASSERT_FALSE(loop.empty()) << c;
    EXPECT_EQ(loop.find("vrt("), std::string::npos);
    for (const char* call : {"vrtcBinary", "vrtTempMatrix", "vrtIfCondition", "vrtCreate"})
        EXPECT_EQ(loop.find(call), std::string::npos) << call << " in\n" << loop;
}

// A try statement is a try frame of the function, set with setjmp there;
// the C doubles a try body writes become volatile (a caught error must
// find the values the body wrote, which longjmp would lose from
// registers), the others stay plain; break and return close the frames
// they leave, the innermost loop's only for break.
TEST(Codegen, TryFramesAndTheDoublesTheyKeep) {
    const std::string c = compile(
        "function s = f(n)\n"
        "  s = 0;\n"
        "  m = 3;\n"
        "  try\n"
        "    for k = 1:n\n"
        "      try\n"
        "        s = s + k * m;\n"
        "        if s > 10, break; end\n"
        "      catch\n"
        "      end\n"
        "    end\n"
        "    if s > 20, return; end\n"
        "  catch err\n"
        "    s = -1;\n"
        "  end\n"
        "function t = g(n)\n"
        "  t = n + 1;\n");
    const std::string f = between(c, "fn_f(int nout, Matrix* out[], int nin, Matrix* in[]) {", "\n}\n"),
                      g = between(c, "fn_g(int nout, Matrix* out[], int nin, Matrix* in[]) {", "\n}\n");
    ASSERT_FALSE(f.empty() || g.empty()) << c;
    EXPECT_NE(f.find("VrtcTry try1;\n    VrtcTry try2;"), std::string::npos) << f;
    EXPECT_NE(f.find("volatile double v_s = 0.0, v_k = 0.0;\n    double v_m = 0.0;"), std::string::npos) << f;
    EXPECT_EQ(g.find("volatile"), std::string::npos) << g;
    EXPECT_NE(f.find("if (setjmp(try1.jump) == 0) {"), std::string::npos) << f;
    EXPECT_NE(f.find("vrtcCaught(v_err);"), std::string::npos) << f;
    EXPECT_NE(f.find("vrtcCaught(0);"), std::string::npos) << f;
    // break leaves the inner try only, return the outer one (and so both).
    const std::string leaving = between(f, "/* break */", "break;");
    EXPECT_NE(leaving.find("vrtcTryLeave(&try2);"), std::string::npos) << f;
    EXPECT_EQ(leaving.find("try1"), std::string::npos) << f;
    EXPECT_NE(between(f, "/* return */", "goto done;").find("vrtcTryLeave(&try1);"), std::string::npos)
        << f;
}

// Every record of a function, variables and temporaries alike, is an
// element of its one frame, entered once and left at every exit after the
// outputs have moved out; nothing releases a record one by one.
TEST(Codegen, RecordsLiveInOneFrame) {
    const std::string c = compile(
        "function [s, t] = f(x)\n"
        "  s = x + 1;\n"
        "  if s(1) > 2\n"
        "    t = [s, s] * 2;\n"
        "    return\n"
        "  end\n"
        "  t = s .* s + x;\n");
    const std::string body = between(c, "int _fn_f(int nout, Matrix* out[], int nin, Matrix* in[]) {", "\n}\n");
    ASSERT_FALSE(body.empty()) << c;
    const std::string entered = "Matrix* const rec = vrtcEnterFrame(&frame, ";
    const std::size_t enter = body.find(entered);
    ASSERT_NE(enter, std::string::npos) << body;
    EXPECT_EQ(body.find("vrtcEnterFrame", enter + entered.size()), std::string::npos) << body;
    // Exactly the records declared are in the frame: rec[0] .. rec[N-1].
    const int count = std::stoi(body.substr(enter + entered.size()));
    for (int k = 0; k < count; ++k) EXPECT_NE(body.find("= &rec[" + std::to_string(k) + "];"), std::string::npos) << k;
    EXPECT_EQ(body.find("= &rec[" + std::to_string(count) + "];"), std::string::npos) << body;
    for (const char* record : {"v_s", "v_t", "v_x"})
        EXPECT_NE(body.find(std::string("Matrix* const ") + record + " = &rec["), std::string::npos) << record;
    // One leave, after the outputs moved, at the one exit the returns jump to.
    const std::size_t leave = body.find("vrtcLeaveFrame(&frame);");
    ASSERT_NE(leave, std::string::npos) << body;
    EXPECT_EQ(body.find("vrtcLeaveFrame", leave + 1), std::string::npos) << body;
    EXPECT_LT(body.find("done:"), leave);
    EXPECT_LT(body.rfind("vrtcMove(out[1], v_t);"), leave) << body;
    EXPECT_EQ(body.find("vrtFreeMatrix(v_"), std::string::npos) << body;
    EXPECT_EQ(body.find("vrtFreeMatrix(t"), std::string::npos) << body;

    // The host's entry point is one call of the support library (which
    // keeps the imported arguments and the results in a frame of its own),
    // with the function's counts: one input, two outputs.
    const std::string entry = between(c, "void _ep_f(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]) {", "\n}\n");
    ASSERT_FALSE(entry.empty()) << c;
    EXPECT_NE(entry.find("Matrix* in[1];"), std::string::npos) << entry;
    EXPECT_NE(entry.find("Matrix* out[2];"), std::string::npos) << entry;
    EXPECT_NE(entry.find("vrtcHostEntry(nlhs, plhs, nrhs, prhs, _fn_f, 1, in, 2, out, 1, vrtcNames,"), std::string::npos) << entry;
    EXPECT_EQ(entry.find("vrtFreeMatrix"), std::string::npos) << entry;

    // Without a record there is no frame: the call only counts its depth.
    const std::string scalar = between(compile("function y = g()\n  y = 2;\n  while y < 100\n    y = y * y;\n  end\n"),
                                       "/* function g (t.qm:1) */", "\n}\n");
    ASSERT_FALSE(scalar.empty());
    EXPECT_EQ(scalar.find("Frame"), std::string::npos) << scalar;
    EXPECT_NE(scalar.find("vrtcEnter();"), std::string::npos) << scalar;
    EXPECT_NE(scalar.find("--vrtcDepth;"), std::string::npos) << scalar;
}

// The decisions dump (vrtc --decisions): each variable's type and storage
// as the type stage left them, in the order the function meets them.
TEST(Codegen, DecisionsDumpShowsTypeAndStorage) {
    vrtc::Program program;
    program.files.push_back(std::make_unique<vrtc::SourceFile>(vrtc::SourceFile{
        "t.qm",
        "function [t, z] = f(n)\n  t = 0;\n  for k = 1:n\n    t = t + k;\n  end\n  z = sqrt(t - 10);\n"
        "  if n > 3\n    w = 1;\n  end\n  s = [upper('ab'), 1];\n  disp(w)\n"}));
    EXPECT_EQ(vrtc::decisionsOf(program),
              "function f (t.qm:1)\n"
              "  specialised for n real scalar (C double): taken when the arguments pass the entry check\n"
              "  n: matrix complex value -> caller's record\n"
              "  t: scalar real numeric -> C double\n"
              "  z: matrix complex numeric -> record\n"
              "  k: scalar real numeric -> C double\n"
              "  w: matrix real numeric -> record, reads check\n"
              "  s: matrix real any -> record\n");
}

TEST(Codegen, StorageFollowsWhatTheProgramDoes) {
    struct Case {
        const char* source;
        const char* present;  // must appear in the C
        const char* absent;   // must not
    } cases[] = {
        // Assigned on one path only: a record whose read checks.
        {"function r = f(x)\n  if x > 0\n    y = 1;\n  end\n  r = y;\n",
         "if (v_y->flags & NEVER_SET) vrtcUndefined(\"y\");", "double v_y"},
        // Subscripted on the left: a record, even when only scalars go in.
        {"function v = f()\n  v = 0;\n  v(3) = 2;\n", "Matrix* const v_v", "double v_v"},
        // An input read only is read through the caller's record; one that
        // is written is copied on entry.
        {"function y = f(a)\n  y = a + 1;\n", "vrtcBinary(v_y, p_a,", "vrtCopy(v_a"},
        {"function a = f(a)\n  a(2) = 1;\n", "vrtcCopy(v_a, in[0]);", "p_a"},
        // A result that may be complex is prepared and settled; a proven
        // real one is not.
        {"function y = f(a)\n  y = a * a;\n", "vrtcSettle(v_y);", "vrtRealMatrixMultiply"},
        {"function y = f()\n  y = [1 2; 3 4] * [5; 6];\n", "vrtcMultiply(v_y,", "vrtcSettle(v_y)"},
        // A loop variable read after its loop keeps the empty value of a
        // loop that ran no time: a record.
        {"function r = f(n)\n  for k = 1:n\n  end\n  r = k;\n", "Matrix* const v_k", "double v_k"},
        // A loop over one scalar holds no record: none is declared unused.
        {"function y = f()\n  y = 0;\n  for c = 5\n    y = y + c;\n  end\n", "v_c = 5.0;", "Matrix* const h1"},
        // A loop over a range steps through the range's plan; the range is
        // never built.
        {"function y = f(n)\n  y = 0;\n  for k = 2:n\n    y = y + k;\n  end\n", "VrtcRange L1 = vrtcRecordRangeLoop(", "vrtMatrixColon"},
        // Elements by C-double subscripts are inline; s = [s, x] appends.
        {"function y = f()\n  a = zeros(3);\n  a(1, 3) = 4;\n  y = a(2, 2);\n", "y = vrtcGet2(v_a, 2.0, 2.0);",
         "vrtGetRealMatrixElement"},
        {"function s = f()\n  s = [];\n  s = [s, 1];\n", "vrtcCatenateColumns(v_s, v_s,", "vrtCatenateColumns"},
        // A function the build calls with real scalars has a scalar
        // version called directly; called with records it has none, nor
        // with an output unset on some path.
        {"function y = f()\n  y = g(2);\nfunction r = g(x)\n  r = x + 1;\n", "x2 = _fd_g(x1, k1 + 1);", "_fn_g(1,"},
        {"function y = f(a)\n  y = g([a, 1]);\nfunction r = g(x)\n  r = x + 1;\n", "_fn_g(1,", "_fd_g"},
        {"function y = f()\n  y = g(2);\nfunction r = g(x)\n  if x\n    r = 1;\n  end\n", "_fs_g(1,", "_fd_g"},
        // Every function of fixed inputs has a specialised version, which
        // the generic one calls when the records pass the entry check: an
        // input never subscripted on the left a C double, others real
        // matrices whose elements read inline; a call whose arguments are
        // proven real goes to it directly, one that may be boxed not.
        {"function s = f(A, n)\n  s = 0;\n  for k = 1:n\n    s = s + A(k);\n  end\n",
         "if (nin == 2 && vrtcPlainReal(in[0]) && vrtcPlainRealScalar(in[1])) return _fs_f(nout, out, nin, in);",
         "vrtcPlainRealScalar(in[0])"},
        {"function s = f(A, n)\n  s = 0;\n  for k = 1:n\n    s = s + A(k);\n  end\n", "v_s = (v_s + vrtcGet1(p_A, v_k));",
         "_fs_f(1,"},
        {"function y = f(a)\n  y = g(zeros(2) + a);\nfunction r = g(x)\n  r = x(1) + 1;\n", "_fs_g(1,", "_fd_g"},
        {"function y = f()\n  c = {1};\n  y = g(c);\nfunction r = g(x)\n  r = x(1) + 1;\n", "_fn_g(1,", "_fs_g(1,"},
        // A scalar version without records is counted and traced by its
        // caller; with only doubles computed, it stores no line of its own
        // (none between its two calls).
        {"function y = f()\n  y = g(20);\nfunction r = g(n)\n  if n < 2\n    r = n;\n  else\n    r = g(n - 1) + g(n - 2);\n  end\n",
         "vrtcEnterLean(&_s1, depth + 1, 7);\n        x2 = _fd_g(x1, depth + 1);", "vrtcTrace(&_s1);\n    v_n = i_n;"},
        // An innermost loop of element accesses checks its subscripts'
        // ranges once and runs on the data pointer; one that may reallocate
        // or show something runs as written only.
        {"function v = f(n)\n  v = zeros(1, n);\n  for k = 2:n\n    v(k) = v(k - 1) + k;\n  end\n",
         "qp1_0[(size_t)(qi1 + -1)] = (qp1_0[(size_t)(qi1 + -2)] + v_k);", "vrtcIntRange(&L2"},
        {"function v = f(n)\n  v = zeros(1, n);\n  for k = 2:n\n    v(k) = v(k - 1) + k;\n    v = v * 2;\n  end\n",
         "vrtcSet1(", "vrtcIntRange"},
        {"function v = f(n)\n  v = zeros(1, n);\n  for k = 2:n\n    v(k) = v(k - 1) + k\n  end\n", "vrtcSet1(", "vrtcIntRange"},
    };
    for (const Case& t : cases) {
        const std::string c = compile(t.source);
        EXPECT_NE(c.find(t.present), std::string::npos) << t.source << "\n" << c;
        EXPECT_EQ(c.find(t.absent), std::string::npos) << t.source << "\n" << c;
    }
}

// A complex value passed down a chain of assignments written against the
// loop's order reaches one more variable per round of the type pass, so
// the pass must run as many rounds as the chain is long: the end of a
// 140-long chain may be complex and cannot be a C double.
TEST(Codegen, TypesSettleAlongALongChain) {
    const int n = 140;
    std::string source = "function y = f(m)\n";
    for (int k = 1; k <= n; ++k) source += "  a" + std::to_string(k) + " = 0;\n";
    source += "  for t = 1:m\n";
    for (int k = n; k > 1; --k) source += "    a" + std::to_string(k) + " = a" + std::to_string(k - 1) + ";\n";
    source += "    a1 = 1i;\n  end\n  y = a" + std::to_string(n) + ";\n";
    const std::string c = compile(source);
    for (int k = 1; k <= n; ++k)
        EXPECT_NE(c.find("Matrix* const v_a" + std::to_string(k) + " = &rec["), std::string::npos) << "a" << k;
}

// The path and the statements' text reach the C only inside comments, and
// nothing in them may end a comment, open one inside it or bring a byte a
// C source cannot hold.
// A literal of variables compiles to C linear in its elements: an n x n
// literal of two inputs (complex, boxed for all the compiler knows) at
// twice the side has four times the elements, and so about four times
// the C, however often each variable recurs.
TEST(Codegen, MatrixLiteralsCompileToLinearC) {
    const auto literal = [](int n) {
        std::string rows;
        for (int i = 0; i < n; ++i) {
            for (int j = 0; j < n; ++j) rows += (j ? ", " : "") + std::string((i + j) % 2 ? "a" : "b");
            rows += i + 1 < n ? "; " : "";
        }
        return compile("function m = f(a, b)\n  m = [" + rows + "];\n").size();
    };
    const double small = static_cast<double>(literal(40)), large = static_cast<double>(literal(80));
    EXPECT_LT(large / small, 5.0) << small << " bytes, then " << large;
}

// A huge body is cut into parts of bounded size, each declaring only the
// locals it names, so the C compiler's work stays near linear in the
// program; a small function stays whole.
TEST(Codegen, HugeBodiesAreCutIntoParts) {
    const auto body = [](int n, const std::string& statement) {
        std::string text = "function r = f(x)\n  r = x;\n";
        for (int k = 0; k < n; ++k) {
            std::string st = statement;
            for (std::size_t at; (at = st.find('#')) != std::string::npos;) st.replace(at, 1, std::to_string(k));
            text += "  " + st + "\n";
        }
        return compile(text + "  r = r + 1;\n");
    };
    // Long enough that the specialised version (x a C double) is cut too.
    const std::string c = body(1500, "r = r + x*#;");
    std::vector<std::size_t> lines;
    for (std::size_t at = c.find("\nstatic int _fp_f_"); at != std::string::npos; at = c.find("\nstatic int _fp_f_", at + 1)) {
        const std::size_t end = c.find("\n}\n", at);
        lines.push_back(static_cast<std::size_t>(std::count(c.begin() + static_cast<std::ptrdiff_t>(at), c.begin() + static_cast<std::ptrdiff_t>(end), '\n')));
    }
    ASSERT_GE(lines.size(), 5u);
    for (std::size_t n : lines) EXPECT_LT(n, 1300u);
    // Every version of the function that is cut (generic, specialised)
    // names its parts apart.
    std::set<std::string> parts;
    for (std::size_t at = c.find("\nstatic int _fp"); at != std::string::npos; at = c.find("\nstatic int _fp", at + 1)) {
        const std::string name = c.substr(at + 12, c.find('(', at) - at - 12);
        EXPECT_TRUE(parts.insert(name).second) << name << " is defined twice";
    }
    EXPECT_EQ(body(20, "r = r + x*#;").find("_fp_"), std::string::npos);
    // Each part declares the records it names, not the function's thousands.
    const double small = static_cast<double>(body(1500, "v# = x + #;").size());
    const double large = static_cast<double>(body(3000, "v# = x + #;").size());
    EXPECT_LT(large / small, 2.3) << small << " bytes, then " << large;
}

TEST(Codegen, UserTextStaysInsideComments) {
    const std::string c = compile(std::string("function y = f()\n  y = 'a/*b';\n  z = 'c*/ int inStatement; /*d';\n"
                                              "  w = '?\?/';\n  v = 'e\0f';\n", 91),
                                  "a*/b */ int inPath; /* c.qm");
    std::vector<std::string> comments;
    const std::string code = codeOutsideComments(c, &comments);
    EXPECT_EQ(code.find("inPath"), std::string::npos) << c;
    EXPECT_EQ(code.find("int inStatement"), std::string::npos) << c;
    EXPECT_EQ(c.find('\0'), std::string::npos);
    bool pathShown = false, statementShown = false;
    for (const std::string& text : comments) {
        EXPECT_EQ(text.find("/*"), std::string::npos) << text;
        EXPECT_EQ(text.find("??"), std::string::npos) << text;
        if (text.find("int inPath;") != std::string::npos) pathShown = true;
        if (text.find("int inStatement;") != std::string::npos) statementShown = true;
    }
    EXPECT_TRUE(pathShown && statementShown) << c;
}

TEST(Codegen, TypeErrorsNameTheConstruct) {
    struct Case {
        const char* source;
        const char* message;
    } cases[] = {
        {"function y = f(x)\n  y = g(x);\n", "t.qm:2:7: error: undefined function or variable 'g'"},
        {"function y = f(x)\n  y = disp(x);\n", "t.qm:2:7: error: 'disp' returns no value"},
        {"function y = f(x)\n  [a, b] = size(x, 1);\n  y = a;\n", "error: size with a dimension has one output"},
        {"function y = f(x)\n  y = g(x, 2);\nfunction z = g(a)\n  z = a;\n", "error: too many arguments for 'g': it takes 1"},
        {"function y = f(x)\n  [a, b, c] = g(x);\n  y = a;\nfunction [p, q] = g(a)\n  p = a; q = a;\n",
         "error: 'g' has 2 output(s), 3 requested"},
        {"function y = f(x)\n  y = x(end);\n  z = abs(end);\n", "error: 'end' is only allowed inside a subscript"},
        {"function y = f(x)\n  break\n  y = x;\n", "error: 'break' outside a loop"},
    };
    for (const Case& t : cases) {
        try {
            compile(t.source);
            ADD_FAILURE() << "accepted:\n" << t.source;
        } catch (const vrtc::CompileError& e) {
            EXPECT_NE(std::string(e.what()).find(t.message), std::string::npos) << e.what();
        }
    }
}

// The registry as vrtc --list-functions prints it: one line per function,
// each name once and found by lookup, and every entry usable from source:
// called with as few and as many arguments as it takes, on a record and
// on a C double, it compiles (so no entry lacks its emitter).
TEST(Registry, EveryEntryIsListedOnceAndCompiles) {
    std::istringstream list(vrtc::listKnownFunctions());
    std::set<std::string> names;
    std::string lineText;
    while (std::getline(list, lineText)) {
        std::istringstream fields(lineText);
        std::string name, in, arrow, out, family, extra;
        fields >> name >> in >> arrow >> out >> family;
        EXPECT_EQ(arrow, "->") << lineText;
        EXPECT_FALSE(family.empty()) << lineText;
        EXPECT_FALSE(fields >> extra) << lineText;
        EXPECT_TRUE(names.insert(name).second) << "listed twice: " << name;
        const vrtc::KnownFunction* fn = vrtc::findKnown(name);
        ASSERT_NE(fn, nullptr) << name;
        EXPECT_EQ(fn->maxOut > 1, fn->emitOutputs != nullptr) << name;
        for (const char* arg : {"x", "s"})
            for (int n : {fn->minIn, std::min(fn->maxIn, fn->minIn + 2)}) {
                std::string call = name;
                if (n > 0) {
                    call += "(";
                    for (int k = 0; k < n; ++k) call += std::string(k ? ", " : "") + arg;
                    call += ")";
                }
                const std::string statement = fn->maxOut == 0 ? "  " + call + ";\n" : "  y = " + call + ";\n";
                const std::string source = "function y = f(x)\n  y = 0;\n  s = 2;\n" + statement;
                try {
                    compile(source);
                } catch (const vrtc::CompileError& e) {
                    ADD_FAILURE() << source << e.what();
                }
            }
    }
    for (const char* line : {"size 1-2 -> 3 shape", "fprintf 1+ -> 1 output", "pi 0 -> 1 constants"})
        EXPECT_NE(vrtc::listKnownFunctions().find(std::string(line) + "\n"), std::string::npos) << line;
}

}  // namespace

namespace {

// A solver's function written as a name is the handle of that name; a '~'
// of deal that may receive a handle lets it go at once, before a matrix
// operation reuses the record.
TEST(Codegen, SolversTakeNamesAsHandlesAndDealReleasesItsTildes) {
    const std::string c = compile(
        "function r = f(n)\n"
        "  r = fzero('cos', n);\n"
        "  [~, g] = deal(@sin, n);\n"
        "  r = r + sqrt(-g);\n"
        "end\n");
    const std::string call = between(c, "vrtcFzero(", ";");
    EXPECT_EQ(call.find("vrtCreateString"), std::string::npos) << call;
    EXPECT_NE(between(c, "r = fzero", "vrtcFzero(").find("vrtcNewHandle("), std::string::npos) << c;
    const std::string deal = between(c, "vrtcDeal(2, (Matrix*[]){", "}");
    ASSERT_FALSE(deal.empty()) << c;
    const std::size_t brace = deal.find('{');
    const std::string tilde = deal.substr(brace + 1, deal.find(',', brace) - brace - 1);
    EXPECT_NE(c.find("vrtcFree(" + tilde + ");"), std::string::npos) << c;
}

}  // namespace
