// The simulated HID bus: a platform backend whose devices are described by
// recording files or built by tests. Reads reach the library through the
// system's own waitable objects, one channel per open handle and one message
// per report (sim_channel.h), so the read, cancel and stop paths are those
// that run on hardware. Every feature SET and output write is recorded with its bytes.
#pragma once

#include <cstddef>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/hid_bus.h"

namespace qzdev::platform::sim {

// Faults a simulated device can be told to show.
struct SimFaults {
    bool openFails = false;             // every open of the path fails
    bool descriptorUnreadable = false;  // the report descriptor cannot be read
    // No report descriptor is given, only the capabilities as Windows
    // reports them (no field positions, no button sizes), as Windows' HID
    // stack does.
    bool descriptorWithheld = false;
    bool featureGetFails = false;       // every feature GET fails
    int sendFailures = 0;               // the next N feature SETs / output writes fail
    bool readsFail = false;             // every input read fails (the device stays present)
    bool detailFails = false;           // enumeration cannot read this member's path
};

// Everything that describes one simulated device. What a plain recording
// does not say keeps the neutral value: version 0, no serial number, no
// reply to feature GETs.
struct SimDeviceModel {
    std::string name;          // N: line
    std::string physicalPath;  // P: line
    uint16_t busType = 3;      // I: line (3 = USB)
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;
    std::optional<std::string> serialNumber;
    std::vector<uint8_t> descriptor;  // R: line
    // Replies to feature GETs by report ID; the reply's byte 0 is the
    // report ID the device answers with (a reply whose ID differs from the
    // one asked for is what a faulty device returns).
    std::map<uint8_t, std::vector<uint8_t>> featureReplies;
    SimFaults faults;
    // The interface path; empty: the bus makes a unique one from the model.
    std::string path;
};

// One report that a simulated device received from the library.
struct SimReceivedReport {
    enum class Kind { Feature, Output };
    Kind kind = Kind::Feature;
    std::vector<uint8_t> bytes;  // report ID first, as the library sent it
    uint64_t handleId = 0;       // which open handle it came over (1, 2, ... in open order)
};

using SimDeviceId = int;

// Unread input reports one open handle holds, as a hidraw file does: a report
// that arrives while a handle holds this many is lost for that handle.
inline constexpr size_t kSimInputBufferReports = 64;

// Every member may be called from any thread; the handles it opens follow
// the HidHandle rules. Handles may outlive the SimBus object.
class SimBus : public HidBus {
public:
    SimBus();
    ~SimBus() override;

    // Adds a present device (enumeration order is the order of adding) and
    // returns its id. Two devices never share a path. While events are
    // started this is a device plugged in: an arrival is queued.
    SimDeviceId addDevice(SimDeviceModel model);
    // Removes the device: open handles report it gone, and opens fail.
    // While events are started a removal is queued.
    void removeDevice(SimDeviceId id);
    // Pulls the device out (the same as removeDevice).
    void unplug(SimDeviceId id) { removeDevice(id); }
    // Plugs a removed device in again, as the same unit on the same port:
    // it keeps its id and history and gets its old path back, unless a
    // present device has taken that path meanwhile (then it gets a new one,
    // as addDevice would give). While events are started an arrival is
    // queued. False when the device is unknown or present.
    bool plug(SimDeviceId id);
    bool present(SimDeviceId id) const;
    std::string pathOf(SimDeviceId id) const;
    std::vector<SimDeviceId> devices() const;

    // Queues an input report in the form the device sends it (with the ID
    // byte only when the device uses report IDs, as hidraw gives it). Every
    // open handle receives a copy; a handle that holds kSimInputBufferReports
    // unread reports misses it. False when the device is not present or the
    // report is empty or longer than 4096 bytes.
    bool queueInput(SimDeviceId id, const std::vector<uint8_t>& report);
    // Queues the reports one after the other, as that many queueInput calls
    // would while nobody reads, but under one lock and, where the system
    // can, with one system call per handle. False, with none queued, when
    // the device is not present or a report is empty or too long.
    // `backlog`, when given, gets undeliveredInput(id) as they were queued.
    bool queueInputs(SimDeviceId id, std::span<const std::span<const uint8_t>> reports, size_t* backlog = nullptr);
    // Reports queued for the device's reading handle that it has not read
    // yet. The reading handle is the most recently opened open handle that has
    // called readInput (so a write handle opened later does not count); 0
    // when there is none.
    size_t undeliveredInput(SimDeviceId id) const;
    // Waits until undeliveredInput(id) is below `limit`, or the timeout passes;
    // true when it is. For feeding a device no faster than it is read.
    // `backlog`, when given, gets undeliveredInput(id) as the wait ended.
    bool waitForUndeliveredBelow(SimDeviceId id, size_t limit, std::chrono::milliseconds timeout,
                                 size_t* backlog = nullptr) const;
    // Waits until the reading handle has read every report queued for it
    // and waits in readInput again, so its unit is done with the last one
    // (decoded, dispatched), or the timeout passes; true when it is. True at
    // once when no handle reads the device.
    bool waitUntilHandled(SimDeviceId id, std::chrono::milliseconds timeout) const;
    // Waits until the library has asked for the present interfaces or opened
    // a device (its QZDEV_Init has begun to look at the bus), or the timeout
    // passes.
    bool waitUntilLookedAt(std::chrono::milliseconds timeout) const;
    // Waits until the library has said that the program wants input (its
    // input callback is registered), or the timeout passes.
    bool waitUntilInputWanted(std::chrono::milliseconds timeout) const;
    // Waits until one of the device's open handles reads (a unit's read
    // thread has started on it), or the timeout passes; true when one does.
    // Handles opened before a removal do not count.
    bool waitForReader(SimDeviceId id, std::chrono::milliseconds timeout) const;
    // Reports read so far by any handle of the device.
    uint64_t inputRead(SimDeviceId id) const;

    void setFeatureReply(SimDeviceId id, uint8_t reportId, std::vector<uint8_t> reply);
    void setFaults(SimDeviceId id, const SimFaults& faults);
    SimFaults faults(SimDeviceId id) const;
    // The next `count` presentInterfaces() member requests fail with Error.
    void failEnumeration(int count);
    // presentInterfaces() returns null while set.
    void setInterfaceSetUnavailable(bool unavailable);

    // What the device received and was asked.
    std::vector<SimReceivedReport> received(SimDeviceId id) const;
    std::vector<uint8_t> featureGetsAsked(SimDeviceId id) const;  // report IDs in order
    int openCount(SimDeviceId id) const;                          // successful opens so far
    int openHandles(SimDeviceId id) const;                        // handles open now

    // Called on the sending thread whenever a device receives a report
    // (successful sends only).
    using ReceiveObserver = std::function<void(SimDeviceId, const SimReceivedReport&)>;
    void setReceiveObserver(ReceiveObserver observer);

    // HidBus
    std::unique_ptr<InterfaceSet> presentInterfaces() override;
    std::unique_ptr<HidHandle> open(const std::string& path) override;
    bool startEvents() override;
    void stopEvents() override;
    int eventDescriptor() const override;
    std::vector<DeviceEvent> takeEvents() override;
    // The model's name, physical path and IDs; a simulated device has no
    // device file.
    std::optional<InterfaceDetails> interfaceDetails(const std::string& path) override;
    void inputWanted() override;

    struct State;  // shared with the handles, which may outlive a removal

private:
    std::shared_ptr<State> state_;
};

}  // namespace qzdev::platform::sim
