// What the hot-plug watcher knows of the hidraw nodes, and how a fresh scan
// of /sys/class/hidraw and the notices since the last one turn into
// arrivals and removals.
//
// A node is known by its identity: its sysfs directory and device number.
// Both change when a unit is pulled and plugged in again (the HID device
// gets a new sysfs name each time), so a pull and a plug between two scans
// is still a removal and an arrival, even on the same /dev/hidrawN. What a
// removal needs (the device path) is kept from the node's arrival, since
// sysfs no longer has it by then.
//
// - A removal notice is always applied, even when the scan still shows the
//   node (the kernel tells before it takes the directory away); that node
//   is not taken for a new one while it lingers.
// - An add notice for a node known and reported since an earlier scan is
//   the unit announcing itself again: its arrival is reported again. The
//   node's first add notice, which may come after a scan has found it,
//   is not.
// - A new node that cannot be opened yet for a reason that may pass (its
//   device file not there yet, no access yet: udev may still be at work)
//   waits up to kAccessWait, tried every kAccessRetry, before its arrival
//   is reported; it is reported then whatever the outcome, and a node
//   that is still refused gets a message in the debug log.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <vector>

#include "platform/hid_bus.h"
#include "platform/linux/hidraw_open.h"
#include "platform/linux/hidraw_scan.h"
#include "platform/linux/notice_source.h"

namespace qzdev::platform::linux_hid {

class HidrawTracker {
public:
    using Clock = std::chrono::steady_clock;
    // Tries to open a node; the failure, or None when it opens.
    using Probe = std::function<OpenFailure(const HidrawNode&)>;

    static constexpr std::chrono::milliseconds kAccessWait{2000};
    static constexpr std::chrono::milliseconds kAccessRetry{100};

    explicit HidrawTracker(Probe probe) : probe_(std::move(probe)) {}

    // The nodes present when watching begins: known, and never reported as
    // arrivals (discovery finds them).
    void Start(const std::vector<HidrawNode>& scan);

    // Applies the notices received since the last call and a scan made
    // after them; returns the events in the order they are to be handled.
    std::vector<DeviceEvent> Update(const std::vector<DeviceNotice>& notices, const std::vector<HidrawNode>& scan,
                                    Clock::time_point now);

    // When Update should run again for arrivals that wait for access;
    // nullopt when none waits.
    std::optional<Clock::time_point> nextRetry() const { return nextRetry_; }

private:
    struct Tracked {
        HidrawNode node;         // as first scanned (path kept for the removal)
        bool reported = false;   // its arrival was reported (or it was there at Start)
        bool announced = false;  // its own add notice has been seen (or it was there at Start)
        bool waiting = false;    // its arrival waits for the node to open
        Clock::time_point waitUntil{};
    };

    bool waitingArrival(Tracked& tracked, const std::vector<HidrawNode>& scan, Clock::time_point now);

    Probe probe_;
    std::vector<Tracked> known_;
    // Nodes taken away by a removal notice while the scans still show them.
    std::vector<HidrawNode> lingering_;
    std::optional<Clock::time_point> nextRetry_;
};

// Same sysfs directory and device number.
bool SameNode(const HidrawNode& a, const HidrawNode& b);

}  // namespace qzdev::platform::linux_hid
