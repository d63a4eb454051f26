// Windows has no broken-pipe signal: a write to a pipe whose reader has gone
// fails, and the text is lost.
#include "platform/standard_output.h"

#include <io.h>
#include <windows.h>

#include <cerrno>
#include <cstdio>

namespace qzdev::platform {

bool WriteStandardOutput(std::string_view text) {
    SetLastError(ERROR_SUCCESS);
    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;
    if (written && flushed) return true;
    // The C runtime calls a pipe whose reader closed it (ERROR_NO_DATA) an
    // invalid argument; it is the broken pipe of other systems.
    const DWORD error = GetLastError();
    if (error == ERROR_NO_DATA || error == ERROR_BROKEN_PIPE) errno = EPIPE;
    return false;
}

void KeepBrokenPipeFromThisThread() {}

bool StandardInputIsTerminal() { return _isatty(_fileno(stdin)) != 0; }

}  // namespace qzdev::platform
