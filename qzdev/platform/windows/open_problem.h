// Why a HID interface does not open on Windows, in words a user can act on:
// what the system's error means for a HID device, and what may help.
#pragma once

#include <cstdint>
#include <string>

#include "platform/hid_bus.h"

namespace qzdev::platform::windows {

// The reason and hint for the error CreateFileA gave on a HID interface path.
OpenProblem OpenProblemOfError(uint32_t systemError);

// Looks again at `path` after an open failed: gone when no present
// interface has it, else what a fresh CreateFileA says.
OpenProblem DiagnoseOpen(const std::string& path);

}  // namespace qzdev::platform::windows
