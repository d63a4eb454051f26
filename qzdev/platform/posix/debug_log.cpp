/*
 * Writes diagnostics to stderr if QZDEV_DEBUG is set, even to nothing.
 */
#include "platform/debug_log.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

namespace qzdev {

bool DebugEnabled() {
    // Evaluated on the first call only; later environment changes have no effect.
    static const bool enabled = std::getenv("QZDEV_DEBUG") != nullptr;
    return enabled;
}

void DebugLog(const char* format, ...) {
    if (!DebugEnabled()) return;
    char line[1024];
    va_list args;
    va_start(args, format);
    // Longer messages are cut to 1023 characters.
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::fprintf(stderr, "qzdev: %s\n", line);
}

}  // namespace qzdev
