// The --simulate option: run the library on the simulated bus with the
// devices of recording files, in the order given.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/recording.h"
#include "platform/sim/sim_bus.h"

namespace qzdev::tool {

struct Simulation {
    std::shared_ptr<platform::sim::SimBus> bus;
    std::vector<platform::sim::SimDeviceId> devices;                 // in file order
    std::vector<platform::sim::RecordedDevice> recordings;           // parallel to devices
    std::vector<size_t> fileOf;                                      // parallel to devices
};

// Reads every file and makes the library use a simulated bus with their
// devices. False, with a message naming the file and line on `err`, when a
// file cannot be read; the library's bus is then left as it was.
bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err);

enum class Pace {
    AsRead,    // as fast as the devices' reports are read, never faster
    Recorded,  // at the recorded times, counted from the start of playing
};

// Ends a playing run early, from another thread.
class PlayStop {
public:
    void request();
    bool requested() const;
    // Waits until the time or a stop request; true when stopped.
    bool waitUntil(std::chrono::steady_clock::time_point when);

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    bool stop_ = false;
};

// Plays the timed lines of every recording, in time order (ties by file
// order, then line order): input reports into their devices, and the pulls
// and plugs of the devices. Reports played before a pull are read before
// the device goes, and after a plug a unit that read the device before is
// waited for before the device's next report. `between` runs before each
// line and once after the last. Returns false when stopped early.
bool PlayRecordedReports(const Simulation& simulation, Pace pace, PlayStop& stop,
                         const std::function<void()>& between = [] {});

}  // namespace qzdev::tool
