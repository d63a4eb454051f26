#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzdev::tool {

// qzdev monitor [--simulate FILE]... [--count N] [--timeout SECONDS]
int RunMonitorCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// qzdev replay [--realtime] FILE...
int RunReplayCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace qzdev::tool
