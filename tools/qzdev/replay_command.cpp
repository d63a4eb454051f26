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

constexpr auto kPatience = std::chrono::seconds(10);

// The devices whose units read input, once their read threads have begun.
std::vector<size_t> ReadingDevices(const Simulation& simulation) {
    std::vector<size_t> reading;
    for (size_t d = 0; d < simulation.devices.size(); ++d) {
        const auto id = simulation.devices[d];
        const std::optional<UnitSummary> unit = FindUnitSummary(simulation.bus->pathOf(id));
        if (unit && unit->readsInput && simulation.bus->waitForReader(id, kPatience)) reading.push_back(d);
    }
    return reading;
}

// True once the units have decoded every report played to their devices.
bool AllHandled(const Simulation& simulation, const std::vector<size_t>& reading) {
    for (size_t d : reading) {
        const auto id = simulation.devices[d];
        const std::optional<UnitSummary> unit = FindUnitSummary(simulation.bus->pathOf(id));
        if (unit && unit->reportsParsed < simulation.bus->inputRead(id)) return false;
        if (simulation.bus->undeliveredInput(id) != 0) return false;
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

    const std::vector<size_t> reading = ReadingDevices(simulation);
    PlayStop stop;
    PlayRecordedReports(simulation, realtime ? Pace::Recorded : Pace::AsRead, stop,
                        [&] { session.HandleEvents(); });
    // Wait until what was read has reached the decoders (and so the callback).
    const auto giveUp = std::chrono::steady_clock::now() + kPatience;
    while (!AllHandled(simulation, reading) && std::chrono::steady_clock::now() < giveUp) {
        session.HandleEvents();
        for (auto id : simulation.devices) simulation.bus->waitForUndeliveredBelow(id, 1, std::chrono::milliseconds(10));
        std::this_thread::yield();
    }
    session.Close();
    return kExitOk;
}

}  // namespace qzdev::tool
