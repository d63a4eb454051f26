// Device events waiting for the controlling thread, behind a descriptor that
// is readable exactly while events wait (an eventfd), so that a client's own
// event loop can watch it.
#pragma once

#include <mutex>
#include <vector>

#include "platform/hid_bus.h"

namespace qzdev::platform::posix {

class DeviceEventQueue {
public:
    DeviceEventQueue();
    ~DeviceEventQueue();
    DeviceEventQueue(const DeviceEventQueue&) = delete;
    DeviceEventQueue& operator=(const DeviceEventQueue&) = delete;

    // -1 when no eventfd could be had (events then still queue).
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

}  // namespace qzdev::platform::posix
