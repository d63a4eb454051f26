#include "platform/linux/notice_source.h"

#include <unistd.h>

#include "platform/debug_log.h"

namespace qzdev::platform::linux_hid {

namespace {
// A running udev daemon listens here; libudev itself asks this to decide
// whether anybody will ever send on its "udev" source.
constexpr const char* kUdevControl = "/run/udev/control";
}  // namespace

#if !QZDEV_HAVE_LIBUDEV
std::unique_ptr<NoticeSource> OpenUdevNoticeSource() { return nullptr; }
#endif

std::unique_ptr<NoticeSource> OpenNoticeSource() {
    if (access(kUdevControl, F_OK) == 0) {
        if (auto udev = OpenUdevNoticeSource()) return udev;
        DebugLog("a udev daemon runs, but its monitor cannot be had; using the kernel's uevents");
    }
    if (auto kernel = OpenKernelNoticeSource()) return kernel;
    DebugLog(
        "no source of device events: units that are plugged in are not seen until the "
        "next QZDEV_Init, and pulled units only when their reads fail");
    return nullptr;
}

}  // namespace qzdev::platform::linux_hid
