#include "simulation.h"

#include <algorithm>

#include "platform/hid_bus.h"
#include "platform/sim/recording_timeline.h"

namespace qzdev::tool {

bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err) {
    std::vector<platform::sim::RecordedDevice> all;
    std::vector<size_t> fileOf;
    for (const std::string& file : files) {
        std::vector<platform::sim::RecordedDevice> devices;
        platform::sim::RecordingError error;
        if (!platform::sim::ReadRecordingFile(file, devices, error)) {
            err << "qzdev: " << error.message() << "\n";
            return false;
        }
        for (auto& device : devices) {
            all.push_back(std::move(device));
            fileOf.push_back(static_cast<size_t>(&file - files.data()));
        }
    }
    simulation.bus = std::make_shared<platform::sim::SimBus>();
    for (const auto& device : all) {
        const auto id = simulation.bus->addDevice(device.model);
        // Pulled before the library looks: the device arrives at its first plug.
        if (!device.presentAtStart()) simulation.bus->unplug(id);
        simulation.devices.push_back(id);
    }
    simulation.recordings = std::move(all);
    simulation.fileOf = std::move(fileOf);
    platform::UseBus(simulation.bus);
    return true;
}

namespace {

// Reports waiting at a device at most while playing: well below what its
// buffer holds, so that none is lost.
constexpr size_t kBacklog = 16;
constexpr auto kPatience = std::chrono::seconds(10);

using platform::sim::PlayStep;

// What the player remembers of each device across a pull and a plug.
struct DeviceTurn {
    bool readBeforePull = false;   // a unit was reading the device when it was pulled
    bool awaitingReader = false;   // plugged again: its next report waits for the unit
};

// Runs on the playing thread.
void PlayStepOnBus(const Simulation& simulation, const PlayStep& step, DeviceTurn& turn) {
    platform::sim::SimBus& bus = *simulation.bus;
    const auto id = simulation.devices[step.device];
    switch (step.kind) {
    case PlayStep::Kind::Report:
        // Right after a plug the library has yet to restart the unit; a
        // report sent before then would be lost, as nobody reads the device.
        if (turn.awaitingReader) {
            bus.waitForReader(id, kPatience);
            turn.awaitingReader = false;
        }
        bus.waitForUndeliveredBelow(id, kBacklog, kPatience);
        bus.queueInput(id, *step.bytes);
        break;
    case PlayStep::Kind::Unplug:
        // Reports played before the pull reach the unit before it goes.
        turn.readBeforePull = bus.waitForReader(id, std::chrono::milliseconds(0));
        bus.waitForUndeliveredBelow(id, 1, kPatience);
        bus.unplug(id);
        break;
    case PlayStep::Kind::Plug:
        bus.plug(id);
        turn.awaitingReader = turn.readBeforePull;
        break;
    }
}

}  // namespace

void PlayStop::request() {
    {
        std::lock_guard lock(mutex_);
        stop_ = true;
    }
    changed_.notify_all();
}

bool PlayStop::requested() const {
    std::lock_guard lock(mutex_);
    return stop_;
}

bool PlayStop::waitUntil(std::chrono::steady_clock::time_point when) {
    std::unique_lock lock(mutex_);
    return changed_.wait_until(lock, when, [&] { return stop_; });
}

bool PlayRecordedReports(const Simulation& simulation, Pace pace, PlayStop& stop,
                         const std::function<void()>& between) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<DeviceTurn> turns(simulation.devices.size());
    for (const PlayStep& step : platform::sim::PlayOrder(simulation.recordings, simulation.fileOf)) {
        between();
        if (stop.requested()) return false;
        if (pace == Pace::Recorded &&
            stop.waitUntil(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(step.seconds))))
            return false;
        PlayStepOnBus(simulation, step, turns[step.device]);
    }
    between();  // the events of the last pull or plug
    return true;
}

}  // namespace qzdev::tool
