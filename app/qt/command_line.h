// The command line of zephalchk.
#pragma once

#include <string>
#include <vector>

namespace zephalchk {

struct CommandLine {
    enum class Action { Run, Help, Version, Error };
    Action action = Action::Run;
    std::vector<std::string> simulateFiles;  // --simulate FILE...: run on virtual panels
    std::string error;                       // for Action::Error
};

// Reads the arguments after the program name (Qt's own options removed).
CommandLine ParseCommandLine(const std::vector<std::string>& arguments);

std::string UsageText();

}  // namespace zephalchk
