// The udev daemon's monitor ("udev" source of libudev): events that udevd
// re-sends once its rules have run, so the node exists and has its access
// rights when they come. Built only when libudev is found.
#include <libudev.h>

#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"
#include "platform/linux/notice_source.h"

namespace qzdev::platform::linux_hid {

namespace {

class UdevNoticeSource final : public NoticeSource {
public:
    UdevNoticeSource(udev* context, udev_monitor* monitor) : context_(context), monitor_(monitor) {}
    ~UdevNoticeSource() override {
        udev_monitor_unref(monitor_);
        udev_unref(context_);
    }
    UdevNoticeSource(const UdevNoticeSource&) = delete;
    UdevNoticeSource& operator=(const UdevNoticeSource&) = delete;

    const char* name() const override { return "udev"; }
    int descriptor() const override { return udev_monitor_get_fd(monitor_); }

    bool receive(std::vector<DeviceNotice>& out) override {
        // The socket is non-blocking: a null device ends the messages that
        // wait (EAGAIN), or tells of one that could not be read.
        for (;;) {
            errno = 0;
            udev_device* device = udev_monitor_receive_device(monitor_);
            if (device == nullptr) return errno == EAGAIN || errno == EWOULDBLOCK || errno == 0;
            DeviceNotice notice;
            const char* action = udev_device_get_action(device);
            const char* devPath = udev_device_get_devpath(device);
            const char* subsystem = udev_device_get_subsystem(device);
            if (action != nullptr && std::strcmp(action, "add") == 0) notice.action = DeviceNotice::Action::Add;
            else if (action != nullptr && std::strcmp(action, "remove") == 0)
                notice.action = DeviceNotice::Action::Remove;
            if (devPath != nullptr && devPath[0] == '/') notice.devPath = devPath + 1;
            if (subsystem != nullptr) notice.subsystem = subsystem;
            udev_device_unref(device);
            if (notice.subsystem == "hidraw" && !notice.devPath.empty()) out.push_back(std::move(notice));
        }
    }

private:
    udev* const context_;
    udev_monitor* const monitor_;
};

}  // namespace

std::unique_ptr<NoticeSource> OpenUdevNoticeSource() {
    udev* context = udev_new();
    if (context == nullptr) {
        DebugLog("libudev: no context: %s", std::strerror(errno));
        return nullptr;
    }
    udev_monitor* monitor = udev_monitor_new_from_netlink(context, "udev");
    if (monitor == nullptr || udev_monitor_filter_add_match_subsystem_devtype(monitor, "hidraw", nullptr) < 0 ||
        udev_monitor_enable_receiving(monitor) < 0) {
        DebugLog("libudev: the udev monitor cannot be had: %s", std::strerror(errno));
        if (monitor != nullptr) udev_monitor_unref(monitor);
        udev_unref(context);
        return nullptr;
    }
    return std::make_unique<UdevNoticeSource>(context, monitor);
}

}  // namespace qzdev::platform::linux_hid
