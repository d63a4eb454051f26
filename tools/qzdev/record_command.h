#pragma once

#include <istream>
#include <ostream>
#include <string>
#include <vector>

namespace qzdev::tool {

// qzdev record [--duration SECONDS] [--output FILE] [--force] [--simulate FILE]... [DEVICE]
// Standard output is the recording unless --output names a file: `out`
// takes the help alone.
int RunRecordCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out, std::ostream& err);

}  // namespace qzdev::tool
