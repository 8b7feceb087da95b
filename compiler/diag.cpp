// diag.cpp: the one place that formats a diagnostic: a compile error, a
// warning (and an internal error).
//
// Every stage reports through errorAt() and warningAt(). The report names
// the position, copies the source line and puts a caret under the column;
// the caret line repeats the source line's tabs so the caret stays aligned
// whatever the reader's tab width.
#include <algorithm>

#include "vrtc.hpp"

namespace vrtc {

namespace {

std::vector<Warning>& kept() {
    static std::vector<Warning> warnings;
    return warnings;
}

}  // namespace

std::string diagnosticText(const Loc& loc, const char* kind, const std::string& message) {
    if (!loc.file) return std::string(kind) + ": " + message + "\n";
    const std::string& text = loc.file->text;

    std::size_t begin = 0;
    for (int line = 1; line < loc.line && begin < text.size(); ++line) {
        std::size_t lf = text.find('\n', begin);
        begin = lf == std::string::npos ? text.size() : lf + 1;
    }
    std::size_t end = text.find('\n', begin);
    std::string source = text.substr(begin, end == std::string::npos ? std::string::npos : end - begin);
    while (!source.empty() && source.back() == '\r') source.pop_back();
    // what() is a C string: a NUL byte in the line would cut the report short.
    for (char& c : source)
        if (c == '\0') c = ' ';

    std::string report = loc.file->path + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column) + ": " +
                         kind + ": " + message + "\n" + source + "\n";
    std::size_t before = loc.column > 1 ? static_cast<std::size_t>(loc.column - 1) : 0;
    for (std::size_t i = 0; i < before; ++i) report += i < source.size() && source[i] == '\t' ? '\t' : ' ';
    report += "^\n";
    return report;
}

void errorAt(const Loc& loc, const std::string& message) { throw CompileError(diagnosticText(loc, "error", message)); }

// A stage that looks at a function more than once (the type stage types
// a function as its scalar version and as its generic one) says a thing
// once.
void warningAt(const Loc& loc, const std::string& message) {
    for (const Warning& w : kept())
        if (w.loc.file == loc.file && w.loc.line == loc.line && w.loc.column == loc.column && w.message == message) return;
    kept().push_back(Warning{loc, message});
}

std::vector<Warning> takeWarnings(const Program& program) {
    std::vector<Warning> w;
    w.swap(kept());
    auto fileIndex = [&](const SourceFile* f) {
        std::size_t k = 0;
        while (k < program.files.size() && program.files[k].get() != f) ++k;
        return k;
    };
    // Stable: warnings at one place keep the order they were found in.
    std::stable_sort(w.begin(), w.end(), [&](const Warning& a, const Warning& b) {
        const std::size_t fa = fileIndex(a.loc.file), fb = fileIndex(b.loc.file);
        if (fa != fb) return fa < fb;
        return a.loc.line != b.loc.line ? a.loc.line < b.loc.line : a.loc.column < b.loc.column;
    });
    return w;
}

void internalError(const Loc& loc, const std::string& message) {
    const std::string where = loc.file ? loc.file->path + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column) + ": " : "";
    throw std::logic_error(where + message);
}

}  // namespace vrtc
