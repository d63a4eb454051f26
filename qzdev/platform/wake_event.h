// A manual-reset wake object that a blocking read waits on beside the
// device (an eventfd on POSIX systems).
#pragma once

#include <chrono>

namespace qzdev::platform {

class WakeEvent {
public:
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool valid() const { return fd_ >= 0; }
    void signal();
    void reset();
    bool isSignalled() const;
    // Waits until signalled or the timeout passes; true when signalled.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Waits until signalled.
    void wait() const;
    int descriptor() const { return fd_; }

private:
    int fd_ = -1;
};

}  // namespace qzdev::platform
