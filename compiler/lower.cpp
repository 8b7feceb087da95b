// The lower stage: the C shape of a typed program, decided before any C is
// written. Every function of the source becomes two C functions: fn_NAME,
// the body, which the program's own calls enter, and NAME, the host's
// entry point, for a main function and for a local function whose name no
// other function of the build takes.
#include "vrtc.hpp"

namespace vrtc {

Lowered lower(const Program& program) {
    Lowered lowered;
    std::map<std::string, int> uses;
    for (const auto& f : program.functions) ++uses[f->name];
    for (std::size_t k = 0; k < program.functions.size(); ++k) {
        const Function* f = program.functions[k].get();
        std::string body = "fn_" + f->name;
        if (uses[f->name] > 1) body += "_" + std::to_string(k);
        lowered.body[f] = body;
        lowered.exported[f] = !f->lifted && (f->isMain || uses[f->name] == 1);
    }
    return lowered;
}

}  // namespace vrtc
