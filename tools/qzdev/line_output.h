// Lines of the tool that may come from several threads at once (input
// callbacks on read threads, sends on write threads): each line is written
// whole with one write and reaches the reader at once.
#pragma once

#include <string>

namespace qzdev::tool {

void WriteLine(std::string line);

}  // namespace qzdev::tool
