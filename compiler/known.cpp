// The registry's index: the families in listing order, lookup by name,
// the listing vrtc --list-functions prints, and the names a function of
// the build may not take.
#include <cstring>
#include <map>

#include "known.hpp"

namespace vrtc {

// One per file known_*.cpp; a new family is added here too.
extern const Family kConstantsFamily, kShapeFamily, kReductionsFamily, kElementwiseFamily, kLinearAlgebraFamily,
    kTextFamily, kCellsFamily, kOutputFamily, kKindsFamily;

const std::vector<const Family*>& knownFamilies() {
    static const std::vector<const Family*> families = {&kConstantsFamily,   &kShapeFamily,         &kReductionsFamily,
                                                        &kElementwiseFamily, &kLinearAlgebraFamily, &kTextFamily,
                                                        &kCellsFamily,       &kOutputFamily,      &kKindsFamily};
    return families;
}

const KnownFunction* findKnown(const std::string& name) {
    static const std::map<std::string, const KnownFunction*> index = [] {
        std::map<std::string, const KnownFunction*> m;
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
Type arg(const std::vector<Type>& args, std::size_t k) { return k < args.size() ? args[k] : Type{}; }
}  // namespace
Type realScalar(const std::vector<Type>&, int, int) { return Type{true, true, false}; }
Type realMatrix(const std::vector<Type>&, int, int) { return Type{false, true, false}; }
Type text(const std::vector<Type>&, int, int) { return Type{false, true, true}; }
Type likeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, arg(args, 0).real, false}; }
Type realLikeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, true, false}; }
Type mayBeComplexLikeA(const std::vector<Type>& args, int, int) { return Type{arg(args, 0).scalar, false, false}; }
Type realLikeAB(const std::vector<Type>& args, int, int) {
    return Type{arg(args, 0).scalar && arg(args, 1).scalar, true, false};
}
}  // namespace rule

std::string recordField(const std::string& ptr, const char* field) {
    if (ptr.compare(0, 1, "&") == 0) return ptr.substr(1) + "." + field;
    return ptr + "->" + field;
}

std::string Call::formatted(std::size_t first) const {
    std::vector<std::string> recs;
    for (std::size_t k = first; k < a.size(); ++k) recs.push_back(g.ownedRecord(a[k]));
    std::string list;
    for (std::size_t k = 1; k < recs.size(); ++k) list += (list.empty() ? "" : ", ") + recs[k];
    return recs[0] + ", " + std::to_string(recs.size() - 1) + ", " + (list.empty() ? "0" : "(Matrix*[]){" + list + "}");
}

bool isReservedName(const std::string& name) {
    // C keywords, and what the generated code's headers and libraries
    // declare or call outside the libraries' prefixes.
    static const char* const kNames[] = {
        "auto", "break", "case", "char", "const", "continue", "default", "do", "double", "else", "enum", "extern",
        "float", "for", "goto", "if", "inline", "int", "long", "register", "restrict", "return", "short", "signed",
        "sizeof", "static", "struct", "switch", "typedef", "union", "unsigned", "void", "volatile", "while", "main",
        // <math.h>'s macros and objects; the 32-bit Windows one also
        // declares abs, atof, labs, errno and offsetof
        "fpclassify", "isfinite", "isinf", "isnan", "isnormal", "signbit", "isgreater", "isgreaterequal", "isless",
        "islessequal", "islessgreater", "isunordered", "math_errhandling", "signgam", "errno", "offsetof", "abs",
        "atof", "labs",
        // the C library functions the support library calls, which a
        // function of the same name in the compiled library would replace
        "malloc", "calloc", "free", "realloc", "exit", "abort", "memcpy", "memset", "memmove", "strlen",
        "strchr", "strcpy", "strtod", "printf", "sprintf", "snprintf", "vsnprintf", "puts", "ioPrintf"};
    // <math.h>'s functions, each also declared with an f (float) and an
    // l (long double) suffix.
    static const char* const kMath[] = {
        "acos", "asin", "atan", "atan2", "cos", "sin", "tan", "acosh", "asinh", "atanh", "cosh", "sinh", "tanh",
        "exp", "exp2", "expm1", "frexp", "ilogb", "ldexp", "log", "log10", "log1p", "log2", "logb", "modf", "scalbn",
        "scalbln", "cbrt", "fabs", "hypot", "pow", "sqrt", "erf", "erfc", "lgamma", "tgamma", "ceil", "floor",
        "nearbyint", "rint", "lrint", "llrint", "round", "lround", "llround", "trunc", "fmod", "remainder", "remquo",
        "copysign", "nan", "nextafter", "nexttoward", "fdim", "fmax", "fmin", "fma",
        // the C library's extensions
        "j0", "j1", "jn", "y0", "y1", "yn", "gamma", "drem", "finite", "significand", "scalb", "sincos", "exp10",
        "pow10", "matherr"};
    for (const char* n : kNames)
        if (name == n) return true;
    for (const char* n : kMath) {
        const std::size_t k = std::strlen(n);
        if (name.compare(0, k, n) == 0 && (name.size() == k || (name.size() == k + 1 && (name[k] == 'f' || name[k] == 'l'))))
            return true;
    }
    // The libraries' own prefixes and the generated code's.
    for (const char* prefix : {"vrt", "vsh", "vha", "hst", "hqo", "qornu", "fn_", "VRT", "_"})
        if (name.compare(0, std::strlen(prefix), prefix) == 0) return true;
    // The headers' types (Matrix, int32_t, ...) and macros (NAN, INT32_MAX,
    // HUGE_VAL, ...): every name ending in _t or without a lowercase letter.
    if (name == "Matrix" || (name.size() > 2 && name.compare(name.size() - 2, 2, "_t") == 0)) return true;
    for (char c : name)
        if (c >= 'a' && c <= 'z') return false;
    return true;
}

}  // namespace vrtc
