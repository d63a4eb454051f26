// A write to a pipe whose reader has gone raises SIGPIPE, which kills a
// process that keeps the default disposition. The library may not change
// the process's dispositions, so it blocks the signal in the writing thread
// for the time of the write (the signal a write raises goes to that
// thread) and takes a SIGPIPE that the write left pending before it
// unblocks it again. One that was pending already is the process's own and
// stays. The library's own threads keep the signal blocked for good, so
// their lines cost no signal handling unless a write fails.
#include "platform/standard_output.h"

#include <pthread.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

namespace qzdev::platform {

namespace {

// Set on the library's own threads, where the signal is blocked for good.
thread_local bool t_keptFromBrokenPipe = false;

sigset_t BrokenPipeSet() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGPIPE);
    return set;
}

bool BrokenPipePending() {
    sigset_t pending;
    return sigpending(&pending) == 0 && sigismember(&pending, SIGPIPE) == 1;
}

void TakePendingBrokenPipe(const sigset_t& brokenPipe) {
    const timespec none{0, 0};
    while (sigtimedwait(&brokenPipe, nullptr, &none) < 0 && errno == EINTR) {
    }
}

// Under the stream's own lock, so that the lines of several threads and
// whatever the process printed through stdio keep their order and stay
// whole: what stdio holds goes first, then the text goes straight to the
// descriptor rather than through the stream's buffer.
bool WriteAndFlush(std::string_view text) {
    flockfile(stdout);
    bool written = std::fflush(stdout) == 0;
    const int fd = fileno(stdout);
    while (written && !text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        written = n > 0;
        if (written) text.remove_prefix(static_cast<size_t>(n));
    }
    funlockfile(stdout);
    return written;
}

}  // namespace

void KeepBrokenPipeFromThisThread() {
    const sigset_t brokenPipe = BrokenPipeSet();
    t_keptFromBrokenPipe = pthread_sigmask(SIG_BLOCK, &brokenPipe, nullptr) == 0;
}

bool WriteStandardOutput(std::string_view text) {
    const sigset_t brokenPipe = BrokenPipeSet();
    if (t_keptFromBrokenPipe) {
        // Only a write that failed can have raised the signal here.
        const bool ok = WriteAndFlush(text);
        if (!ok && BrokenPipePending()) TakePendingBrokenPipe(brokenPipe);
        return ok;
    }
    sigset_t previous;
    const bool blocked = pthread_sigmask(SIG_BLOCK, &brokenPipe, &previous) == 0;
    const bool pendingBefore = blocked && BrokenPipePending();

    const bool ok = WriteAndFlush(text);

    if (blocked) {
        if (!pendingBefore && BrokenPipePending()) TakePendingBrokenPipe(brokenPipe);
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    }
    return ok;
}

bool StandardInputIsTerminal() { return isatty(STDIN_FILENO) == 1; }

}  // namespace qzdev::platform
