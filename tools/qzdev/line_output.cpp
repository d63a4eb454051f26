#include "line_output.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {
// What a shell reports for a program that wrote into a pipe whose reader
// had gone (128 + the broken-pipe signal), so `qzdev monitor | head` ends
// the way other command-line programs do.
constexpr int kReaderGoneStatus = 141;
}  // namespace

void WriteLine(std::string line) {
    line += '\n';
    // The library's own trace lines go through stdio: empty its buffer first
    // so the order on the stream is the order of events.
    std::fflush(stdout);
    if (platform::WriteStandardOutput(line)) return;
    // Nobody takes the lines any more (the reader has gone, or the disk is
    // full): a session that only prints would otherwise run on unseen. The
    // process ends here, on whichever thread printed, without running exit
    // handlers while the library's threads still run.
    const int error = errno;
    if (error != EPIPE) std::fprintf(stderr, "qzdev: cannot write standard output: %s\n", std::strerror(error));
    std::_Exit(error == EPIPE ? kReaderGoneStatus : 1);
}

}  // namespace qzdev::tool
