// qzdev replay: plays the timed input reports of recording files into the
// simulated bus, in time order, no faster than the units read them.
#include <algorithm>
#include <thread>

#include "command_line.h"
#include "list_command.h"
#include "live_session.h"
#include "monitor_command.h"
#include "unit_listing.h"

namespace qzdev::tool {

namespace {

constexpr const char* kReplayHelp =
    "Usage: qzdev replay [--realtime] FILE...\n"
    "Runs the library on the simulated bus with the devices of the recording files\n"
    "and plays every timed report of every file in time order (ties by file, then\n"
    "line), as fast as the units read them. Prints the units, then input, change and\n"
    "out lines as 'qzdev monitor' does; ends once every report read has been handled.\n"
    "Options:\n"
    "  --realtime  keep the recorded timing\n"
    "  --help      show this help\n";

// Reports waiting at a device at most; well below what its buffer holds, so
// that none is lost.
constexpr size_t kBacklog = 16;
constexpr auto kPatience = std::chrono::seconds(10);

struct Event {
    double seconds;
    size_t file;  // index into the devices, which keep file order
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

// True once every report that the devices' handles read has been decoded.
bool AllHandled(const Simulation& simulation) {
    for (size_t d = 0; d < simulation.devices.size(); ++d) {
        const auto id = simulation.devices[d];
        if (simulation.bus->undeliveredInput(id) != 0) return false;
        const std::optional<uint64_t> parsed = ReportsParsedAt(simulation.bus->pathOf(id));
        if (parsed && *parsed < simulation.bus->inputRead(id)) return false;
    }
    return true;
}

}  // namespace

int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments words(args);
    std::vector<std::string> files;
    bool realtime = false;
    while (!words.empty()) {
        const std::string word = words.take();
        if (IsHelp(word)) {
            out << kReplayHelp;
            return kExitOk;
        }
        if (word == "--realtime") realtime = true;
        else if (word.size() > 1 && word[0] == '-') return UsageError(err, "replay", "unknown option '" + word + "'");
        else files.push_back(word);
    }
    if (files.empty()) return UsageError(err, "replay", "no recording file given");

    Simulation simulation;
    if (!StartSimulation(files, simulation, err)) return kExitUsage;
    LiveSession session(simulation);
    session.Open(true);
    PrintUnitLines(out);

    const auto start = std::chrono::steady_clock::now();
    for (const Event& event : TimedEvents(simulation)) {
        session.HandleEvents();
        if (realtime)
            std::this_thread::sleep_until(start + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                      std::chrono::duration<double>(event.seconds)));
        const auto id = simulation.devices[event.device];
        simulation.bus->waitForUndeliveredBelow(id, kBacklog, kPatience);
        simulation.bus->queueInput(id, *event.bytes);
    }
    // Wait until what was read has reached the decoders (and so the callback).
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!AllHandled(simulation) && std::chrono::steady_clock::now() < giveUp) {
        session.HandleEvents();
        for (auto id : simulation.devices) simulation.bus->waitForUndeliveredBelow(id, 1, std::chrono::milliseconds(10));
        std::this_thread::yield();
    }
    session.Close();
    return kExitOk;
}

}  // namespace qzdev::tool
