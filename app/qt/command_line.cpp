/*
 * Turns the program's arguments into one CommandLine and supplies the usage text. The arguments
 * are read from left to right in a single pass, and the first help, version or unknown argument
 * ends it, so what stands after that one is not looked at.
 */
#include "command_line.h"

namespace zephalchk {

CommandLine ParseCommandLine(const std::vector<std::string>& arguments) {
    CommandLine line;
    bool simulate = false;
    for (const std::string& argument : arguments) {
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == "--simulate") {
            // From here on, words without a leading dash are recording files: `--simulate a.rec
            // b.rec` yields two, while `a.rec --simulate` is an error at its first word.
            simulate = true;
        } else if (simulate && !argument.empty() && argument[0] != '-') {
            line.simulateFiles.push_back(argument);
        } else {
            line.action = CommandLine::Action::Error;
            line.error = "unknown argument: " + argument;
            return line;
        }
    }
    // Tested after the loop, since only then is it certain that no file followed.
    if (simulate && line.simulateFiles.empty()) {
        line.action = CommandLine::Action::Error;
        line.error = "--simulate needs at least one recording file";
    }
    return line;
}

std::string UsageText() {
    return "Usage: zephalchk [--simulate FILE...]\n"
           "Tests QZ-ZEPHAL autopilot panels: displays, knobs, switches, LEDs and brightness.\n"
           "\n"
           "  --simulate FILE...  run on simulated panels read from recording files\n"
           "                      (for example models/zephal-v2.rec) and show them in\n"
           "                      a window of virtual panels\n"
           "  --help              show this text\n"
           "  --version           show the program's version\n";
}

}  // namespace zephalchk
