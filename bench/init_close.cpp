// QZDEV_Init and QZDEV_Close with up to 244 units on the simulated bus. The
// cost should grow linearly in the number of units, with no fixed sleep per
// unit. Units of different types cost differently (identification opens a
// device once for each product table row it is compared with, so a type
// further down the table is dearer), so the baseline is each unit on its own:
// what the same units would cost if each cost what it costs alone.
//
// A unit alone is cheaper than one of many for a reason outside the library:
// glibc keeps the stacks of ended threads (up to 40 MiB) and the next Init
// reuses them, while hundreds of units map and unmap most of their 8 MiB
// stacks anew (an unmap of a process with many threads also interrupts every
// core it ran on). So linearity is read between sizes that all pay for
// that: the factor "time / time alone" should be the same for 17 units (one
// of each type) as for 244.
//
// Init finds, identifies, opens and starts every unit; Close stops and joins
// every unit's threads and destroys them. Close is timed on units that are
// all reading, as in a program that has run for a while.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "product_table.h"
#include "qzdev.h"
#include "support/figures.h"
#include "support/gbench_results.h"
#include "support/sim_units.h"

namespace {

using namespace qzdev::bench;

constexpr int kSizes[] = {0, 17, 61, 122, 183, 244};

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WaitForReaders(benchmark::State& state, const SimulatedUnits& units) {
    if (!units.WaitForReaders(std::chrono::seconds(30))) state.SkipWithError("not every unit started reading");
}

void TimeInit(benchmark::State& state, const std::vector<qzdev::platform::sim::SimDeviceModel>& models) {
    SimulatedUnits units(models);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        QZDEV_Init(nullptr);
        state.SetIterationTime(Since(start));
        WaitForReaders(state, units);
        QZDEV_Close();
    }
}

void TimeClose(benchmark::State& state, const std::vector<qzdev::platform::sim::SimDeviceModel>& models) {
    SimulatedUnits units(models);
    for (auto _ : state) {
        QZDEV_Init(nullptr);
        WaitForReaders(state, units);
        const auto start = std::chrono::steady_clock::now();
        QZDEV_Close();
        state.SetIterationTime(Since(start));
    }
}

std::vector<qzdev::platform::sim::SimDeviceModel> OneOfRow(int64_t row) {
    return {MakerUnitModel(qzdev::kProductTable[static_cast<size_t>(row)].productId, 0)};
}

void BM_Init(benchmark::State& state) { TimeInit(state, SlotFillingModels(static_cast<size_t>(state.range(0)))); }
void BM_Close(benchmark::State& state) { TimeClose(state, SlotFillingModels(static_cast<size_t>(state.range(0)))); }
// One unit of the product table row given (0 to 16).
void BM_InitOne(benchmark::State& state) { TimeInit(state, OneOfRow(state.range(0))); }
void BM_CloseOne(benchmark::State& state) { TimeClose(state, OneOfRow(state.range(0))); }

// The simulated bus's own part: one open and close of a device handle with
// n devices present (it looks the path up among them).
void BM_SimOpen(benchmark::State& state) {
    SimulatedUnits units(SlotFillingModels(static_cast<size_t>(state.range(0))));
    const std::string path = units.bus().pathOf(units.devices().back());
    for (auto _ : state) benchmark::DoNotOptimize(units.bus().open(path));
}

// Each iteration also runs the untimed half (Close or Init), which for one
// unit costs more than the timed one: the iteration counts are bounded so
// that the whole program stays within a couple of minutes.
void Timed(benchmark::internal::Benchmark* b) {
    b->UseManualTime()->Repetitions(3)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
}
void Sizes(benchmark::internal::Benchmark* b) {
    for (int n : kSizes) b->Arg(n);
    b->MinTime(0.2);
    Timed(b);
}
void Rows(benchmark::internal::Benchmark* b) {
    for (size_t row = 0; row < qzdev::kProductTable.size(); ++row) b->Arg(static_cast<int64_t>(row));
    b->Iterations(200);
    Timed(b);
}
BENCHMARK(BM_Init)->Apply(Sizes);
BENCHMARK(BM_Close)->Apply(Sizes);
BENCHMARK(BM_InitOne)->Apply(Rows);
BENCHMARK(BM_CloseOne)->Apply(Rows);
BENCHMARK(BM_SimOpen)->Arg(1)->Arg(244)->Repetitions(3)->ReportAggregatesOnly(true);

// Opens of device handles that one Init makes per unit, with every slot filled.
double OpensPerUnitAtInit() {
    SimulatedUnits units(SlotFillingModels(244));
    QZDEV_Init(nullptr);
    units.WaitForReaders(std::chrono::seconds(30));
    double opens = 0;
    for (auto id : units.devices()) opens += units.bus().openCount(id);
    QZDEV_Close();
    return opens / 244;
}

bool HasAll(const BenchmarkResults& results) {
    for (const char* call : {"Init", "Close"}) {
        for (int n : kSizes)
            if (!results.Has(std::string("BM_") + call + "/" + std::to_string(n))) return false;
        for (size_t row = 0; row < qzdev::kProductTable.size(); ++row)
            if (!results.Has(std::string("BM_") + call + "One/" + std::to_string(row))) return false;
    }
    return results.Has("BM_SimOpen/1") && results.Has("BM_SimOpen/244");
}

// What n units would cost if each cost what it costs alone: the single-unit
// times of the types of the first n models, less the time with no unit.
double CostAlone(const BenchmarkResults& results, const std::string& call, int n, double none) {
    double total = 0;
    for (const auto& model : SlotFillingModels(static_cast<size_t>(n))) {
        for (size_t row = 0; row < qzdev::kProductTable.size(); ++row) {
            if (qzdev::kProductTable[row].productId != model.productId) continue;
            std::string name = "BM_" + call;
            name.append("One/").append(std::to_string(row));
            total += results.Of(name).realTimeSeconds * 1e6 - none;
        }
    }
    return total;
}

void PrintFigures(const BenchmarkResults& results, const std::string& call) {
    auto t = [&](int n) {
        std::string name = "BM_" + call;
        name.append("/").append(std::to_string(n));
        return results.Of(name).realTimeSeconds * 1e6;
    };
    const double none = t(0);
    // The time of n units against what they cost alone, for every size.
    auto factor = [&](int n) { return (t(n) - none) / CostAlone(results, call, n, none); };
    std::string curve = "QZDEV_" + call + ", us (against the units alone):";
    for (int n : kSizes) {
        curve.append(" ").append(std::to_string(n)).append(" units ").append(Number(t(n)));
        if (n > 0) curve.append(" (x").append(Number(factor(n))).append(")");
        curve.append(";");
    }
    PrintNote(curve);
    PrintFigure("QZDEV_" + call + " time per unit, 244 units", (t(244) - none) / 244,
                CostAlone(results, call, 244, none) / 244, "us",
                "the same units each alone; both less the time with 0 units");
    PrintFigure("QZDEV_" + call + " linearity, 244 units against 17", factor(244), factor(17), "x alone",
                "17 units, one of each type; 1 = linear");
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("bench_init_close: QZDEV_Init and QZDEV_Close with up to 244 simulated units\n");
    UsePrivateInputMutex();
    BenchmarkResults results;
    if (!results.Run(argc, argv)) return 2;
    if (!HasAll(results)) {
        std::printf("(a filtered run: no figures)\n");
        return 0;
    }
    PrintFigures(results, "Init");
    PrintFigures(results, "Close");
    const double opens = OpensPerUnitAtInit();
    const double openAt1 = results.Of("BM_SimOpen/1").realTimeSeconds * 1e6;
    const double openAt244 = results.Of("BM_SimOpen/244").realTimeSeconds * 1e6;
    PrintNote("device opens per unit during Init: " + Number(opens) + "; one open of the simulated bus takes " +
              Number(openAt1) + " us with 1 device, " + Number(openAt244) + " us with 244 (it looks the path up " +
              "among them): " + Number(opens * (openAt244 - openAt1)) + " us per unit of the Init figure is the bus's");
    return 0;
}
