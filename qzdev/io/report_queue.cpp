#include "io/report_queue.h"

#include <algorithm>
#include <cstdint>
#include <new>

namespace qzdev {

namespace {

// How long the write thread watches for a release before it sleeps, after
// a pass that sent a report: long against the gap between two reports of a
// burst, short against anything that shows in CPU use. An idle unit never
// watches.
constexpr std::chrono::microseconds kReleaseWatch{20};

}  // namespace

void GuardedReportQueue::Store(Slot& slot, QueuedReport&& report) {
    const std::vector<uint8_t>& data = report.data;
    if (!data.empty() && data.size() <= kInlineBytes) {
        std::copy(data.begin(), data.end(), slot.bytes.begin());
        slot.inlineLength = static_cast<uint8_t>(data.size());
    } else {
        slot.spilled = std::move(report.data);  // the slot's own vector was left empty
        slot.inlineLength = 0;
    }
}

std::optional<QueuedReport> GuardedReportQueue::Take(Slot& slot) {
    if (slot.inlineLength == 0) return QueuedReport{std::move(slot.spilled)};
    // The slot is only read here (the next Store sets it whole), so that the
    // caller that reuses it finds its cache line shared, not changed.
    try {
        return QueuedReport{std::vector<uint8_t>(slot.bytes.begin(), slot.bytes.begin() + slot.inlineLength)};
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
}

size_t GuardedReportQueue::PushBackIfRoom(QueuedReport report) {
    bool wake;
    size_t count;
    {
        Lock lock(mutex_);
        const uint64_t tail = tail_.load(std::memory_order_relaxed);
        // The head seen last is enough while it shows room; only a queue
        // that looks full costs a look at the write thread's side.
        if (tail - headSeen_ >= kLimit) {
            headSeen_ = head_.load(std::memory_order_acquire);
            if (tail - headSeen_ >= kLimit) return 0;
        }
        Store(SlotAt(tail), std::move(report));
        tail_.store(tail + 1, std::memory_order_release);
        // The write thread has read the next slot since this side last
        // filled it; fetching it now keeps that wait out of the next call.
        __builtin_prefetch(&SlotAt(tail + 1), 1);
        count = static_cast<size_t>(tail + 1 - headSeen_);
        wake = writerAsleep_;
    }
    if (wake) released_.notify_one();
    return count;
}

void GuardedReportQueue::PushFront(QueuedReport report) {
    Lock lock(mutex_);
    const uint64_t head = head_.load(std::memory_order_relaxed) - 1;
    Store(SlotAt(head), std::move(report));
    head_.store(head, std::memory_order_release);
    // Positions count on for ever and may wrap: "earlier" is a negative distance.
    if (static_cast<int64_t>(head - headSeen_) < 0) headSeen_ = head;
}

std::optional<QueuedReport> GuardedReportQueue::PopFront() {
    const uint64_t head = head_.load(std::memory_order_relaxed);
    if (head == tailSeen_) {
        tailSeen_ = tail_.load(std::memory_order_acquire);
        if (head == tailSeen_) return std::nullopt;
    }
    std::optional<QueuedReport> report = Take(SlotAt(head));
    if (!report) return report;
    // Handing the slot back: a caller that sees this head may reuse it.
    head_.store(head + 1, std::memory_order_release);
    // The next report, if already known, comes from the other thread's
    // cache; fetching it now lets that happen while this one is sent.
    if (head + 1 != tailSeen_) __builtin_prefetch(&SlotAt(head + 1));
    return report;
}

size_t GuardedReportQueue::Count() const {
    Lock lock(mutex_);
    return static_cast<size_t>(tail_.load(std::memory_order_relaxed) - head_.load(std::memory_order_acquire));
}

void GuardedReportQueue::Clear() {
    std::array<std::vector<uint8_t>, kSlots> freed;  // freed once the lock is given up
    Lock lock(mutex_);
    const uint64_t tail = tail_.load(std::memory_order_relaxed);
    for (uint64_t p = head_.load(std::memory_order_relaxed); p != tail; ++p) {
        Slot& slot = SlotAt(p);
        freed[p % kSlots] = std::move(slot.spilled);
        slot.inlineLength = 0;
    }
    head_.store(tail, std::memory_order_release);
    headSeen_ = tail;
    tailSeen_ = tail;
}

void GuardedReportQueue::Release() {
    bool wake;
    {
        Lock lock(mutex_);
        stopReleases_.store(stopReleases_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
        wake = writerAsleep_;
    }
    if (wake) released_.notify_one();
}

void GuardedReportQueue::ResetReleases() {
    Lock lock(mutex_);
    runStartTail_ = tail_.load(std::memory_order_relaxed);
    tailSeen_ = runStartTail_;
    stopReleases_.store(0, std::memory_order_relaxed);
    stopsSeen_ = 0;
    releasesTaken_ = 0;
    tookReport_ = false;
}

uint64_t GuardedReportQueue::ReleasesLeft(bool refresh) {
    if (refresh) {
        tailSeen_ = tail_.load(std::memory_order_acquire);
        stopsSeen_ = stopReleases_.load(std::memory_order_acquire);
    }
    return (tailSeen_ - runStartTail_) + stopsSeen_ - releasesTaken_;
}

void GuardedReportQueue::WatchForRelease() {
    // Reading the clock every time round also paces the loop.
    const auto end = std::chrono::steady_clock::now() + kReleaseWatch;
    while (ReleasesLeft(true) == 0 && std::chrono::steady_clock::now() < end) {
    }
}

std::optional<QueuedReport> GuardedReportQueue::AwaitPass(std::chrono::milliseconds pass,
                                                          const std::atomic<bool>& stopRequested) {
    if (ReleasesLeft(false) == 0 && ReleasesLeft(true) == 0) {
        if (tookReport_) WatchForRelease();
        Lock lock(mutex_);
        // Releases are given under the lock: one given from here on finds
        // writerAsleep_ set and notifies, and the wait gives the lock up
        // only once it waits.
        const auto released = [this] { return ReleasesLeft(true) > 0; };
        if (!released()) {
            writerAsleep_ = true;
            const bool empty = head_.load(std::memory_order_relaxed) == tailSeen_;
            if (empty && !stopRequested.load()) released_.wait(lock, released);
            else released_.wait_for(lock, pass, released);
            writerAsleep_ = false;
        }
    }
    if (ReleasesLeft(false) > 0) ++releasesTaken_;
    std::optional<QueuedReport> report = PopFront();
    tookReport_ = report.has_value();
    return report;
}

}  // namespace qzdev
