#include "simulation.h"

#include <algorithm>

#include "platform/hid_bus.h"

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
    for (const auto& device : all) simulation.devices.push_back(simulation.bus->addDevice(device.model));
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

struct Event {
    double seconds;
    size_t file;
    int line;
    size_t device;
    const std::vector<uint8_t>* bytes;
};

std::vector<Event> TimedEvents(const Simulation& simulation) {
    std::vector<Event> events;
    for (size_t d = 0; d < simulation.recordings.size(); ++d)
        for (const auto& report : simulation.recordings[d].reports)
            events.push_back({report.seconds, simulation.fileOf[d], report.line, d, &report.bytes});
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        if (a.seconds != b.seconds) return a.seconds < b.seconds;
        if (a.file != b.file) return a.file < b.file;
        return a.line < b.line;
    });
    return events;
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
    for (const Event& event : TimedEvents(simulation)) {
        between();
        if (stop.requested()) return false;
        if (pace == Pace::Recorded &&
            stop.waitUntil(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                       std::chrono::duration<double>(event.seconds))))
            return false;
        const auto id = simulation.devices[event.device];
        simulation.bus->waitForUndeliveredBelow(id, kBacklog, kPatience);
        simulation.bus->queueInput(id, *event.bytes);
    }
    return true;
}

}  // namespace qzdev::tool
