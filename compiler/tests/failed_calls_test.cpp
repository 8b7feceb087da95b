// A host that calls compiled functions all day and checks their input
// with error() (an interactive host) sees many calls fail. Here the host's
// error channel leaves by longjmp, so no compiled epilogue and no
// destructor runs between the report and the host: whatever the failed
// call obtained must still come back, its compiled frames' records
// included. Each program is compiled by vrtc's front end, built by the C
// compiler of this build into a library and called through its entry.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "vrt_test.hpp"
#include "vrtc.hpp"

namespace {

using Entry = void (*)(int, Matrix**, int, Matrix**);

// The C of `source` built into a library in a scratch folder; the entry
// named `name` looked up in it.
class Compiled {
public:
    Compiled(const std::string& name, const std::string& source) {
        vrtc::Program program;
        program.files.push_back(std::make_unique<vrtc::SourceFile>(vrtc::SourceFile{name + ".qm", source}));
        const std::string c = vrtc::compileToC(program);
        char folder[] = "/tmp/vrtc-failed-calls-XXXXXX";
        if (mkdtemp(folder) == nullptr) return;
        folder_ = folder;
        const std::string cFile = folder_ + "/" + name + ".c", library = folder_ + "/" + name + ".so";
        std::ofstream(cFile) << c;
        const std::string command = std::string(VRTC_TEST_CC) + " " + VRTC_TEST_CFLAGS + " -o '" + library + "' '" +
                                    cFile + "' " + VRTC_TEST_LIBS;
        if (std::system(command.c_str()) != 0) return;
        handle_ = dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle_ != nullptr) entry_ = reinterpret_cast<Entry>(dlsym(handle_, name.c_str()));
    }
    ~Compiled() {
        if (handle_ != nullptr) dlclose(handle_);
        if (!folder_.empty()) std::system(("rm -rf '" + folder_ + "'").c_str());
    }
    Entry entry() const { return entry_; }

private:
    std::string folder_;
    void* handle_ = nullptr;
    Entry entry_ = nullptr;
};

// Calls entry(argument) `calls` times through the longjmp channel; each
// call must raise a text starting with `opening`. Returns the host blocks
// live afterwards beyond those live before.
long blocksLeftByFailedCalls(Entry entry, double argument, const char* opening, int calls) {
    const long before = qornuLiveBlocks();
    for (int call = 0; call < calls; ++call) {
        Matrix* in = vrt_test::hostReal(1, 1, {argument});
        Matrix* out = nullptr;
        const std::string text = vrt_test::raisedThroughLongjmp([&] { entry(1, &out, 1, &in); });
        hstFreeMatrix(in);
        if (out != nullptr) hstFreeMatrix(out);
        EXPECT_EQ(text.rfind(opening, 0), 0u) << text;
    }
    return qornuLiveBlocks() - before;
}

TEST(FailedCalls, UnderALongjmpHostLoseNothing) {
    const struct {
        const char* name;
        const char* source;
        double argument;
        const char* opening;
    } cases[] = {
        // A growth refused for its size and a subscript refused for its
        // sign, each after the function built a record of its own.
        {"grow", "function y = grow(k)\n  x = zeros(1, 3);\n  x(k) = 1;\n  y = x;\nend\n", 2147483645.0,
         "Runtime Error: Matrix too large"},
        {"grow", "function y = grow(k)\n  x = zeros(1, 3);\n  x(k) = 1;\n  y = x;\nend\n", -1.0, "Runtime Error: "},
        // An error 50 calls deep, each frame holding a record.
        {"deep",
         "function y = deep(n)\n  z = ones(1, 4) * n;\n  if n == 0\n    error('the bottom');\n  end\n"
         "  y = deep(n - 1) + z;\nend\n",
         50.0, "Runtime Error: the bottom"},
        // Errors caught on the way: each call catches one deep down in
        // nested calls inside a loop (every iteration), in a callee's own
        // try, in a catch part, at the recursion limit, and then fails
        // where no try catches.
        {"caught",
         "function y = caught(n)\n  y = 0;\n  for k = 1:n\n    try\n      y = y + inner(k);\n"
         "    catch err\n      y = y + numel(err.message);\n      if k == 3, continue; end\n    end\n  end\n"
         "  y = y + guarded(n);\n  try\n    try\n      error('a:b', 'inner %d', n);\n    catch e\n"
         "      z = [y y y] + [y y];\n    end\n  catch e2\n    y = y + 1;\n  end\n"
         "  try\n    y = y + down(1);\n  catch\n    y = y + 1;\n  end\n  error('after %d', y);\nend\n"
         "function r = inner(k)\n  z = ones(1, 4) * k;\n  r = deeper([z z], k);\nend\n"
         "function r = deeper(w, k)\n  v = w + 1;\n  r = v(k + 10);\nend\n"
         "function r = guarded(n)\n  t = zeros(1, n);\n  try\n    t(-n) = 1;\n    r = 0;\n  catch\n    r = numel(t);\n  end\nend\n"
         "function r = down(x)\n  q = [x x];\n  r = down(x + 1) + q(1);\nend\n",
         5.0, "Runtime Error: after "},
    };
    for (const auto& c : cases) {
        const Compiled library(c.name, c.source);
        ASSERT_NE(library.entry(), nullptr) << c.name;
        EXPECT_EQ(blocksLeftByFailedCalls(library.entry(), c.argument, c.opening, 100), 0) << c.name << " " << c.argument;
    }
}

// An allocation that fails inside a try is one more error the try catches;
// one that fails outside it (the arguments, the catch part's own value,
// the results) reaches the host. The call runs with its 1st, 2nd, ...
// host allocation failing, through the longjmp channel, until a run
// catches nothing; after each the host's blocks are what they were. The
// result says what the catch saw: 0 nothing, 1 "Out of memory", 2 another
// error.
TEST(FailedCalls, AllocationFailuresCaughtOrNotLoseNothing) {
    const Compiled library("swept",
                           "function y = swept(n)\n  y = 0;\n  keep = zeros(1, n);\n  try\n    for k = 1:n\n"
                           "      keep = keep + build(k, n);\n    end\n  catch err\n"
                           "    y = 1 + ~strcmp(err.message, 'Out of memory');\n  end\n  y = y + 0 * sum(keep);\nend\n"
                           "function r = build(k, n)\n  a = ones(1, n) * k;\n  b = [a a];\n  r = b(1:n) + level(a);\nend\n"
                           "function s = level(a)\n  s = sprintf('%d,', a);\n  s = a .* numel(s);\nend\n");
    const Entry entry = library.entry();
    ASSERT_NE(entry, nullptr);
    int caught = 0, escaped = 0;
    for (int failing = 0; failing < 400; ++failing) {
        const long before = qornuLiveBlocks();
        Matrix* in = vrt_test::hostReal(1, 1, {3.0});
        Matrix* out = nullptr;
        qornuFailCallocAfter(failing);
        const std::string text = vrt_test::raisedThroughLongjmp([&] { entry(1, &out, 1, &in); });
        qornuFailCallocAfter(-1);
        double result = -1.0;
        if (out != nullptr) result = out->pr[0];
        hstFreeMatrix(in);
        if (out != nullptr) hstFreeMatrix(out);
        EXPECT_EQ(qornuLiveBlocks(), before) << "allocation " << failing + 1 << " failing";
        if (text != "<nothing raised>") {
            EXPECT_EQ(text, "Out of memory") << "allocation " << failing + 1 << " failing";
            ++escaped;
            continue;
        }
        ASSERT_TRUE(result == 0.0 || result == 1.0) << "allocation " << failing + 1 << ": " << result;
        if (result == 0.0) break;  // no allocation failed inside the try: the sweep is through
        ++caught;
    }
    // Both paths were taken, and the sweep ended.
    EXPECT_GT(caught, 5);
    EXPECT_GT(escaped, 0);
    EXPECT_LT(caught + escaped, 399);
}

// A persistent variable lives in the library, outside every frame: it
// keeps its value across calls, also across one that failed after
// changing it, and its storage goes back when the library is unloaded.
TEST(FailedCalls, PersistentValuesLastUntilTheLibraryIsUnloaded) {
    const long before = qornuLiveBlocks();
    {
        const Compiled library("keep",
                               "function y = keep(x)\n  persistent seen\n  seen = [seen, x];\n"
                               "  if x < 0\n    error('negative');\n  end\n  y = seen;\nend\n");
        ASSERT_NE(library.entry(), nullptr);
        auto call = [&](double x) {
            Matrix* in = vrt_test::hostReal(1, 1, {x});
            Matrix* out = nullptr;
            library.entry()(1, &out, 1, &in);
            hstFreeMatrix(in);
            std::vector<double> values(out->pr, out->pr + out->m * out->n);
            hstFreeMatrix(out);
            return values;
        };
        EXPECT_EQ(call(1), std::vector<double>({1}));
        // [1, -1] took the place of [1]: as many blocks as before the call.
        EXPECT_EQ(blocksLeftByFailedCalls(library.entry(), -1, "Runtime Error: negative", 1), 0);
        EXPECT_EQ(call(2), std::vector<double>({1, -1, 2}));
    }
    EXPECT_EQ(qornuLiveBlocks(), before);
}

}  // namespace
