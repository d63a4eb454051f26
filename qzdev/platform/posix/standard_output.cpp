// A write to a pipe whose reader has gone raises SIGPIPE, which kills a
// process that keeps the default disposition. The library may not change
// the process's dispositions, so it blocks the signal in the writing thread
// for the time of the write (the signal a write raises goes to that
// thread) and takes a SIGPIPE that the write left pending before it
// unblocks it again. One that was pending already is the process's own and
// stays.
#include "platform/standard_output.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>

#include <cerrno>
#include <cstdio>

namespace qzdev::platform {

namespace {

bool BrokenPipePending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

}  // namespace

bool WriteStandardOutput(std::string_view text) {
    sigset_t brokenPipe, previous;
    sigemptyset(&brokenPipe);
    sigaddset(&brokenPipe, SIGPIPE);
    const bool blocked = pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous) == 0;
    const bool pendingBefore = blocked && BrokenPipePending();

    const bool written = std::fwrite(text.data(), 1, text.size(), stdout) == text.size();
    const bool flushed = std::fflush(stdout) == 0;

    if (blocked) {
        if (!pendingBefore && BrokenPipePending()) {
            const timespec none{0, 0};
            while (sigtimedwait(&brokenPipe, nullptr, &none) < 0 && errno == EINTR) {
            }
        }
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return written && flushed;
}

}  // namespace qzdev::platform
