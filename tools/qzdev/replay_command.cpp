// qzdev replay: plays the timed input reports of recording files into the
// simulated bus, in time order, no faster than the units read them.
#include <thread>

#include "command_line.h"
#include "list_command.h"
#include "live_session.h"
#include "monitor_command.h"
#include "qzdev_internal.h"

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
        else if (word.size() > 1 && word[0] == '-')
            return UsageError(err, "replay", "unknown option '" + text::Excerpt(word) + "'");
        else files.push_back(word);
    }
    if (files.empty()) return UsageError(err, "replay", "no recording file given");

    Simulation simulation;
    if (!StartSimulation(files, simulation, err)) return kExitUsage;
    LiveSession session(simulation);
    if (!session.Open(true, err, &out)) return kExitFailed;

    // The device events of each pull and plug are handled before the next
    // line, so their change lines come in time order too.
    const std::unique_ptr<platform::sim::RecordingPlayer> player =
        MakePlayer(simulation, realtime ? platform::sim::PlayPace::Recorded : platform::sim::PlayPace::AsRead,
                   [&](const platform::sim::PlayStep& step) {
                       if (step.kind != platform::sim::PlayStep::Kind::Report) session.HandleEvents();
                   });
    // The player plays on this thread, which handles the device events; Ctrl-C
    // reaches it through a thread that stops it, since a signal handler may
    // not.
    std::thread stopper([&] {
        session.waitUntilStopped();
        player->Stop();
    });
    player->Play();
    session.finish();  // the stopper's wait ends when the play did
    stopper.join();
    session.Close();
    return kExitOk;
}

}  // namespace qzdev::tool
