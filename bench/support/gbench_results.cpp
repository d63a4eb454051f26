/*
 * Runs the registered benchmarks through a console reporter that also stores one result per name
 * in a map. Run fills that map through the reporter's reference to it, so Of finds entries only
 * after Run has returned true.
 */
#include "support/gbench_results.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace qzdev::bench {

namespace {

double Seconds(double value, benchmark::TimeUnit unit) {
    switch (unit) {
    case benchmark::kNanosecond: return value * 1e-9;
    case benchmark::kMicrosecond: return value * 1e-6;
    case benchmark::kMillisecond: return value * 1e-3;
    case benchmark::kSecond: return value;
    }
    return value;
}

// The console reporter, keeping single runs and the median of repeated ones.
class KeepingReporter : public benchmark::ConsoleReporter {
public:
    // Colours only on a terminal: run.sh keeps a log of the output.
    explicit KeepingReporter(std::map<std::string, BenchmarkResult>& results)
        : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular), results_(results) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred) continue;
            const bool repeated = run.repetitions > 1;
            // With repetitions, only the median aggregate is stored, not the single runs, the mean
            // or the deviation.
            if (repeated && !(run.run_type == Run::RT_Aggregate && run.aggregate_name == "median")) continue;
            if (!repeated && run.run_type != Run::RT_Iteration) continue;
            BenchmarkResult result;
            // The adjusted time is per iteration in the benchmark's own unit, so 250 in
            // microseconds is stored as 0.00025.
            result.realTimeSeconds = Seconds(run.GetAdjustedRealTime(), run.time_unit);
            for (const auto& [name, counter] : run.counters) result.counters[name] = counter.value;
            if (auto items = result.counters.find("items_per_second"); items != result.counters.end())
                result.itemsPerSecond = items->second;
            // The key is function name plus arguments, "BM_Init" and "244" giving "BM_Init/244".
            // Thread count and other settings are left out, so benchmarks that differ only in
            // those overwrite each other's entry.
            std::string name = run.run_name.function_name;
            if (!run.run_name.args.empty()) name += "/" + run.run_name.args;
            results_[name] = result;
        }
        // The base class still prints every run, including those not kept.
        ConsoleReporter::ReportRuns(runs);
    }

private:
    std::map<std::string, BenchmarkResult>& results_;
};

}  // namespace

bool BenchmarkResults::Run(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return false;
    KeepingReporter reporter(results_);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return true;
}

// The reference points into the map, so it stays valid until the entry is removed or the object is
// destroyed.
const BenchmarkResult& BenchmarkResults::Of(const std::string& name) const {
    const auto found = results_.find(name);
    if (found == results_.end()) {
        std::fprintf(stderr, "no result for %s (filtered out, or it failed)\n", name.c_str());
        std::exit(2);
    }
    return found->second;
}

}  // namespace qzdev::bench
