#include "platform/linux/error_codes.h"

#include <cerrno>

namespace qzdev::platform::linux_hid {

uint32_t ErrorCodeFromErrno(int error) {
    switch (error) {
    case 0: return win_error::kSuccess;
    // The device was unplugged (or its fd revoked) under the call.
    case ENODEV:
    case EIO:
    case ENXIO:
    case ESHUTDOWN: return win_error::kDeviceNotConnected;
    case ETIMEDOUT: return win_error::kSemTimeout;
    case EINVAL:
    case EMSGSIZE: return win_error::kInvalidParameter;
    case EACCES:
    case EPERM: return win_error::kAccessDenied;
    case ENOENT: return win_error::kFileNotFound;
    case ENOMEM: return win_error::kNotEnoughMemory;
    case ENOTTY:
    case ENOSYS:
    case EOPNOTSUPP: return win_error::kNotSupported;
    case EBUSY: return win_error::kBusy;
    case EPIPE:  // the device stalled the request
    default: return win_error::kGenFailure;
    }
}

}  // namespace qzdev::platform::linux_hid
