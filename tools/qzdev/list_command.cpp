#include "list_command.h"

#include "command_line.h"
#include "qzdev.h"
#include "simulation.h"
#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {
constexpr const char* kListHelp =
    "Usage: qzdev list [--simulate FILE]...\n"
    "Finds every unit attached and prints one line per placed unit:\n"
    "  unit <type> <index> path=<path> version=<M.mm> serial=<serial or -> connected=<0|1>\n"
    "Options:\n"
    "  --simulate FILE  run on the simulated bus with the devices of a recording\n"
    "                   file (repeatable; devices are added in the order given)\n"
    "  --help           show this help\n";
}  // namespace

void PrintUnitLines(std::ostream& out) {
    for (const UnitSummary& unit : ListUnits()) {
        // Paths and serials come from devices and recordings: never raw
        // control bytes on the user's terminal.
        out << "unit " << unit.typeCode << ' ' << unit.index << " path=" << text::EscapedControlBytes(unit.devicePath)
            << " version=" << FormatVersion(unit.versionNumber)
            << " serial=" << (unit.serialNumber.empty() ? "-" : text::EscapedControlBytes(unit.serialNumber))
            << " connected=" << (unit.connected ? 1 : 0) << '\n';
    }
    out.flush();
}

int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    Arguments words(args);
    std::vector<std::string> simulate;
    while (!words.empty()) {
        const std::string word = words.take();
        if (IsHelp(word)) {
            out << kListHelp;
            return kExitOk;
        }
        std::optional<std::string> file;
        if (words.option(word, "--simulate", file)) {
            if (!file) return UsageError(err, "list", "--simulate needs a recording file");
            simulate.push_back(*file);
            continue;
        }
        return UsageError(err, "list", "unknown argument '" + text::Excerpt(word) + "'");
    }
    Simulation simulation;
    if (simulate.empty() ? !CheckSimulateSetting(err) : !StartSimulation(simulate, simulation, err)) return kExitUsage;
    QZDEV_Init(nullptr);
    PrintUnitLines(out);
    QZDEV_Close();
    return kExitOk;
}

}  // namespace qzdev::tool
