// Input latency: from the moment a simulated autopilot panel sends an input
// report to the moment the library's input callback runs, as a
// distribution, against a bare handoff of the same kind: a thread that waits
// for a message beside a stop event as a unit's read thread does, reads it
// and signals, with no library in the path (POSIX: poll() on a SOCK_SEQPACKET
// socket pair and an eventfd; Windows: an overlapped ReadFile on a
// message-mode named pipe and an event, WaitForMultipleObjects).
//
// Reports go one at a time with a pause between them, so that each one finds
// the reading thread asleep in poll(), as a panel's reports a few
// milliseconds apart do. The two paths take turns in blocks, so that a change
// in the machine's load shows in both.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <semaphore>
#include <string>
#include <thread>
#include <vector>

#include "qzdev.h"
#include "support/bare_io.h"
#include "support/figures.h"
#include "support/sim_units.h"

namespace {

using Clock = std::chrono::steady_clock;
using qzdev::bench::Number;
using qzdev::bench::Quantile;

constexpr int kSamplesPerPath = 20000;
constexpr int kBlock = 500;
constexpr int kWarmUp = 200;
constexpr std::chrono::microseconds kGap{200};
constexpr std::chrono::seconds kLostAfter{1};

int64_t NowNanoseconds() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count();
}

// The receiving end shared by both paths: the reading thread stamps the
// arrival and wakes the sender.
struct Arrivals {
    std::atomic<int64_t> sentAt{0};
    std::atomic<bool> keep{false};
    std::vector<double> microseconds;  // appended by the reading thread; read once it is quiet
    std::binary_semaphore arrived{0};

    // Runs on the reading thread.
    void Arrive() {
        const int64_t now = NowNanoseconds();
        if (keep.load(std::memory_order_acquire))
            microseconds.push_back(static_cast<double>(now - sentAt.load(std::memory_order_acquire)) / 1000.0);
        arrived.release();
    }
};

Arrivals* g_libraryArrivals = nullptr;

// The input callback; runs on the panel's read thread.
int OnInput(int, uint16_t, const void*) {
    g_libraryArrivals->Arrive();
    return 0;
}

// Sends one report through `send` and waits for its arrival; false when it
// never arrived.
template <class Send>
bool Sample(Arrivals& arrivals, bool keep, Send send) {
    std::this_thread::sleep_for(kGap);
    arrivals.keep.store(keep, std::memory_order_release);
    arrivals.sentAt.store(NowNanoseconds(), std::memory_order_release);
    send();
    return arrivals.arrived.try_acquire_for(kLostAfter);
}

void PrintDistribution(const char* what, const std::vector<double>& us) {
    std::printf("%-44s p50 %8s  p90 %8s  p99 %8s  p99.9 %8s  max %8s  (us, %zu reports)\n", what,
                Number(Quantile(us, 0.5)).c_str(), Number(Quantile(us, 0.9)).c_str(),
                Number(Quantile(us, 0.99)).c_str(), Number(Quantile(us, 0.999)).c_str(),
                Number(Quantile(us, 1.0)).c_str(), us.size());
}

}  // namespace

int main() {
    std::printf("bench_input_latency: queueInput on a simulated v2 autopilot panel -> input callback\n");
    qzdev::bench::UsePrivateInputMutex();

    Arrivals library, bare;
    library.microseconds.reserve(kSamplesPerPath);
    bare.microseconds.reserve(kSamplesPerPath);
    g_libraryArrivals = &library;

    qzdev::bench::SimulatedUnits units({qzdev::bench::ModelFromRecording("zephal-v2.rec")});
    QZDEV_Init(nullptr);
    if (QZDEV_SetInputCallback(OnInput) != 1 || !units.WaitForReaders(std::chrono::seconds(10))) {
        std::fprintf(stderr, "the panel's unit did not start reading\n");
        return 2;
    }
    const qzdev::platform::sim::SimDeviceId panel = units.devices().front();
    qzdev::bench::WaitingReadThread handoff([&bare] { bare.Arrive(); });

    int lost = 0;
    uint8_t step = 0;
    auto libraryReport = [&] {
        std::vector<uint8_t> report = {1, ++step, 0, 0, 0, 0, 0, 0};  // report ID 1, then the steps
        return report;
    };
    for (int i = 0; i < kWarmUp; ++i) {
        std::vector<uint8_t> report = libraryReport();
        lost += !Sample(library, false, [&] { units.bus().queueInput(panel, std::move(report)); });
        report = libraryReport();
        lost += !Sample(bare, false, [&] { handoff.Send(report); });
    }
    for (int block = 0; block < 2 * kSamplesPerPath / kBlock; ++block) {
        for (int i = 0; i < kBlock; ++i) {
            std::vector<uint8_t> report = libraryReport();
            if (block % 2 == 0)
                lost += !Sample(library, true, [&] { units.bus().queueInput(panel, std::move(report)); });
            else lost += !Sample(bare, true, [&] { handoff.Send(report); });
        }
    }
    QZDEV_Close();

    PrintDistribution("library (queueInput -> input callback)", library.microseconds);
    PrintDistribution("baseline (send -> bare waiting thread)", bare.microseconds);
    if (lost > 0) std::printf("reports that never arrived: %d\n", lost);
    const std::string baseline = std::string("bare ") + qzdev::bench::kBareCalls.waitingRead;
    qzdev::bench::PrintFigure("input latency p50", Quantile(library.microseconds, 0.5),
                              Quantile(bare.microseconds, 0.5), "us", baseline);
    qzdev::bench::PrintFigure("input latency p99", Quantile(library.microseconds, 0.99),
                              Quantile(bare.microseconds, 0.99), "us", baseline);
    return lost > 0 ? 1 : 0;
}
