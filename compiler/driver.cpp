// vrtc's command line: reads the sources, compiles them to C (compile.cpp)
// and either writes that C (-S) or builds one shared library from it with
// the target's C compiler, libvrtcrt and libvrt.
//
// Nothing is left behind on failure, nor when SIGINT, SIGTERM or SIGHUP
// stops vrtc: an output that is a regular file (or is not there yet) is
// written under a temporary name in its destination folder and renamed
// into place only once complete; any other existing output (a FIFO, a
// device, a symbolic link) is written through, once the whole output
// exists. The C compiler and pkg-config run without a shell
// (posix_spawnp), so paths with blanks or quotes need no care, each in a
// process group of its own that a stopping signal is passed on to.
//
// libvrt is found, in this order: --prefix; the installation vrtc itself
// belongs to (its executable's folder, so a moved installation works);
// pkg-config. The folder names inside an installation come from the build
// (VRTC_BINDIR, VRTC_INCLUDEDIR, VRTC_LIBDIR).
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <stdint.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "vrtc.hpp"

extern char** environ;

namespace {

struct Target {
    const char* name;
    const char* compiler;            // default C compiler, replaced by $CC
    std::vector<const char*> flags;  // code generation flags of the target
    const char* libraryExtension;
    bool elf;                        // -fPIC and -rpath apply
};

// 32-bit x86 computes doubles in SSE2 registers, never in x87 extended
// precision, as libvrt itself does.
const Target kTargets[] = {
    {"linux-64", "cc", {}, ".so", true},
    {"linux-32", "cc", {"-m32", "-msse2", "-mfpmath=sse"}, ".so", true},
    {"windows-32", "i686-w64-mingw32-gcc", {"-msse2", "-mfpmath=sse"}, ".dll", false},
};

// The target vrtc was built for.
#if defined(_WIN32)
const Target& kNative = kTargets[2];
#elif UINTPTR_MAX == 0xffffffffu
const Target& kNative = kTargets[1];
#else
const Target& kNative = kTargets[0];
#endif

const char kUsage[] =
    "usage: vrtc [-o LIBRARY] [--target linux-64|linux-32|windows-32] [--prefix DIR] [-v] [-w|-Werror] FILE.qm...\n"
    "       vrtc -S [-o OUT.c] FILE.qm...\n";

// ---- What a stop must undo
//
// The handler of the stopping signals reads `temporaries` and `child`, so
// both change only while those signals are blocked (vrtc has one thread).

const int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Files and folders to remove if vrtc stops before they are renamed into
// place or done with.
std::vector<std::string> temporaries;

// The program vrtc is running (the leader of its process group), or 0.
volatile pid_t child = 0;

// Blocks the stopping signals for its lifetime.
class SignalsBlocked {
public:
    SignalsBlocked() {
        sigset_t stop;
        sigemptyset(&stop);
        for (int sig : kStopSignals) sigaddset(&stop, sig);
        ::sigprocmask(SIG_BLOCK, &stop, &saved_);
    }
    ~SignalsBlocked() { ::sigprocmask(SIG_SETMASK, &saved_, nullptr); }
    SignalsBlocked(const SignalsBlocked&) = delete;
    SignalsBlocked& operator=(const SignalsBlocked&) = delete;
    // The mask outside, which a spawned program starts with.
    const sigset_t& outside() const { return saved_; }

private:
    sigset_t saved_;
};

// Only async-signal-safe calls: the handler runs this too.
void unlinkTemporaries() {
    // Newest first: a temporary folder is made before the files inside it.
    for (auto it = temporaries.rbegin(); it != temporaries.rend(); ++it)
        if (::unlink(it->c_str()) != 0) ::rmdir(it->c_str());
}

void removeTemporaries() {
    SignalsBlocked blocked;
    unlinkTemporaries();
    temporaries.clear();
}

void remember(const std::string& path) {
    SignalsBlocked blocked;
    temporaries.push_back(path);
}

void forget(const std::string& path) {
    SignalsBlocked blocked;
    for (auto it = temporaries.begin(); it != temporaries.end(); ++it)
        if (*it == path) {
            temporaries.erase(it);
            return;
        }
}

// Stops the running program's whole group (a C compiler's own passes
// too) with the same signal, so that it can clean up after itself, waits
// for it, and kills what is left of the group (a process that ignores the
// signal); then removes what vrtc made and ends vrtc by the signal, so
// that its parent sees why it ended.
extern "C" void onStopSignal(int sig) {
    if (child > 0) {
        ::kill(-child, sig);
        while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
        }
        ::kill(-child, SIGKILL);
    }
    unlinkTemporaries();
    ::signal(sig, SIG_DFL);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, sig);
    ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
    ::raise(sig);
    ::_exit(128 + sig);
}

// A signal that vrtc was started with ignored (nohup, a background job of
// a script) stays ignored.
void catchStopSignals() {
    struct sigaction action {};
    action.sa_handler = onStopSignal;
    sigemptyset(&action.sa_mask);
    for (int sig : kStopSignals) sigaddset(&action.sa_mask, sig);
    for (int sig : kStopSignals) {
        struct sigaction old {};
        if (::sigaction(sig, nullptr, &old) == 0 && old.sa_handler != SIG_IGN) ::sigaction(sig, &action, nullptr);
    }
}

[[noreturn]] void fail(const std::string& message) {
    std::fprintf(stderr, "vrtc: %s\n", message.c_str());
    removeTemporaries();
    std::exit(1);
}

[[noreturn]] void usageError(const std::string& message) {
    std::fprintf(stderr, "vrtc: %s\n%s", message.c_str(), kUsage);
    std::exit(2);
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

bool exists(const std::string& path) {
    struct stat st;
    return ::stat(path.c_str(), &st) == 0;
}

std::string folderOf(const std::string& path) {
    const auto slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseName(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// "dir/fib.qm" -> "fib"
std::string stemOf(const std::string& source) {
    const std::string base = baseName(source);
    return base.substr(0, base.size() - 3);
}

// Words separated by blanks, as $CC and $CFLAGS are written; a backslash
// keeps the next character (pkg-config writes a blank in a path as "\ ").
std::vector<std::string> splitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    for (std::size_t k = 0; k < text.size(); ++k) {
        const char c = text[k];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            if (c == '\\' && k + 1 < text.size()) ++k;
            word += text[k];
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

// The command as a POSIX shell would take it, for -v.
std::string shellQuoted(const std::vector<std::string>& argv) {
    std::string line;
    for (const auto& arg : argv) {
        if (!line.empty()) line += ' ';
        const bool plain = !arg.empty() && arg.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                                                 "0123456789_-+=/.,:@%") == std::string::npos;
        if (plain) {
            line += arg;
            continue;
        }
        line += '\'';
        for (char c : arg) line += c == '\'' ? std::string("'\\''") : std::string(1, c);
        line += '\'';
    }
    return line;
}

// Runs argv (argv[0] searched in PATH) and collects its standard output,
// and its standard error too when withStderr (else that is discarded).
// Returns the exit status (128 + the signal that ended it), or -1 with
// errno set when it could not be started.
int run(const std::vector<std::string>& argv, bool withStderr, std::string& output) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return -1;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    if (withStderr)
        posix_spawn_file_actions_adddup2(&actions, fds[1], 2);
    else
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid;
    int started;
    {
        // The handler must know the program from the moment it exists; the
        // program itself starts with vrtc's mask from outside the block.
        SignalsBlocked blocked;
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK);
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setsigmask(&attributes, &blocked.outside());
        started = posix_spawnp(&pid, args[0], &actions, &attributes, args.data(), environ);
        posix_spawnattr_destroy(&attributes);
        if (started == 0) child = pid;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    if (started != 0) {
        ::close(fds[0]);
        errno = started;
        return -1;
    }
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fds[0], buffer, sizeof buffer);
        if (n > 0)
            output.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || errno != EINTR)
            break;
    }
    ::close(fds[0]);
    int status = 0, waited;
    while ((waited = ::waitpid(pid, &status, 0)) < 0 && errno == EINTR) {
    }
    const int waitError = errno;
    {
        SignalsBlocked blocked;
        child = 0;
    }
    if (waited < 0) {
        errno = waitError;
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The whole file, or the end of vrtc with the system's reason (a folder
// opens but cannot be read).
std::string readFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) fail("cannot read '" + path + "': " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0) {
            break;
        } else if (errno != EINTR) {
            const int error = errno;
            ::close(fd);
            fail("cannot read '" + path + "': " + std::strerror(error));
        }
    }
    ::close(fd);
    return text;
}

// Line ends as the lexer and every message expect them: a carriage return
// not followed by a line feed (old Mac files) becomes one. CR LF stays as
// it is (its CR is a blank), so offsets and columns do not move.
void lineFeedsForCarriageReturns(std::string& text) {
    for (std::size_t k = 0; k < text.size(); ++k)
        if (text[k] == '\r' && (k + 1 == text.size() || text[k + 1] != '\n')) text[k] = '\n';
}

// True when the output `path` is to be replaced by a rename: it is a
// regular file or not there yet. Anything else that exists (a FIFO, a
// device, a symbolic link such as /dev/stdout) is written through instead,
// since a rename would replace it by a regular file. A folder is refused.
bool replacedByRename(const std::string& path) {
    struct stat st;
    if ((!path.empty() && path.back() == '/') || (::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
        fail("cannot write '" + path + "': it is a folder; give the output's file name");
    return ::lstat(path.c_str(), &st) != 0 || S_ISREG(st.st_mode);
}

// A new empty file beside `path`, to be renamed onto it: in the same
// folder, so that the rename is atomic, and with the same ending, which
// mingw's linker reads. Making it here also shows that the folder can be
// written before any work is done.
std::string temporaryBeside(const std::string& path) {
    std::string folder = folderOf(path);
    if (folder != "/") folder += '/';
    const std::string name = folder + ".vrtc-" + std::to_string(::getpid()) + "-" + baseName(path);
    const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail("cannot write '" + path + "': " + std::strerror(errno));
    ::close(fd);
    remember(name);
    return name;
}

void renameInto(const std::string& temporary, const std::string& path) {
    if (std::rename(temporary.c_str(), path.c_str()) != 0)
        fail("cannot write '" + path + "': " + std::strerror(errno));
    forget(temporary);
}

// Also what writes through a FIFO or a device, where O_CREAT and O_TRUNC
// do nothing.
void writeFile(const std::string& path, const std::string& text) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    bool ok = fd >= 0;
    for (std::size_t done = 0; ok && done < text.size();) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        ok = n > 0;
        if (ok) done += static_cast<std::size_t>(n);
    }
    if (fd >= 0 && ::close(fd) != 0) ok = false;
    if (!ok) fail("cannot write '" + path + "': " + std::strerror(errno));
}

// Where libvrt and libvrtcrt are, and the flags that reach them.
struct Libvrt {
    std::vector<std::string> cflags;  // -I...
    std::vector<std::string> libs;    // libvrtcrt.a, then -L... -lvrt -lm
    std::string libdir;               // for -rpath
};

// The library folder of an installation at prefix: the one vrtc was
// installed with, or plain lib (a cross build's installation). Empty when
// the prefix holds no libvrt with libvrtcrt.
std::string libdirOf(const std::string& prefix) {
    if (!exists(prefix + "/" VRTC_INCLUDEDIR "/libvrt.h")) return "";
    for (const char* lib : {VRTC_LIBDIR, "lib"}) {
        const std::string dir = prefix + "/" + lib;
        if (exists(dir + "/libvrtcrt.a")) return dir;
    }
    return "";
}

Libvrt installedAt(const std::string& prefix, const std::string& libdir) {
    return {{"-I" + prefix + "/" VRTC_INCLUDEDIR}, {libdir + "/libvrtcrt.a", "-L" + libdir, "-lvrt", "-lm"}, libdir};
}

// The installation this vrtc belongs to: its executable's folder is
// <prefix>/VRTC_BINDIR.
std::string ownPrefix() {
    std::vector<char> path(4096);
    const ssize_t n = ::readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0) return "";
    std::string prefix = folderOf(std::string(path.data(), static_cast<std::size_t>(n)));
    // One folder up for each name in VRTC_BINDIR ("bin", or "a/b").
    const std::string bindir = VRTC_BINDIR;
    for (std::size_t k = 0; k < bindir.size(); ++k)
        if (bindir[k] != '/' && (k == 0 || bindir[k - 1] == '/')) prefix = folderOf(prefix);
    return prefix;
}

bool fromPkgConfig(Libvrt& found) {
    std::string flags, libdir;
    if (run({"pkg-config", "--cflags", "--libs", "libvrt"}, false, flags) != 0) return false;
    if (run({"pkg-config", "--variable=libdir", "libvrt"}, false, libdir) != 0) return false;
    const auto words = splitWords(libdir);
    if (words.size() != 1 || !exists(words[0] + "/libvrtcrt.a")) return false;
    found.libdir = words[0];
    found.libs = {found.libdir + "/libvrtcrt.a"};
    for (const auto& flag : splitWords(flags)) {
        if (flag.compare(0, 2, "-I") == 0)
            found.cflags.push_back(flag);
        else
            found.libs.push_back(flag);
    }
    found.libs.push_back("-lm");
    return true;
}

Libvrt findLibvrt(const std::string& prefix) {
    if (!prefix.empty()) {
        const std::string libdir = libdirOf(prefix);
        if (libdir.empty())
            fail("no libvrt installed in '" + prefix + "' (it needs " VRTC_INCLUDEDIR "/libvrt.h and " VRTC_LIBDIR
                 "/libvrtcrt.a)");
        return installedAt(prefix, libdir);
    }
    const std::string own = ownPrefix();
    if (!own.empty()) {
        const std::string libdir = libdirOf(own);
        if (!libdir.empty()) return installedAt(own, libdir);
    }
    Libvrt found;
    if (fromPkgConfig(found)) return found;
    fail("cannot find libvrt: it is not installed beside vrtc" + (own.empty() ? "" : " (in '" + own + "')") +
         " and pkg-config does not know it; give --prefix DIR, the folder libvrt was installed to");
}

const char kHelp[] =
    "Compiles functions of the matrix language (FILE.qm) into one shared library\n"
    "for the host's runner, through C99 on libvrt.\n"
    "\n"
    "  -o PATH        the library to write (default: the first file's name with .so,\n"
    "                 or .dll for windows-32, in the current folder); with -S the C\n"
    "                 file (default: the first file's name with .c)\n"
    "  -S             write the C only\n"
    "  --target T     linux-64, linux-32 or windows-32 (default: the machine vrtc was\n"
    "                 built for)\n"
    "  --prefix DIR   where libvrt is installed (default: the installation vrtc belongs\n"
    "                 to, else what pkg-config knows); needed for another target\n"
    "  -v             show the C compiler's command line\n"
    "  -w             show no warnings\n"
    "  -Werror        make every warning an error (status 1, no output)\n"
    "  --decisions    print each function's variables: type and storage (no output\n"
    "                 file)\n"
    "  --list-functions  print the functions vrtc knows: name, arguments -> outputs,\n"
    "                 family\n"
    "  --help, --version\n"
    "\n"
    "CC replaces the target's C compiler and CFLAGS adds flags. A compile error\n"
    "ends with status 1 and writes no output.\n";

struct Options {
    std::string output;
    std::string prefix;
    const Target* target = &kNative;
    bool cOnly = false;
    bool verbose = false;
    bool decisions = false;
    bool noWarnings = false;
    bool warningsAreErrors = false;
    std::vector<std::string> files;
};

Options parseOptions(int argc, char** argv) {
    Options o;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // "--name VALUE" or "--name=VALUE" (and "-oVALUE"); false when arg is another option.
        std::string value;
        auto takes = [&](const std::string& name) {
            if (arg == name) {
                if (i + 1 >= argc) usageError(name + " needs a value");
                value = argv[++i];
            } else if (arg.compare(0, name.size() + 1, name + "=") == 0 && name[1] == '-') {
                value = arg.substr(name.size() + 1);
            } else if (name == "-o" && arg.size() > 2 && arg.compare(0, 2, "-o") == 0) {
                value = arg.substr(2);
            } else {
                return false;
            }
            if (value.empty()) usageError(name + " needs a value");
            return true;
        };
        if (arg == "--") {
            o.files.insert(o.files.end(), argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--help") {
            std::fputs(kUsage, stdout);
            std::fputs(kHelp, stdout);
            std::exit(0);
        }
        if (arg == "--list-functions") {
            std::fputs(vrtc::listKnownFunctions().c_str(), stdout);
            std::exit(0);
        }
        if (arg == "--version") {
            std::puts("vrtc (LIBVRT " VRTC_VERSION ")");
            std::exit(0);
        }
        if (arg == "-S") {
            o.cOnly = true;
        } else if (arg == "--decisions") {
            o.decisions = o.cOnly = true;
        } else if (arg == "-v") {
            o.verbose = true;
        } else if (arg == "-w") {
            o.noWarnings = true;
        } else if (arg == "-Werror") {
            o.warningsAreErrors = true;
        } else if (takes("-o")) {
            o.output = value;
        } else if (takes("--prefix")) {
            o.prefix = value;
        } else if (takes("--target")) {
            o.target = nullptr;
            for (const Target& t : kTargets)
                if (value == t.name) o.target = &t;
            if (o.target == nullptr) usageError("unknown target '" + value + "'");
        } else if (arg.size() > 1 && arg[0] == '-') {
            usageError("unknown option '" + arg + "'");
        } else {
            o.files.push_back(arg);
        }
    }
    if (o.files.empty()) usageError("no source files");
    if (endsWith(o.output, ".qm")) usageError("the output '" + o.output + "' would overwrite a source");
    // Another target's libvrt is a different build: only its installation knows where it is.
    if (!o.cOnly && o.target != &kNative && o.prefix.empty())
        usageError(std::string("--target ") + o.target->name + " needs --prefix DIR, the folder the " +
                   o.target->name + " build of libvrt was installed to");
    return o;
}

void buildLibrary(const Options& o, const std::string& stem, const std::string& c) {
    const Target& target = *o.target;
    const std::string out = o.output.empty() ? stem + target.libraryExtension : o.output;
    const bool renamed = replacedByRename(out);
    const std::string besideOut = renamed ? temporaryBeside(out) : "";
    const Libvrt libvrt = findLibvrt(o.prefix);

    // The C goes to a private folder, under the first source's name so that
    // the C compiler's messages read well.
    const char* tmp = std::getenv("TMPDIR");
    const std::string tmpdir = tmp != nullptr && *tmp != '\0' ? tmp : "/tmp";
    std::string folder = tmpdir + "/vrtc-XXXXXX";
    if (::mkdtemp(&folder[0]) == nullptr)
        fail("cannot make a temporary folder in '" + tmpdir + "': " + std::strerror(errno));
    remember(folder);
    const std::string source = folder + "/" + stem + ".c";
    remember(source);
    writeFile(source, c);
    // Written through, the output is copied from a library built here.
    std::string library = besideOut;
    if (!renamed) {
        library = folder + "/" + stem + target.libraryExtension;
        remember(library);
    }

    const char* cc = std::getenv("CC");
    std::vector<std::string> argv = splitWords(cc != nullptr ? cc : "");
    if (argv.empty()) argv.push_back(target.compiler);
    argv.insert(argv.end(), target.flags.begin(), target.flags.end());
    // -O2, except for a C file of megabytes: its huge functions (cut into
    // parts of bounded size by the emitter) cost the optimiser time in
    // proportion to their size, for what is mostly straight-line code run
    // once per call. -O1 halves that time, -Og halves it again (4,000
    // statements: 27, 16, 8 s). The results are the same bits: no level
    // changes the floating-point operations (no contraction).
    const std::size_t megabyte = 1u << 20;
    argv.insert(argv.end(), {"-std=c99", c.size() > 4 * megabyte ? "-Og" : c.size() > 2 * megabyte ? "-O1" : "-O2"});
    if (target.elf) argv.push_back("-fPIC");
    argv.insert(argv.end(), {"-shared", "-ffp-contract=off"});
    const char* cflags = std::getenv("CFLAGS");
    for (const auto& flag : splitWords(cflags != nullptr ? cflags : "")) argv.push_back(flag);
    argv.insert(argv.end(), libvrt.cflags.begin(), libvrt.cflags.end());
    argv.insert(argv.end(), {"-o", library, source});
    argv.insert(argv.end(), libvrt.libs.begin(), libvrt.libs.end());
    // The library finds libvrt where it was found now; a DLL finds it in the
    // folders Windows searches.
    if (target.elf) argv.push_back("-Wl,-rpath," + libvrt.libdir);
    if (o.verbose) std::fprintf(stderr, "%s\n", shellQuoted(argv).c_str());

    std::string output;
    const int status = run(argv, true, output);
    if (status < 0) fail("cannot run the C compiler '" + argv[0] + "': " + std::strerror(errno));
    if (status != 0) {
        if (!output.empty() && output.back() == '\n') output.pop_back();
        fail("internal error: the C compiler failed\n" + output);
    }
    // Warnings the user asked for through CFLAGS.
    std::fputs(output.c_str(), stderr);
    if (renamed)
        renameInto(library, out);
    else
        writeFile(out, readFile(library));
    removeTemporaries();
}

}  // namespace

int main(int argc, char** argv) {
    catchStopSignals();
    const Options options = parseOptions(argc, argv);
    vrtc::Program program;
    for (const auto& path : options.files) {
        if (!endsWith(path, ".qm") || baseName(path).size() <= 3)
            fail("'" + path + "' is not a source file: sources end in .qm");
        auto file = std::make_unique<vrtc::SourceFile>();
        file->path = path;
        file->text = readFile(path);
        lineFeedsForCarriageReturns(file->text);
        program.files.push_back(std::move(file));
    }
    std::string c;
    try {
        c = options.decisions ? vrtc::decisionsOf(program) : vrtc::compileToC(program);
    } catch (const vrtc::CompileError& e) {
        std::fputs(e.what(), stderr);
        return 1;
    } catch (const std::exception& e) {
        fail(std::string("internal error: ") + e.what());
    }
    // Warnings, as C compilers give them: -Werror turns them into errors
    // (of the same text) that stop the build; -w drops them.
    const std::vector<vrtc::Warning> warnings = vrtc::takeWarnings(program);
    if (options.warningsAreErrors && !warnings.empty()) {
        for (const auto& w : warnings) std::fputs(vrtc::diagnosticText(w.loc, "error", w.message).c_str(), stderr);
        return 1;
    }
    if (!options.noWarnings)
        for (const auto& w : warnings) std::fputs(vrtc::diagnosticText(w.loc, "warning", w.message).c_str(), stderr);

    if (options.decisions) return std::fputs(c.c_str(), stdout) < 0 ? 1 : 0;
    const std::string stem = stemOf(options.files[0]);
    if (options.cOnly) {
        const std::string out = options.output.empty() ? stem + ".c" : options.output;
        if (!replacedByRename(out)) {
            writeFile(out, c);
            return 0;
        }
        const std::string temporary = temporaryBeside(out);
        writeFile(temporary, c);
        renameInto(temporary, out);
        return 0;
    }
    buildLibrary(options, stem, c);
    return 0;
}
