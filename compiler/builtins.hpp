// The functions and constants the compiler knows: how many arguments and
// outputs each takes and the type of its result. types.cpp checks calls
// against this table; codegen.cpp writes each one's code.
#ifndef VRTC_BUILTINS_HPP
#define VRTC_BUILTINS_HPP

#include <string>
#include <vector>

#include "vrtc.hpp"

namespace vrtc {

struct Builtin {
    const char* name;
    int minIn, maxIn;  // maxIn -1: any number
    int maxOut;        // 0: returns nothing (disp, fprintf, error)
};

const Builtin* findBuiltin(const std::string& name);

// The type of the first result for arguments of the given types.
Type builtinType(const std::string& name, const std::vector<Type>& args);

// Names a function of the build may not take: C keywords and names the
// generated C or the libraries it includes already use.
bool isReservedName(const std::string& name);

}  // namespace vrtc

#endif
