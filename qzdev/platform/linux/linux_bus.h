// The Linux backend: hidraw nodes found through sysfs.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/hidraw_open.h"
#include "platform/linux/hidraw_scan.h"
#include "platform/linux/notice_source.h"
#include "platform/linux/sysfs_root.h"

namespace qzdev::platform::linux_hid {

class HidrawWatcher;

class LinuxHidBus final : public HidBus {
public:
    using NoticeSourceFactory = std::function<std::unique_ptr<NoticeSource>()>;

    // `sysfs`, `devDir` and the source of device notices are the system's
    // own ("/sys", "/dev", udev's or the kernel's) except in tests.
    explicit LinuxHidBus(SysfsRoot sysfs = SysfsRoot(), std::string devDir = "/dev",
                         NoticeSourceFactory notices = OpenNoticeSource);
    ~LinuxHidBus() override;

    std::unique_ptr<InterfaceSet> presentInterfaces() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;
    // open() with the reason of a failure, so that an open right after an
    // arrival can be tried again while udev sets the node up.
    OpenAttempt tryOpen(const std::string& path);

    // Device events: a watcher thread rescans /sys/class/hidraw whenever
    // udev or the kernel tells of a hidraw node, or a read thread finds its
    // device gone, and queues what arrived and left. Only a failure to
    // start the thread makes startEvents() false; without a source of
    // notices, rescans happen on request only.
    bool startEvents() override;
    void stopEvents() override;
    int eventDescriptor() const override;
    std::vector<DeviceEvent> takeEvents() override;
    void requestRescan() override;
    std::optional<InterfaceDetails> interfaceDetails(const std::string& path) override;
    NodeKind interfaceOfNode(const std::string& file, std::string& path) override;
    OpenProblem openProblem(const std::string& path) override;

private:
    // A scan of a pass (discovery's, the watcher's) or one that an open made.
    enum class ScanKind { Pass, ForOpen };
    std::vector<HidrawNode> scan(ScanKind kind = ScanKind::Pass);

    const SysfsRoot sysfs_;
    const std::string devDir_;
    const NoticeSourceFactory notices_;
    // Started and stopped on the controlling thread; read threads reach it
    // through requestRescan().
    mutable std::mutex watcherMutex_;
    std::unique_ptr<HidrawWatcher> watcher_;
    // The last scan: discovery opens each listed path many times, and an
    // open that finds its node here needs no scan of its own. Opens whose
    // node fails rescan at most once per pass: a write thread that retries
    // every 10 ms on a unit that is gone would otherwise scan all of sysfs
    // each time.
    std::mutex lastScanMutex_;
    std::vector<HidrawNode> lastScan_;
    uint64_t scanPass_ = 1;
    uint64_t rescannedInPass_ = 0;
};

}  // namespace qzdev::platform::linux_hid
