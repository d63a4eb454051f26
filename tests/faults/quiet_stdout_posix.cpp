/*
 * Points standard output at the null device, then restores it from a duplicate.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

#include "faults/fault_support.h"

namespace qzdev::faults {

QuietStdout::QuietStdout() {
    std::fflush(stdout);
    saved_ = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
    if (null >= 0) {
        dup2(null, STDOUT_FILENO);
        close(null);
    }
}

QuietStdout::~QuietStdout() {
    // Flushed before restoring, so text still buffered goes to the null device.
    std::fflush(stdout);
    if (saved_ >= 0) {
        dup2(saved_, STDOUT_FILENO);
        close(saved_);
    }
}

}  // namespace qzdev::faults
