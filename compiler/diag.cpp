// diag.cpp: the one place that formats a compile error (and an internal one).
//
// Every stage reports through errorAt(). The report names the position,
// copies the source line and puts a caret under the column; the caret line
// repeats the source line's tabs so the caret stays aligned whatever the
// reader's tab width.
#include "vrtc.hpp"

namespace vrtc {

void errorAt(const Loc& loc, const std::string& message) {
    if (!loc.file) throw CompileError("error: " + message + "\n");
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

    std::string report = loc.file->path + ":" + std::to_string(loc.line) + ":" +
                         std::to_string(loc.column) + ": error: " + message + "\n" + source + "\n";
    std::size_t before = loc.column > 1 ? static_cast<std::size_t>(loc.column - 1) : 0;
    for (std::size_t i = 0; i < before; ++i) report += i < source.size() && source[i] == '\t' ? '\t' : ' ';
    report += "^\n";
    throw CompileError(report);
}

void internalError(const Loc& loc, const std::string& message) {
    const std::string where = loc.file ? loc.file->path + ":" + std::to_string(loc.line) + ":" + std::to_string(loc.column) + ": " : "";
    throw std::logic_error(where + message);
}

}  // namespace vrtc
