// The error numbering that handles report through lastError() and the
// library's trace lines print: the Windows system error codes, which a unit
// gives for the same failure on that platform.
#pragma once

#include <cstdint>

namespace qzdev::platform::win_error {

inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kInvalidHandle = 6;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kGenFailure = 0x1F;
inline constexpr uint32_t kNotSupported = 0x32;
inline constexpr uint32_t kInvalidParameter = 0x57;
inline constexpr uint32_t kSemTimeout = 0x79;
inline constexpr uint32_t kBusy = 0xAA;
inline constexpr uint32_t kDeviceNotConnected = 0x48F;

}  // namespace qzdev::platform::win_error
