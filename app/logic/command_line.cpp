/*
 * Turns the words after the program name into one CommandLine and holds the help texts.
 * ParseCommandLine makes a single pass that sets flags and gathers the words belonging to
 * --simulate; what those words mean, a panel count or file names, is settled only after the pass,
 * when their number is known. Help, version and error results leave the pass at once, so the first
 * of them on the line wins and anything after it goes unread.
 */
#include "command_line.h"

#include <algorithm>
#include <cctype>

namespace zephalchk {

namespace {

bool IsNumber(const std::string& word) {
    return !word.empty() && std::all_of(word.begin(), word.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// A lone dash and words with two dashes do not count, so a mistyped long option is still refused
// in Skip mode.
bool IsToolkitStyleOption(const std::string& word) { return word.size() > 1 && word[0] == '-' && word[1] != '-'; }

CommandLine Failed(std::string error) {
    CommandLine line;
    line.action = CommandLine::Action::Error;
    line.error = std::move(error);
    return line;
}

}  // namespace

CommandLine ParseCommandLine(const std::vector<std::string>& arguments, ToolkitOptions toolkitOptions) {
    CommandLine line;
    std::vector<std::string> simulateWords;  // the words after --simulate
    bool inSimulate = false;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--help" || argument == "-h") {
            line.action = CommandLine::Action::Help;
            return line;
        }
        if (argument == "--version") {
            line.action = CommandLine::Action::Version;
            return line;
        }
        if (argument == "--simulate") {
            if (line.simulate) return Failed("--simulate given twice");
            line.simulate = true;
            inSimulate = true;
        } else if (argument == "--log-reports") {
            // Leaves inSimulate set: in --simulate --log-reports 3 the 3 is still the panel count.
            line.logReports = true;
        } else if (!argument.empty() && argument[0] != '-' && inSimulate) {
            simulateWords.push_back(argument);
        } else if (toolkitOptions == ToolkitOptions::Skip && IsToolkitStyleOption(argument)) {
            // Takes the next word as a possible value even after --simulate, so in --simulate -x 2
            // the 2 is not a panel count.
            if (i + 1 < arguments.size() && !arguments[i + 1].empty() && arguments[i + 1][0] != '-') ++i;
        } else {
            return Failed("unknown argument: " + argument);
        }
    }

    if (simulateWords.size() == 1 && IsNumber(simulateWords[0])) {
        // Only one digit can be in range: longer words are not read as numbers.
        const int count = simulateWords[0].size() == 1 ? simulateWords[0][0] - '0' : 0;
        // A count of 0 also stands for a longer word, so 12 and 04 are refused just like 0 and 5;
        // 1 to 4 pass.
        if (count < 1 || count > kMaxSimulatedPanels)
            return Failed("--simulate N takes 1 to " + std::to_string(kMaxSimulatedPanels) + " panels, not " +
                          simulateWords[0]);
        line.simulateCount = count;
    } else {
        // Also reached without words: the loop does nothing, the file list stays empty and
        // simulateCount keeps its default of 1. An all-digit word found here has company, as in
        // --simulate 2 a.rec.
        for (const std::string& word : simulateWords) {
            if (IsNumber(word))
                return Failed("--simulate takes a number of panels or recording files, not both (a file named " + word +
                              " is ./" + word + ")");
        }
        line.simulateFiles = std::move(simulateWords);
    }
    // Checked after the pass so that the two options may come in either order.
    if (line.logReports && !line.simulate) return Failed("--log-reports works only with --simulate");
    return line;
}

std::string UsageSynopsis() {
    return "Usage: zephalchk [--simulate [N | FILE...]] [--log-reports]\n"
           "       zephalchk --help | --version\n";
}

std::string UsageText() {
    return UsageSynopsis() +
           "Tests QZ-ZEPHAL autopilot panels: displays, knobs, switches, LEDs and brightness.\n"
           "Without options it works the panels attached to this machine.\n"
           "\n"
           "  --simulate          run on one virtual panel (the built-in panel model)\n"
           "  --simulate N        run on N virtual panels, 1 to 4\n"
           "  --simulate FILE...  run on the devices of recording files (for example\n"
           "                      models/zephal-v2.rec), playing their recorded input\n"
           "  --log-reports       print every report a simulated device receives, one\n"
           "                      line each: out <type> <unit> feature|output <hex bytes>\n"
           "  --help              show this text\n"
           "  --version           show the program's version\n"
           "\n"
           "Each virtual panel has a window of its own: its displays, LEDs and brightness,\n"
           "its knobs (buttons or the mouse wheel), its switches and its plug.\n";
}

}  // namespace zephalchk
