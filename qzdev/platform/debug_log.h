// Diagnostics beyond the trace lines: written to standard error, and only
// when the environment variable QZDEV_DEBUG is set.
#pragma once

namespace qzdev {

bool DebugEnabled();
void DebugLog(const char* format, ...) __attribute__((format(printf, 1, 2)));

}  // namespace qzdev
