// Programs compiled by vrtc against the same work written by hand in C,
// and the time of vrtc's front end.
//
// The build compiles bench/programs/NAME.qm with the vrtc it just built
// into VRT_BENCH_PROGRAMS/NAME.so; this file loads each library with dlopen
// and calls its function as a host does, with host matrices as arguments.
// The references are in handwritten.c. Before a pair is timed, the
// compiled call must give the hand-written result bit for bit and leave
// the host's count of live blocks as it found it; otherwise the benchmark
// stops with an error instead of a figure.
#include <dlfcn.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench.hpp"
#include "qornu.h"
#include "vrtc.hpp"

extern "C" {
double handCollatzTotal(double N);
std::int64_t handCollatzTotalInt(std::int64_t N);
void handPowerSteps(Matrix* C, Matrix* A, Matrix* B, int steps);
void handGaussSeidel(double* U, int n, int sweeps);
double handFibSum(double reps);
void handTextBuild(double* s, int count);
void handHeatSteps(double* u, double* next, int n, int steps);
}

namespace bench {
namespace {

// The host calling convention of a compiled function.
using Compiled = void (*)(int nlhs, Matrix* plhs[], int nrhs, Matrix* prhs[]);

// The function NAME of VRT_BENCH_PROGRAMS/NAME.so, loaded and checked once
// per process (`check` gives an error text, empty when the function
// passes); null with the reason in *error when it cannot be had or fails.
Compiled program(const std::string& name, const std::function<std::string(Compiled)>& check,
                 std::string* error) {
    struct Loaded {
        Compiled f;
        std::string error;
    };
    static std::map<std::string, Loaded> loaded;
    auto it = loaded.find(name);
    if (it == loaded.end()) {
        const std::string path = std::string(VRT_BENCH_PROGRAMS) + "/" + name + ".so";
        void* module = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        void* symbol = module != nullptr ? dlsym(module, name.c_str()) : nullptr;
        Loaded entry{reinterpret_cast<Compiled>(symbol), ""};
        if (symbol == nullptr)
            entry.error = dlerror();  // names the file
        else
            entry.error = check(entry.f);
        it = loaded.emplace(name, entry).first;
    }
    *error = it->second.error;
    return error->empty() ? it->second.f : nullptr;
}

// A real host matrix m x n holding `values` (column-major), as a host
// passes an argument.
Matrix* hostMatrix(const double* values, int m, int n) {
    Matrix* a = hstCreateFull(m, n, 0);
    std::memcpy(a->pr, values, sizeof(double) * static_cast<std::size_t>(m) * n);
    return a;
}

Matrix* hostScalar(double value) { return hostMatrix(&value, 1, 1); }

// Calls f with the arguments and releases them; returns the first result
// (the caller releases it with hstFreeMatrix). A compiled function imports
// its arguments with vrtImport(..., consume 0): it takes over the arrays of
// an argument of more than one element and releases them itself, leaving
// the host only the record; a 1x1 argument is copied.
Matrix* callCompiled(Compiled f, std::vector<Matrix*> args) {
    Matrix* out[2] = {nullptr, nullptr};
    f(1, out, static_cast<int>(args.size()), args.data());
    for (Matrix* a : args) {
        if (static_cast<long long>(a->m) * a->n > 1)
            hstFree(a);
        else
            hstFreeMatrix(a);
    }
    return out[0];
}

// ---- The scalar loop: collatz_total.qm -------------------------------------

struct CollatzCase {
    int N;
    std::int64_t steps;  // the answer, counted in integers
};

// Empty when the compiled and the hand-written counts for c.N both equal
// the count in integers and the call leaves no host block behind; else
// what went wrong.
std::string checkCollatz(Compiled f, const CollatzCase& c) {
    const long live = qornuLiveBlocks();
    Matrix* out = callCompiled(f, {hostScalar(c.N)});
    const double compiled = out != nullptr && out->m == 1 && out->n == 1 ? out->pr[0] : -1.0;
    hstFreeMatrix(out);
    if (qornuLiveBlocks() != live) return "collatz_total leaves host blocks behind";
    const double hand = handCollatzTotal(c.N);
    if (compiled != static_cast<double>(c.steps) || hand != static_cast<double>(c.steps))
        return "collatz counts differ: compiled " + std::to_string(compiled) + ", hand-written " +
               std::to_string(hand) + ", in integers " + std::to_string(c.steps);
    return "";
}

void registerCollatz(int N) {
    const CollatzCase c{N, handCollatzTotalInt(N)};
    const std::string size = "n = 1 to " + std::to_string(N);
    const double work = static_cast<double>(c.steps);
    add("compiled/collatz/vrtc", work, "step", [c](benchmark::State& state) {
        std::string error;
        Compiled f = program("collatz_total", [&](Compiled g) { return checkCollatz(g, c); }, &error);
        if (f == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            Matrix* out = callCompiled(f, {hostScalar(c.N)});
            benchmark::DoNotOptimize(out->pr[0]);
            hstFreeMatrix(out);
        }
    });
    add("compiled/collatz/hand-double", work, "step", [c](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(handCollatzTotal(c.N));
    });
    add("compiled/collatz/hand-int", work, "step", [c](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(handCollatzTotalInt(c.N));
    });
    compare({"vrtc: collatz_total.qm (scalar loop)", size, "compiled/collatz/vrtc", "compiled/collatz/hand-double",
             "hand-written C (double, fmod)", 1 / 1.5, "≥ 0.67× (≤ 1.5× the time)"});
    compare({"vrtc: collatz_total.qm (scalar loop)", size, "compiled/collatz/vrtc", "compiled/collatz/hand-int",
             "hand-written C (int64, %)", 0, ""});
}

// ---- Calls through a handle: simpson_handle.qm -------------------------------

// Empty when the program through the handle and the one with the
// expression in place give the same bits and leave no host block behind.
std::string checkSimpson(Compiled f, int n) {
    std::string error;
    Compiled inPlace = program("simpson_in_place", [](Compiled) { return std::string(); }, &error);
    if (inPlace == nullptr) return error;
    const long live = qornuLiveBlocks();
    Matrix* a = callCompiled(f, {hostScalar(n)});
    Matrix* b = callCompiled(inPlace, {hostScalar(n)});
    const bool same = a != nullptr && b != nullptr && a->pr[0] == b->pr[0];
    hstFreeMatrix(a);
    hstFreeMatrix(b);
    if (qornuLiveBlocks() != live) return "simpson leaves host blocks behind";
    return same ? "" : "simpson: the results through the handle and in place differ";
}

void registerSimpson(int n) {
    const std::string size = "n = " + std::to_string(n);
    for (const char* name : {"simpson_handle", "simpson_in_place"}) {
        const std::string program_name = name;
        add(std::string("compiled/simpson/") + name, n, "point", [program_name, n](benchmark::State& state) {
            std::string error;
            Compiled f = program(program_name,
                                 [&](Compiled g) { return program_name == "simpson_handle" ? checkSimpson(g, n) : ""; },
                                 &error);
            if (f == nullptr) {
                state.SkipWithError(error.c_str());
                return;
            }
            for (auto _ : state) {
                Matrix* out = callCompiled(f, {hostScalar(n)});
                benchmark::DoNotOptimize(out->pr[0]);
                hstFreeMatrix(out);
            }
        });
    }
    compare({"vrtc: simpson_handle.qm (@(x) exp(-x.^2) per point)", size, "compiled/simpson/simpson_handle",
             "compiled/simpson/simpson_in_place", "the same loop, expression in place", 0.5,
             "≥ 0.5× (≤ 2× the time)"});
}

// ---- The matrix program: power_steps.qm ------------------------------------

constexpr int kSide = 200;
constexpr int kSteps = 100;

struct PowerOperands {
    Record A, B;
    PowerOperands() {
        fillRandom(A, kSide, kSide, 11);
        fillRandom(B, kSide, kSide, 12);
    }
};

// The host's arguments of power_steps(A, B, steps).
std::vector<Matrix*> powerArguments(PowerOperands& in) {
    return {hostMatrix(in.A->pr, kSide, kSide), hostMatrix(in.B->pr, kSide, kSide), hostScalar(kSteps)};
}

std::string checkPowerSteps(Compiled f, PowerOperands& in) {
    Record hand;
    handPowerSteps(hand, in.A, in.B, kSteps);
    const long live = qornuLiveBlocks();
    Matrix* out = callCompiled(f, powerArguments(in));
    const std::size_t bytes = sizeof(double) * kSide * kSide;
    const bool same = out != nullptr && out->m == kSide && out->n == kSide && out->pi == nullptr &&
                      std::memcmp(out->pr, hand->pr, bytes) == 0;
    hstFreeMatrix(out);
    if (qornuLiveBlocks() != live) return "power_steps leaves host blocks behind";
    return same ? "" : "power_steps: the compiled and hand-written results differ";
}

void registerPowerSteps() {
    const std::string size = std::to_string(kSteps) + " steps, " + std::to_string(kSide) + "×" +
                             std::to_string(kSide);
    add("compiled/power-steps/vrtc", kSteps, "step", [](benchmark::State& state) {
        PowerOperands in;
        std::string error;
        Compiled f = program("power_steps", [&](Compiled g) { return checkPowerSteps(g, in); }, &error);
        if (f == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            // Making the host's arguments is the host's work, not the program's.
            state.PauseTiming();
            std::vector<Matrix*> args = powerArguments(in);
            state.ResumeTiming();
            Matrix* out = callCompiled(f, std::move(args));
            keep(out->pr);
            hstFreeMatrix(out);
        }
    });
    add("compiled/power-steps/hand", kSteps, "step", [](benchmark::State& state) {
        PowerOperands in;
        Record C;
        for (auto _ : state) {
            handPowerSteps(C, in.A, in.B, kSteps);
            keep(C->pr);
        }
    });
    compare({"vrtc: power_steps.qm (product, element-wise update)", size, "compiled/power-steps/vrtc",
             "compiled/power-steps/hand", "hand-written C on libvrt", 1 / 1.2, "≥ 0.83× (≤ 1.2× the time)"});
}

// ---- Programs on scalar arguments: the compiled-code speed suite -----------

// A program called with scalar arguments whose first result is a real
// array, and the hand-written code that computes the same array.
struct ProgramCase {
    std::string program, operation, size;
    std::vector<double> args;
    double work;
    std::string unit;
    std::function<std::vector<double>()> hand;
};

Matrix* callWithScalars(Compiled f, const std::vector<double>& args) {
    std::vector<Matrix*> in;
    for (double a : args) in.push_back(hostScalar(a));
    return callCompiled(f, in);
}

// Empty when the compiled result equals the hand-written one bit for bit
// and the call leaves no host block behind.
std::string checkProgram(Compiled f, const ProgramCase& c) {
    const long live = qornuLiveBlocks();
    Matrix* out = callWithScalars(f, c.args);
    const std::vector<double> hand = c.hand();
    const bool same = out != nullptr && out->pi == nullptr &&
                      static_cast<std::size_t>(out->m) * out->n == hand.size() &&
                      (hand.empty() || std::memcmp(out->pr, hand.data(), sizeof(double) * hand.size()) == 0);
    hstFreeMatrix(out);
    if (qornuLiveBlocks() != live) return c.program + " leaves host blocks behind";
    return same ? "" : c.program + ": the compiled and hand-written results differ";
}

void registerProgram(const ProgramCase& c) {
    const std::string ours = "compiled/" + c.program + "/vrtc", hand = "compiled/" + c.program + "/hand";
    add(ours, c.work, c.unit, [c](benchmark::State& state) {
        std::string error;
        Compiled f = program(c.program, [&](Compiled g) { return checkProgram(g, c); }, &error);
        if (f == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            Matrix* out = callWithScalars(f, c.args);
            keep(out->pr);
            hstFreeMatrix(out);
        }
    });
    add(hand, c.work, c.unit, [c](benchmark::State& state) {
        for (auto _ : state) {
            std::vector<double> v = c.hand();
            keep(v.data());
        }
    });
    compare({"vrtc: " + c.program + ".qm (" + c.operation + ")", c.size, ours, hand, "hand-written C", 1 / 1.5,
             "≥ 0.67× (≤ 1.5× the time)"});
}

void registerSpeedSuite() {
    constexpr int kGrid = 200, kSweeps = 20;
    registerProgram({"gauss_seidel", "element reads and writes", "200×200, 20 sweeps", {kGrid, kSweeps},
                     double(kGrid - 2) * (kGrid - 2) * kSweeps, "update", [] {
                         std::vector<double> U(static_cast<std::size_t>(kGrid) * kGrid);
                         handGaussSeidel(U.data(), kGrid, kSweeps);
                         return U;
                     }});
    registerProgram({"fib_sum", "recursive scalar calls", "fibr(27) × 5", {5}, 5, "fibr(27)",
                     [] { return std::vector<double>{handFibSum(5)}; }});
    constexpr int kText = 100000;
    registerProgram({"text_build", "s = [s, c]", "10^5 characters", {kText}, kText, "char", [] {
                         std::vector<double> s(kText);
                         handTextBuild(s.data(), kText);
                         return s;
                     }});
    constexpr int kPoints = 100000, kHeatSteps = 100;
    registerProgram({"heat_steps", "range slices", "10^5 points, 100 steps", {kPoints, kHeatSteps},
                     double(kPoints) * kHeatSteps, "point", [] {
                         std::vector<double> u(kPoints), next(kPoints);
                         handHeatSteps(u.data(), next.data(), kPoints, kHeatSteps);
                         return u;
                     }});
}

// ---- Cells and structures: cell_texts.qm, struct_fill.qm -------------------

// The same work as C++ with std::vector, as a C++ programmer writes it.
double handCellTexts(int N) {
    std::vector<std::string> c;
    for (int k = 1; k <= N; ++k) c.emplace_back(k % 2 == 0 ? "even" : "odd");
    std::string joined;
    for (const std::string& t : c) joined += t;
    return static_cast<double>(joined.size());
}

double handStructFill(int N) {
    struct Element {
        double id, value;
    };
    std::vector<Element> s;
    for (int k = 1; k <= N; ++k) s.push_back(Element{static_cast<double>(k), k * 2.0});
    double total = 0;
    for (const Element& e : s) total += e.value;
    return total + static_cast<double>(s.size());
}

// A program of one scalar argument and one scalar result against its
// hand-written version: the same result, no host block left behind, and
// the time within 3x.
void registerScalarPair(const char* name, const char* what, int N, double (*hand)(int)) {
    const std::string program_name = name;
    auto check = [program_name, N, hand](Compiled f) -> std::string {
        const long live = qornuLiveBlocks();
        Matrix* out = callCompiled(f, {hostScalar(N)});
        const double compiled = out != nullptr && out->m == 1 && out->n == 1 ? out->pr[0] : -1.0;
        hstFreeMatrix(out);
        if (qornuLiveBlocks() != live) return program_name + " leaves host blocks behind";
        if (compiled != hand(N))
            return program_name + ": compiled " + std::to_string(compiled) + ", hand-written " + std::to_string(hand(N));
        return "";
    };
    const std::string base = "compiled/" + program_name;
    add(base + "/vrtc", N, "element", [program_name, check, N](benchmark::State& state) {
        std::string error;
        Compiled f = program(program_name, check, &error);
        if (f == nullptr) {
            state.SkipWithError(error.c_str());
            return;
        }
        for (auto _ : state) {
            Matrix* out = callCompiled(f, {hostScalar(N)});
            benchmark::DoNotOptimize(out->pr[0]);
            hstFreeMatrix(out);
        }
    });
    add(base + "/hand", N, "element", [N, hand](benchmark::State& state) {
        for (auto _ : state) benchmark::DoNotOptimize(hand(N));
    });
    compare({std::string("vrtc: ") + name + ".qm (" + what + ")", std::to_string(N) + " elements", base + "/vrtc",
             base + "/hand", "hand-written C++ (std::vector)", 1 / 3.0, "≥ 0.33× (≤ 3× the time)"});
}

// ---- The front end: compileToC on a generated source -----------------------

// One function of the generated source: scalars, vectors, subscripts and
// growth, deletion, texts, a product, every kind of control flow, and a
// call of the function before it (the first one calls a built-in only).
std::vector<std::string> syntheticFunction(int k) {
    const std::string K = std::to_string(k);
    const std::string callee = k == 0 ? "abs(x)" : "step" + std::to_string(k - 1) + "(x, n)";
    return {
        "function r = step" + K + "(x, n)",
        "  % function " + K + " of the generated source",
        "  a = x * " + std::to_string(k + 2) + " + n;",
        "  b = mod(a, 7) - " + K + " / 4;",
        "  v = zeros(1, n);",
        "  for j = 1:n",
        "    v(j) = j ^ 2 - a;",
        "  end",
        "  w = v(v > " + K + ");",
        "  if isempty(w)",
        "    c = 0;",
        "  elseif numel(w) > 3",
        "    c = sum(w(1:3));",
        "  else",
        "    c = max(w);",
        "  end",
        "  M = [1, 2, 3; 4, 5, " + std::to_string(k + 6) + "];",
        "  t = M(2, end) + sum(M(:)) * b;",
        "  M(1, :) = [];",
        "  s = sprintf('%d of %g', numel(v), t);",
        "  label = ['step ', num2str(" + K + "), ': ', s];",
        "  count = 0;",
        "  while a > 1 && count < 40",
        "    a = a / 2;",
        "    count = count + 1;",
        "  end",
        "  switch mod(count, 3)",
        "    case 0",
        "      d = abs(b);",
        "    case {1, 2}",
        "      d = floor(b) + 1;",
        "    otherwise",
        "      d = -1;",
        "  end",
        "  q = v';",
        "  P = q * q';",
        "  e = sum(sum(P)) / (1 + numel(P));",
        "  total = 0;",
        "  for col = M",
        "    total = total + col(1) * 2;",
        "  end",
        "  z = length(label) + total;",
        "  if z > 100 || e < 0",
        "    z = z - 100;",
        "  end",
        "  f = sqrt(abs(z)) + exp(-abs(e) / 1000);",
        "  g = round(f * 1000) / 1000;",
        "  r = a + b + c + d + g;",
        "  r = r + " + callee + ";",
    };
}

// Exactly `lines` lines: whole functions, then comment lines to the count.
std::string syntheticSource(int lines) {
    std::string text;
    int written = 0;
    for (int k = 0;; ++k) {
        const std::vector<std::string> function = syntheticFunction(k);
        if (written + static_cast<int>(function.size()) > lines) break;
        for (const std::string& line : function) text += line + "\n";
        written += static_cast<int>(function.size());
    }
    for (; written < lines; ++written) text += "% padding\n";
    return text;
}

// Lexes, parses, types and generates the C of the whole source; throws
// CompileError.
std::size_t compileOnce(const std::string& text) {
    vrtc::Program program;
    auto file = std::make_unique<vrtc::SourceFile>();
    file->path = "generated.qm";
    file->text = text;
    program.files.push_back(std::move(file));
    return vrtc::compileToC(program).size();
}

void registerFrontEnd() {
    constexpr int kLines = 1000;
    add("compiled/front-end", kLines, "line", [](benchmark::State& state) {
        const std::string text = syntheticSource(kLines);
        try {
            compileOnce(text);
        } catch (const std::exception& e) {
            state.SkipWithError((std::string("the generated source does not compile: ") + e.what()).c_str());
            return;
        }
        for (auto _ : state) benchmark::DoNotOptimize(compileOnce(text));
    });
    compare({"vrtc front end (compileToC)", std::to_string(kLines) + " lines", "compiled/front-end", "",
             "", 0.1, "≤ 0.1 s"});
}

}  // namespace

void registerCompiled(bool quick) {
    registerCollatz(quick ? 100000 : 1000000);
    registerPowerSteps();
    registerSpeedSuite();
    registerSimpson(quick ? 100000 : 1000000);
    registerScalarPair("cell_texts", "c{end+1} and [c{:}]", 100000, handCellTexts);
    registerScalarPair("struct_fill", "s(k).f = v and [s.f]", 100000, handStructFill);
    registerFrontEnd();
}

}  // namespace bench
