// Error codes that simulated handles report through lastError(), in the
// numbering the library's trace lines print (the Windows system codes that a
// real unit would give for the same failure).
#pragma once

#include <cstdint>

namespace qzdev::platform::sim {

inline constexpr uint32_t kErrorGenFailure = 0x1F;          // the device refused the request
inline constexpr uint32_t kErrorInvalidParameter = 0x57;    // empty report or buffer
inline constexpr uint32_t kErrorDeviceNotConnected = 0x48F; // the device was removed

}  // namespace qzdev::platform::sim
