// A unit's queue of output reports waiting for its write thread, and the
// write thread's wake signal beside it.
//
// Any thread may queue; the unit's write thread is the one thread that takes
// reports out. Everything is done under one lock, which every operation
// holds for a few byte copies at most, and the write thread sleeps on a
// condition variable. A device takes about a thousand reports a second; the
// queue's share of a send is a small part of the write(2) itself.
//
// The slots are fixed and hold the reports' bytes in place, so that neither
// side allocates once the unit is open. A slot is as long as the longest
// report the unit takes (set by Reserve); a longer report could not be sent
// whole, and is refused when it is queued.
//
// The wake signal counts releases, as a counting semaphore would: one per
// queued report and one per stop request. Each pass of the write thread
// takes one, so a report put back for a retry waits for the next pass.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <span>
#include <vector>

namespace qzdev {

class GuardedReportQueue {
public:
    // The most reports that may wait at once.
    static constexpr size_t kLimit = 25;

    // Gives every slot room for reports of `reportBytes`, dropping what is
    // queued. With no memory for the slots, every report is refused (false).
    // While no write thread runs.
    bool Reserve(size_t reportBytes);
    // The longest report a slot holds.
    size_t reportBytes() const;

    // Copies `report` (byte 0 the report ID) into the next slot unless kLimit
    // reports already wait or it is longer than a slot, and releases the wake
    // signal once. False when refused. Any thread.
    bool PushBack(std::span<const uint8_t> report);
    // Takes the head report. The bytes stay valid, in their slot, until the
    // next PopFront or AwaitPass; none when the queue is empty. Write thread.
    std::optional<std::span<const uint8_t>> PopFront();
    // Puts the report last taken back at the head, for a send to be retried.
    // It may take the count past kLimit by that one report. Does not release
    // the signal. Write thread.
    void PutBack();
    size_t Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // Drops every queued report. While no write thread runs.
    void Clear();

    // Releases the wake signal once without queueing (a stop request). Any thread.
    void Release();
    // Starts a new run of the write thread with no release: neither a stop
    // nor the reports queued before count in it. While no write thread runs.
    void ResetReleases();
    // One pass of a running write thread: waits for a release, without a
    // time limit while the queue is empty and `stopRequested` is false,
    // otherwise at most `pass`; takes the release if one came, then takes the
    // head report if there is one (as PopFront). Write thread.
    std::optional<std::span<const uint8_t>> AwaitPass(std::chrono::milliseconds pass,
                                                      const std::atomic<bool>& stopRequested);

private:
    // kLimit waiting reports, and the one the write thread has taken out and
    // may put back: a slot that was taken is not refilled before the write
    // thread takes the next one, so it can send the bytes without the lock.
    static constexpr size_t kSlots = kLimit + 1;
    using Lock = std::unique_lock<std::mutex>;

    std::optional<std::span<const uint8_t>> TakeHead(Lock& lock);

    mutable std::mutex mutex_;
    std::condition_variable released_;
    size_t head_ = 0;  // slot of the oldest report
    size_t count_ = 0;
    uint64_t releases_ = 0;       // released and not yet taken in this run
    bool writerWaiting_ = false;  // the write thread waits on released_
    size_t slotBytes_ = 0;        // a slot's room for report bytes
    // kSlots slots, each a report's length (two bytes) and room for its
    // bytes, so that one cache line holds a short report whole; empty when
    // none are reserved.
    std::vector<uint8_t> slots_;
};

}  // namespace qzdev
