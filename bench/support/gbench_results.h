// Runs the registered Google Benchmark benchmarks with the usual console
// output and keeps each one's result, so that a program can set a figure
// against its baseline once all have run.
#pragma once

#include <map>
#include <string>

namespace qzdev::bench {

struct BenchmarkResult {
    double realTimeSeconds = 0;  // per iteration (median of the repetitions when repeated)
    double itemsPerSecond = 0;   // 0 when the benchmark counts no items
    std::map<std::string, double> counters;
};

class BenchmarkResults {
public:
    // Initialises Google Benchmark with the command line (its --benchmark_*
    // flags work), runs every registered benchmark and keeps the results.
    // False when a flag was not understood.
    bool Run(int argc, char** argv);

    // The result of a benchmark by its full name ("BM_Init/244"); ends the
    // program with a message when that benchmark did not run (filtered out
    // or failed).
    const BenchmarkResult& Of(const std::string& name) const;
    bool Has(const std::string& name) const { return results_.count(name) != 0; }

private:
    std::map<std::string, BenchmarkResult> results_;
};

}  // namespace qzdev::bench
