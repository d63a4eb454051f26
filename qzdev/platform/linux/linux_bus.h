// The Linux backend: hidraw nodes found through sysfs.
#pragma once

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/hidraw_open.h"
#include "platform/linux/hidraw_scan.h"
#include "platform/linux/sysfs_root.h"

namespace qzdev::platform::linux_hid {

class LinuxHidBus final : public HidBus {
public:
    // `sysfs` and `devDir` are the system's own ("/sys", "/dev") except in tests.
    explicit LinuxHidBus(SysfsRoot sysfs = SysfsRoot(), std::string devDir = "/dev");

    std::unique_ptr<InterfaceSet> presentInterfaces() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;
    // open() with the reason of a failure, so that an open right after an
    // arrival can be tried again while udev sets the node up.
    OpenAttempt tryOpen(const std::string& path);

    // Device events are not watched yet: no descriptor, no events.
    bool startEvents() override { return false; }
    void stopEvents() override {}
    int eventDescriptor() const override { return -1; }
    std::vector<DeviceEvent> takeEvents() override { return {}; }

private:
    std::vector<HidrawNode> scan();

    const SysfsRoot sysfs_;
    const std::string devDir_;
    // The last scan: discovery opens each listed path many times, and an
    // open that finds its node here needs no scan of its own.
    std::mutex lastScanMutex_;
    std::vector<HidrawNode> lastScan_;
};

}  // namespace qzdev::platform::linux_hid
