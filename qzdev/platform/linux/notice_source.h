// Sources of device notices: what the system says was added to or removed
// from sysfs. They only tell the hot-plug watcher when to look again at
// /sys/class/hidraw; the comparison of what it finds with what it knew
// decides what arrived and what left.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace qzdev::platform::linux_hid {

struct DeviceNotice {
    enum class Action { Add, Remove, Other };
    Action action = Action::Other;
    std::string devPath;    // the device's sysfs path relative to the root: "devices/..."
    std::string subsystem;  // "hidraw", ...
};

class NoticeSource {
public:
    virtual ~NoticeSource() = default;
    // For diagnostics: "udev" or "kernel".
    virtual const char* name() const = 0;
    // Readable while messages wait.
    virtual int descriptor() const = 0;
    // Takes every waiting message without blocking and appends the notices
    // about hidraw nodes. False when messages were lost (the socket
    // overflowed) or could not be read: only a rescan can tell then.
    // Runs on the watcher thread.
    virtual bool receive(std::vector<DeviceNotice>& out) = 0;
};

// udev's monitor when a udev daemon runs (and libudev was found at build
// time): its events come after udev has set the node up. Otherwise the
// kernel's uevent socket. Null, with the reason in the debug log, when
// neither can be opened.
std::unique_ptr<NoticeSource> OpenNoticeSource();

// The udev daemon's monitor; null without libudev or on failure.
std::unique_ptr<NoticeSource> OpenUdevNoticeSource();
// The kernel's uevent socket; null on failure.
std::unique_ptr<NoticeSource> OpenKernelNoticeSource();

}  // namespace qzdev::platform::linux_hid
