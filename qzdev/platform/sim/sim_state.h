// State of the simulated bus shared by SimBus, its interface sets and its
// open handles. Handles hold it by shared pointer, so a handle that outlives
// a removal (or the bus object itself) still finds what it needs. Every
// field is guarded by State::mutex.
#pragma once

#include <condition_variable>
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
    uint64_t id = 0;       // 1, 2, 3 ... per device, in open order
    std::unique_ptr<SimChannelDevice> channel;  // the device's end; null once removed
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
    uint64_t nextHandleId = 1;
    std::vector<std::shared_ptr<HandleLink>> handles;  // open now, in open order
};

struct SimBus::State {
    State();
    ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    mutable std::mutex mutex;
    // Notified whenever a handle has read a report.
    mutable std::condition_variable readProgress;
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
    std::shared_ptr<DeviceRecord> findPresent(const std::string& pathKey) const;
    // Queues an event for the device when events are started.
    void announce(DeviceEvent::Kind kind, const DeviceRecord& device);
};

}  // namespace qzdev::platform::sim
