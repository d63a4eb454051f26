// The error numbering that the library's trace lines print (the Windows
// system error codes), and the mapping of errno values onto it.
#pragma once

#include <cstdint>

namespace qzdev::platform::linux_hid {

namespace win_error {
inline constexpr uint32_t kSuccess = 0;
inline constexpr uint32_t kFileNotFound = 2;
inline constexpr uint32_t kAccessDenied = 5;
inline constexpr uint32_t kNotEnoughMemory = 8;
inline constexpr uint32_t kGenFailure = 0x1F;
inline constexpr uint32_t kNotSupported = 0x32;
inline constexpr uint32_t kInvalidParameter = 0x57;
inline constexpr uint32_t kSemTimeout = 0x79;
inline constexpr uint32_t kBusy = 0xAA;
inline constexpr uint32_t kDeviceNotConnected = 0x48F;
}  // namespace win_error

// 0 for 0; an errno without a closer counterpart becomes kGenFailure.
uint32_t ErrorCodeFromErrno(int error);

}  // namespace qzdev::platform::linux_hid
