#include "command_line.h"

namespace qzdev::tool {

bool IsHelp(const std::string& word) { return word == "--help" || word == "-h"; }

int UsageError(std::ostream& err, const std::string& command, const std::string& message) {
    err << "qzdev " << command << ": " << message << "\n"
        << "Try 'qzdev " << command << " --help'.\n";
    return kExitUsage;
}

}  // namespace qzdev::tool
