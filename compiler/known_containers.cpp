// Known functions, family containers: containers.Map and the functions of
// its values (isKey, keys, values, remove). A map is a handle value in a
// box of libvrtcrt's (containers.cpp); m(key), m(key) = v and m.Count
// are the subscripts and fields of boxed values, so they need no entry.
//
// Arguments go as they are (a map, a cell of keys, a text or a number):
// the support library checks each for its role.
#include "known.hpp"

namespace vrtc {

namespace {

Type boxed(const std::vector<Type>&, int, int) { return Type{false, false, false, true}; }
// isKey of one key is one truth; of a cell (any boxed key), an array.
Type isKeyType(const std::vector<Type>& args, int, int) {
    return args[1].boxed ? Type{false, true, false} : Type{true, true, false};
}

// runtime(dst, the arguments up to maxIn (null when not given)).
Val direct(const Call& c, const Dest* hint) {
    const Dest d = c.g.destFor(c.e, hint);
    std::string call = std::string(c.fn.runtime) + "(" + d.ptr;
    for (int k = 0; k < c.fn.maxIn; ++k)
        call += ", " + (k < static_cast<int>(c.a.size()) ? c.g.passRecord(c.a[k]) : std::string("0"));
    c.g.line(call + ");");
    return Val{false, d.ptr, c.e.type->real, c.e.type->boxed};
}

Val isKey(const Call& c, const Dest* hint) {
    const Val v = direct(c, hint);
    return c.e.type->scalar ? cDouble(c.g.scalarOf(v)) : v;
}

// containers.Map(args...): vrtcMapNew(dst, count, (Matrix*[]){args}).
Val mapNew(const Call& c, const Dest* hint) {
    std::string list;
    for (std::size_t k = 0; k < c.a.size(); ++k) list += (k > 0 ? ", " : "") + c.g.passRecord(c.a[k]);
    const Dest d = c.g.destFor(c.e, hint);
    c.g.line("vrtcMapNew(" + d.ptr + ", " + std::to_string(c.a.size()) + ", " +
             (list.empty() ? "0" : "(Matrix*[]){" + list + "}") + ");");
    return Val{false, d.ptr, false, true};
}

const KnownFunction kFunctions[] = {
    {"containers.Map", 0, kManyArgs, 1, boxed, mapNew},
    {"isKey", 2, 2, 1, isKeyType, isKey, "vrtcMapIsKey"},
    {"keys", 1, 1, 1, boxed, direct, "vrtcMapKeys"},
    {"values", 1, 2, 1, boxed, direct, "vrtcMapValues"},
    {"remove", 2, 2, 1, boxed, direct, "vrtcMapRemove", nullptr, nullptr, nullptr, true},
};

}  // namespace

extern const Family kContainersFamily{"containers", kFunctions};

}  // namespace vrtc
