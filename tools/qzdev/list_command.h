#pragma once

#include <ostream>
#include <string>
#include <vector>

namespace qzdev::tool {

// qzdev list [--simulate FILE]...
int RunListCommand(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

// The "unit ..." lines of every placed unit.
void PrintUnitLines(std::ostream& out);

}  // namespace qzdev::tool
