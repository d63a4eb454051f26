/*
 * Runs a live session that prints units, input and changes until it is interrupted, has counted
 * enough lines or runs out of time. The words are checked first; then the simulation, the session
 * and, with --simulate, a player that feeds in the recorded reports start in that order and stop
 * in reverse. The lines themselves are printed by the session's callbacks, while this thread waits
 * in Run.
 */
#include "monitor_command.h"

#include <charconv>
#include <cmath>

#include "command_line.h"
#include "list_command.h"
#include "live_session.h"
#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {

constexpr const char* kMonitorHelp =
    "Usage: qzdev monitor [--simulate FILE]... [--count N] [--timeout SECONDS]\n"
    "Prints the units found, then one line per input report and device change:\n"
    "  input <type> <index> <field>=<value> ...\n"
    "  change <type> <index> arrived|removed\n"
    "until Ctrl-C, N input lines or the timeout.\n"
    "Options:\n"
    "  --simulate FILE     run on the simulated bus with the devices of a recording\n"
    "                      file (repeatable); reports the devices receive are printed\n"
    "                      as: out <type> <index> feature|output <hex bytes>\n"
    "  --count N           stop after N input lines (exit 1 if the timeout comes first)\n"
    "  --timeout SECONDS   stop after this long (fractions allowed)\n"
    "  --help              show this help\n";

}  // namespace

int RunMonitorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments words(args);
    std::vector<std::string> simulate;
    std::optional<uint64_t> count;
    std::optional<double> timeout;
    while (!words.empty()) {
        const std::string word = words.take();
        if (IsHelp(word)) {
            out << kMonitorHelp;
            return kExitOk;
        }
        std::optional<std::string> value;
        if (words.option(word, "--simulate", value)) {
            if (!value) return UsageError(err, "monitor", kSimulateNeedsFile);
            simulate.push_back(*value);
        } else if (words.option(word, "--count", value)) {
            uint64_t n;
            // Zero is refused because the session takes a limit of 0 as no limit at all.
            if (!value || !ParseWholeNumber(*value, 1, UINT64_MAX, n))
                return UsageError(err, "monitor", NumberRangeProblem("--count", 1, UINT64_MAX));
            count = n;
        } else if (words.option(word, "--timeout", value)) {
            double seconds;
            if (!value || !ParseSeconds(*value, seconds))
                return UsageError(err, "monitor", "--timeout needs a number of seconds from 0 to 999999999");
            timeout = seconds;
        } else {
            return UsageError(err, "monitor", "unknown argument '" + text::Excerpt(word) + "'");
        }
    }

    Simulation simulation;
    if (!UseSimulateFiles(simulate, simulation, err)) return kExitUsage;
    // The session keeps a reference to `simulation`, so it is declared later and destroyed first.
    LiveSession session(simulation);
    // Set before Open: the limit is a plain field without a lock, and callbacks read it on other
    // threads once they are registered.
    if (count) session.setInputLimit(*count);
    if (!session.Open(true, err, &out)) return kExitFailed;

    std::optional<std::chrono::steady_clock::time_point> deadline;
    // Counted from here, so the time Open took is not included. Seconds stay below 1e9, at most
    // 1e18 ticks on a nanosecond clock, which fits in 64 signed bits.
    if (timeout)
        deadline = std::chrono::steady_clock::now() + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                          std::chrono::duration<double>(*timeout));
    // Simulated devices send their recorded reports at the recorded times.
    std::unique_ptr<platform::sim::RecordingPlayer> player;
    if (simulation.bus) {
        player = MakePlayer(simulation, platform::sim::PlayPace::Recorded);
        player->Start();
    }
    const LiveSession::End end = session.Run(deadline);
    // Stopped first, so that the player does not go on sending while the session closes.
    if (player) player->Stop();
    session.Close();
    // With `--count 5 --timeout 2` and three lines seen the status is 1; the same timeout without
    // a count gives 0, as does Ctrl-C.
    return end == LiveSession::End::Deadline && count ? kExitFailed : kExitOk;
}

}  // namespace qzdev::tool
