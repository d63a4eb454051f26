// Units plugged in and pulled while the library runs: the platform's
// device events, handled on the controlling thread.
#pragma once

#include "platform/hid_bus.h"
#include "registry.h"

namespace qzdev {

// Starts watching for the device events of `bus` under the client's
// instance handle; false when the platform cannot. Where the platform
// delivers events by itself on the controlling thread, it calls
// `eventsPending`, which takes and handles them as QZDEV_HandleEvents does.
// The bus must outlive StopDeviceEvents.
bool StartDeviceEvents(platform::HidBus& bus, void* instanceHandle, void (*eventsPending)());
void StopDeviceEvents();
bool DeviceEventsStarted();

// Applies one event to the registry and reports it through the
// device-change callback. A removal stops the unit that owns the path and
// marks it not connected; it keeps its slot (event 2). An arrival restarts
// the unit that owns the path, with no new identification (event 1), or
// identifies the device and places a new unit in the lowest empty slot of
// its type (event 1); a full table destroys the new unit unreported. New
// devices are opened on `bus`, the bus the event came from. Paths nobody
// owns, devices that are no units and paths longer than a unit's path holds
// are ignored. Controlling thread.
void HandleDeviceEvent(Registry& registry, platform::HidBus& bus, const platform::DeviceEvent& event);

}  // namespace qzdev
