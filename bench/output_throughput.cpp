// Output throughput of one unit's queue and write thread: LED reports queued
// with QZDEV_ZephalSetLEDs on a simulated autopilot panel, counted as the
// panel receives them, against a bare thread that sends the same bytes on a
// handle of the same kind (what the write thread's send comes down to).
//
// The pair that decides is the one whose handles make a real write(2) per
// report, as a handle on a hidraw node does: every output report goes into
// a pipe of the handle's own with one write, a kernel entry and a copy, the
// least a write to a hidraw node costs (the kernel then also queues the
// report for the device, and a USB panel takes it in a transfer of its own,
// about a thousand a second). On Windows the same pair makes a WriteFile per
// report on a named pipe, the kind of handle the simulated bus reads there
// (the figure keeps its name). The simulated panel alone takes a report in
// 60 to 120 ns, an append in memory, less than it costs to hand a cache line
// from one core to another; against it the ratio shows the price of that
// crossing, which every queued report pays once, more than anything a device
// could feel. A third measure gives the crossing's own price on this
// machine: one cache line handed back and forth between two threads.
//
// A producer that finds the queue full (25 waiting) does what a client that
// keeps its own count would: it waits, without touching the queue, until
// no more than half a queue of its reports is still on its way, then queues
// again. So the queue stays busy and the write thread's own rate shows, and
// the figure is not one of two threads fighting over the queue's lock.
//
// Firmware 2.00 takes 8-byte output reports; the older firmware takes
// feature reports, and the driver pauses 1 ms after each (the panel needs
// it), so its figure is bounded by that pause by design. A send that fails
// is retried after the write thread's 10 ms pass; the last pair shows what
// that costs.
#include <array>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <memory>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "drivers/zephal_panel.h"
#include "io/output_steps.h"
#include "io/report_queue.h"
#include "qzdev.h"
#include "support/figures.h"
#include "support/bare_io.h"
#include "support/repeated_runs.h"
#include "support/sim_units.h"

namespace {

using qzdev::platform::sim::SimDeviceId;

constexpr int kV2Panel = 0;  // unit indexes, in the order the devices were added
constexpr int kV1Panel = 1;
constexpr int kBatchV2 = 1000;
constexpr int kBatchV1 = 100;
// A refused producer waits until no more than this many of its reports are
// still on their way.
constexpr uint64_t kRefillBelow = qzdev::GuardedReportQueue::kLimit / 2;
// A bare run's main thread waits for receipts as often as a refused
// producer does: once per queue's worth of reports.
constexpr uint64_t kFollowStep = qzdev::GuardedReportQueue::kLimit;
constexpr int kHandoffsPerIteration = 10000;
// How long a waiting producer watches before it sleeps: longer than the
// write thread takes for a queue's worth of reports, so that the queue
// rarely runs dry because the producer was slow to wake.
constexpr std::chrono::microseconds kWatchBeforeSleep{200};

// What one panel has received, and a wait for a number of receipts that
// costs the sending thread nothing until that number is reached.
// `received` has a cache line of its own: a producer watching `reached` must
// not pull in the line that the sending thread writes for every report.
// The target and `reached` share the other line, so that a wait moves that
// line to the sending thread and back once, and the waiting thread watches
// the line it wrote itself.
struct ReceivedCount {
    static constexpr uint64_t kNever = std::numeric_limits<uint64_t>::max();
    alignas(64) std::atomic<uint64_t> received{0};
    alignas(64) std::atomic<uint64_t> wakeAt{kNever};
    std::atomic<uint32_t> reached{0};

    // Runs on the sending thread (the write thread, or the caller of a bare write).
    void Received() {
        const uint64_t now = received.fetch_add(1) + 1;
        uint64_t at = wakeAt.load();
        if (now >= at && wakeAt.compare_exchange_strong(at, kNever)) {
            reached.fetch_add(1);
            reached.notify_all();
        }
    }
    // Waits until `target` reports have been received: watching `reached`,
    // which the sending thread writes only when the target is reached, for
    // a moment, then asleep.
    void WaitUntil(uint64_t target) {
        for (;;) {
            const uint32_t seen = reached.load();
            wakeAt.store(target);
            if (received.load() >= target) return;
            const auto end = std::chrono::steady_clock::now() + kWatchBeforeSleep;
            for (int i = 1; reached.load(std::memory_order_acquire) == seen; ++i) {
                if (i % 256 == 0 && std::chrono::steady_clock::now() >= end) {
                    reached.wait(seen);
                    break;
                }
            }
        }
    }
};

// A handle whose output reports each go into a pipe of its own with one
// system call (ReportSink); everything else is the simulated device's. One
// sender at a time, as a unit's write thread is.
class PipeHandle final : public qzdev::platform::HidHandle {
public:
    PipeHandle(std::unique_ptr<qzdev::platform::HidHandle> inner, ReceivedCount& count)
        : inner_(std::move(inner)), count_(count) {}

    bool attributes(qzdev::platform::DeviceAttributes& out) override { return inner_->attributes(out); }
    bool capabilities(qzdev::HidCapabilityRecord& out, std::string& problem) override {
        return inner_->capabilities(out, problem);
    }
    bool reportDescriptor(std::vector<uint8_t>& out) override { return inner_->reportDescriptor(out); }
    bool serialNumber(std::string& out) override { return inner_->serialNumber(out); }
    qzdev::platform::ReadResult readInput(std::span<uint8_t> buffer, qzdev::platform::WakeEvent& wake) override {
        return inner_->readInput(buffer, wake);
    }
    bool getFeature(std::span<uint8_t> buffer) override { return inner_->getFeature(buffer); }
    bool setFeature(std::span<const uint8_t> report) override { return inner_->setFeature(report); }
    bool writeOutput(std::span<const uint8_t> report) override {
        if (!sink_.Write(report)) return false;
        count_.Received();
        return true;
    }
    uint32_t lastError() const override { return inner_->lastError(); }

private:
    std::unique_ptr<qzdev::platform::HidHandle> inner_;
    ReceivedCount& count_;
    qzdev::bench::ReportSink sink_;
};

// A simulated bus whose handles are PipeHandles, counting into `count`.
class PipeBus final : public qzdev::platform::sim::SimBus {
public:
    explicit PipeBus(ReceivedCount& count) : count_(count) {}
    std::unique_ptr<qzdev::platform::HidHandle> open(const std::string& path) override {
        std::unique_ptr<qzdev::platform::HidHandle> inner = SimBus::open(path);
        if (!inner) return nullptr;
        return std::make_unique<PipeHandle>(std::move(inner), count_);
    }

private:
    ReceivedCount& count_;
};

// The two panels (v2 at index 0, v1 at index 1) on a fresh bus, started.
// Each benchmark run makes its own, so that what one simulated device
// recorded of an earlier run (every report it received) is freed. With
// `pipeDevice`, the handles write every output report into a pipe
// (PipeHandle) and the simulated devices keep none of them.
class PanelSession {
public:
    explicit PanelSession(bool pipeDevice = false)
        : units_(pipeDevice ? std::make_shared<PipeBus>(countV2_) : std::make_shared<qzdev::platform::sim::SimBus>(),
                 Models()) {
        v2_ = units_.devices()[kV2Panel];
        units_.bus().setReceiveObserver([this](SimDeviceId id, const qzdev::platform::sim::SimReceivedReport&) {
            (id == v2_ ? countV2_ : countV1_).Received();
        });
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
    ReceivedCount& received(int unitIndex) { return unitIndex == kV2Panel ? countV2_ : countV1_; }

private:
    // They outlive the units, whose write threads use them.
    SimDeviceId v2_ = 0;
    ReceivedCount countV2_, countV1_;
    qzdev::bench::SimulatedUnits units_;
};

using Clock = std::chrono::steady_clock;

double Since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

// Queues `batch` LED reports per iteration and waits until the panel has
// received them all.
qzdev::bench::Timing QueuedReports(int iterations, int unitIndex, int batch, bool pipeDevice) {
    PanelSession session(pipeDevice);
    ReceivedCount& count = session.received(unitIndex);
    uint64_t queued = count.received.load();
    uint64_t refused = 0;
    uint32_t mask = 0;
    const auto start = Clock::now();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (int i = 0; i < batch; ++i) {
            while (QZDEV_ZephalSetLEDs(unitIndex, ++mask) == QZDEV_ERR_QUEUE_FULL) {
                ++refused;
                count.WaitUntil(queued > kRefillBelow ? queued - kRefillBelow : 0);
            }
            ++queued;
        }
        count.WaitUntil(queued);
    }
    const double seconds = Since(start);
    const double reports = static_cast<double>(iterations) * batch;
    qzdev::bench::Timing timing{seconds / iterations, reports / seconds, {}};
    timing.counters["refusals_per_report"] = static_cast<double>(refused) / reports;
    return timing;
}

// The bytes the write thread sends for an LED report, written `batch` times
// per iteration on a handle of the panel's own by a thread of the run's own,
// which nothing queues to. This thread follows it as a refused producer
// follows the write thread, waiting for the receipts of each queue's worth
// of reports (and each iteration's last): so the bare writes pay for the
// counting of receipts what the queued reports pay, and run on a thread the
// system places while this one is busy, as it places a unit's write thread.
qzdev::bench::Timing BareWrites(int iterations, int unitIndex, int batch, bool asFeature, bool pipeDevice) {
    PanelSession session(pipeDevice);
    qzdev::platform::sim::SimBus& bus = session.bus();
    std::unique_ptr<qzdev::platform::HidHandle> handle = bus.open(bus.pathOf(session.device(unitIndex)));
    ReceivedCount& count = session.received(unitIndex);
    const std::vector<uint8_t> led = qzdev::drivers::MakeLedReport(0x12345678);
    const std::vector<uint8_t> report = asFeature ? led : qzdev::PadToEightBytes(led);
    const uint64_t first = count.received.load();
    const auto start = Clock::now();
    std::thread writer([&] {
        for (int iteration = 0; iteration < iterations; ++iteration) {
            for (int i = 0; i < batch; ++i) {
                const bool sent = asFeature ? handle->setFeature(report) : handle->writeOutput(report);
                if (!sent) {
                    std::fprintf(stderr, "a bare write failed\n");
                    std::exit(2);
                }
            }
        }
    });
    for (int iteration = 0; iteration < iterations; ++iteration) {
        const uint64_t end = first + static_cast<uint64_t>(iteration + 1) * batch;
        for (uint64_t next = end - batch + kFollowStep; next < end; next += kFollowStep) count.WaitUntil(next);
        count.WaitUntil(end);
    }
    const double seconds = Since(start);
    writer.join();
    return {seconds / iterations, static_cast<double>(iterations) * batch / seconds, {}};
}

// One report whose first send fails: from the call to its arrival.
qzdev::bench::Timing RetriedReport(int iterations) {
    PanelSession session;
    const SimDeviceId device = session.device(kV2Panel);
    ReceivedCount& count = session.received(kV2Panel);
    qzdev::platform::sim::SimFaults failOnce;
    failOnce.sendFailures = 1;
    double total = 0;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        session.bus().setFaults(device, failOnce);
        const uint64_t target = count.received.load() + 1;
        const auto start = Clock::now();
        QZDEV_ZephalSetLEDs(kV2Panel, 1);
        count.WaitUntil(target);
        total += Since(start);
    }
    return {total / iterations, 0, {}};
}

// The bare equivalent: a write that fails, then the same write again.
qzdev::bench::Timing BareRetriedWrite(int iterations) {
    PanelSession session;
    const SimDeviceId device = session.device(kV2Panel);
    qzdev::platform::sim::SimBus& bus = session.bus();
    std::unique_ptr<qzdev::platform::HidHandle> handle = bus.open(bus.pathOf(device));
    const std::vector<uint8_t> report = qzdev::PadToEightBytes(qzdev::drivers::MakeLedReport(1));
    qzdev::platform::sim::SimFaults failOnce;
    failOnce.sendFailures = 1;
    double total = 0;
    for (int iteration = 0; iteration < iterations; ++iteration) {
        bus.setFaults(device, failOnce);
        const auto start = Clock::now();
        if (!handle->writeOutput(report) && !handle->writeOutput(report)) {
            std::fprintf(stderr, "the retry failed\n");
            std::exit(2);
        }
        total += Since(start);
    }
    return {total / iterations, 0, {}};
}

// A cache line handed from one thread to another and back, as a counter
// that the two threads take turns to advance; an item is one handing over.
// The least that moving anything from a caller to a write thread costs.
qzdev::bench::Timing CacheLineHandoff(int iterations) {
    alignas(64) std::atomic<uint64_t> turn{0};
    std::atomic<bool> done{false};
    // Waits until the counter reaches `value`, yielding now and then in case
    // the other thread is not on a core.
    auto awaitTurn = [&](uint64_t value) {
        for (int spins = 1; turn.load(std::memory_order_acquire) != value; ++spins) {
            if (done.load(std::memory_order_relaxed)) return false;
            if (spins % 4096 == 0) std::this_thread::yield();
        }
        return true;
    };
    std::thread partner([&] {
        for (uint64_t odd = 1; awaitTurn(odd); odd += 2) turn.store(odd + 1, std::memory_order_release);
    });
    uint64_t even = 0;
    const auto start = Clock::now();
    for (int iteration = 0; iteration < iterations; ++iteration) {
        for (int i = 0; i < kHandoffsPerIteration / 2; ++i, even += 2) {
            awaitTurn(even);
            turn.store(even + 1, std::memory_order_release);
        }
    }
    const double seconds = Since(start);
    awaitTurn(even);
    done.store(true);
    partner.join();
    return {seconds / iterations, static_cast<double>(iterations) * kHandoffsPerIteration / seconds, {}};
}

// Fixed iteration counts: the simulated device keeps every report it
// receives, so a run's length is bounded. Rates are per wall-clock second:
// the producer's CPU time says nothing about the write thread. The quick
// pairs are repeated more often; the repetitions of all run in random
// order, so that a change in the machine's load meets a figure and its
// baseline alike.
void Register(qzdev::bench::RepeatedRuns& runs) {
    auto add = [&](const char* name, int iterations, int repetitions, auto run, auto... args) {
        runs.Add(name, repetitions, [=] { return run(iterations, args...); });
    };
    add("QueuedReportsV2", 200, 9, QueuedReports, kV2Panel, kBatchV2, false);
    add("BareWritesV2", 200, 9, BareWrites, kV2Panel, kBatchV2, false, false);
    add("QueuedReportsV2Write", 100, 9, QueuedReports, kV2Panel, kBatchV2, true);
    add("BareWritesV2Write", 100, 9, BareWrites, kV2Panel, kBatchV2, false, true);
    add("CacheLineHandoff", 100, 9, CacheLineHandoff);
    add("QueuedReportsV1", 5, 5, QueuedReports, kV1Panel, kBatchV1, false);
    add("BareWritesV1", 5, 5, BareWrites, kV1Panel, kBatchV1, true, false);
    add("RetriedReport", 50, 5, RetriedReport);
    add("BareRetriedWrite", 50, 5, BareRetriedWrite);
}

}  // namespace

int main() {
    std::printf("bench_output_throughput: one unit's queue and write thread (autopilot panel)\n");
    qzdev::bench::UsePrivateInputMutex();
    PanelSession::Models();

    qzdev::bench::RepeatedRuns runs;
    Register(runs);
    runs.Run(true);

    using qzdev::bench::Number;
    using qzdev::bench::PrintFigure;
    using qzdev::bench::PrintNote;
    auto rate = [&](const char* name) { return runs.Of(name).itemsPerSecond; };
    auto refusals = [&](const char* name) { return runs.Of(name).counters.at("refusals_per_report"); };
    PrintFigure("output throughput, v2 panel, a write(2) per report (queue + write thread)",
                rate("QueuedReportsV2Write"), rate("BareWritesV2Write"), "reports/s",
                std::string("a bare thread's ") + qzdev::bench::kBareCalls.reportWrite +
                    " per report on a handle of the same kind");
    PrintNote("producer refusals (queue full) per report: " + Number(refusals("QueuedReportsV2Write")));
    PrintFigure("output throughput, v2 panel, in-memory send (queue + write thread)", rate("QueuedReportsV2"),
                rate("BareWritesV2"), "reports/s", "bare in-memory writeOutput loop");
    PrintNote("producer refusals (queue full) per report: " + Number(refusals("QueuedReportsV2")));
    const double handoff = 1e9 / rate("CacheLineHandoff");
    PrintFigure("time per queued report, v2 panel, against one cache-line handoff between threads",
                1e9 / rate("QueuedReportsV2"), handoff, "ns", "one thread's write seen by another");
    const double bareWrite = 1e9 / rate("BareWritesV2");
    PrintNote("a bare writeOutput, followed as the queued reports are, takes " + Number(bareWrite) + " ns, " +
              (bareWrite < handoff ? "less" : "more") + " than one handoff (" + Number(handoff) + " ns)");
    PrintFigure("output throughput, v1 panel (feature reports, 1 ms pause each by design)", rate("QueuedReportsV1"),
                rate("BareWritesV1"), "reports/s", "bare setFeature loop");
    PrintFigure("one report whose first send fails, call to arrival",
                runs.Of("RetriedReport").secondsPerIteration * 1e3,
                runs.Of("BareRetriedWrite").secondsPerIteration * 1e3, "ms", "a failed then a successful bare write");
    return 0;
}
