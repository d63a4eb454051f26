#include "platform/linux/linux_bus.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <optional>
#include <system_error>

#include "platform/debug_log.h"
#include "platform/linux/hidraw_watcher.h"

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

LinuxHidBus::LinuxHidBus(SysfsRoot sysfs, std::string devDir, NoticeSourceFactory notices)
    : sysfs_(std::move(sysfs)), devDir_(std::move(devDir)), notices_(std::move(notices)) {}

LinuxHidBus::~LinuxHidBus() { stopEvents(); }

std::vector<HidrawNode> LinuxHidBus::scan(ScanKind kind) {
    std::vector<HidrawNode> nodes = ScanHidrawNodes(sysfs_);
    std::lock_guard lock(lastScanMutex_);
    lastScan_ = nodes;
    if (kind == ScanKind::Pass) ++scanPass_;
    return nodes;
}

std::unique_ptr<InterfaceSet> LinuxHidBus::presentInterfaces() { return std::make_unique<NodeSet>(scan()); }

std::unique_ptr<HidHandle> LinuxHidBus::open(const std::string& path) { return tryOpen(path).handle; }

// Runs on the controlling thread, and on write threads that reopen their
// unit. The last scan may be out of date (the device replugged onto another
// node, say): when its node fails, a fresh scan decides, and the open is
// tried again only if that finds a different node. Only the first such
// open of a pass scans; later ones go by the last scan until the next pass
// (the watcher's, after a device notice or a read thread found its device
// gone, or the next discovery).
OpenAttempt LinuxHidBus::tryOpen(const std::string& path) {
    std::optional<HidrawNode> known;
    {
        std::lock_guard lock(lastScanMutex_);
        if (const HidrawNode* node = FindNode(lastScan_, path)) known = *node;
    }
    OpenAttempt attempt{nullptr, OpenFailure::NoSuchPath};
    if (known) {
        attempt = OpenNode(sysfs_, devDir_, *known);
        if (attempt.handle) return attempt;
    }
    {
        std::lock_guard lock(lastScanMutex_);
        if (rescannedInPass_ == scanPass_) return attempt;
        rescannedInPass_ = scanPass_;
    }
    const std::vector<HidrawNode> nodes = scan(ScanKind::ForOpen);
    const HidrawNode* node = FindNode(nodes, path);
    if (!node) {
        DebugLog("%s: no hidraw node has this path", path.c_str());
        return OpenAttempt{nullptr, OpenFailure::NoSuchPath};
    }
    if (known && node->sysfsDir == known->sysfsDir) return attempt;  // it refused already
    return OpenNode(sysfs_, devDir_, *node);
}

bool LinuxHidBus::startEvents() {
    stopEvents();
    std::unique_ptr<NoticeSource> source = notices_ ? notices_() : nullptr;
    if (source) DebugNote("device events from the %s source", source->name());
    try {
        auto watcher = std::make_unique<HidrawWatcher>(
            std::move(source), [this] { return scan(); },
            [this](const HidrawNode& node) { return OpenNode(sysfs_, devDir_, node, OpenLogging::Quiet).failure; });
        std::lock_guard lock(watcherMutex_);
        watcher_ = std::move(watcher);
        return true;
    } catch (const std::system_error& error) {
        DebugLog("device events: no watcher: %s", error.what());
        return false;
    }
}

void LinuxHidBus::stopEvents() {
    std::unique_ptr<HidrawWatcher> watcher;
    {
        std::lock_guard lock(watcherMutex_);
        watcher.swap(watcher_);
    }
    // Joined outside the lock: a read thread asking for a rescan meanwhile
    // finds no watcher and asks nobody.
}

int LinuxHidBus::eventDescriptor() const {
    std::lock_guard lock(watcherMutex_);
    return watcher_ ? watcher_->descriptor() : -1;
}

std::vector<DeviceEvent> LinuxHidBus::takeEvents() {
    std::lock_guard lock(watcherMutex_);
    return watcher_ ? watcher_->take() : std::vector<DeviceEvent>{};
}

void LinuxHidBus::requestRescan() {
    std::lock_guard lock(watcherMutex_);
    if (watcher_) watcher_->requestRescan();
}

std::optional<InterfaceDetails> LinuxHidBus::interfaceDetails(const std::string& path) {
    const std::vector<HidrawNode> nodes = scan(ScanKind::ForOpen);
    const HidrawNode* node = FindNode(nodes, path);
    if (node == nullptr || !node->details) return std::nullopt;
    const HidDeviceDetails& details = *node->details;
    return InterfaceDetails{devDir_ + "/" + node->devName,
                            details.name,
                            details.phys,
                            details.bus,
                            static_cast<uint16_t>(details.vendor),
                            static_cast<uint16_t>(details.product)};
}

NodeKind LinuxHidBus::interfaceOfNode(const std::string& file, std::string& path) {
    struct stat st {};
    if (stat(file.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return NodeKind::NotANode;
    for (const HidrawNode& node : scan(ScanKind::ForOpen)) {
        if (node.path.empty() || !node.major || !node.minor) continue;
        if (st.st_rdev == makedev(*node.major, *node.minor)) {
            path = node.path;
            return NodeKind::Hid;
        }
    }
    return NodeKind::NotHid;
}

OpenProblem LinuxHidBus::openProblem(const std::string& path) {
    const std::vector<HidrawNode> nodes = scan(ScanKind::ForOpen);
    const HidrawNode* node = FindNode(nodes, path);
    if (node == nullptr) return {"cannot open: the device is gone", {}};
    switch (OpenNode(sysfs_, devDir_, *node, OpenLogging::Quiet).failure) {
    case OpenFailure::None: return {"opens now (it failed before)", {}};
    case OpenFailure::AccessDenied: return {"cannot open: permission (udev rule not installed?)", kPermissionHint};
    case OpenFailure::NodeMissing: return {"cannot open: no device file " + devDir_ + "/" + node->devName, {}};
    case OpenFailure::NotThatDevice: return {"cannot open: its node now belongs to another device", {}};
    case OpenFailure::NoSuchPath: return {"cannot open: the device is gone", {}};
    case OpenFailure::Failed: break;
    }
    return {"cannot open", {}};
}

}  // namespace linux_hid

std::shared_ptr<HidBus> MakeSystemBus() { return std::make_shared<linux_hid::LinuxHidBus>(); }

}  // namespace qzdev::platform
