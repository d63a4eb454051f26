// qzdev panel: one call of an autopilot-panel function on one panel.
#include "panel_command.h"

#include <array>
#include <cctype>
#include <charconv>
#include <sstream>

#include "command_line.h"
#include "live_session.h"
#include "qzdev.h"
#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {

constexpr const char* kPanelHelp =
    "Usage: qzdev panel [--simulate FILE]... <index> <command> [args]\n"
    "Calls one autopilot-panel function on panel <index> (0 to 3) and prints its\n"
    "result as: result <value>. Queued reports are sent before the tool exits.\n"
    "Commands:\n"
    "  text <display 1-6> <text>        show text on a display\n"
    "  segs <display 1-6> <hex bytes>   set a display's segment bytes (3 bytes for\n"
    "                                   displays 1 and 6, 5 for the others), as\n"
    "                                   separate arguments or one: 0102030480\n"
    "  leds <mask>                      set the LED mask (decimal or 0x-hex)\n"
    "  brightness <level>               set the brightness level (0 to 15)\n"
    "  inputs                           read and clear the knob steps, read the switches\n"
    "  count                            count the connected panels\n"
    "Options:\n"
    "  --simulate FILE  run on the simulated bus with the devices of a recording\n"
    "                   file (repeatable); reports sent are printed as out lines\n"
    "  --help           show this help\n";

using TextFunction = int (*)(int, const char*);
using SegsFunction = int (*)(int, const uint8_t*);

// One display of the panel. `segs` takes a bare pointer without a length, so `segmentCount` is
// what Check holds the user's bytes against before the call.
struct Display {
    TextFunction text;
    SegsFunction segs;
    size_t segmentCount;
};

// Indexed by display number minus 1, so the order of the rows is what the numbers in the help
// mean: display 1 is the first row with 3 bytes, display 2 the second with 5.
constexpr std::array<Display, 6> kDisplays = {{
    {QZDEV_ZephalSetCrsLText, QZDEV_ZephalSetCrsLSegs, 3},
    {QZDEV_ZephalSetSpdText, QZDEV_ZephalSetSpdSegs, 5},
    {QZDEV_ZephalSetHdgText, QZDEV_ZephalSetHdgSegs, 5},
    {QZDEV_ZephalSetAltText, QZDEV_ZephalSetAltSegs, 5},
    {QZDEV_ZephalSetVSText, QZDEV_ZephalSetVSSegs, 5},
    {QZDEV_ZephalSetCrsRText, QZDEV_ZephalSetCrsRSegs, 3},
}};

// A whole number in decimal, or hex with 0x.
template <class T>
bool ParseNumber(const std::string& text, T& value) {
    // Decimal unless there is a digit after the prefix: `0x1F` gives 31 and `010` gives 10. A bare
    // `0x` stays decimal, stops at the x and is refused below.
    int base = 10;
    size_t skip = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        base = 16;
        skip = 2;
    }
    const char* end = text.data() + text.size();
    auto [at, ec] = std::from_chars(text.data() + skip, end, value, base);
    // The whole text has to be used up, so `12a` fails although `value` already holds 12; use
    // `value` only on true. Overflow and empty text fail through `ec`. A minus sign is accepted
    // only when T is signed.
    return ec == std::errc() && at == end && skip < text.size() && !text.empty();
}

// Panel indices the tool passes on; the library answers 1 for those
// beyond its slots.
constexpr int kMaxIndex = 2147483647;
// The brightness levels a panel shows; the function itself masks to 4 bits,
// so 16 would silently show level 0.
constexpr int kMaxBrightness = 15;

// What the panel command is asked to do, checked before the library starts.
struct Request {
    int index = 0;
    std::string command;
    // The words after the command; for text and segs the first of them is the display number.
    std::vector<std::string> args;
    // Filled by the check:
    uint32_t number = 0;            // leds mask, brightness level or display
    std::vector<uint8_t> segments;  // segs
};

// Relies on Check having passed: it indexes `kDisplays` and `args` without testing them again, and
// takes any command not named here as text or segs. Returns the library's own result unchanged.
int Call(const Request& request, std::ostream& out) {
    const int index = request.index;
    // Counts all panels, so the index is required on the command line but not used.
    if (request.command == "count") return QZDEV_ZephalGetCount();
    if (request.command == "inputs") {
        int16_t steps[6] = {};
        uint32_t switches = 0;
        const int result =
            QZDEV_ZephalGetInputs(index, &steps[0], &steps[1], &steps[2], &steps[3], &steps[4], &steps[5], &switches);
        std::ostringstream line;
        line << "inputs crsLDelta=" << steps[0] << " spdDelta=" << steps[1] << " hdgDelta=" << steps[2]
             << " altDelta=" << steps[3] << " vsDelta=" << steps[4] << " crsRDelta=" << steps[5]
             << " switches=" << switches << '\n';
        // Printed before the result is returned, so this line comes ahead of the "result" line.
        out << line.str() << std::flush;
        return result;
    }
    if (request.command == "leds") return QZDEV_ZephalSetLEDs(index, request.number);
    if (request.command == "brightness") return QZDEV_ZephalSetBrightness(index, static_cast<int>(request.number));
    // Check has limited the number to 1 to 6, so the index is 0 to 5.
    const Display& target = kDisplays[request.number - 1];
    if (request.command == "text") return target.text(index, request.args[1].c_str());
    return target.segs(index, request.segments.data());
}

// Checks the command and its arguments and fills what the call needs; an
// empty text when they are good.
std::string Check(Request& request) {
    // Besides judging the words it stores what it parsed: `number` for leds, brightness, text and
    // segs, and `segments` for segs. Call reads these fields, so it must not run on a request that
    // was refused.
    const auto& args = request.args;
    const std::string& command = request.command;
    auto count = [&](size_t n) { return args.size() == n; };
    if (command == "count" || command == "inputs") return count(0) ? "" : command + " takes no arguments";
    if (command == "leds") {
        // The count is tested first, as `args[0]` does not exist when no argument was given.
        return count(1) && ParseNumber(args[0], request.number)
                   ? ""
                   : "leds needs a mask from 0 to 0xFFFFFFFF (decimal or 0x-hex)";
    }
    if (command == "brightness") {
        return count(1) && ParseNumber(args[0], request.number) && request.number <= kMaxBrightness
                   ? ""
                   : "brightness needs a level from 0 to " + std::to_string(kMaxBrightness);
    }
    // From here on only text and segs are left, and both start with a display number.
    if (command != "text" && command != "segs") return "unknown panel command '" + text::Excerpt(command) + "'";
    if (args.empty() || !ParseNumber(args[0], request.number) || request.number < 1 || request.number > 6)
        return command + " needs a display from 1 to 6";
    if (command == "text") return count(2) ? "" : "text needs a display and one text argument";
    // The bytes as separate arguments or as one of hex text, as caps reads it.
    const size_t expected = kDisplays[request.number - 1].segmentCount;
    std::string hex;
    // Joined with spaces, so `01 02 03` as three arguments and `010203` as one go through the same
    // decoder.
    for (size_t i = 1; i < args.size(); ++i) hex += args[i] + ' ';
    text::HexTextFault fault;
    if (!text::DecodeHexWords(hex, hex.size(), request.segments, fault)) return "segment bytes: " + fault.reason;
    // Needed because the library call gets no length: four bytes for display 2 are refused here,
    // as it takes five.
    if (request.segments.size() != expected)
        return "display " + std::to_string(request.number) + " takes exactly " + std::to_string(expected) +
               " segment bytes";
    return "";
}

}  // namespace

int RunPanelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments words(args);
    std::vector<std::string> simulate;
    std::vector<std::string> positional;
    while (!words.empty()) {
        const std::string word = words.take();
        // Help is looked for only up to the command word, so `panel 0 text 1 --help` shows
        // "--help" on the display.
        if (positional.size() < 2 && IsHelp(word)) {
            out << kPanelHelp;
            return kExitOk;
        }
        std::optional<std::string> file;
        // Options count only before the panel index; everything after it belongs to the panel
        // command, even a word that starts with a dash.
        if (positional.empty() && words.option(word, "--simulate", file)) {
            if (!file) return UsageError(err, "panel", kSimulateNeedsFile);
            simulate.push_back(*file);
        } else if (positional.empty() && word.size() > 1 && word[0] == '-' &&
                   !std::isdigit(static_cast<unsigned char>(word[1]))) {
            // A dash before a digit does not lead here: `-1` goes on as the index and gets the
            // message about its range.
            return UsageError(err, "panel", "unknown option '" + text::Excerpt(word) + "'");
        } else {
            positional.push_back(word);
        }
    }
    if (positional.size() < 2) return UsageError(err, "panel", "needs a panel index and a command");
    Request request;
    // The index is parsed as a signed int, so `-1` parses and needs the second test, while
    // 2147483648 overflows and fails the first.
    if (!ParseNumber(positional[0], request.index) || request.index < 0)
        return UsageError(err, "panel",
                          "the panel index needs a number from 0 to " + std::to_string(kMaxIndex) + ", not '" +
                              text::Excerpt(positional[0]) + "'");
    request.command = positional[1];
    request.args.assign(positional.begin() + 2, positional.end());
    // Checked before the simulation and the library start, so a bad request sends nothing to a
    // panel.
    if (const std::string problem = Check(request); !problem.empty()) return UsageError(err, "panel", problem);

    Simulation simulation;
    if (!UseSimulateFiles(simulate, simulation, err)) return kExitUsage;
    LiveSession session(simulation);
    // Held before the call, since its reports may be received on another thread before the result
    // is printed.
    session.holdOutLines();
    // With `printInput` false Open has no path that returns false, so the result is not looked at.
    session.Open(false, err);
    const int result = Call(request, out);
    // Flushed before the release: the held lines do not go through `out`, and a result still in
    // its buffer could come out after them.
    out << "result " << result << '\n' << std::flush;
    session.releaseOutLines();
    session.Close();  // the queued reports are sent first
    // Zero whatever the library answered; the caller learns that from the "result" line.
    return kExitOk;
}

}  // namespace qzdev::tool
