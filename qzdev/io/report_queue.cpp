#include "io/report_queue.h"

namespace qzdev {

size_t GuardedReportQueue::PushBackIfRoom(QueuedReport report) {
    std::lock_guard lock(mutex_);
    if (reports_.size() >= kLimit) return 0;
    reports_.push_back(std::move(report));
    return reports_.size();
}

void GuardedReportQueue::PushFront(QueuedReport report) {
    std::lock_guard lock(mutex_);
    reports_.push_front(std::move(report));
}

std::optional<QueuedReport> GuardedReportQueue::PopFront() {
    std::lock_guard lock(mutex_);
    if (reports_.empty()) return std::nullopt;
    QueuedReport report = std::move(reports_.front());
    reports_.pop_front();
    return report;
}

size_t GuardedReportQueue::Count() const {
    std::lock_guard lock(mutex_);
    return reports_.size();
}

void GuardedReportQueue::Clear() {
    std::lock_guard lock(mutex_);
    reports_.clear();
}

}  // namespace qzdev
