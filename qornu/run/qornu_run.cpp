// qornu-run: calls a compiled function from a shared library the way the
// host does.
//
//   qornu-run [--nargout N] LIBRARY FUNCTION [ARG ...]
//   qornu-run --version
//
// Each ARG is a matrix-language literal. The results are printed through
// the host's printer. A raised error reaches the host's standalone error
// channel (its text on standard error, exit status 1); a bad command line,
// library, function or literal exits with status 2.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#endif

#include "literal.hpp"

namespace {

using CompiledFunction = void (*)(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]);

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "qornu-run: %s\nusage: qornu-run [--nargout N] LIBRARY FUNCTION [ARG ...]\n", why);
    std::exit(2);
}

CompiledFunction load(const char* library, const char* function) {
#if defined(_WIN32)
    HMODULE module = LoadLibraryA(library);
    if (module == nullptr) {
        std::fprintf(stderr, "qornu-run: cannot load library '%s'\nqornu-run: reason: Windows error %lu\n", library,
                     GetLastError());
        std::exit(2);
    }
    auto symbol = reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(GetProcAddress(module, function)));
    if (symbol == nullptr) {
        std::fprintf(stderr, "qornu-run: library '%s' has no function '%s'\n", library, function);
        std::exit(2);
    }
#else
    void* module = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "qornu-run: cannot load library '%s'\nqornu-run: reason: %s\n", library, dlerror());
        std::exit(2);
    }
    void* address = dlsym(module, function);
    if (address == nullptr) {
        std::fprintf(stderr, "qornu-run: library '%s' has no function '%s'\n", library, function);
        std::exit(2);
    }
    CompiledFunction symbol;
    std::memcpy(&symbol, &address, sizeof symbol);
#endif
    return symbol;
}

}  // namespace

int main(int argc, char** argv) {
    int nargout = 1;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("LIBVRT 1.1");
            return 0;
        }
        if (std::strcmp(argv[i], "--nargout") == 0 && i + 1 < argc) {
            char* end = nullptr;
            const long n = std::strtol(argv[++i], &end, 10);
            if (*end != '\0' || n < 0 || n > 64) usage("--nargout takes a count from 0 to 64");
            nargout = static_cast<int>(n);
            continue;
        }
        usage((std::string("unknown option ") + argv[i]).c_str());
    }
    if (argc - i < 2) usage("a library and a function are needed");
    const char* library = argv[i];
    const char* function = argv[i + 1];
    std::vector<Matrix*> inputs;
    for (int k = i + 2; k < argc; ++k) {
        try {
            inputs.push_back(qornu::parseLiteral(argv[k]));
        } catch (const qornu::LiteralError& e) {
            std::fprintf(stderr, "qornu-run: argument %d ('%s'): %s at position %zu\n", k - i - 1, argv[k],
                         e.what.c_str(), e.position);
            return 2;
        }
    }
    CompiledFunction f = load(library, function);
    std::vector<Matrix*> outputs(static_cast<std::size_t>(nargout) + 1, nullptr);
    f(nargout, outputs.data(), static_cast<int>(inputs.size()), inputs.data());
    // The arguments are not released: a compiled function may have taken
    // their arrays over, and the process ends here.
    for (int k = 0; k < nargout; ++k) {
        Matrix* out = outputs[k];
        if (out == nullptr) continue;
        if (nargout == 1)
            std::strcpy(out->name, "ans");
        else
            std::snprintf(out->name, sizeof out->name, "ans%d", k + 1);
        hqoPrintMatrix(out);
        out->name[0] = '\0';
        hstFreeMatrix(out);
    }
    return 0;
}
