// qornu-run: calls a compiled function from a shared library the way the
// host does.
//
//   qornu-run [--nargout N] LIBRARY FUNCTION [ARG ...]
//   qornu-run --help | --version
//
// LIBRARY is a file name (one that exists is used as it is, also without a
// folder) and FUNCTION a function the library itself defines, or FILE>NAME
// for the function NAME of the source FILE.qm (a local function whose name
// another function of the build shares). Each ARG is
// a matrix-language literal, or a function handle ("@cos", "@(x) x.^2":
// see handleArgument). The results are printed through
// the host's printer. A raised error reaches the host's standalone error
// channel (its text on standard error, exit status 1); a bad command line,
// library, function or literal exits with status 2.
//
// Afterwards the runner releases what a host owns after the call, so that
// a leak checker sees every block the compiled function lost: each result,
// and each argument as the import contract leaves it (see
// release_argument).
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#if defined(_WIN32)
#  include <windows.h>
#else
#  include <dlfcn.h>
#  include <elf.h>
#  include <link.h>
#  include <unistd.h>
#endif

#include "entry.hpp"
#include "literal.hpp"
#include "qornu.h"

namespace {

using CompiledFunction = void (*)(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]);

const char kUsage[] =
    "usage: qornu-run [--nargout N] LIBRARY FUNCTION [ARG ...]\n"
    "       qornu-run --help | --version\n"
    "Calls FUNCTION of LIBRARY with each ARG (a literal) and prints its N results (default 1);\n"
    "FUNCTION is a name, or FILE>NAME for the function NAME of the source FILE.qm.\n"
    "Exit status: 0 after the call, 1 when the function raised an error,\n"
    "2 for a bad command line, library, function or literal.\n";

const char kHelp[] =
    "\n"
    "Each ARG is one literal of the matrix language (quote it for the shell):\n"
    "  numbers      3  -2.5e3  3+4i  -2i  Inf  NaN  pi  true  false\n"
    "  texts        'it''s'  \"tab\\there\"  (backslash escapes in double quotes)\n"
    "  ranges       1:5  0:0.25:1  10:-2:1\n"
    "  sizes        zeros(2)  ones(2, 3)  eye([2 3])  (also true, false, Inf, NaN, pi)\n"
    "  brackets     [1 2; 3 4]  [1, 2, 3]  ['ab'; 'cd']  [1:3 zeros(1, 2)]  []\n"
    "  handles      @name (of the library or known to vrtc)  '@(x) x.^2' (compiled by vrtc)\n"
    "  cells        {1, 'two'; [3 4], {5}}  {}\n"
    "  structures   struct('a', 1, 'name', 'x')  (one element; a value may be a cell)\n";

[[noreturn]] void usage(const char* why) {
    std::fprintf(stderr, "qornu-run: %s\n%s", why, kUsage);
    std::exit(2);
}

// A compiled entry point imports each argument with consume 0. An argument
// of more than one element is taken over: the function owns its arrays
// from then on (it releases them or returns them as a result), while the
// host matrix still points at them, so only the record is the host's. An
// argument of one element or none is copied and stays the host's entirely.
// The runner never builds an all-zero imaginary part, whose adoption would
// depend on the COMPLEX choice of the function's compiler.
void release_argument(Matrix* a) {
    // A function handle is read, never taken over; a cell or a structure
    // is copied by the import: it stays the host's whole.
    if (static_cast<long long>(a->m) * a->n > 1 && a->storage_tag != QORNU_HANDLE_TAG &&
        (a->flags & (QORNU_CELL | QORNU_STRUCT)) == 0)
        hstFree(a);
    else
        hstFreeMatrix(a);
}

// FILE>NAME, the local function NAME of FILE.qm, is the library's symbol
// FILE.NAME.
CompiledFunction load(const char* library, const char* function) {
    std::string symbolName = function;
    const std::size_t mark = symbolName.find('>');
    if (mark != std::string::npos) symbolName[mark] = '.';
#if defined(_WIN32)
    HMODULE module = *library == '\0' ? nullptr : LoadLibraryA(library);
    if (module == nullptr) {
        std::fprintf(stderr, "qornu-run: cannot load library '%s'\nqornu-run: reason: Windows error %lu\n", library,
                     GetLastError());
        std::exit(2);
    }
    auto symbol = reinterpret_cast<CompiledFunction>(reinterpret_cast<void*>(GetProcAddress(module, symbolName.c_str())));
    if (symbol == nullptr) {
        std::fprintf(stderr, "qornu-run: library '%s' has no function '%s'\n", library, function);
        std::exit(2);
    }
#else
    // A bare name that is an existing file is that file, not a search of
    // the system's library path; the empty name would be the runner itself.
    const std::string path =
        std::strchr(library, '/') == nullptr && access(library, F_OK) == 0 ? std::string("./") + library : library;
    void* module = *library == '\0' ? nullptr : dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        std::fprintf(stderr, "qornu-run: cannot load library '%s'\nqornu-run: reason: %s\n", library,
                     *library == '\0' ? "empty name" : dlerror());
        std::exit(2);
    }
    // dlsym also finds what the library's dependencies define (libvrt's
    // data, the C library's functions): only a function symbol defined by
    // the named library itself is a compiled function.
    void* address = dlsym(module, symbolName.c_str());
    Dl_info info{};
    void* extra = nullptr;
    link_map* own = nullptr;
    bool ours = address != nullptr && dlinfo(module, RTLD_DI_LINKMAP, &own) == 0 &&
                dladdr1(address, &info, &extra, RTLD_DL_SYMENT) != 0 && extra != nullptr &&
                info.dli_fname != nullptr && std::strcmp(info.dli_fname, own->l_name) == 0;
    if (ours) {
        const unsigned type = ELF32_ST_TYPE(static_cast<const ElfW(Sym)*>(extra)->st_info);  // the same in both classes
        ours = type == STT_FUNC || type == STT_GNU_IFUNC;
    }
    if (!ours) {
        std::fprintf(stderr, "qornu-run: library '%s' has no function '%s'\n", library, function);
        std::exit(2);
    }
    CompiledFunction symbol;
    std::memcpy(&symbol, &address, sizeof symbol);
#endif
    return symbol;
}

#if !defined(_WIN32)
// vrtc beside this runner (an installation keeps both in its bin folder),
// else the one on the PATH.
std::string compiler() {
    char self[4096];
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n > 0) {
        std::string path(self, static_cast<std::size_t>(n));
        path = path.substr(0, path.find_last_of('/') + 1) + "vrtc";
        if (access(path.c_str(), X_OK) == 0) return path;
    }
    return "vrtc";
}

std::string quoted(const std::string& text) {
    std::string out = "'";
    for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}
#endif

// An argument written as a function handle, "@name" or "@(x) ...": the
// host's handle. One the library can find by name itself ("@name" of a
// function of the library) is the text alone; any other is compiled by
// vrtc into a temporary library whose function returns it, so that the
// host keeps its body (the library stays loaded; its files are removed).
Matrix* handleArgument(const char* text, int position) {
    const std::string handle = text;
    const bool named = handle.size() > 1 && handle[1] != '(';
#if defined(_WIN32)
    if (named) return qornuCreateHandle(text, nullptr);
    std::fprintf(stderr, "qornu-run: argument %d ('%s'): anonymous functions need vrtc, which this build lacks\n",
                 position, text);
    std::exit(2);
#else
    char folder[] = "/tmp/qornu-run-XXXXXX";
    if (mkdtemp(folder) == nullptr) {
        std::fprintf(stderr, "qornu-run: argument %d ('%s'): no temporary folder\n", position, text);
        std::exit(2);
    }
    const std::string dir = folder, source = dir + "/runner_handle.qm", library = dir + "/runner_handle.so",
                      log = dir + "/vrtc.log";
    if (FILE* f = std::fopen(source.c_str(), "w")) {
        std::fprintf(f, "function h = runner_handle()\n  h = %s;\n", text);
        std::fclose(f);
    }
    const std::string command = quoted(compiler()) + " -o " + quoted(library) + " " + quoted(source) + " 2>" + quoted(log);
    const bool compiled = std::system(command.c_str()) == 0;
    std::string report;
    if (FILE* f = std::fopen(log.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, f) != nullptr) report += buffer;
        std::fclose(f);
    }
    void* module = compiled ? dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL) : nullptr;
    for (const std::string& file : {source, library, log}) std::remove(file.c_str());
    rmdir(folder);
    if (module == nullptr) {
        // A name vrtc does not know may be one the library defines.
        if (named) return qornuCreateHandle(text, nullptr);
        std::fprintf(stderr, "qornu-run: argument %d ('%s') is no function handle vrtc compiles:\n%s", position, text,
                     report.c_str());
        std::exit(2);
    }
    CompiledFunction make;
    void* symbol = dlsym(module, "runner_handle");
    std::memcpy(&make, &symbol, sizeof make);
    Matrix* out[1] = {nullptr};
    make(1, out, 0, nullptr);
    return out[0];
#endif
}

int run(int argc, char** argv) {
    int nargout = 1;
    int i = 1;
    for (; i < argc && std::strncmp(argv[i], "--", 2) == 0; ++i) {
        if (std::strcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            return 0;
        }
        if (std::strcmp(argv[i], "--version") == 0) {
            std::puts("LIBVRT 1.1");
            return 0;
        }
        if (std::strcmp(argv[i], "--nargout") == 0) {
            if (i + 1 >= argc) usage("--nargout takes a count from 0 to 64");
            const char* value = argv[++i];
            char* end = nullptr;
            const long n = std::strtol(value, &end, 10);
            if (end == value || *end != '\0' || n < 0 || n > 64) usage("--nargout takes a count from 0 to 64");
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
        if (argv[k][0] == '@') {
            inputs.push_back(handleArgument(argv[k], k - i - 1));
            continue;
        }
        try {
            inputs.push_back(qornu::parseLiteral(argv[k]));
        } catch (const qornu::LiteralError& e) {
            std::fprintf(stderr, "qornu-run: argument %d ('%s'): %s at position %zu\n", k - i - 1, argv[k],
                         e.what.c_str(), e.position);
            return 2;
        }
    }
    CompiledFunction f = load(library, function);
    // plhs[0] exists even for nargout 0: a function may always set its
    // first result, which the host then shows as ans.
    const int shown = nargout > 0 ? nargout : 1;
    std::vector<Matrix*> outputs(static_cast<std::size_t>(shown), nullptr);
    f(nargout, outputs.data(), static_cast<int>(inputs.size()), inputs.data());
    for (Matrix* a : inputs) release_argument(a);
    for (int k = 0; k < shown; ++k) {
        Matrix* out = outputs[k];
        if (out == nullptr) continue;
        if (shown == 1)
            std::strcpy(out->name, "ans");
        else
            std::snprintf(out->name, sizeof out->name, "ans%d", k + 1);
        hqoPrintMatrix(out);
        out->name[0] = '\0';
        hstFreeMatrix(out);
    }
    return 0;
}

}  // namespace

// Memory running out in the runner's own work (the literals, the lists of
// arguments and results) is reported as in the host: "Out of memory", exit 1.
int main(int argc, char** argv) {
    return qornu::entry([&] { return run(argc, argv); });
}
