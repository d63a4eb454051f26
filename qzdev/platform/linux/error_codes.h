// The mapping of errno values onto the error numbering of platform/error_codes.h.
#pragma once

#include <cstdint>

#include "platform/error_codes.h"

namespace qzdev::platform::linux_hid {

// 0 for 0; an errno without a closer counterpart becomes kGenFailure.
uint32_t ErrorCodeFromErrno(int error);

}  // namespace qzdev::platform::linux_hid
