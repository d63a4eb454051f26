#include "io/report_queue.h"

#include <algorithm>
#include <new>

namespace qzdev {

namespace {
constexpr size_t kLengthBytes = 2;  // a slot's length field, low byte first
constexpr size_t kMostSlotBytes = 0xFFFF;
}  // namespace

bool GuardedReportQueue::Reserve(size_t reportBytes) {
    Lock lock(mutex_);
    head_ = 0;
    count_ = 0;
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
        if (slots_.empty() || report.size() > slotBytes_ || count_ >= kLimit) return false;
        uint8_t* slot = &slots_[((head_ + count_) % kSlots) * (kLengthBytes + slotBytes_)];
        slot[0] = static_cast<uint8_t>(report.size());
        slot[1] = static_cast<uint8_t>(report.size() >> 8);
        std::copy(report.begin(), report.end(), slot + kLengthBytes);
        ++count_;
        ++releases_;
        wake = writerWaiting_;
    }
    // A write thread that is busy finds the release when its pass ends.
    if (wake) released_.notify_one();
    return true;
}

std::optional<std::span<const uint8_t>> GuardedReportQueue::TakeHead(Lock& lock) {
    if (count_ == 0) return std::nullopt;
    const uint8_t* slot = &slots_[head_ * (kLengthBytes + slotBytes_)];
    head_ = (head_ + 1) % kSlots;
    --count_;
    lock.unlock();
    // Nobody writes the slot until the write thread takes the next report.
    return std::span<const uint8_t>(slot + kLengthBytes, slot[0] | (size_t{slot[1]} << 8));
}

std::optional<std::span<const uint8_t>> GuardedReportQueue::PopFront() {
    Lock lock(mutex_);
    return TakeHead(lock);
}

void GuardedReportQueue::PutBack() {
    Lock lock(mutex_);
    head_ = (head_ + kSlots - 1) % kSlots;
    ++count_;
}

size_t GuardedReportQueue::Count() const {
    Lock lock(mutex_);
    return count_;
}

void GuardedReportQueue::Clear() {
    Lock lock(mutex_);
    head_ = 0;
    count_ = 0;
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

std::optional<std::span<const uint8_t>> GuardedReportQueue::AwaitPass(std::chrono::milliseconds pass,
                                                                      const std::atomic<bool>& stopRequested) {
    Lock lock(mutex_);
    if (releases_ == 0) {
        const auto released = [this] { return releases_ > 0; };
        writerWaiting_ = true;
        if (count_ == 0 && !stopRequested.load()) released_.wait(lock, released);
        else released_.wait_for(lock, pass, released);
        writerWaiting_ = false;
    }
    if (releases_ > 0) --releases_;
    return TakeHead(lock);
}

}  // namespace qzdev
