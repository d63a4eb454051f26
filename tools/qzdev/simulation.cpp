#include "simulation.h"

#include <algorithm>
#include <optional>
#include <thread>

#include "platform/hid_bus.h"
#include "platform/sim/recording_timeline.h"
#include "unit_listing.h"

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

// Whether a unit reading input owns the device's path now. Any thread.
bool ReadByAUnit(const Simulation& simulation, platform::sim::SimDeviceId id) {
    const std::optional<UnitSummary> unit = FindUnitSummary(simulation.bus->pathOf(id));
    return unit && unit->readsInput && unit->connected;
}

// Waits until the unit that reads the device, if any, has decoded every
// report the device sent (or the patience runs out, or playing is
// stopped). Runs on the playing thread.
void WaitUntilDecoded(const Simulation& simulation, platform::sim::SimDeviceId id, const PlayStop& stop) {
    platform::sim::SimBus& bus = *simulation.bus;
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < giveUp && !stop.requested()) {
        const std::optional<UnitSummary> unit = FindUnitSummary(bus.pathOf(id));
        if (!unit || !unit->readsInput || !bus.present(id)) return;
        if (bus.undeliveredInput(id) == 0 && unit->reportsParsed >= bus.inputRead(id)) return;
        // Read, not yet decoded: a moment on the read thread.
        if (!bus.waitForUndeliveredBelow(id, 1, std::chrono::milliseconds(10)) || bus.undeliveredInput(id) == 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
}

// What the player remembers of each device across a pull and a plug.
struct DeviceTurn {
    bool readBeforePull = false;  // a unit was reading the device when it was pulled
    bool plugged = false;         // plugged in since its last report
};

// Runs on the playing thread.
void PlayStepOnBus(const Simulation& simulation, const PlayStep& step, DeviceTurn& turn, const PlayStop& stop) {
    platform::sim::SimBus& bus = *simulation.bus;
    const auto id = simulation.devices[step.device];
    switch (step.kind) {
    case PlayStep::Kind::Report:
        // Right after a plug the library may not have restarted (or made)
        // the unit yet; a report sent before it reads would be lost.
        if (turn.plugged && (turn.readBeforePull || ReadByAUnit(simulation, id))) bus.waitForReader(id, kPatience);
        turn.plugged = false;
        bus.waitForUndeliveredBelow(id, kBacklog, kPatience);
        bus.queueInput(id, *step.bytes);
        break;
    case PlayStep::Kind::Unplug:
        // What was played before the pull reaches the callback first.
        turn.readBeforePull = bus.waitForReader(id, std::chrono::milliseconds(0));
        WaitUntilDecoded(simulation, id, stop);
        bus.unplug(id);
        break;
    case PlayStep::Kind::Plug:
        bus.plug(id);
        turn.plugged = true;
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
        PlayStepOnBus(simulation, step, turns[step.device], stop);
    }
    between();  // the events of the last pull or plug
    // Units that came while playing are no less waited for than those
    // found at the start.
    for (const auto id : simulation.devices) WaitUntilDecoded(simulation, id, stop);
    return true;
}

}  // namespace qzdev::tool
