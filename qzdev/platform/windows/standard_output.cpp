// Windows has no broken-pipe signal: a write to a pipe whose reader has gone
// fails, and the text is lost.
#include "platform/standard_output.h"

#include <io.h>

#include <cstdio>

namespace qzdev::platform {

bool WriteStandardOutput(std::string_view text) {
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    return written && flushed;
}

void KeepBrokenPipeFromThisThread() {}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace qzdev::platform
