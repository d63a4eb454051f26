#include "io/report_queue.h"

#include <algorithm>
#include <new>

namespace qzdev {

namespace {
constexpr size_t kLengthBytes = 2;  // a slot's length field, low byte first
constexpr size_t kMostSlotBytes = 0xFFFF;
}  // namespace

std::span<const uint8_t> GuardedReportQueue::Taken::operator[](size_t index) const {
    size_t slotIndex = first_ + index;  // each below kSlots: one wrap at most
    if (slotIndex >= kSlots) slotIndex -= kSlots;
    const uint8_t* slot = slots_ + slotIndex * slotStride_;
    return {slot + kLengthBytes, slot[0] | (size_t{slot[1]} << 8)};
}

bool GuardedReportQueue::Reserve(size_t reportBytes) {
    Lock lock(mutex_);
    head_ = 0;
    count_ = 0;
    taken_ = 0;
    slotBytes_ = 0;
    slots_ = {};
    if (reportBytes == 0 || reportBytes > kMostSlotBytes) return false;
    try {
        slots_.assign(kSlots * (kLengthBytes + reportBytes), 0);
    } catch (const std::bad_alloc&) {
        return false;
    }
    slotBytes_ = reportBytes;
    return true;
}

size_t GuardedReportQueue::reportBytes() const {
    Lock lock(mutex_);
    return slotBytes_;
}

bool GuardedReportQueue::PushBack(std::span<const uint8_t> report) {
    bool wake;
    {
        Lock lock(mutex_);
        // After a failed send the returned reports may fill the slots that
        // kLimit alone would leave free.
        if (slots_.empty() || report.size() > slotBytes_ || count_ >= kLimit || taken_ + count_ >= kSlots) return false;
        uint8_t* slot = &slots_[((head_ + count_) % kSlots) * (kLengthBytes + slotBytes_)];
        slot[0] = static_cast<uint8_t>(report.size());
        slot[1] = static_cast<uint8_t>(report.size() >> 8);
        std::copy(report.begin(), report.end(), slot + kLengthBytes);
        ++count_;
        ++releases_;
        // Only the first report queued while the write thread sleeps wakes
        // it: the reports queued before it has woken and taken the lock find
        // it notified already and leave the condition variable alone.
        wake = writerWaiting_;
        writerWaiting_ = false;
    }
    // A write thread that is busy finds the release when its take ends.
    if (wake) released_.notify_one();
    return true;
}

size_t GuardedReportQueue::Count() const {
    Lock lock(mutex_);
    return count_;
}

void GuardedReportQueue::Clear() {
    Lock lock(mutex_);
    head_ = 0;
    count_ = 0;
    taken_ = 0;
}

void GuardedReportQueue::Release() {
    Lock lock(mutex_);
    ++releases_;
    released_.notify_one();
}

void GuardedReportQueue::ResetReleases() {
    Lock lock(mutex_);
    releases_ = 0;
}

GuardedReportQueue::Taken GuardedReportQueue::TakeHead(size_t most) {
    Taken taken;
    taken.slots_ = slots_.data();
    taken.slotStride_ = kLengthBytes + slotBytes_;
    taken.first_ = head_;
    taken.count_ = std::min({size_t{count_}, most, kMostTaken});
    head_ = static_cast<uint32_t>((head_ + taken.count_) % kSlots);
    count_ -= static_cast<uint32_t>(taken.count_);
    taken_ = static_cast<uint32_t>(taken.count_);
    // Nobody writes the taken slots until they are given back.
    return taken;
}

GuardedReportQueue::Taken GuardedReportQueue::AwaitTake(std::chrono::milliseconds pass,
                                                        const std::atomic<bool>& stopRequested) {
    Lock lock(mutex_);
    return AwaitTakeLocked(lock, pass, stopRequested);
}

GuardedReportQueue::Taken GuardedReportQueue::AwaitTakeLocked(Lock& lock, std::chrono::milliseconds pass,
                                                              const std::atomic<bool>& stopRequested) {
    if (releases_ == 0) {
        const auto released = [this] { return releases_ > 0; };
        writerWaiting_ = true;
        if (count_ == 0 && !stopRequested.load()) released_.wait(lock, released);
        else released_.wait_for(lock, pass, released);
        writerWaiting_ = false;
    }
    // The first pass takes its release if one came, and a report either way;
    // each pass after it runs at once only on a release of its own.
    if (releases_ > 0) --releases_;
    const Taken taken = TakeHead(static_cast<size_t>(std::min<uint64_t>(releases_, kMostTaken)) + 1);
    if (taken.count_ > 1) releases_ -= taken.count_ - 1;
    return taken;
}

GuardedReportQueue::Taken GuardedReportQueue::TakeWaiting() {
    Lock lock(mutex_);
    return TakeHead(kMostTaken);
}

void GuardedReportQueue::GiveBack(size_t finished, bool retryFirstReturned) {
    Lock lock(mutex_);
    GiveBackLocked(finished, retryFirstReturned);
}

GuardedReportQueue::Taken GuardedReportQueue::GiveBackAndAwaitTake(size_t finished, bool retryFirstReturned,
                                                                   std::chrono::milliseconds pass,
                                                                   const std::atomic<bool>& stopRequested) {
    Lock lock(mutex_);
    GiveBackLocked(finished, retryFirstReturned);
    return AwaitTakeLocked(lock, pass, stopRequested);
}

void GuardedReportQueue::GiveBackLocked(size_t finished, bool retryFirstReturned) {
    const uint32_t returned = taken_ - static_cast<uint32_t>(std::min<size_t>(finished, taken_));
    head_ = static_cast<uint32_t>((head_ + kSlots - returned) % kSlots);
    count_ += returned;
    taken_ = 0;
    if (returned > 0) releases_ += returned - (retryFirstReturned ? 1 : 0);
}

}  // namespace qzdev
