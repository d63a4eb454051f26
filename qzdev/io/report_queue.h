// A unit's queue of output reports waiting for its write thread, and the
// write thread's wake signal beside it.
//
// Any thread may queue; the unit's write thread is the one thread that takes
// reports out. Everything is done under one lock, which every operation
// holds for a few byte copies at most, and the write thread sleeps on a
// condition variable. The write thread takes every report that waits in one
// step and sends them from their slots without the lock, taking it again
// only to give the slots back and take the next step's reports: so a send
// does not meet a producer at the lock once per report, and a producer does
// not meet the write thread.
//
// The slots are fixed and hold the reports' bytes in place, so that neither
// side allocates once the unit is open. A slot is as long as the longest
// report the unit takes (set by Reserve); a longer report could not be sent
// whole, and is refused when it is queued. There are slots for kLimit
// waiting reports and for the kMostTaken the write thread may hold: what it
// has taken stays untouched while producers queue up to kLimit more.
//
// The wake signal counts releases, as a counting semaphore would: one per
// queued report and one per stop request. Each pass of the write thread
// takes one; a take of several reports is as many passes run back to back,
// and takes their releases. A report put back for a retry has had its pass
// and waits for the next.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <span>
#include <vector>

namespace qzdev {

class GuardedReportQueue {
public:
    // The most reports that may wait at once.
    static constexpr size_t kLimit = 25;
    // The most reports the write thread takes in one step.
    static constexpr size_t kMostTaken = kLimit;
    // The most reports accepted and neither sent nor given up at once: those
    // waiting, and those the write thread has taken. A failed send puts the
    // reports taken and not yet sent back at the head, past kLimit.
    static constexpr size_t kMostHeld = kLimit + kMostTaken;

    // The reports of one take, oldest first, read in their slots. Valid until
    // the take is given back.
    class Taken {
    public:
        size_t size() const { return count_; }
        bool empty() const { return count_ == 0; }
        std::span<const uint8_t> operator[](size_t index) const;

    private:
        friend class GuardedReportQueue;
        const uint8_t* slots_ = nullptr;
        size_t slotStride_ = 0;
        size_t first_ = 0;  // slot of the oldest report taken
        size_t count_ = 0;
    };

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
    // The reports waiting, not those taken.
    size_t Count() const;
    bool IsEmpty() const { return Count() == 0; }
    // Drops every queued report. While no write thread runs.
    void Clear();

    // Releases the wake signal once without queueing (a stop request). Any thread.
    void Release();
    // Starts a new run of the write thread with no release: neither a stop
    // nor the reports queued before count in it. While no write thread runs.
    void ResetReleases();

    // The passes of a running write thread that need not wait. Waits for a
    // release, without a time limit while the queue is empty and
    // `stopRequested` is false, otherwise at most `pass`; takes the head
    // report if there is one, and after it as many more as releases are left
    // (at most kMostTaken in all), consuming a release for each report taken
    // and for the first pass if one came. Write thread, with no take out.
    Taken AwaitTake(std::chrono::milliseconds pass, const std::atomic<bool>& stopRequested);
    // Takes every waiting report (at most kMostTaken) with no wait and no
    // release: the drain at a stop. Write thread, with no take out.
    Taken TakeWaiting();
    // Ends the take: the slots of its first `finished` reports are free; the
    // others go back to the head in their order. With `retryFirstReturned`,
    // the first of those was sent and failed: it has had its pass, and waits
    // for a release or for the end of the next pass; the others were not
    // tried and have their releases back. Write thread.
    void GiveBack(size_t finished, bool retryFirstReturned);
    // GiveBack, then AwaitTake, under one hold of the lock: a busy write
    // thread's step from one take to the next meets the producers once.
    // Write thread.
    Taken GiveBackAndAwaitTake(size_t finished, bool retryFirstReturned, std::chrono::milliseconds pass,
                               const std::atomic<bool>& stopRequested);

private:
    static constexpr size_t kSlots = kMostHeld;
    // The lock and the counts it guards share one line of this size: each
    // operation moves one line from the core that held it last, not two.
    static constexpr size_t kCacheLine = 64;
    using Lock = std::unique_lock<std::mutex>;

    // Takes up to `most` reports from the head. Lock held.
    Taken TakeHead(size_t most);
    // The bodies of AwaitTake and GiveBack. Lock held.
    Taken AwaitTakeLocked(Lock& lock, std::chrono::milliseconds pass, const std::atomic<bool>& stopRequested);
    void GiveBackLocked(size_t finished, bool retryFirstReturned);

    alignas(kCacheLine) mutable std::mutex mutex_;
    // Slot indexes and counts are below kSlots: 32 bits keep them on the
    // lock's line.
    uint32_t head_ = 0;   // slot of the oldest waiting report
    uint32_t count_ = 0;  // waiting reports
    // Reports the write thread has taken: the slots just before head_.
    uint32_t taken_ = 0;
    bool writerWaiting_ = false;  // the write thread waits on released_, and no report has woken it yet
    uint64_t releases_ = 0;       // released and not yet taken in this run
    // Touched by a notify only while the write thread sleeps, and the slot
    // layout below only by Reserve: neither on the lock's line.
    alignas(kCacheLine) std::condition_variable released_;
    size_t slotBytes_ = 0;  // a slot's room for report bytes
    // kSlots slots, each a report's length (two bytes) and room for its
    // bytes, so that one cache line holds a short report whole; empty when
    // none are reserved.
    std::vector<uint8_t> slots_;
};

}  // namespace qzdev
