// qzdev: the command-line tool of the library: list the units attached,
// watch and replay their input, read a report descriptor's capabilities.
#include <array>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

#include "caps_command.h"
#include "command_line.h"
#include "list_command.h"
#include "monitor_command.h"
#include "panel_command.h"
#include "record_command.h"

using namespace qzdev::tool;

namespace {

// One row of the command table: `run` gets the words after the command's name, and what it returns
// becomes the exit status of the process.
struct Command {
    std::string_view name;
    std::string_view summary;
    int (*run)(const std::vector<std::string>& args);
};

// These wrappers bind the standard streams and give the commands the one function type the table
// needs; the commands differ in signature, as record and caps also read standard input.
int RunList(const std::vector<std::string>& args) { return RunListCommand(args, std::cout, std::cerr); }
int RunMonitor(const std::vector<std::string>& args) { return RunMonitorCommand(args, std::cout, std::cerr); }
int RunReplay(const std::vector<std::string>& args) { return RunReplayCommand(args, std::cout, std::cerr); }
int RunPanel(const std::vector<std::string>& args) { return RunPanelCommand(args, std::cout, std::cerr); }
int RunRecord(const std::vector<std::string>& args) { return RunRecordCommand(args, std::cin, std::cout, std::cerr); }
int RunCaps(const std::vector<std::string>& args) { return RunCapsCommand(args, std::cin, std::cout, std::cerr); }

// The order of the rows is their order in the help; lookup goes by name. The size has to match the
// rows: a larger one would add a row with an empty name and a null `run`, which an empty first
// word would select.
constexpr std::array<Command, 6> kCommands = {{
    {"list", "list the units attached (or simulated)", RunList},
    {"monitor", "print input reports and device changes as they come", RunMonitor},
    {"replay", "play recordings into the simulated bus and print what comes out", RunReplay},
    {"panel", "call one autopilot-panel function on one panel", RunPanel},
    {"caps", "print the capabilities of a report descriptor", RunCaps},
    {"record", "record one HID interface into a recording file for a bug report", RunRecord},
}};

void PrintHelp(std::ostream& out) {
    out << "Usage: qzdev <command> [options]\n"
           "       qzdev --help | --version\n"
           "Commands:\n";
    // Pads names to a column of 10: `list` gets six spaces, `monitor` three. The subtraction is
    // unsigned, so a name longer than 10 would wrap round to a huge count.
    for (const Command& command : kCommands)
        out << "  " << command.name << std::string(10 - command.name.size(), ' ') << command.summary << '\n';
    out << "Run 'qzdev <command> --help' for a command's options. An option's value\n"
           "may follow it as the next word or after '=' (--simulate=FILE).\n";
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string> words(argv + 1, argv + argc);
    // Without a command the help is an error message, on standard error with status 2; when asked
    // for, it goes to standard output with status 0.
    if (words.empty()) {
        PrintHelp(std::cerr);
        return kExitUsage;
    }
    const std::string first = words.front();
    if (IsHelp(first)) {
        PrintHelp(std::cout);
        return kExitOk;
    }
    if (first == "--version") {
        std::cout << "qzdev " << QZDEV_VERSION_TEXT << '\n';
        return kExitOk;
    }
    for (const Command& command : kCommands) {
        if (command.name != first) continue;
        std::vector<std::string> rest(words.begin() + 1, words.end());
        // Taken only as the sole word: in `qzdev panel 0 text 1 --version` it is left to the
        // command, as the text to show.
        if (rest.size() == 1 && rest[0] == "--version") {
            std::cout << "qzdev " << QZDEV_VERSION_TEXT << '\n';
            return kExitOk;
        }
        return command.run(rest);
    }
    std::cerr << "qzdev: unknown command '" << first << "'\n";
    PrintHelp(std::cerr);
    return kExitUsage;
}
