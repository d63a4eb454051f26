// The panel check's dialog under a flood of input: four simulated autopilot
// panels each send 1000 input reports a second while the panel check's
// dialog runs (Linux: the Qt dialog on Qt's offscreen platform; Windows: the
// Win32 dialog from the program's resources). Measured on the GUI thread:
//   - the GUI queue depth: tasks posted by the input path and not yet run;
//   - the age of the state the controls show: at each apply of the knob
//     sliders and lamps, how long ago the report they now show was sent;
//   - the time from the flood's last report until the controls show it.
// The baseline for the ages is the same dialog fed gently (one panel, 20
// reports a second); the baseline for the queue depth is the most reports
// handled between two applies, which is what one task per report would
// have left waiting.
//
// Every report carries its panel and a sequence number in switch bits 0-1
// and 4-19, so the lamps tell which report they show.
#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "app_flood/flood_dialog.h"
#include "control_ids.h"
#include "panel_library.h"
#include "panel_reports.h"
#include "support/figures.h"
#include "support/sim_units.h"

namespace {

using Clock = std::chrono::steady_clock;
using qzdev::bench::Number;
using qzdev::bench::PrintFigure;
using qzdev::bench::PrintNote;
using qzdev::bench::Quantile;

constexpr int kPanels = 4;
constexpr int kFloodRate = 1000;  // reports per second and panel
constexpr auto kFloodTime = std::chrono::seconds(3);
constexpr int kGentleRate = 20;
constexpr auto kGentleTime = std::chrono::seconds(2);
constexpr int kSequences = 1 << 16;

uint32_t SwitchWord(int panel, int sequence) {
    return static_cast<uint32_t>(panel) | static_cast<uint32_t>(sequence % kSequences) << 4;
}

// Send times of every report, by panel and sequence number.
struct SendLog {
    std::array<std::vector<std::atomic<int64_t>>, kPanels> sentAt;
    SendLog() {
        for (auto& panel : sentAt) panel = std::vector<std::atomic<int64_t>>(kSequences);
    }
};

int64_t Now() { return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch()).count(); }

// What the dialog's GUI thread does with the input path's posts, counted,
// and the lamps read after each apply.
class Measurement {
public:
    explicit Measurement(const SendLog& log) : log_(log) {}

    // Any thread: the task the input path posts, wrapped.
    std::function<void()> Wrap(std::function<void()> task) {
        const int waiting = ++pending_;
        {
            std::lock_guard lock(mutex_);
            maxPending_ = std::max(maxPending_, waiting);
        }
        return [this, task = std::move(task)] {
            --pending_;
            task();
            Sample();
        };
    }

    // Set once the dialog exists, before the run.
    void Watch(qzdev::bench::FloodDialog& dialog) { dialog_ = &dialog; }

    // GUI thread: starts a measurement run.
    void Reset() {
        std::lock_guard lock(mutex_);
        ages_.clear();
        maxPending_ = 0;
        maxHandledBetweenApplies_ = 0;
        lastHandled_ = dialog_->logic().InputsHandled();
    }

    // The word the lamps show (bits 0 to 23).
    uint32_t ShownWord() const {
        uint32_t word = 0;
        for (int lamp = 0; lamp < zephalchk::kLampCount; ++lamp)
            if (dialog_->lampImage(lamp).first == zephalchk::LampSet::Lit) word |= 1u << lamp;
        return word;
    }

    std::vector<double> ages() const {
        std::lock_guard lock(mutex_);
        return ages_;
    }
    int maxPending() const {
        std::lock_guard lock(mutex_);
        return maxPending_;
    }
    uint64_t maxHandledBetweenApplies() const {
        std::lock_guard lock(mutex_);
        return maxHandledBetweenApplies_;
    }

private:
    void Sample() {
        const uint32_t word = ShownWord();
        const int panel = static_cast<int>(word & 0x3);
        const int sequence = static_cast<int>((word >> 4) & 0xFFFF);
        const int64_t sent = log_.sentAt[static_cast<size_t>(panel)][static_cast<size_t>(sequence)].load();
        const uint64_t handled = dialog_->logic().InputsHandled();
        std::lock_guard lock(mutex_);
        if (sent != 0) ages_.push_back(static_cast<double>(Now() - sent) / 1e6);
        maxHandledBetweenApplies_ = std::max(maxHandledBetweenApplies_, handled - lastHandled_);
        lastHandled_ = handled;
    }

    const SendLog& log_;
    qzdev::bench::FloodDialog* dialog_ = nullptr;
    std::atomic<int> pending_{0};
    mutable std::mutex mutex_;
    std::vector<double> ages_;
    int maxPending_ = 0;
    uint64_t maxHandledBetweenApplies_ = 0;
    uint64_t lastHandled_ = 0;
};

struct RunResult {
    std::vector<double> ages;
    int maxPending = 0;
    uint64_t maxHandledBetweenApplies = 0;
    double lastShownAfterMs = -1;
    uint64_t sent = 0;
    uint64_t handled = 0;
};

// Feeds `panels` panels at `rate` reports a second for `time` while the
// GUI thread runs, then sends one last report from panel 0 and waits until
// the lamps show it.
RunResult Run(qzdev::bench::FloodDialog& dialog, Measurement& measurement, qzdev::bench::SimulatedUnits& units,
              SendLog& log, int panels, int rate, std::chrono::milliseconds time, int& sequence) {
    measurement.Reset();
    const uint64_t handledBefore = dialog.logic().InputsHandled();
    std::atomic<bool> done{false};
    std::atomic<uint64_t> sent{0};
    const int first = sequence;
    const int perPanel = static_cast<int>(rate * time.count() / 1000);
    sequence += perPanel;
    std::vector<std::thread> feeders;
    for (int p = 0; p < panels; ++p) {
        feeders.emplace_back([&, p] {
            const auto period = std::chrono::nanoseconds(1'000'000'000 / rate);
            auto next = Clock::now();
            for (int n = 0; n < perPanel; ++n) {
                const int s = (first + n) % kSequences;
                log.sentAt[static_cast<size_t>(p)][static_cast<size_t>(s)].store(Now());
                ZephalInputState input{};
                input.crsLDelta = n % 2 ? 1 : -1;
                input.switches = SwitchWord(p, s);
                units.bus().queueInput(units.devices()[static_cast<size_t>(p)], zephalchk::MakePanelInputReport(input));
                sent.fetch_add(1);
                next += period;
                std::this_thread::sleep_until(next);
            }
        });
    }
    std::thread joiner([&] {
        for (auto& feeder : feeders) feeder.join();
        done.store(true);
    });
    while (!done.load()) dialog.ProcessEvents(5);
    joiner.join();

    // The last report: how long until the lamps show it.
    const int last = sequence++ % kSequences;
    const uint32_t lastWord = SwitchWord(0, last);
    log.sentAt[0][static_cast<size_t>(last)].store(Now());
    const auto lastSent = Clock::now();
    ZephalInputState input{};
    input.switches = lastWord;
    units.bus().queueInput(units.devices()[0], zephalchk::MakePanelInputReport(input));
    RunResult result;
    while (measurement.ShownWord() != lastWord && Clock::now() - lastSent < std::chrono::seconds(5))
        dialog.ProcessEvents(1);
    if (measurement.ShownWord() == lastWord)
        result.lastShownAfterMs = std::chrono::duration<double, std::milli>(Clock::now() - lastSent).count();
    result.ages = measurement.ages();
    result.maxPending = measurement.maxPending();
    result.maxHandledBetweenApplies = measurement.maxHandledBetweenApplies();
    result.sent = sent.load() + 1;
    result.handled = dialog.logic().InputsHandled() - handledBefore;
    return result;
}

}  // namespace

int main(int argc, char** argv) {
    qzdev::bench::UsePrivateInputMutex();

    std::vector<qzdev::platform::sim::SimDeviceModel> models(kPanels,
                                                             qzdev::bench::ModelFromRecording("zephal-v2.rec"));
    qzdev::bench::SimulatedUnits units(models);
    SendLog log;
    zephalchk::QzdevPanelLibrary library;
    Measurement measurement(log);
    const std::unique_ptr<qzdev::bench::FloodDialog> dialog = qzdev::bench::MakeFloodDialog(
        argc, argv, library, [&measurement](std::function<void()> task) { return measurement.Wrap(std::move(task)); });
    measurement.Watch(*dialog);

    RunResult gentle, flood;
    dialog->Run([&] {
        if (!units.WaitForReaders(std::chrono::seconds(10))) std::fprintf(stderr, "the panels are not read\n");
        int sequence = 1;
        gentle = Run(*dialog, measurement, units, log, 1, kGentleRate, kGentleTime, sequence);
        flood = Run(*dialog, measurement, units, log, kPanels, kFloodRate, kFloodTime, sequence);
    });

    PrintNote("4 panels x " + std::to_string(kFloodRate) + " reports/s for " +
              std::to_string(std::chrono::duration_cast<std::chrono::seconds>(kFloodTime).count()) +
              " s: " + std::to_string(flood.sent) + " sent, " + std::to_string(flood.handled) + " handled, " +
              std::to_string(flood.ages.size()) + " applies");
    PrintFigure("app_input_flood gui queue depth (max)", flood.maxPending,
                static_cast<double>(flood.maxHandledBetweenApplies), "tasks",
                "most reports handled between two applies");
    PrintFigure("app_input_flood shown state age p50", Quantile(flood.ages, 0.5), Quantile(gentle.ages, 0.5), "ms",
                "one panel at 20 reports/s");
    PrintFigure("app_input_flood shown state age p99", Quantile(flood.ages, 0.99), Quantile(gentle.ages, 0.99), "ms",
                "one panel at 20 reports/s");
    PrintFigure("app_input_flood shown state age max", Quantile(flood.ages, 1.0), Quantile(gentle.ages, 1.0), "ms",
                "one panel at 20 reports/s");
    PrintFigure("app_input_flood last report shown after", flood.lastShownAfterMs, gentle.lastShownAfterMs, "ms",
                "one panel at 20 reports/s");
    return flood.lastShownAfterMs < 0 ? 1 : 0;
}
