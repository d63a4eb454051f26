#include "line_output.h"

#include <cstdio>

#include "qzdev_internal.h"

namespace qzdev::tool {

void WriteLine(std::string line) {
    line += '\n';
    // The library's own trace lines go through stdio: empty its buffer first
    // so the order on the stream is the order of events.
    std::fflush(stdout);
    platform::WriteStandardOutput(line);
}

}  // namespace qzdev::tool
