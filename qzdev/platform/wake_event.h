// A manual-reset wake object that a blocking read waits on beside the
// device: an eventfd on POSIX systems, an event object on Windows. Whether it
// is signalled is also kept in memory, so that a read loop can look at it
// before every read without a system call.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

namespace qzdev::platform {

class WakeEvent {
public:
    // Throws std::system_error when the system cannot make one (no
    // descriptor or handle left): whatever needs it cannot be made either,
    // since without it a blocking wait could never be ended.
    WakeEvent();
    ~WakeEvent();
    WakeEvent(const WakeEvent&) = delete;
    WakeEvent& operator=(const WakeEvent&) = delete;

    bool valid() const { return native_ != kNone; }
    // Async-signal-safe.
    void signal();
    void reset();
    // Whether signal() was called since the last reset(); no system call.
    bool isSignalled() const { return signalled_.load(std::memory_order_acquire); }
    // Waits until signalled or the timeout passes; true when signalled.
    bool waitFor(std::chrono::milliseconds timeout) const;
    // Waits until signalled.
    void wait() const;
    // The eventfd, for poll() (POSIX systems).
    int descriptor() const { return static_cast<int>(native_); }
    // The event object's handle, for the wait functions (Windows).
    void* handle() const { return reinterpret_cast<void*>(native_); }

private:
    static constexpr std::intptr_t kNone = -1;
    std::intptr_t native_ = kNone;
    // Set before the system object is signalled, so that whoever sees the
    // object signalled sees this too.
    std::atomic<bool> signalled_{false};
};

}  // namespace qzdev::platform
