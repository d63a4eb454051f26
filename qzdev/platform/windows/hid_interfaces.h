// The HID interfaces present now, through SetupAPI: the device information
// set of the HID interface class (present devices, interfaces), visited by
// member index, each member's path read from its detail record.
#pragma once

#include <memory>
#include <string>

#include "platform/hid_bus.h"

namespace qzdev::platform::windows {

// Null when the system gives no set.
std::unique_ptr<InterfaceSet> PresentHidInterfaces();

// Whether a present interface has `path` (letter case aside); true when the
// system gives no set, so that the caller's own attempt decides.
bool IsPresentHidInterface(const std::string& path);

}  // namespace qzdev::platform::windows
