#include "platform/linux/hidraw_tracker.h"

#include <algorithm>

#include "platform/debug_log.h"

namespace qzdev::platform::linux_hid {

namespace {

const HidrawNode* FindSame(const std::vector<HidrawNode>& nodes, const HidrawNode& node) {
    for (const HidrawNode& candidate : nodes)
        if (SameNode(candidate, node)) return &candidate;
    return nullptr;
}

bool NoticeNames(const std::vector<DeviceNotice>& notices, DeviceNotice::Action action, const std::string& sysfsDir) {
    return std::any_of(notices.begin(), notices.end(),
                       [&](const DeviceNotice& n) { return n.action == action && n.devPath == sysfsDir; });
}

}  // namespace

bool SameNode(const HidrawNode& a, const HidrawNode& b) {
    return !a.sysfsDir.empty() && a.sysfsDir == b.sysfsDir && a.major == b.major && a.minor == b.minor;
}

void HidrawTracker::Start(const std::vector<HidrawNode>& scan) {
    known_.clear();
    lingering_.clear();
    nextRetry_.reset();
    for (const HidrawNode& node : scan) {
        if (node.sysfsDir.empty()) continue;
        // A node without a path was left out by discovery too: it is never
        // reported, neither now nor when it goes.
        known_.push_back(Tracked{node, !node.path.empty(), true, false, {}});
    }
}

std::vector<DeviceEvent> HidrawTracker::Update(const std::vector<DeviceNotice>& notices,
                                               const std::vector<HidrawNode>& scan, Clock::time_point now) {
    std::vector<DeviceEvent> events;

    // Removals: what the scan no longer shows, and what a notice took away.
    for (auto it = known_.begin(); it != known_.end();) {
        const bool noticed = NoticeNames(notices, DeviceNotice::Action::Remove, it->node.sysfsDir);
        if (!noticed && FindSame(scan, it->node) != nullptr) {
            ++it;
            continue;
        }
        if (noticed) lingering_.push_back(it->node);
        if (it->reported) events.push_back(DeviceEvent{DeviceEvent::Kind::Removal, it->node.path});
        it = known_.erase(it);
    }
    std::erase_if(lingering_, [&](const HidrawNode& node) { return FindSame(scan, node) == nullptr; });

    // A unit that announces itself again, before any new node is taken in.
    for (const DeviceNotice& notice : notices) {
        if (notice.action != DeviceNotice::Action::Add) continue;
        for (Tracked& tracked : known_) {
            if (tracked.node.sysfsDir != notice.devPath) continue;
            if (tracked.announced && tracked.reported)
                events.push_back(DeviceEvent{DeviceEvent::Kind::Arrival, tracked.node.path});
            tracked.announced = true;
        }
    }

    // New nodes, in scan order.
    for (const HidrawNode& node : scan) {
        if (node.sysfsDir.empty()) continue;
        const bool known =
            std::any_of(known_.begin(), known_.end(), [&](const Tracked& t) { return SameNode(t.node, node); });
        if (known || FindSame(lingering_, node) != nullptr) continue;
        const bool announced = NoticeNames(notices, DeviceNotice::Action::Add, node.sysfsDir);
        known_.push_back(Tracked{node, false, announced, true, now + kAccessWait});
    }

    // Arrivals whose node opens now, or that have waited long enough.
    nextRetry_.reset();
    for (Tracked& tracked : known_) {
        if (!tracked.waiting) continue;
        if (waitingArrival(tracked, scan, now))
            events.push_back(DeviceEvent{DeviceEvent::Kind::Arrival, tracked.node.path});
        else if (tracked.waiting)
            nextRetry_ = std::min(nextRetry_.value_or(Clock::time_point::max()), now + kAccessRetry);
    }
    return events;
}

// True when the arrival is to be reported now; clears `waiting` when the
// node is done with (reported, or given up for want of a path).
bool HidrawTracker::waitingArrival(Tracked& tracked, const std::vector<HidrawNode>& scan, Clock::time_point now) {
    if (tracked.node.path.empty()) {
        // Its details could not be read yet; a later scan may read them.
        if (const HidrawNode* fresh = FindSame(scan, tracked.node); fresh && !fresh->path.empty())
            tracked.node = *fresh;
    }
    const bool waitedEnough = now >= tracked.waitUntil;
    if (tracked.node.path.empty()) {
        if (waitedEnough) {
            DebugLog("%s: the details of its HID device cannot be read; it is left out", tracked.node.name.c_str());
            tracked.waiting = false;
        }
        return false;
    }
    const OpenFailure failure = probe_(tracked.node);
    if (MayPassAfterArrival(failure) && !waitedEnough) return false;
    if (failure == OpenFailure::AccessDenied) {
        DebugLog("%s (%s): still no read-write access after %lld ms. %s", tracked.node.path.c_str(),
                 tracked.node.devName.c_str(), static_cast<long long>(kAccessWait.count()), kPermissionHint);
    }
    tracked.waiting = false;
    tracked.reported = true;
    return true;
}

}  // namespace qzdev::platform::linux_hid
