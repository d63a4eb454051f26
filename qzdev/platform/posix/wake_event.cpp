/*
 * A wake flag kept in an eventfd, with an atomic beside it that is changed first. Signalling adds
 * one to the counter and makes the descriptor readable; resetting reads the counter back to zero.
 * The waits only poll and never read, so a signal stays up for each waiter until reset() is
 * called.
 */
#include "platform/wake_event.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <system_error>

namespace qzdev::platform {

WakeEvent::WakeEvent() : native_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
    if (!valid()) throw std::system_error(errno, std::generic_category(), "no wake event (eventfd)");
}

WakeEvent::~WakeEvent() {
    if (descriptor() >= 0) close(descriptor());
}

void WakeEvent::signal() {
    if (!valid()) return;
    signalled_.store(true, std::memory_order_release);
    const uint64_t one = 1;
    // A full counter is still signalled; nothing else can go wrong here.
    while (write(descriptor(), &one, sizeof one) < 0 && errno == EINTR) {
    }
}

void WakeEvent::reset() {
    if (!valid()) return;
    signalled_.store(false, std::memory_order_release);
    uint64_t value;
    // The descriptor is non-blocking: on a counter of zero the read fails with EAGAIN, which ends
    // the loop, so resetting an unsignalled event returns at once.
    while (read(descriptor(), &value, sizeof value) < 0 && errno == EINTR) {
    }
}

bool WakeEvent::waitFor(std::chrono::milliseconds timeout) const {
    if (!valid()) return false;
    pollfd p{descriptor(), POLLIN, 0};
    for (;;) {
        const int n = poll(&p, 1, static_cast<int>(timeout.count()));
        if (n < 0 && errno == EINTR) continue;
        return n > 0 && (p.revents & POLLIN);
    }
}

void WakeEvent::wait() const {
    if (!valid()) return;
    pollfd p{descriptor(), POLLIN, 0};
    while (poll(&p, 1, -1) < 0 && errno == EINTR) {
    }
}

}  // namespace qzdev::platform
