// Output throughput of one unit's queue and write thread: LED reports queued
// with QZDEV_ZephalSetLEDs on a simulated autopilot panel, counted as the
// panel receives them, against bare writes of the same bytes on a handle of
// the same device (what the write thread's send comes down to).
//
// A producer that finds the queue full (25 waiting) yields and tries again,
// so the queue stays busy and the write thread's own rate shows. Firmware
// 2.00 takes 8-byte output reports; the older firmware takes feature
// reports, and the driver pauses 1 ms after each (the panel needs it), so
// its figure is bounded by that pause by design. A send that fails is retried
// after the write thread's 10 ms pass; the last pair shows what that costs.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

#include "drivers/zephal_reports.h"
#include "io/output_steps.h"
#include "qzdev.h"
#include "support/figures.h"
#include "support/gbench_results.h"
#include "support/sim_units.h"

namespace {

using qzdev::platform::sim::SimDeviceId;

constexpr int kV2Panel = 0;  // unit indexes, in the order the devices were added
constexpr int kV1Panel = 1;
constexpr int kBatchV2 = 1000;
constexpr int kBatchV1 = 100;

// Reports each panel has received, counted on the sending thread.
struct ReceivedCounts {
    SimDeviceId v2 = 0, v1 = 0;
    std::atomic<uint64_t> countV2{0}, countV1{0};

    std::atomic<uint64_t>& of(SimDeviceId id) { return id == v2 ? countV2 : countV1; }
    // Runs on the sending thread (the write thread, or the caller of a bare write).
    void Received(SimDeviceId id) {
        std::atomic<uint64_t>& count = of(id);
        count.fetch_add(1, std::memory_order_release);
        count.notify_all();
    }
    static void WaitFor(std::atomic<uint64_t>& count, uint64_t target) {
        for (uint64_t now = count.load(std::memory_order_acquire); now < target;
             now = count.load(std::memory_order_acquire))
            count.wait(now);
    }
};

// The two panels (v2 at index 0, v1 at index 1) on a fresh bus, started.
// Each benchmark run makes its own, so that what one simulated device
// recorded of an earlier run (every report it received) is freed.
class PanelSession {
public:
    PanelSession() : units_(Models()) {
        counts_.v2 = units_.devices()[kV2Panel];
        counts_.v1 = units_.devices()[kV1Panel];
        units_.bus().setReceiveObserver(
            [this](SimDeviceId id, const qzdev::platform::sim::SimReceivedReport&) { counts_.Received(id); });
        QZDEV_Init(nullptr);
        if (QZDEV_ZephalGetCount() != 2 || !units_.WaitForReaders(std::chrono::seconds(10))) {
            std::fprintf(stderr, "the two panels did not start\n");
            std::exit(2);
        }
    }

    // Read once, before the first run.
    static const std::vector<qzdev::platform::sim::SimDeviceModel>& Models() {
        static const std::vector<qzdev::platform::sim::SimDeviceModel> models = {
            qzdev::bench::ModelFromRecording("zephal-v2.rec"), qzdev::bench::ModelFromRecording("zephal-v1.rec")};
        return models;
    }

    qzdev::platform::sim::SimBus& bus() { return units_.bus(); }
    SimDeviceId device(int unitIndex) const { return units_.devices()[unitIndex]; }
    std::atomic<uint64_t>& received(int unitIndex) { return counts_.of(device(unitIndex)); }

private:
    ReceivedCounts counts_;  // outlives the units, whose write threads count into it
    qzdev::bench::SimulatedUnits units_;
};

// Queues `batch` LED reports per iteration and waits until the panel has
// received them all.
void QueuedReports(benchmark::State& state, int unitIndex, int batch) {
    PanelSession session;
    std::atomic<uint64_t>& count = session.received(unitIndex);
    uint64_t target = count.load();
    uint64_t refused = 0;
    uint32_t mask = 0;
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            while (QZDEV_ZephalSetLEDs(unitIndex, ++mask) == QZDEV_ERR_QUEUE_FULL) {
                ++refused;
                std::this_thread::yield();
            }
        }
        target += static_cast<uint64_t>(batch);
        ReceivedCounts::WaitFor(count, target);
    }
    const double reports = static_cast<double>(state.iterations()) * batch;
    state.SetItemsProcessed(static_cast<int64_t>(reports));
    state.counters["refusals_per_report"] = static_cast<double>(refused) / reports;
}

// The bytes the write thread sends for an LED report, written `batch` times
// per iteration on a handle of the panel's own.
void BareWrites(benchmark::State& state, int unitIndex, int batch, bool asFeature) {
    PanelSession session;
    qzdev::platform::sim::SimBus& bus = session.bus();
    std::unique_ptr<qzdev::platform::HidHandle> handle = bus.open(bus.pathOf(session.device(unitIndex)));
    const std::vector<uint8_t> led = qzdev::drivers::MakeLedReport(0x12345678);
    const std::vector<uint8_t> report = asFeature ? led : qzdev::PadToEightBytes(led);
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i) {
            const bool sent = asFeature ? handle->setFeature(report) : handle->writeOutput(report);
            if (!sent) state.SkipWithError("a bare write failed");
        }
    }
    state.SetItemsProcessed(state.iterations() * batch);
}

// One report whose first send fails: from the call to its arrival.
void RetriedReport(benchmark::State& state) {
    PanelSession session;
    const SimDeviceId device = session.device(kV2Panel);
    std::atomic<uint64_t>& count = session.received(kV2Panel);
    qzdev::platform::sim::SimFaults failOnce;
    failOnce.sendFailures = 1;
    for (auto _ : state) {
        session.bus().setFaults(device, failOnce);
        const uint64_t target = count.load() + 1;
        const auto start = std::chrono::steady_clock::now();
        QZDEV_ZephalSetLEDs(kV2Panel, 1);
        ReceivedCounts::WaitFor(count, target);
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// The bare equivalent: a write that fails, then the same write again.
void BareRetriedWrite(benchmark::State& state) {
    PanelSession session;
    const SimDeviceId device = session.device(kV2Panel);
    qzdev::platform::sim::SimBus& bus = session.bus();
    std::unique_ptr<qzdev::platform::HidHandle> handle = bus.open(bus.pathOf(device));
    const std::vector<uint8_t> report = qzdev::PadToEightBytes(qzdev::drivers::MakeLedReport(1));
    qzdev::platform::sim::SimFaults failOnce;
    failOnce.sendFailures = 1;
    for (auto _ : state) {
        bus.setFaults(device, failOnce);
        const auto start = std::chrono::steady_clock::now();
        if (!handle->writeOutput(report) && !handle->writeOutput(report)) state.SkipWithError("the retry failed");
        state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
}

// Fixed iteration counts: the simulated device keeps every report it
// receives, so a run's length is bounded, not left to Google Benchmark.
// Rates are per wall-clock second (UseRealTime): the producer's CPU time
// says nothing about the write thread.
void Register() {
    auto repeat = [](benchmark::internal::Benchmark* b, int iterations) {
        b->Iterations(iterations)->Repetitions(5)->ReportAggregatesOnly(true)->Unit(benchmark::kMicrosecond);
    };
    repeat(benchmark::RegisterBenchmark("BM_QueuedReportsV2", QueuedReports, kV2Panel, kBatchV2)->UseRealTime(), 200);
    repeat(benchmark::RegisterBenchmark("BM_BareWritesV2", BareWrites, kV2Panel, kBatchV2, false)->UseRealTime(), 200);
    repeat(benchmark::RegisterBenchmark("BM_QueuedReportsV1", QueuedReports, kV1Panel, kBatchV1)->UseRealTime(), 5);
    repeat(benchmark::RegisterBenchmark("BM_BareWritesV1", BareWrites, kV1Panel, kBatchV1, true)->UseRealTime(), 5);
    repeat(benchmark::RegisterBenchmark("BM_RetriedReport", RetriedReport)->UseManualTime(), 50);
    repeat(benchmark::RegisterBenchmark("BM_BareRetriedWrite", BareRetriedWrite)->UseManualTime(), 50);
}

}  // namespace

int main(int argc, char** argv) {
    std::printf("bench_output_throughput: one unit's queue and write thread (autopilot panel)\n");
    qzdev::bench::UsePrivateInputMutex();
    PanelSession::Models();

    Register();
    qzdev::bench::BenchmarkResults results;
    if (!results.Run(argc, argv)) return 2;

    using qzdev::bench::PrintFigure;
    using qzdev::bench::PrintNote;
    if (results.Has("BM_QueuedReportsV2") && results.Has("BM_BareWritesV2")) {
        const auto& queued = results.Of("BM_QueuedReportsV2");
        PrintFigure("output throughput, v2 panel (queue + write thread)", queued.itemsPerSecond,
                    results.Of("BM_BareWritesV2").itemsPerSecond, "reports/s", "bare writeOutput loop");
        PrintNote("producer refusals (queue full) per report: " +
                  qzdev::bench::Number(queued.counters.count("refusals_per_report") != 0
                                           ? queued.counters.at("refusals_per_report")
                                           : 0));
    }
    if (results.Has("BM_QueuedReportsV1") && results.Has("BM_BareWritesV1")) {
        PrintFigure("output throughput, v1 panel (feature reports, 1 ms pause each by design)",
                    results.Of("BM_QueuedReportsV1").itemsPerSecond, results.Of("BM_BareWritesV1").itemsPerSecond,
                    "reports/s", "bare setFeature loop");
    }
    if (results.Has("BM_RetriedReport") && results.Has("BM_BareRetriedWrite")) {
        PrintFigure("one report whose first send fails, call to arrival",
                    results.Of("BM_RetriedReport").realTimeSeconds * 1e3,
                    results.Of("BM_BareRetriedWrite").realTimeSeconds * 1e3, "ms",
                    "a failed then a successful bare write");
    }
    return 0;
}
