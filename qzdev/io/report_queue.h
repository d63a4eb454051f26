// A unit's queue of output reports waiting for its write thread: a locked
// FIFO shared by the callers that queue reports and the write thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>
#include <vector>

namespace qzdev {

// One queued output report; byte 0 is the report ID.
struct QueuedReport {
    std::vector<uint8_t> data;
    int32_t length() const { return static_cast<int32_t>(data.size()); }
};

class GuardedReportQueue {
public:
    // The most reports that may wait at once.
    static constexpr size_t kLimit = 25;

    // Appends unless kLimit reports already wait; the capacity test and the
    // append are one step under the lock. Returns the new count, or 0 when
    // the report was refused (it is then freed).
    size_t PushBackIfRoom(QueuedReport report);
    // Puts a report back at the head, for a send that is to be retried.
    void PushFront(QueuedReport report);
    std::optional<QueuedReport> PopFront();
    size_t Count() const;
    bool IsEmpty() const { return Count() == 0; }
    void Clear();

private:
    mutable std::mutex mutex_;
    std::deque<QueuedReport> reports_;
};

}  // namespace qzdev
