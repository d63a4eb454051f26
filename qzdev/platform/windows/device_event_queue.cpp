// On Windows device events travel as the system's own: a pushed event is
// posted to the notification window, whose procedure queues it on the
// controlling thread, where takeAll() finds it.
#include "platform/device_event_queue.h"

#include "platform/windows/notify_window.h"

namespace qzdev::platform {

DeviceEventQueue::DeviceEventQueue() : fd_(-1) {}

DeviceEventQueue::~DeviceEventQueue() = default;

void DeviceEventQueue::push(DeviceEvent event) { windows::PostDeviceBroadcast(event.kind, event.path); }

std::vector<DeviceEvent> DeviceEventQueue::takeAll() { return windows::TakeWindowEvents(); }

}  // namespace qzdev::platform
