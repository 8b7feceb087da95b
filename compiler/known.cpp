// The registry's index: the families in listing order, lookup by name,
// the listing vrtc --list-functions prints, and the names a function of
// the build may not take.
#include <cstring>
#include <map>

#include "known.hpp"

namespace vrtc {

// One per file known_*.cpp; a new family is added here too.
extern const Family kConstantsFamily, kShapeFamily, kReductionsFamily, kElementwiseFamily, kLinearAlgebraFamily,
    kTextFamily, kCellsFamily, kOutputFamily, kKindsFamily, kErrorsFamily, kHandlesFamily, kSolversFamily,
    kStatsFamily, kNumtextFamily, kStringsFamily, kContainersFamily, kPolynomialsFamily, kProgramFamily;

// Fills the list on the first call and keeps it for the rest of the run. Only addresses are
// stored, so building it reads nothing from the families. The order here is also the search order
// when the name index is built.
const std::vector<const Family*>& knownFamilies() {
    static const std::vector<const Family*> families = {&kConstantsFamily,   &kShapeFamily,         &kReductionsFamily,
                                                        &kElementwiseFamily, &kLinearAlgebraFamily, &kTextFamily,
                                                        &kCellsFamily,       &kOutputFamily,      &kKindsFamily,
                                                        &kErrorsFamily,      &kHandlesFamily,     &kSolversFamily,
                                                        &kStatsFamily,       &kNumtextFamily,     &kStringsFamily,
                                                        &kContainersFamily, &kPolynomialsFamily, &kProgramFamily};
    return families;
}

const KnownFunction* findKnown(const std::string& name) {
    // Built once, at the first lookup, and reused afterwards. It holds pointers into the families'
    // tables, so those tables must stay in place for as long as lookups are made.
    static const std::map<std::string, const KnownFunction*> index = [] {
        std::map<std::string, const KnownFunction*> m;
        // emplace leaves an existing key alone, so if two families had the same name, the family
        // listed earlier would answer for it.
        for (const Family* f : knownFamilies())
            for (std::size_t k = 0; k < f->count; ++k) m.emplace(f->functions[k].name, &f->functions[k]);
        return m;
    }();
    auto it = index.find(name);
    return it == index.end() ? nullptr : it->second;
}

std::string listKnownFunctions() {
    std::string out;
    for (const Family* f : knownFamilies())
        for (std::size_t k = 0; k < f->count; ++k) {
            const KnownFunction& fn = f->functions[k];
            std::string in = std::to_string(fn.minIn);
            // The open-ended case comes first, since kManyArgs also differs from minIn and would
            // print as a huge upper bound. In the cells family, char gives "1+", sort gives "1-3"
            // and cellstr, with equal bounds, just "1".
            if (fn.maxIn == kManyArgs)
                in += "+";
            else if (fn.maxIn != fn.minIn)
                in += "-" + std::to_string(fn.maxIn);
            out += std::string(fn.name) + " " + in + " -> " + std::to_string(fn.maxOut) + " " + f->name + "\n";
        }
    return out;
}

namespace rule {
namespace {
// Lets a rule ask for an argument the call left out without reading past the end of args.
Type arg(const std::vector<Type>& args, std::size_t k) { return k < args.size() ? args[k] : Type{}; }
}  // namespace
Type realScalar(const std::vector<Type>&, int, int) { return Type{true, true, false}; }
Type realMatrix(const std::vector<Type>&, int, int) { return Type{false, true, false}; }
Type text(const std::vector<Type>&, int, int) { return Type{false, true, true}; }
// Shape and realness are copied but the text flag is cleared, so a text argument gives a numeric
// result.
Type likeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, arg(args, 0).real, false}; }
Type realLikeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, true, false}; }
// A false real flag means only that realness is not proven; the value may still turn out real.
Type mayBeComplexLikeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, false, false}; }
Type realLikeAB(const std::vector<Type>& args, int, int) {
    return Type{arg(args, 0).scalar && arg(args, 1).scalar, true, false};
}
}  // namespace rule

std::string recordField(const std::string& ptr, const char* field) {
    if (ptr.compare(0, 1, "&") == 0) return ptr.substr(1) + "." + field;
    return ptr + "->" + field;
}

namespace {
// Arguments go through ownedRecord, not operand, because all of them must still be valid together
// when the one call runs. c.fn.runtime is appended as a C string, so an entry using this must set
// it. With runtime OP, one output and two arguments the text is function(OP, 1, (Matrix*[]){out},
// 2, (Matrix*[]){a, b});
std::string operationText(const Call& c, const char* function, const std::vector<std::string>& outs) {
    std::string o, in;
    for (const std::string& d : outs) o += (o.empty() ? "" : ", ") + d;
    for (const Val& v : c.a) in += (in.empty() ? "" : ", ") + c.g.ownedRecord(v);
    return std::string(function) + "(" + c.fn.runtime + ", " + std::to_string(outs.size()) + ", (Matrix*[]){" + o + "}, " +
           std::to_string(c.a.size()) + ", (Matrix*[]){" + in + "});";
}
}  // namespace

Val operationCall(const Call& c, const Dest* hint, const char* function) {
    const Dest d = c.g.destFor(c.e, hint);
    const std::string call = operationText(c, function, {d.ptr});
    // The type stage's verdict picks the writer: a result proven real goes through writeReal, any
    // other is written as a plain statement. The returned value carries the same flag.
    if (c.e.type->real)
        c.g.writeReal(d, call);
    else
        c.g.line(call);
    return recordVal(d, c.e.type->real);
}

void operationOutputs(const Call& c, const std::vector<Dest>& outs, const char* function) {
    std::vector<std::string> ptrs;
    for (const Dest& d : outs) ptrs.push_back(d.ptr);
    c.g.line(operationText(c, function, ptrs));
}

// Argument `first` is the format and must exist, since recs[0] is read unconditionally. With first
// = 1 and arguments f, s, x, y, the result is "s, 2, (Matrix*[]){x, y}"; with only f and s it is
// "s, 0, 0".
std::string Call::formatted(std::size_t first) const {
    std::vector<std::string> recs;
    for (std::size_t k = first; k < a.size(); ++k) recs.push_back(g.ownedRecord(a[k]));
    std::string list;
    for (std::size_t k = 1; k < recs.size(); ++k) list += (list.empty() ? "" : ", ") + recs[k];
    return recs[0] + ", " + std::to_string(recs.size() - 1) + ", " + (list.empty() ? "0" : "(Matrix*[]){" + list + "}");
}

}  // namespace vrtc
