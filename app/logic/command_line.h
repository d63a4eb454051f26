// The command line of zephalchk.
#pragma once

#include <string>
#include <vector>

namespace zephalchk {

inline constexpr int kMaxSimulatedPanels = 4;

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    // Run on virtual panels: `simulateFiles` when recording files are
    // given, else `simulateCount` copies of the built-in panel model.
    bool simulate = false;
    int simulateCount = 1;
    std::vector<std::string> simulateFiles;
    bool logReports = false;  // print every report a simulated device receives
    std::string error;        // for Action::Error
};

// How to treat an argument that starts with a single dash and is none of
// ours: an error, or a toolkit option that the toolkit has not yet taken
// off the command line (it is skipped, with the word after it when that
// does not start with a dash, since it may be the option's value).
enum class ToolkitOptions { Refuse, Skip };

// Reads the arguments after the program name.
CommandLine ParseCommandLine(const std::vector<std::string>& arguments,
                             ToolkitOptions toolkitOptions = ToolkitOptions::Refuse);

// The two usage lines, and the whole help text that begins with them.
std::string UsageSynopsis();
std::string UsageText();

}  // namespace zephalchk
