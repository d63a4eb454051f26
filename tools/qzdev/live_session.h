// What `monitor`, `replay` and `panel` share: the library initialised with
// device events, callbacks that print "input" and "change" lines, the "out"
// lines of reports that simulated devices receive (those of --simulate or
// of QZDEV_SIMULATE), and an event loop that ends on Ctrl-C, on a count of
// input lines or on a deadline.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "qzdev_internal.h"
#include "simulation.h"

namespace qzdev::tool {

class LiveSession {
public:
    // `simulation` may be empty (no bus): the real platform is used.
    explicit LiveSession(Simulation& simulation);
    ~LiveSession();
    LiveSession(const LiveSession&) = delete;
    LiveSession& operator=(const LiveSession&) = delete;

    // QZDEV_Init with events, then the callbacks. `printInput`: print
    // "input" and "change" lines (monitor, replay); false, said on `err`,
    // when the input callback cannot be registered then. `unitLines`: where
    // the unit lines go, printed before the callbacks are registered, since
    // devices that wait for a program's input callback (QZDEV_SIMULATE)
    // start sending as soon as it is there.
    bool Open(bool printInput, std::ostream& err, std::ostream* unitLines = nullptr);
    void Close();

    // While held, "out" lines wait and are printed in order on release, so
    // that a command's own line can come before what its call sent.
    void holdOutLines();
    void releaseOutLines();

    // Stop after this many input lines (monitor --count).
    void setInputLimit(uint64_t limit) { inputLimit_ = limit; }
    uint64_t inputLines() const { return inputLines_.load(); }

    enum class End { Interrupted, CountReached, Deadline, Finished };
    // Runs the event loop until Ctrl-C, the input limit, the deadline or
    // `finish()`. Controlling thread.
    End Run(std::optional<std::chrono::steady_clock::time_point> deadline);
    // Handles pending device events without waiting. Controlling thread.
    void HandleEvents();
    // Ends Run from any thread.
    void finish();
    // Blocks until Ctrl-C or finish(). Any thread.
    void waitUntilStopped() const { stop_.wait(); }

private:
    static int OnInput(int type, uint16_t index, const void* record);
    static int OnChange(int type, uint16_t index, int event);
    void PrintReceived(platform::sim::SimDeviceId device, const platform::sim::SimReceivedReport& report);

    Simulation& simulation_;
    // The simulated bus whose received reports become "out" lines; null on
    // the real platform.
    std::shared_ptr<platform::sim::SimBus> observed_;
    platform::WakeEvent stop_;
    std::atomic<bool> finished_{false};
    std::atomic<bool> interrupted_{false};
    std::atomic<uint64_t> inputLines_{0};
    std::string inputLine_;  // the input line being printed; OnInput's alone
    uint64_t inputLimit_ = 0;  // 0: none
    std::mutex outMutex_;
    bool holdOut_ = false;
    std::vector<std::string> heldOut_;
    bool printInput_ = false;
    bool open_ = false;
};

}  // namespace qzdev::tool
