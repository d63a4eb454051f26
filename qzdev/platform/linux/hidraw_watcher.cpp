/*
 * Runs a thread that sleeps in poll() on a stop event, a rescan event and the notice source, with
 * a timeout while the tracker has arrivals waiting. A wake-up with a reason to look leads to one
 * scan, which goes to the tracker together with the notices just read; the resulting events are
 * queued for the consumer. The tracker has no lock: the constructor uses it before the thread
 * starts, and after that only the thread does.
 */
#include "platform/linux/hidraw_watcher.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"

namespace qzdev::platform::linux_hid {

namespace {
// After poll() itself fails (it should not), the thread looks again only
// this seldom, so that it cannot spin.
constexpr std::chrono::milliseconds kPollFailurePause{500};
}  // namespace

HidrawWatcher::HidrawWatcher(std::unique_ptr<NoticeSource> source, Scan scan, HidrawTracker::Probe probe)
    : source_(std::move(source)), scan_(std::move(scan)), tracker_(std::move(probe)) {
    tracker_.Start(scan_());
    thread_ = std::thread([this] { Run(); });
}

HidrawWatcher::~HidrawWatcher() {
    // The join has to finish before the members are destroyed, since Run uses them until it
    // returns.
    stop_.signal();
    if (thread_.joinable()) thread_.join();
}

void HidrawWatcher::Run() {
    std::vector<DeviceNotice> notices;
    for (;;) {
        // poll() ignores a negative descriptor, so a missing source simply never reports anything.
        std::array<pollfd, 3> fds{pollfd{stop_.descriptor(), POLLIN, 0}, pollfd{rescan_.descriptor(), POLLIN, 0},
                                  pollfd{source_ ? source_->descriptor() : -1, POLLIN, 0}};
        int timeout = -1;
        if (const auto retry = tracker_.nextRetry()) {
            // Rounded up because 0.4 ms cut to 0 would make poll() return at once, over and over,
            // until the retry is due.
            const auto left = std::chrono::ceil<std::chrono::milliseconds>(*retry - HidrawTracker::Clock::now());
            timeout = static_cast<int>(std::clamp<long long>(left.count(), 0, 60000));
        }
        const int ready = poll(fds.data(), fds.size(), timeout);
        if (ready < 0) {
            if (errno == EINTR) continue;
            DebugLog("device events: poll: %s", std::strerror(errno));
            if (stop_.waitFor(kPollFailurePause)) return;
            continue;
        }
        if (fds[0].revents & POLLIN) return;

        bool look = false;
        if (fds[1].revents & POLLIN) {
            // Reset before the scan, so that a request made during the scan wakes the thread
            // again.
            rescan_.reset();
            look = true;
        }
        notices.clear();
        if (source_ && fds[2].revents != 0) {
            if (fds[2].revents & (POLLHUP | POLLNVAL)) {
                // A source that broke would wake the thread for ever.
                DebugLog("device events: the %s source closed; rescans only on request", source_->name());
                source_.reset();
                look = true;
            } else if (!source_->receive(notices) || !notices.empty()) {
                look = true;
            }
        }
        const auto now = HidrawTracker::Clock::now();
        if (const auto retry = tracker_.nextRetry(); retry && now >= *retry) look = true;
        if (!look) continue;
        for (DeviceEvent& event : tracker_.Update(notices, scan_(), now)) queue_.push(std::move(event));
    }
}

}  // namespace qzdev::platform::linux_hid
