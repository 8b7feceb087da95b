// The front half of vrtc that the driver and the fuzz target share: every
// file of the program parsed into its functions, then typed and written
// as C by generate(). Reading files, options and the C compiler are the
// driver's business, so this stays free of any I/O.
#include "vrtc.hpp"

namespace vrtc {

std::string compileToC(Program& program) {
    // Functions keep the order of the files and, within a file, of the
    // source: the first function of each file is its main function, the
    // one other files (and the host) can call.
    for (const auto& file : program.files) {
        bool first = true;
        for (auto& function : parse(*file)) {
            function->file = file.get();
            function->isMain = first;
            first = false;
            program.functions.push_back(std::move(function));
        }
    }
    return generate(program);
}

}  // namespace vrtc
