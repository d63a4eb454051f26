/*
 * Checks the words of `list`, sets up the simulated devices if there are any, and prints a line
 * per placed unit and, with --all, per other interface. Every word is checked before the library
 * starts, so a usage error ends the command without looking for devices. Here both printers run
 * between QZDEV_Init and QZDEV_Close; a live session also calls PrintUnitLines.
 */
#include "list_command.h"

#include "command_line.h"
#include "qzdev.h"
#include "simulation.h"
#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {
constexpr const char* kListHelp =
    "Usage: qzdev list [--all] [--simulate FILE]...\n"
    "Finds every unit attached and prints one line per placed unit:\n"
    "  unit <type> <index> path=<path> version=<M.mm> serial=<serial or -> connected=<0|1>\n"
    "With --all, also one line per HID interface that is no unit, and why:\n"
    "  other path=<path> node=<device file or -> vendor=<0xVVVV or -> product=<0xPPPP or ->: <why>\n"
    "Options:\n"
    "  --all            also list the HID interfaces that are no unit\n"
    "  --simulate FILE  run on the simulated bus with the devices of a recording\n"
    "                   file (repeatable; devices are added in the order given)\n"
    "  --help           show this help\n";
}  // namespace

void PrintUnitLines(std::ostream& out) {
    for (const UnitSummary& unit : ListUnits()) {
        // Paths and serials come from devices and recordings: never raw
        // control bytes on the user's terminal.
        // One write per line: input lines of units that already read may
        // come from their threads meanwhile, and must not land inside it.
        const std::string line =
            "unit " + std::to_string(unit.typeCode) + ' ' + std::to_string(unit.index) +
            " path=" + text::EscapedControlBytes(unit.devicePath) + " version=" + FormatVersion(unit.versionNumber) +
            " serial=" + (unit.serialNumber.empty() ? "-" : text::EscapedControlBytes(unit.serialNumber)) +
            " connected=" + (unit.connected ? "1" : "0") + '\n';
        out << line;
    }
    // A live session prints its input lines past this stream, so unit lines left in the buffer
    // could come out after them.
    out.flush();
}

namespace {

// Four digits, so 0x1AB prints as 0x01AB; an unknown id becomes a dash, which keeps the field
// filled.
std::string IdText(std::optional<uint16_t> id) {
    return id ? "0x" + text::HexNumber(*id, 4, text::HexCase::Upper) : std::string("-");
}

void PrintOtherInterfaceLines(std::ostream& out) {
    for (const SurveyedInterface& entry : SurveyInterfaces(*platform::SelectedBus())) {
        if (entry.unit) continue;
        // A dash stands for two cases: an interface without details, and details without a device
        // file.
        const std::string node = entry.details && !entry.details->node.empty() ? entry.details->node : "-";
        out << "other path=" << text::EscapedControlBytes(entry.path) << " node=" << text::EscapedControlBytes(node)
            << " vendor=" << IdText(entry.vendorId) << " product=" << IdText(entry.productId) << ": "
            << text::EscapedControlBytes(entry.whyNoUnit) << '\n';
    }
    out.flush();
}

}  // namespace

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments words(args);
    std::vector<std::string> simulate;
    bool all = false;
    while (!words.empty()) {
        const std::string word = words.take();
        // Words are handled in order and the first decisive one wins: `--all --help` prints the
        // help, `--bogus --help` is a usage error.
        if (IsHelp(word)) {
            out << kListHelp;
            return kExitOk;
        }
        if (word == "--all") {
            all = true;
            continue;
        }
        std::optional<std::string> file;
        if (words.option(word, "--simulate", file)) {
            // Reached by `--simulate` as the last word and by `--simulate=`, as option() leaves
            // both without a value.
            if (!file) return UsageError(err, "list", kSimulateNeedsFile);
            simulate.push_back(*file);
            continue;
        }
        return UsageError(err, "list", "unknown argument '" + text::Excerpt(word) + "'");
    }
    Simulation simulation;
    // Comes before QZDEV_Init so that the library starts with the simulated devices in place.
    if (!UseSimulateFiles(simulate, simulation, err)) return kExitUsage;
    QZDEV_Init(nullptr);
    PrintUnitLines(out);
    if (all) PrintOtherInterfaceLines(out);
    QZDEV_Close();
    return kExitOk;
}

}  // namespace qzdev::tool
