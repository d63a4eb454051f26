// Device events waiting for the controlling thread. On POSIX systems they
// wait behind a descriptor that is readable exactly while events wait (an
// eventfd), so that a client's own event loop can watch it. On Windows a
// pushed event goes to the notification window as the system's own device
// broadcast would, and the window's procedure hands it to the library on the
// controlling thread; there is no descriptor.
#pragma once

#include <mutex>
#include <vector>

#include "platform/hid_bus.h"

namespace qzdev::platform {

class DeviceEventQueue {
public:
    DeviceEventQueue();
    ~DeviceEventQueue();
    DeviceEventQueue(const DeviceEventQueue&) = delete;
    DeviceEventQueue& operator=(const DeviceEventQueue&) = delete;

    // -1 when there is none (Windows), or no eventfd could be had (events
    // then still queue).
    int descriptor() const { return fd_; }
    // Any thread.
    void push(DeviceEvent event);
    // Every waiting event, oldest first; the descriptor is quiet afterwards
    // until the next push. Any thread (the controlling thread, in use).
    std::vector<DeviceEvent> takeAll();
    // Drops what waits.
    void clear() { (void)takeAll(); }

private:
    const int fd_;
    std::mutex mutex_;
    std::vector<DeviceEvent> events_;
};

}  // namespace qzdev::platform
