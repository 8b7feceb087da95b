// The table of functions and constants the compiler knows, and their
// result types. The code for each is in codegen.cpp's builtin switch.
#include "builtins.hpp"

#include <cstring>

namespace vrtc {

namespace {

constexpr int kMany = 1 << 20;

const Builtin kBuiltins[] = {
    // constants
    {"pi", 0, 0, 1}, {"eps", 0, 0, 1}, {"Inf", 0, 0, 1}, {"inf", 0, 0, 1}, {"NaN", 0, 0, 1}, {"nan", 0, 0, 1},
    {"true", 0, 0, 1}, {"false", 0, 0, 1}, {"i", 0, 0, 1}, {"j", 0, 0, 1}, {"nargin", 0, 0, 1}, {"nargout", 0, 0, 1},
    // shape
    {"size", 1, 2, 2}, {"length", 1, 1, 1}, {"numel", 1, 1, 1}, {"isempty", 1, 1, 1},
    {"zeros", 0, 2, 1}, {"ones", 0, 2, 1}, {"eye", 0, 2, 1}, {"reshape", 2, 3, 1},
    // reductions
    {"sum", 1, 1, 1}, {"prod", 1, 1, 1}, {"cumsum", 1, 1, 1}, {"max", 1, 2, 2}, {"min", 1, 2, 2},
    {"any", 1, 1, 1}, {"all", 1, 1, 1}, {"find", 1, 1, 1}, {"norm", 1, 2, 1},
    // element-wise
    {"abs", 1, 1, 1}, {"sqrt", 1, 1, 1}, {"exp", 1, 1, 1}, {"log", 1, 1, 1}, {"log10", 1, 1, 1},
    {"sin", 1, 1, 1}, {"cos", 1, 1, 1}, {"tan", 1, 1, 1}, {"asin", 1, 1, 1}, {"acos", 1, 1, 1},
    {"atan", 1, 1, 1}, {"atan2", 2, 2, 1}, {"round", 1, 1, 1}, {"fix", 1, 1, 1}, {"floor", 1, 1, 1},
    {"ceil", 1, 1, 1}, {"sign", 1, 1, 1}, {"rem", 2, 2, 1}, {"mod", 2, 2, 1}, {"real", 1, 1, 1},
    {"imag", 1, 1, 1}, {"conj", 1, 1, 1}, {"isreal", 1, 1, 1},
    // text
    {"upper", 1, 1, 1}, {"lower", 1, 1, 1}, {"isletter", 1, 1, 1}, {"strcmp", 2, 2, 1}, {"findstr", 2, 2, 1},
    {"num2str", 1, 1, 1}, {"sprintf", 1, kMany, 1}, {"ischar", 1, 1, 1},
    // output and errors
    {"error", 1, kMany, 0}, {"disp", 1, 1, 0}, {"fprintf", 1, kMany, 0},
};

bool in(const std::string& name, std::initializer_list<const char*> names) {
    for (const char* n : names)
        if (name == n) return true;
    return false;
}

}  // namespace

const Builtin* findBuiltin(const std::string& name) {
    for (const Builtin& b : kBuiltins)
        if (name == b.name) return &b;
    return nullptr;
}

Type builtinType(const std::string& name, const std::vector<Type>& args) {
    const Type realScalar{true, true, false};
    const Type realMatrix{false, true, false};
    const Type a = args.empty() ? Type{} : args[0];
    const Type b = args.size() > 1 ? args[1] : Type{};
    if (name == "i" || name == "j") return Type{true, false, false};
    if (in(name, {"pi", "eps", "Inf", "inf", "NaN", "nan", "true", "false", "nargin", "nargout", "length", "numel",
                  "isempty", "strcmp", "isreal", "norm", "ischar"}))
        return realScalar;
    if (name == "size") return args.size() == 2 ? realScalar : realMatrix;
    if (in(name, {"zeros", "ones", "eye"})) return args.empty() ? realScalar : realMatrix;
    if (in(name, {"max", "min"}) && args.size() == 2) return Type{a.scalar && b.scalar, a.real && b.real, false};
    if (in(name, {"sum", "prod", "cumsum", "max", "min", "round", "fix", "floor", "ceil", "sign", "conj", "exp", "sin",
                  "cos", "tan", "atan"}))
        return Type{a.scalar, a.real, false};
    if (in(name, {"any", "all", "abs", "real", "imag", "isletter"})) return Type{a.scalar, true, false};
    if (in(name, {"sqrt", "log", "log10", "asin", "acos"})) return Type{a.scalar, false, false};
    if (in(name, {"atan2", "rem", "mod"})) return Type{a.scalar && b.scalar, true, false};
    if (in(name, {"upper", "lower"})) return Type{false, true, a.text};
    if (in(name, {"num2str", "sprintf"})) return Type{false, true, true};
    if (name == "reshape") return Type{false, a.real, a.text};
    return realMatrix;  // find, findstr, and the functions without a value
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
