#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzdev::tool {

// qzdev panel [--simulate FILE]... <index> <command> [args]
int RunPanelCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qzdev::tool
