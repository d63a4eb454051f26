#include "platform/device_event_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

namespace qzdev::platform {

DeviceEventQueue::DeviceEventQueue() : fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

DeviceEventQueue::~DeviceEventQueue() {
    if (fd_ >= 0) close(fd_);
}

void DeviceEventQueue::push(DeviceEvent event) {
    std::lock_guard lock(mutex_);
    events_.push_back(std::move(event));
    if (fd_ < 0 || events_.size() != 1) return;  // already readable
    const uint64_t one = 1;
    while (write(fd_, &one, sizeof one) < 0 && errno == EINTR) {
    }
}

std::vector<DeviceEvent> DeviceEventQueue::takeAll() {
    std::lock_guard lock(mutex_);
    std::vector<DeviceEvent> events;
    events.swap(events_);
    if (fd_ >= 0 && !events.empty()) {
        uint64_t count;
        // Resets the counter under the same lock as the list, so the
        // descriptor is readable exactly while the list is not empty.
        while (read(fd_, &count, sizeof count) < 0 && errno == EINTR) {
        }
    }
    return events;
}

}  // namespace qzdev::platform
