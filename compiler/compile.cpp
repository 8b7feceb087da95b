// The stages of vrtc in order, as the driver and the fuzz target run them.
// Each stage is one file and hands the next the structures of vrtc.hpp;
// reading files, options and the C compiler are the driver's business, so
// this stays free of any I/O.
#include "vrtc.hpp"

namespace vrtc {

namespace {

// The stages up to the type stage.
void typed(Program& program) {
    // Functions keep the order of the files and, within a file, of the
    // source: the first function of each file is its main function, the
    // one other files (and the host) can call.
    // Every file is parsed, each file's errors kept, before any stops the
    // build; a later stage runs only on a program that parsed.
    takeWarnings(program);
    ErrorList errors;
    for (const auto& file : program.files) {
        if (errors.full()) break;
        try {
            bool first = true;
            for (auto& function : parse(*file, lex(*file))) {
                function->file = file.get();
                function->isMain = first;
                first = false;
                program.functions.push_back(std::move(function));
            }
        } catch (const CompileError& e) {
            errors.add(e);
        }
    }
    errors.raise();
    resolveProgram(program);
    typeProgram(program);
}

}  // namespace

std::string compileToC(Program& program) {
    typed(program);
    const Lowered lowered = lower(program);
    return emitC(program, lowered);
}

std::string decisionsOf(Program& program) {
    typed(program);
    return describeDecisions(program);
}

}  // namespace vrtc
