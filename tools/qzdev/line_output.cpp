#include "line_output.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qzdev::tool {

void WriteLine(std::string line) {
    line += '\n';
    // The library's own trace lines go through stdio: empty its buffer first
    // so the order on the stream is the order of events.
    std::fflush(stdout);
    const char* at = line.data();
    size_t left = line.size();
    while (left > 0) {
        const ssize_t n = ::write(STDOUT_FILENO, at, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        at += n;
        left -= static_cast<size_t>(n);
    }
}

}  // namespace qzdev::tool
