// A unit's queue of output reports waiting for its write thread, and the
// write thread's wake signal beside it.
//
// Any thread may queue; the unit's write thread is the one thread that
// takes reports out. Queueing holds the queue's lock across the capacity
// test and the append, so that no more than kLimit reports ever wait. The
// write thread takes reports without the lock: it is their only consumer,
// and the positions of the head and the tail are atomic. It takes the lock
// only to put a report back or to go to sleep, so while reports flow the two
// sides share no lock and each report crosses between the threads once.
//
// The wake signal counts releases, one per queued report and one per stop
// request, as a semaphore would, and is kept with the queue: the reports
// queued in a run are its releases, so that queueing releases the signal
// at no cost and costs a system call only when the write thread is asleep.
//
// Slots are fixed and hold short reports' bytes in place, so that neither
// side allocates under the lock and no caller's memory is freed by the
// write thread.
#pragma once

#include <array>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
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

    // Appends unless kLimit reports already wait, which releases the wake
    // signal once. Returns the new count (the write thread may have taken
    // some meanwhile), or 0 when the report was refused; the caller's
    // vector is freed on the calling thread either way. Any thread.
    size_t PushBackIfRoom(QueuedReport report);
    // Puts a report back at the head, for a send that is to be retried; it
    // may take the count past kLimit by the one report the write thread had
    // taken out. Does not release the signal. Write thread.
    void PushFront(QueuedReport report);
    // Takes the head report; none when the queue is empty, or when there is
    // no memory for the report's bytes (the report then stays at the head).
    // Write thread.
    std::optional<QueuedReport> PopFront();
    size_t Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // Frees every queued report. While no write thread runs.
    void Clear();

    // Releases the wake signal once without queueing (a stop request). Any thread.
    void Release();
    // Starts a new run of the write thread with no release: neither a stop
    // nor the reports queued before count in it. While no write thread runs.
    void ResetReleases();
    // One pass of a running write thread: waits for a release, without a
    // time limit while the queue is empty and `stopRequested` is false,
    // otherwise at most `pass`; takes the release if one came, then takes the
    // head report if there is one. Write thread.
    std::optional<QueuedReport> AwaitPass(std::chrono::milliseconds pass, const std::atomic<bool>& stopRequested);

private:
    // A power of two with room for kLimit reports and the one a retry puts back.
    static constexpr size_t kSlots = 32;
    static constexpr size_t kInlineBytes = 32;  // the panel's reports are 2 to 6 bytes
    using Lock = std::unique_lock<std::mutex>;

    // Keeps the data of the two sides on cache lines of their own, so that
    // neither side's writes take the other's line away. Padding rather than
    // alignment: an over-aligned unit would be allocated aligned, which
    // leaves the heap around every unit in pieces.
    static constexpr size_t kCacheLine = 64;
    using Padding = std::array<char, kCacheLine>;

    // One report; a cache line's worth, so that a slot is in the way of no
    // more than its neighbours' ends.
    struct Slot {
        uint8_t inlineLength = 0;  // 0: the report is in `spilled`
        std::array<uint8_t, kInlineBytes> bytes{};
        std::vector<uint8_t> spilled;
    };

    Slot& SlotAt(uint64_t position) { return slots_[position % kSlots]; }
    static void Store(Slot& slot, QueuedReport&& report);
    // The report in `slot`, for the slot to be reused; none, with the slot as
    // it was, when there is no memory for the bytes.
    static std::optional<QueuedReport> Take(Slot& slot);
    // The write thread's view of the releases it has not taken yet; at most
    // the real number, exact once `refresh` has read the shared counters.
    uint64_t ReleasesLeft(bool refresh);
    // Watches the releases without the lock for a moment before the write
    // thread goes to sleep; a report that a burst queues meanwhile is then
    // taken without a system call on either side.
    void WatchForRelease();

    // The side of the callers that queue. Written under the lock.
    mutable std::mutex mutex_;
    std::condition_variable released_;
    std::atomic<uint64_t> tail_{0};          // reports ever appended; the next one's position
    std::atomic<uint64_t> stopReleases_{0};  // releases without a report in this run
    uint64_t headSeen_ = 0;                  // a head no later than the real one
    bool writerAsleep_ = false;              // the write thread waits on released_
    Padding betweenSides_{};

    // The write thread's side. head_ is written only by the write thread (and
    // by Clear, while none runs); the rest is its own.
    std::atomic<uint64_t> head_{0};
    uint64_t tailSeen_ = 0;      // a tail no later than the real one
    uint64_t stopsSeen_ = 0;     // likewise for stopReleases_
    uint64_t runStartTail_ = 0;  // the tail when the run began: later reports are releases
    uint64_t releasesTaken_ = 0;
    bool tookReport_ = false;  // the last pass took a report
    Padding beforeSlots_{};

    std::array<Slot, kSlots> slots_;
};

}  // namespace qzdev
