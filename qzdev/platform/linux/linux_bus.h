// The Linux backend: hidraw nodes found through sysfs.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/sysfs_root.h"

namespace qzdev::platform::linux_hid {

class LinuxHidBus final : public HidBus {
public:
    // `sysfs` and `devDir` are the system's own ("/sys", "/dev") except in tests.
    explicit LinuxHidBus(SysfsRoot sysfs = SysfsRoot(), std::string devDir = "/dev");

    std::unique_ptr<InterfaceSet> presentInterfaces() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;

    // Device events are not watched yet: no descriptor, no events.
    bool startEvents() override { return false; }
    void stopEvents() override {}
    int eventDescriptor() const override { return -1; }
    std::vector<DeviceEvent> takeEvents() override { return {}; }

private:
    const SysfsRoot sysfs_;
    const std::string devDir_;
};

}  // namespace qzdev::platform::linux_hid
