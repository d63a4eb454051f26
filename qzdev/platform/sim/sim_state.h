// State of the simulated bus shared by SimBus, its interface sets and its
// open handles. Handles hold it by shared pointer, so a handle that outlives
// a removal (or the bus object itself) still finds what it needs. Every
// field is guarded by State::mutex.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/device_event_queue.h"
#include "platform/sim/sim_bus.h"
#include "platform/sim/sim_channel.h"

namespace qzdev::platform::sim {

// One open handle as the device sees it.
struct HandleLink {
    uint64_t id = 0;  // 1, 2, 3 ... per device, in open order
    // The device's end; null once removed. Shared with a send in progress,
    // which runs outside the bus lock.
    std::shared_ptr<SimChannelDevice> channel;
    size_t unread = 0;     // reports sent on `channel` that the handle has not read
    bool hasRead = false;  // the handle has called readInput
    bool waiting = false;  // its reader waits in readInput (done with what it read before)
    bool gone = false;     // the device was removed while the handle was open
};

struct DeviceRecord {
    SimDeviceId id = 0;
    SimDeviceModel model;
    std::string path;     // as handed out by enumeration
    std::string pathKey;  // upper-cased, for comparing without regard to case
    bool usesReportIds = false;
    bool present = true;
    std::vector<SimReceivedReport> received;
    std::vector<uint8_t> featureGetsAsked;
    int openCount = 0;
    uint64_t inputRead = 0;  // reports read by any of its handles
    // Threads waiting for its backlog to shrink, and the highest limit any
    // of them waits for (0 while none waits).
    int backlogWaiters = 0;
    size_t backlogWaitBelow = 0;
    uint64_t nextHandleId = 1;
    std::vector<std::shared_ptr<HandleLink>> handles;  // open now, in open order
};

struct SimBus::State {
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    mutable std::mutex mutex;
    // Notified when a handle starts to read or has read a report, for the
    // threads that wait for it: the readers wake nobody when none waits, and
    // a thread that waits only for a backlog to shrink is woken only once
    // the backlog is below the limit it waits for.
    mutable std::condition_variable readProgress;
    mutable int progressWaiters = 0;  // threads waiting for anything but a backlog
    bool lookedAt = false;            // see markLookedAt()
    bool inputWanted = false;         // see SimBus::inputWanted()
    // Every device ever added, in the order of adding; a removed device keeps
    // its record (id, path, what it received) so that it can be asked about
    // afterwards and can come back on the same path.
    std::vector<std::shared_ptr<DeviceRecord>> devices;
    SimDeviceId nextId = 1;
    int enumerationFailures = 0;
    bool interfaceSetUnavailable = false;
    std::shared_ptr<const ReceiveObserver> observer;
    // Device events: while started, every plug and pull queues one.
    bool eventsStarted = false;
    DeviceEventQueue events;

    // Caller holds `mutex`.
    std::shared_ptr<DeviceRecord> find(SimDeviceId id) const;
    // Someone has enumerated the bus or opened a device on it.
    void markLookedAt() {
        if (lookedAt) return;
        lookedAt = true;
        if (progressWaiters > 0) readProgress.notify_all();
    }
    // Waits on readProgress until `done`, counted among progressWaiters.
    bool waitForProgress(std::unique_lock<std::mutex>& lock, std::chrono::milliseconds timeout,
                         const std::function<bool()>& done) const;
    // After a handle of `device` started to read or has read (its backlog
    // is now `backlog`): whether a waiter may see what it waits for, so that
    // readProgress is to be notified.
    bool progressAwaited(const DeviceRecord& device, size_t backlog) const {
        return progressWaiters > 0 || backlog < device.backlogWaitBelow;
    }
    std::shared_ptr<DeviceRecord> findPresent(const std::string& pathKey) const;
    // Queues an event for the device when events are started.
    void announce(DeviceEvent::Kind kind, const DeviceRecord& device);
};

}  // namespace qzdev::platform::sim
