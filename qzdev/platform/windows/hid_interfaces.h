// The HID interfaces present now, through SetupAPI: the device information
// set of the HID interface class (present devices, interfaces), visited by
// member index, each member's path read from its detail record.
#pragma once

#include <memory>

#include "platform/hid_bus.h"

namespace qzdev::platform::windows {

// Null when the system gives no set.
std::unique_ptr<InterfaceSet> PresentHidInterfaces();

}  // namespace qzdev::platform::windows
