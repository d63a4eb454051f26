// Standard output for the library's trace lines, and whether standard input
// is a terminal.
#pragma once

#include <string_view>

namespace qzdev::platform {

// Writes `text` to the process's standard output and flushes it, on any
// thread. A reader that has gone away (a closed pipe) loses the text and
// nothing else: the write never raises the broken-pipe signal for the
// process, and the process's own signal dispositions stay as they are.
// False when the text could not be written, errno telling why (EPIPE on
// every system when the reader has gone).
bool WriteStandardOutput(std::string_view text);

// For threads the library owns, at their start: the broken-pipe signal is
// kept from this thread for good (a client's callback that runs here gets
// the failed write instead), so that WriteStandardOutput needs no signal
// handling per line on it.
void KeepBrokenPipeFromThisThread();

// True when standard input is a terminal: what is typed there is echoed,
// line end included, and an answer read from a pipe or file is not.
bool StandardInputIsTerminal();

}  // namespace qzdev::platform
