/*
 * Answers questions about the running process from /proc/self, the signal calls and a poll that
 * does not wait; the functions share no state.
 */
#include "support/test_system.h"

#include <dirent.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/hid_bus.h"

namespace qzdev::test {

namespace {

// Entries of a /proc/self directory.
size_t CountEntries(const char* directory) {
    // A directory that cannot be opened counts as 0, as an empty one does; "." and ".." are
    // skipped by their first character.
    size_t n = 0;
    if (DIR* dir = opendir(directory)) {
        while (const dirent* entry = readdir(dir)) n += entry->d_name[0] != '.';
        closedir(dir);
    }
    return n;
}

}  // namespace

void SetVariable(const char* name, const char* value) { setenv(name, value, 1); }
void UnsetVariable(const char* name) { unsetenv(name); }
const bool kEmptyVariablesKept = true;

size_t ThreadCount() { return CountEntries("/proc/self/task"); }
// The descriptor that reads the directory is counted too, before and after alike.
size_t OpenHandleCount(CountedHandles) { return CountEntries("/proc/self/fd"); }

bool BreakStandardOutput() {
    int ends[2];
    if (pipe(ends) != 0) return false;
    // After dup2 standard output is a writing end of its own, so ends[1] can go; were ends[0] left
    // open, writes would still succeed.
    const bool broken = close(ends[0]) == 0 && dup2(ends[1], STDOUT_FILENO) >= 0;
    close(ends[1]);
    return broken;
}

std::intptr_t BrokenPipeSignalDisposition() {
    struct sigaction now {};
    // A null new action makes this a query that leaves the disposition as it was.
    sigaction(SIGPIPE, nullptr, &now);
    return reinterpret_cast<std::intptr_t>(now.sa_handler);
}

bool BrokenPipeSignalPending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

bool DeviceEventsWaiting(const platform::HidBus& bus) {
    pollfd p{bus.eventDescriptor(), POLLIN, 0};
    return p.fd >= 0 && poll(&p, 1, 0) == 1 && (p.revents & POLLIN);
}

void DispatchDeviceEvents() {}

}  // namespace qzdev::test
