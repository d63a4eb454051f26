// Units plugged in and pulled while the library runs: the platform's
// device events, handled on the controlling thread.
#pragma once

#include "platform/hid_bus.h"
#include "registry.h"

namespace qzdev {

// Starts watching for device events; false when the platform cannot.
bool StartDeviceEvents();
void StopDeviceEvents();
bool DeviceEventsStarted();

// Applies one event to the registry and reports it through the
// device-change callback. Controlling thread.
void HandleDeviceEvent(Registry& registry, const platform::DeviceEvent& event);

}  // namespace qzdev
