/*
 * Swaps standard output's descriptor for NUL until destruction.
 */
#include <fcntl.h>
#include <io.h>

#include <cstdio>

#include "faults/fault_support.h"

namespace qzdev::faults {

QuietStdout::QuietStdout() {
    // Text printed earlier leaves the buffer before the switch, so it is not lost to NUL.
    std::fflush(stdout);
    saved_ = _dup(_fileno(stdout));
    const int null = _open("NUL", _O_WRONLY);
    if (null >= 0) {
        _dup2(null, _fileno(stdout));
        _close(null);
    }
}

QuietStdout::~QuietStdout() {
    std::fflush(stdout);
    if (saved_ >= 0) {
        _dup2(saved_, _fileno(stdout));
        _close(saved_);
    }
}

}  // namespace qzdev::faults
