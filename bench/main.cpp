// The benchmark program: runs every benchmark (Google Benchmark's flags
// apply), then prints the comparison table in markdown, and writes it to
// the file given with --table=FILE. --quick shortens the longest
// benchmarks (the compiled scalar loop runs to 10^5 instead of 10^6);
// --threads runs the threaded series of threads_bench.cpp alone.
//
// Each benchmark runs several repetitions; the table quotes the best
// repetition's rate (the run least disturbed by the rest of a shared
// machine) and, beside it, the ratio of the median rates. With
// --benchmark_enable_random_interleaving the repetitions of all benchmarks
// are shuffled, so slow phases fall on ours and the references alike.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

#include "bench.hpp"
#include "bench_table.hpp"
#include "qornu.h"

namespace {

// Per benchmark: the best repetition's rate and the median rate (with one
// repetition both are that repetition's).
struct Rates {
    std::map<std::string, double> best, median, single;
    std::map<std::string, std::string> errors;  // benchmarks that stopped with an error

    static double find(const std::map<std::string, double>& m, const std::string& name) {
        auto it = m.find(name);
        return it != m.end() ? it->second : NAN;
    }
    double bestOf(const std::string& name) const {
        return best.count(name) ? find(best, name) : find(single, name);
    }
    double medianOf(const std::string& name) const {
        return median.count(name) ? find(median, name) : find(single, name);
    }
};

// The console report as usual, and the rates kept for the table.
class Collector : public benchmark::ConsoleReporter {
public:
    Rates rates;

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs) {
            if (run.error_occurred) {
                rates.errors[run.run_name.function_name] = run.error_message;
                continue;
            }
            auto rate = run.counters.find("rate");
            if (rate == run.counters.end()) continue;
            const std::string name = run.run_name.function_name;
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median") rates.median[name] = rate->second.value;
                if (run.aggregate_name == "best") rates.best[name] = rate->second.value;
            } else {
                rates.single[name] = rate->second.value;
            }
        }
    }
};

std::string rateText(double rate, const std::string& unit) {
    if (std::isnan(rate)) return "not run";
    const char* prefix = "";
    if (rate >= 1e9) {
        rate /= 1e9;
        prefix = "G";
    } else if (rate >= 1e6) {
        rate /= 1e6;
        prefix = "M";
    } else if (rate >= 1e3) {
        rate /= 1e3;
        prefix = "k";
    }
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.3g %s%s/s", rate, prefix, unit.c_str());
    return buf;
}

std::string ratioText(double ratio) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", ratio);
    return buf;
}

std::string secondsText(double seconds) {
    char buf[32];
    if (seconds >= 1.0)
        std::snprintf(buf, sizeof buf, "%.3g s", seconds);
    else if (seconds >= 1e-3)
        std::snprintf(buf, sizeof buf, "%.3g ms", seconds * 1e3);
    else
        std::snprintf(buf, sizeof buf, "%.3g µs", seconds * 1e6);
    return buf;
}

// A row judged on time alone: the ratio columns give the time of one
// iteration (best and median repetition).
std::string absoluteRow(const bench::Comparison& c, const Rates& rates) {
    const double rate = rates.bestOf(c.ours);
    if (std::isnan(rate)) return "";  // filtered out
    const bench::Work& work = bench::table().work.at(c.ours);
    const double best = work.amount / rate, median = work.amount / rates.medianOf(c.ours);
    std::ostringstream row;
    row << "| " << c.operation << " | " << c.size << " | " << rateText(rate, work.unit) << " | — | — | "
        << secondsText(best) << " | " << secondsText(median) << " | " << c.targetText << " | "
        << (best <= c.target ? "yes" : "**no**") << " |\n";
    return row.str();
}

std::string markdown(const Rates& rates) {
    const bench::Table& t = bench::table();
    std::ostringstream out;
    out << "Machine: " << bench::cpuDescription() << "; one thread.\n\n";
    out << "| operation | size | ours | reference | reference rate | ratio | ratio of medians | target | met |\n";
    out << "|---|---|---|---|---|---|---|---|---|\n";
    for (const bench::Comparison& c : t.rows) {
        // A benchmark that stopped with an error shows it in place of the figures.
        auto error = rates.errors.find(c.ours);
        if (error == rates.errors.end()) error = rates.errors.find(c.reference);
        if (error != rates.errors.end()) {
            out << "| " << c.operation << " | " << c.size << " | **error** in " << error->first << ": "
                << error->second << " | | | | | " << (c.target > 0 ? c.targetText : "—") << " | **no** |\n";
            continue;
        }
        if (c.reference.empty()) {
            out << absoluteRow(c, rates);
            continue;
        }
        const double ours = rates.bestOf(c.ours), ref = rates.bestOf(c.reference);
        if (std::isnan(ours) || std::isnan(ref)) continue;  // filtered out
        const double ratio = ours / ref;
        const double medians = rates.medianOf(c.ours) / rates.medianOf(c.reference);
        const bool targeted = c.target > 0;
        out << "| " << c.operation << " | " << c.size << " | " << rateText(ours, t.work.at(c.ours).unit)
            << " | " << c.referenceLabel << " | " << rateText(ref, t.work.at(c.reference).unit) << " | "
            << ratioText(ratio) << " | " << ratioText(medians) << " | " << (targeted ? c.targetText : "—")
            << " | " << (targeted ? (ratio >= c.target ? "yes" : "**no**") : "—") << " |\n";
    }
    out << "\nRates are those of the best repetition of each benchmark; the ratio is our rate over the\n"
           "reference's for the same work (higher is better), and the target is judged on it. The ratio\n"
           "of the median rates is shown beside it. A row without a reference gives instead the time of\n"
           "one iteration, of the best and of the median repetition, and is judged on the first.\n";
    return out.str();
}

}  // namespace

int main(int argc, char** argv) {
    std::string tableFile;
    bool quick = false, threads = false;
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--table=", 8) == 0)
            tableFile = argv[i] + 8;
        else if (std::strcmp(argv[i], "--quick") == 0)
            quick = true;
        else if (std::strcmp(argv[i], "--threads") == 0)
            threads = true;
        else
            argv[kept++] = argv[i];
    }
    argc = kept;

    if (threads) {
        bench::registerThreads();
        bench::registerThreadLimits();
    } else {
        bench::registerProducts();
        bench::registerCopies();
        bench::registerReductions();
        bench::registerLimits();
        bench::registerElementwise();
        bench::registerElements();
        bench::registerCompiled(quick);
    }

    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    Collector collector;
    benchmark::RunSpecifiedBenchmarks(&collector);
    benchmark::Shutdown();

    const std::string text = markdown(collector.rates);
    std::cout << "\n" << text;
    if (!tableFile.empty()) std::ofstream(tableFile) << text;
    return 0;
}
