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
        // Cells and structures built in the frame (a list, a chain, an
        // array of elements) when a read past the end or of a missing
        // field fails.
        {"cells",
         "function y = cells(n)\n  c = {};\n  for k = 1:n\n    c{end+1} = ones(1, k);\n  end\n"
         "  s.list = c;\n  s.list{2}(3) = 7;\n  y = [c{:}, s.list{n + 5}];\nend\n",
         20.0, "Runtime Error: "},
        {"fields",
         "function y = fields(n)\n  for k = 1:n\n    r(k).v = zeros(2, k);\n  end\n  t = r;\n"
         "  t(2).w = 'x';\n  y = t(n).missing;\nend\n",
         10.0, "Runtime Error: Reference to non-existent field 'missing'."},
    };
    for (const auto& c : cases) {
        const Compiled library(c.name, c.source);
        ASSERT_NE(library.entry(), nullptr) << c.name;
        EXPECT_EQ(blocksLeftByFailedCalls(library.entry(), c.argument, c.opening, 100), 0) << c.name << " " << c.argument;
    }
}

}  // namespace
