// The Linux backend's device events: a thread that waits for device
// notices (and for read threads that found their device gone), rescans
// /sys/class/hidraw when told, and queues the arrivals and removals the
// tracker finds for the controlling thread.
#pragma once

#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/hidraw_tracker.h"
#include "platform/linux/notice_source.h"
#include "platform/device_event_queue.h"
#include "platform/wake_event.h"

namespace qzdev::platform::linux_hid {

class HidrawWatcher {
public:
    using Scan = std::function<std::vector<HidrawNode>()>;

    // Scans once on the calling thread (what is present now is known, not
    // reported), then watches on a thread of its own. `source` may be null:
    // then only requestRescan() makes it look.
    HidrawWatcher(std::unique_ptr<NoticeSource> source, Scan scan, HidrawTracker::Probe probe);
    // Stops and joins the thread; events still queued are dropped.
    ~HidrawWatcher();
    HidrawWatcher(const HidrawWatcher&) = delete;
    HidrawWatcher& operator=(const HidrawWatcher&) = delete;

    // Readable while events wait.
    int descriptor() const { return queue_.descriptor(); }
    std::vector<DeviceEvent> take() { return queue_.takeAll(); }
    // Any thread; never waits.
    void requestRescan() { rescan_.signal(); }

private:
    void Run();  // runs on the watcher thread

    std::unique_ptr<NoticeSource> source_;
    Scan scan_;
    HidrawTracker tracker_;  // the watcher thread's, once it runs
    DeviceEventQueue queue_;
    WakeEvent stop_;
    WakeEvent rescan_;
    std::thread thread_;
};

}  // namespace qzdev::platform::linux_hid
