// QZDEV_Init and QZDEV_Close with 0 to 244 units on the simulated bus. The
// cost should grow linearly in the number of units, with no fixed sleep per
// unit: the figures are the time per unit with every slot filled against the
// time of one unit (each less the time with no unit), and the slope over the
// upper half of the sizes against the lower half (1 for a straight line).
//
// Init finds, identifies, opens and starts every unit; Close stops and joins
// every unit's threads and destroys them. Close is timed on units that are
// all reading, as in a program that has run for a while.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "qzdev.h"
#include "support/figures.h"
#include "support/gbench_results.h"
#include "support/sim_units.h"

namespace {

using namespace qzdev::bench;

constexpr int kSizes[] = {0, 1, 16, 61, 122, 183, 244};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WaitForReaders(benchmark::State& state, const SimulatedUnits& units) {
    if (!units.WaitForReaders(std::chrono::seconds(30))) state.SkipWithError("not every unit started reading");
}

void BM_Init(benchmark::State& state) {
    SimulatedUnits units(SlotFillingModels(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QZDEV_Init(nullptr);
        state.SetIterationTime(Since(start));
        WaitForReaders(state, units);
        QZDEV_Close();
    }
}

void BM_Close(benchmark::State& state) {
    SimulatedUnits units(SlotFillingModels(static_cast<size_t>(state.range(0))));
    for (auto _ : state) {
        QZDEV_Init(nullptr);
        WaitForReaders(state, units);
        const auto start = std::chrono::steady_clock::now();
        QZDEV_Close();
        state.SetIterationTime(Since(start));
    }
}

void Configure(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
BENCHMARK(BM_Init)->Apply(Configure);
BENCHMARK(BM_Close)->Apply(Configure);

// Opens of device handles that one Init makes per unit (identification
// opens a device once for every product table row it is compared with).
double OpensPerUnitAtInit() {
    SimulatedUnits units(SlotFillingModels(244));
    QZDEV_Init(nullptr);
    units.WaitForReaders(std::chrono::seconds(30));
    double opens = 0;
    for (auto id : units.devices()) opens += units.bus().openCount(id);
    QZDEV_Close();
    return opens / 244;
}

void PrintFigures(const BenchmarkResults& results, const std::string& call) {
    auto t = [&](int n) { return results.Of("BM_" + call + "/" + std::to_string(n)).realTimeSeconds * 1e6; };
    const double perUnitAll = (t(244) - t(0)) / 244;
    const double perUnitOne = t(1) - t(0);
    PrintNote("QZDEV_" + call + ": 0 units " + Number(t(0)) + " us, 1 unit " + Number(t(1)) + " us, 122 units " +
              Number(t(122)) + " us, 244 units " + Number(t(244)) + " us");
    PrintFigure("QZDEV_" + call + " time per unit, 244 units", perUnitAll, perUnitOne, "us",
                "1 unit; both less the time with 0 units");
    const double lowerSlope = (t(122) - t(1)) / 121;
    const double upperSlope = (t(244) - t(122)) / 122;
    PrintFigure("QZDEV_" + call + " slope, 122 to 244 units", upperSlope, lowerSlope, "us/unit",
                "slope from 1 to 122 units; 1 = linear");
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("bench_init_close: QZDEV_Init and QZDEV_Close with 0 to 244 simulated units\n");
    UsePrivateInputMutex();
    BenchmarkResults results;
    if (!results.Run(argc, argv)) return 2;
    const bool all = [&] {
        for (int n : kSizes)
            if (!results.Has("BM_Init/" + std::to_string(n)) || !results.Has("BM_Close/" + std::to_string(n)))
                return false;
        return true;
    }();
    if (!all) {
        std::printf("(filtered run: no figures)\n");
        return 0;
    }
    PrintFigures(results, "Init");
    PrintFigures(results, "Close");
    PrintNote("device opens per unit during Init: " + Number(OpensPerUnitAtInit()));
    return 0;
}
