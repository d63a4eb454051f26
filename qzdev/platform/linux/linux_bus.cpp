#include "platform/linux/linux_bus.h"

#include "platform/linux/hidraw_open.h"
#include "platform/linux/hidraw_scan.h"

namespace qzdev::platform {

namespace linux_hid {

namespace {

// A snapshot of one scan: members keep their order however the system
// changes while the set is walked.
class NodeSet final : public InterfaceSet {
public:
    explicit NodeSet(std::vector<HidrawNode> nodes) : nodes_(std::move(nodes)) {}

    MemberStatus member(size_t index, std::string& path) override {
        if (index >= nodes_.size()) return MemberStatus::NoMoreItems;
        if (nodes_[index].path.empty()) return MemberStatus::DetailFailed;
        path = nodes_[index].path;
        return MemberStatus::Ok;
    }

private:
    std::vector<HidrawNode> nodes_;
};

}  // namespace

LinuxHidBus::LinuxHidBus(SysfsRoot sysfs, std::string devDir)
    : sysfs_(std::move(sysfs)), devDir_(std::move(devDir)) {}

std::unique_ptr<InterfaceSet> LinuxHidBus::presentInterfaces() {
    return std::make_unique<NodeSet>(ScanHidrawNodes(sysfs_));
}

std::unique_ptr<HidHandle> LinuxHidBus::open(const std::string& path) {
    return OpenDevicePath(sysfs_, devDir_, path).handle;
}

}  // namespace linux_hid

std::shared_ptr<HidBus> MakeLinuxBus() { return std::make_shared<linux_hid::LinuxHidBus>(); }

}  // namespace qzdev::platform
