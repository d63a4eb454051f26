// The hidden notification window through which device events reach the
// controlling thread on Windows: class "QZHIDDev Notify Window", title
// "DevNotify". WM_DEVICECHANGE arrives through the client's message loop;
// the procedure queues each arrival or removal of an interface and calls the
// library's handler (event_delivery.h), which takes the queue through the
// bus. StartEventDelivery() makes the window, StopEventDelivery() destroys
// it. The system's bus registers the window for the HID interface class with
// RegisterDeviceNotificationA while it watches events; the simulated bus
// posts its plugs and pulls to the window instead and leaves it unregistered,
// so that a program on simulated devices takes no notice of real ones.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace qzdev::platform::windows {

inline constexpr char kNotifyWindowClass[] = "QZHIDDev Notify Window";
inline constexpr char kNotifyWindowTitle[] = "DevNotify";

// Registers the window for the system's HID interface notifications, or
// ends that. Controlling thread; false when there is no window or the system
// refuses.
bool WatchSystemHidInterfaces();
void StopWatchingSystemHidInterfaces();
// True while the window is registered for them.
bool WatchingSystemHidInterfaces();

// The events the window received since the last call, oldest first.
// Controlling thread.
std::vector<DeviceEvent> TakeWindowEvents();
void ClearWindowEvents();

// Arrivals and removals the window has received since the process began.
// Controlling thread.
uint64_t WindowEventsReceived();

// Posts an arrival or removal of `path` to the window, to reach its
// procedure as WM_DEVICECHANGE with a DEV_BROADCAST_DEVICEINTERFACE_A naming
// the path, exactly as the system's own notification does (the simulated
// bus's plugs and pulls). Any thread; false when there is no window.
bool PostDeviceBroadcast(DeviceEvent::Kind kind, const std::string& path);

}  // namespace qzdev::platform::windows
