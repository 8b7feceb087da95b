// The lower stage: the C shape of a typed program, decided before any C is
// written. Every function of the source becomes two C functions: _fn_NAME
// (_fnK_NAME, K its position, when several functions share the name), the
// body, which the program's own calls enter, and _ep_NAME, the host's entry
// point, for a main function and for a local function whose name no other
// function of the build takes, exported under the symbol NAME.
//
// Every C name at file scope that the generated code makes starts with an
// underscore, which no name of the language does: no user name can meet
// one of them, a C keyword, a macro or a function of the headers, and the
// entries' symbols (any valid name: main, exp, free, vrtCopy) never meet
// the generated code's own symbols.
#include <set>

#include "vrtc.hpp"

namespace vrtc {

Lowered lower(const Program& program) {
    Lowered lowered;
    std::map<std::string, int> uses;
    for (const auto& f : program.functions) ++uses[f->name];
    std::set<std::string> qualified;
    for (std::size_t k = 0; k < program.functions.size(); ++k) {
        const Function* f = program.functions[k].get();
        const bool shared = uses[f->name] > 1;
        std::string tag = shared ? std::to_string(k) + "_" : "_";
        std::string cname = f->name;
        // A known function's wrapper may have a dotted name (containers.Map):
        // C gets '_' for the dot, behind a tag no name of the language makes.
        if (cname.find('.') != std::string::npos) {
            tag = "q" + tag;
            for (char& ch : cname)
                if (ch == '.') ch = '_';
        }
        lowered.body[f] = "_fn" + tag + cname;
        lowered.entry[f] = "_ep" + tag + cname;
        // libvrtcrt, linked into the library, defines symbols of its prefix
        // itself: an entry's symbol must not be one of them. A function made
        // for a handle is never the host's.
        const bool supportName = f->name.compare(0, 4, "vrtc") == 0;
        lowered.exported[f] = (f->isMain || !shared) && !supportName && !f->lifted;
        // FILE.NAME, which no name of the language spells, for the host's
        // FILE>NAME; the first of two files with the same name keeps it.
        std::string stem = f->file->path.substr(f->file->path.find_last_of("/\\") + 1);
        if (stem.size() > 3 && stem.compare(stem.size() - 3, 3, ".qm") == 0) stem.resize(stem.size() - 3);
        const std::string q = stem + "." + f->name;
        if (!f->lifted && isName(stem) && qualified.insert(q).second) lowered.qualified[f] = q;
    }
    return lowered;
}

}  // namespace vrtc
