// libFuzzer target for vrtc's front end: any byte string is one source file,
// compiled to C by compileToC.
//
// A CompileError is an answer; so is C. Anything else fails the input: an
// exception of another kind, a crash, a sanitizer report, a hang (libFuzzer's
// -timeout), and these broken promises:
//   - the report has the one form errorAt() gives it,
//       fuzz.qm:LINE:COLUMN: error: MESSAGE\n<source line>\n<blanks>^\n
//     with LINE a line of the input (or the one after its last newline) and
//     the caret at most one byte past the end of that line;
//   - the answer is the same when the input is compiled a second time, in a
//     new Program (no state survives a compilation);
//   - C, when it is the answer, is not empty.
// Whether the C compiles is checked outside the fuzzer, which cannot start a
// C compiler per input: built with VRTC_FUZZ_WRITE_C, this file is the tool
// vrtc_fuzz_c that writes the C of each input file it is given (see
// scripts/fuzz.sh).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "vrtc.hpp"

namespace {

const char kPath[] = "fuzz.qm";

[[noreturn]] void fail(const std::string& what, const std::string& detail) {
    std::fprintf(stderr, "vrtc_fuzz: %s\n%s\n", what.c_str(), detail.c_str());
    std::fflush(stderr);
    std::abort();
}

struct Answer {
    bool compiled = false;
    std::string text;  // the C, or the report
};

Answer compile(const std::string& source) {
    vrtc::Program program;
    auto file = std::make_unique<vrtc::SourceFile>();
    file->path = kPath;
    file->text = source;
    program.files.push_back(std::move(file));
    Answer answer;
    try {
        answer.text = vrtc::compileToC(program);
        answer.compiled = true;
    } catch (const vrtc::CompileError& e) {
        answer.text = e.what();
    } catch (const std::exception& e) {
        fail(std::string("an exception other than CompileError: ") + e.what(), "");
    }
    return answer;
}

// The number at text[pos...] up to `stop`; -1 unless it is all digits.
long numberAt(const std::string& text, std::size_t& pos, char stop) {
    const std::size_t end = text.find(stop, pos);
    if (end == std::string::npos || end == pos || end - pos > 9) return -1;
    long value = 0;
    for (std::size_t k = pos; k < end; ++k) {
        if (text[k] < '0' || text[k] > '9') return -1;
        value = value * 10 + (text[k] - '0');
    }
    pos = end + 1;
    return value;
}

void checkReport(const std::string& source, const std::string& report) {
    const std::string prefix = std::string(kPath) + ":";
    std::size_t pos = prefix.size();
    if (report.compare(0, prefix.size(), prefix) != 0) fail("a report that names no position", report);
    const long line = numberAt(report, pos, ':');
    const long column = numberAt(report, pos, ':');
    if (line < 1 || column < 1 || report.compare(pos, 8, " error: ") != 0)
        fail("a report without LINE:COLUMN: error:", report);
    if (report.size() < 3 || report.compare(report.size() - 2, 2, "^\n") != 0)
        fail("a report without its caret line", report);
    // The line the report names, as the input has it.
    std::size_t begin = 0;
    for (long k = 1; k < line; ++k) {
        const std::size_t lf = source.find('\n', begin);
        if (lf == std::string::npos) fail("a report names line " + std::to_string(line) + " of fewer", report);
        begin = lf + 1;
    }
    const std::size_t lf = source.find('\n', begin);
    const std::size_t length = (lf == std::string::npos ? source.size() : lf) - begin;
    if (static_cast<std::size_t>(column) > length + 1)
        fail("a report puts its caret at column " + std::to_string(column) + " of a line of " +
                 std::to_string(length) + " bytes",
             report);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string source(reinterpret_cast<const char*>(data), size);
    const Answer first = compile(source);
    if (!first.compiled) checkReport(source, first.text);
    if (first.compiled && first.text.empty()) fail("empty C", "");
    const Answer second = compile(source);
    if (second.compiled != first.compiled || second.text != first.text)
        fail("a second compilation of the same input answers differently", first.text + "\n---\n" + second.text);
    return 0;
}

#ifdef VRTC_FUZZ_WRITE_C
// vrtc_fuzz_c OUT INPUT...: writes OUT/NAME.c for each input file NAME that
// compiles, and prints how many did.
int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: vrtc_fuzz_c OUT INPUT...\n", stderr);
        return 2;
    }
    int written = 0;
    for (int k = 2; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) fail(std::string("cannot read ") + argv[k], "");
        std::ostringstream bytes;
        bytes << in.rdbuf();
        const Answer answer = compile(bytes.str());
        if (!answer.compiled) continue;
        std::string name = argv[k];
        name = name.substr(name.rfind('/') + 1);
        std::ofstream out(std::string(argv[1]) + "/" + name + ".c", std::ios::binary);
        out << answer.text;
        if (!out) fail(std::string("cannot write the C of ") + argv[k], "");
        ++written;
    }
    std::printf("%d of %d inputs compile to C\n", written, argc - 2);
    return 0;
}
#endif
