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
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "product_table.h"
#include "qzdev.h"
#include "support/figures.h"
#include "support/repeated_runs.h"
#include "support/sim_units.h"

namespace {

using namespace qzdev::bench;
using Models = std::vector<qzdev::platform::sim::SimDeviceModel>;

constexpr int kSizes[] = {0, 17, 61, 122, 183, 244};
constexpr int kRepetitions = 3;
// Each size is timed until its timed parts add up to this.
constexpr double kMinSeconds = 0.2;
// Each iteration also runs the untimed half (Close or Init), which for one
// unit costs more than the timed one: the single-unit counts are fixed so
// that the whole program stays within a couple of minutes.
constexpr int kIterationsAlone = 200;

double Since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void WaitForReaders(const SimulatedUnits& units) {
    if (!units.WaitForReaders(std::chrono::seconds(30))) {
        std::fprintf(stderr, "not every unit started reading\n");
        std::exit(2);
    }
}

// One Init, timed, then the untimed Close.
double TimeInit(const SimulatedUnits& units) {
    const auto start = std::chrono::steady_clock::now();
    QZDEV_Init(nullptr);
    const double seconds = Since(start);
    WaitForReaders(units);
    QZDEV_Close();
    return seconds;
}

// The untimed Init, then one Close, timed, on units that are all reading.
double TimeClose(const SimulatedUnits& units) {
    QZDEV_Init(nullptr);
    WaitForReaders(units);
    const auto start = std::chrono::steady_clock::now();
    QZDEV_Close();
    return Since(start);
}

// A run of `time` on a fresh bus with the given devices: until kMinSeconds,
// or `iterations` times when that is given.
Timing Run(double (*time)(const SimulatedUnits&), const Models& models, int iterations = 0) {
    SimulatedUnits units(models);
    if (iterations == 0) return TimeFor(kMinSeconds, [&] { return time(units); });
    double total = 0;
    for (int i = 0; i < iterations; ++i) total += time(units);
    Timing timing;
    timing.secondsPerIteration = total / iterations;
    return timing;
}

Models OneOfRow(size_t row) { return {MakerUnitModel(qzdev::kProductTable[row].productId, 0)}; }

// The simulated bus's own part: one open and close of a device handle with
// n devices present (it looks the path up among them), timed in batches.
Timing SimOpen(size_t devices) {
    SimulatedUnits units(SlotFillingModels(devices));
    const std::string path = units.bus().pathOf(units.devices().back());
    constexpr int kBatch = 100;
    Timing timing = TimeFor(kMinSeconds, [&] {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kBatch; ++i) {
            if (units.bus().open(path) == nullptr) std::exit(2);
        }
        return Since(start);
    });
    timing.secondsPerIteration /= kBatch;
    return timing;
}

std::string Name(const std::string& call, int n) { return call + "/" + std::to_string(n); }

using TimedCall = double (*)(const SimulatedUnits&);

void AddAll(RepeatedRuns& runs) {
    const std::pair<std::string, TimedCall> calls[] = {{"Init", TimeInit}, {"Close", TimeClose}};
    for (const auto& [call, time] : calls) {
        for (int n : kSizes) {
            runs.Add(Name(call, n), kRepetitions,
                     [time, models = SlotFillingModels(static_cast<size_t>(n))] { return Run(time, models); });
        }
    }
    for (const auto& [call, time] : calls) {
        for (size_t row = 0; row < qzdev::kProductTable.size(); ++row) {
            runs.Add(Name(call + "One", static_cast<int>(row)), kRepetitions,
                     [time, models = OneOfRow(row)] { return Run(time, models, kIterationsAlone); });
        }
    }
    for (int n : {1, 244}) runs.Add(Name("SimOpen", n), kRepetitions, [n] { return SimOpen(static_cast<size_t>(n)); });
}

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

// What n units would cost if each cost what it costs alone: the single-unit
// times of the types of the first n models, less the time with no unit.
double CostAlone(const RepeatedRuns& runs, const std::string& call, int n, double none) {
    double total = 0;
    for (const auto& model : SlotFillingModels(static_cast<size_t>(n))) {
        for (size_t row = 0; row < qzdev::kProductTable.size(); ++row) {
            if (qzdev::kProductTable[row].productId != model.productId) continue;
            total += runs.Of(Name(call + "One", static_cast<int>(row))).secondsPerIteration * 1e6 - none;
        }
    }
    return total;
}

void PrintFigures(const RepeatedRuns& runs, const std::string& call) {
    auto t = [&](int n) { return runs.Of(Name(call, n)).secondsPerIteration * 1e6; };
    const double none = t(0);
    // The time of n units against what they cost alone, for every size.
    auto factor = [&](int n) { return (t(n) - none) / CostAlone(runs, call, n, none); };
    std::string curve = "QZDEV_" + call + ", us (against the units alone):";
    for (int n : kSizes) {
        curve.append(" ").append(std::to_string(n)).append(" units ").append(Number(t(n)));
        if (n > 0) curve.append(" (x").append(Number(factor(n))).append(")");
        curve.append(";");
    }
    PrintNote(curve);
    PrintFigure("QZDEV_" + call + " time per unit, 244 units", (t(244) - none) / 244,
                CostAlone(runs, call, 244, none) / 244, "us",
                "the same units each alone; both less the time with 0 units");
    PrintFigure("QZDEV_" + call + " linearity, 244 units against 17", factor(244), factor(17), "x alone",
                "17 units, one of each type; 1 = linear");
}

}  // namespace

int main() {
    std::printf("bench_init_close: QZDEV_Init and QZDEV_Close with up to 244 simulated units\n");
    UsePrivateInputMutex();
    RepeatedRuns runs;
    AddAll(runs);
    runs.Run(false);
    PrintFigures(runs, "Init");
    PrintFigures(runs, "Close");
    const double opens = OpensPerUnitAtInit();
    const double openAt1 = runs.Of("SimOpen/1").secondsPerIteration * 1e6;
    const double openAt244 = runs.Of("SimOpen/244").secondsPerIteration * 1e6;
    PrintNote("device opens per unit during Init: " + Number(opens) + "; one open of the simulated bus takes " +
              Number(openAt1) + " us with 1 device, " + Number(openAt244) + " us with 244 (it looks the path up " +
              "among them): " + Number(opens * (openAt244 - openAt1)) + " us per unit of the Init figure is the bus's");
    return 0;
}
