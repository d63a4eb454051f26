/*
 * Polls a wake event and the library's event descriptor together, so that device events are
 * handled on the thread that waits. Interrupts reach the program through one process-wide function
 * pointer called from a signal handler; a handler that signals the wake event thereby ends the
 * wait.
 */
#include "platform/program_loop.h"

#include <poll.h>
#include <signal.h>

#include <cerrno>
#include <climits>

#include "qzdev.h"

namespace qzdev::platform {

namespace {

void (*g_interruptHandler)() = nullptr;

void OnSignal(int) {
    if (g_interruptHandler) g_interruptHandler();
}

// An address whose only use is to be non-null.
int g_instance;

}  // namespace

WaitEnd WaitDeliveringEvents(const WakeEvent& wake, std::optional<std::chrono::milliseconds> timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout.value_or(std::chrono::milliseconds(0));
    for (;;) {
        int wait = -1;
        if (timeout) {
            // Rounded up: with 0.4 ms left, poll() sleeps 1 ms instead of spinning on a wait of 0
            // until the deadline.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            // A timeout of zero ends here in the first round, without a poll and without
            // delivering events.
            if (left.count() <= 0) return wake.isSignalled() ? WaitEnd::Woken : WaitEnd::TimedOut;
            wait = static_cast<int>(std::min<long long>(left.count(), INT_MAX));
        }
        pollfd fds[2] = {{wake.descriptor(), POLLIN, 0}, {QZDEV_GetEventDescriptor(), POLLIN, 0}};
        const int n = poll(fds, fds[1].fd >= 0 ? 2 : 1, wait);
        if (n < 0 && errno != EINTR) return WaitEnd::Failed;
        if (n > 0 && (fds[0].revents & POLLIN)) return WaitEnd::Woken;
        if (n > 0 && fds[1].fd >= 0 && (fds[1].revents & POLLIN)) QZDEV_HandleEvents();
    }
}

int DeliverPendingEvents() {
    const int fd = QZDEV_GetEventDescriptor();
    if (fd < 0) return 0;
    pollfd p{fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0 ? QZDEV_HandleEvents() : 0;
}

void OnInterrupt(void (*handler)()) {
    // Stored before the signal actions change, so that a signal arriving in between finds the new
    // handler, or null, which OnSignal skips.
    g_interruptHandler = handler;
    if (handler == nullptr) {
        signal(SIGINT, SIG_DFL);
        signal(SIGTERM, SIG_DFL);
        return;
    }
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGINT, &action, nullptr);
    sigaction(SIGTERM, &action, nullptr);
}

void* ProgramInstance() { return &g_instance; }

}  // namespace qzdev::platform
