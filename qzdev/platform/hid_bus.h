// The platform contract: everything the library needs from the operating
// system to find, open and talk to HID interfaces. One backend per folder
// (linux/: hidraw and kernel device events; sim/: the simulated HID bus),
// chosen at run time. Nothing above this layer includes an OS header.
//
// Every report crosses this interface in one layout, whatever the backend:
// byte 0 is the report ID (0 when the device uses none) and report lengths
// include that byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "descriptor/caps.h"

namespace qzdev::platform {

class WakeEvent;

struct DeviceAttributes {
    uint16_t vendorId = 0;
    uint16_t productId = 0;
    uint16_t versionNumber = 0;  // high byte major, low byte minor
};

enum class ReadStatus {
    Report,     // one report was read; `length` bytes are valid
    Cancelled,  // the wake event was signalled
    Failed,     // the read failed; the device may still be there
    Gone,       // the device is gone: further reads fail at once
};

struct ReadResult {
    ReadStatus status = ReadStatus::Failed;
    size_t length = 0;  // bytes of the report, report ID byte included
};

// One open handle on a HID interface (shared read and write). A handle may
// be used from several threads at once: one reader, one writer, and the
// controlling thread for feature requests.
class HidHandle {
public:
    virtual ~HidHandle() = default;

    virtual bool attributes(DeviceAttributes& out) = 0;
    // The capabilities of the interface's reports, as the core builds its
    // buffers and control tables on them; false, with why in `problem` (in
    // words for the user), when they cannot be had.
    virtual bool capabilities(HidCapabilityRecord& out, std::string& problem) = 0;
    // The raw report descriptor, where the platform gives one (hidraw, the
    // simulated bus; Windows gives none): for the tool's caps and record
    // commands, never for the core.
    virtual bool reportDescriptor(std::vector<uint8_t>& /*out*/) { return false; }
    // The serial number string as 8-bit text; false when the device has none.
    virtual bool serialNumber(std::string& out) = 0;

    // Waits for one input report or for `wake`, whichever comes first, and
    // reads the report into `buffer`. Bytes of `buffer` that the report did
    // not fill are zeroed; a report longer than the buffer is cut to it.
    virtual ReadResult readInput(std::span<uint8_t> buffer, WakeEvent& wake) = 0;

    // Reads feature report buffer[0] into `buffer` (the ID byte stays first).
    // Bytes after those the device returned are zeroed.
    virtual bool getFeature(std::span<uint8_t> buffer) = 0;
    virtual bool setFeature(std::span<const uint8_t> report) = 0;
    virtual bool writeOutput(std::span<const uint8_t> report) = 0;

    // Error code of the last failed call on this handle, in the numbering
    // the library's trace lines print (0 when none).
    virtual uint32_t lastError() const = 0;
};

// One snapshot of the present HID interfaces, visited by member index.
enum class MemberStatus {
    Ok,            // `path` holds the interface path
    NoMoreItems,   // the index is past the last member
    Error,         // a passing failure: the same index may be asked again
    DetailFailed,  // the member exists but its path could not be read
};

class InterfaceSet {
public:
    virtual ~InterfaceSet() = default;
    virtual MemberStatus member(size_t index, std::string& path) = 0;
};

struct DeviceEvent {
    enum class Kind { Arrival, Removal };
    Kind kind = Kind::Arrival;
    std::string path;
};

// What a backend knows of a present interface besides what a handle gives,
// for telling the user which device a path is and for writing a recording
// of it.
struct InterfaceDetails {
    std::string node;      // the system's device file ("/dev/hidraw3"); empty when none
    std::string name;      // the device's own name; empty when unknown
    std::string phys;      // its physical path ("usb-0000:00:14.0-2/input0"); empty when unknown
    uint16_t busType = 0;  // 3 USB, 5 Bluetooth; 0 when unknown
    uint16_t vendorId = 0;
    uint16_t productId = 0;
};

// What a file named by the user is to the backend.
enum class NodeKind {
    NotANode,  // no device file of this system's kind (or no such file)
    NotHid,    // a device file, but of no present HID interface
    Hid,       // the device file of a present HID interface
};

// Why an open failed, for the user: what happened, and what may help.
struct OpenProblem {
    std::string reason;  // "cannot open: permission (udev rule not installed?)"
    std::string hint;    // what the user can do about it; empty when nothing
};

class HidBus {
public:
    virtual ~HidBus() = default;

    // The interfaces present now, in a stable order; null when the set
    // cannot be had.
    virtual std::unique_ptr<InterfaceSet> presentInterfaces() = 0;
    // Opens a path for shared read and write; null when it cannot be opened.
    virtual std::unique_ptr<HidHandle> open(const std::string& path) = 0;
    // The write thread's handle: the same, except that on a backend whose
    // unit handles are asynchronous it is a plain blocking one.
    virtual std::unique_ptr<HidHandle> openForWriting(const std::string& path) { return open(path); }

    // Device events. startEvents() begins watching; from then on
    // eventDescriptor() becomes readable while events are pending and
    // takeEvents() returns them in order (called on the controlling thread).
    // What happened before startEvents() is never delivered, and
    // stopEvents() drops what is still pending, as a fresh notification
    // registration would.
    virtual bool startEvents() = 0;
    virtual void stopEvents() = 0;
    virtual int eventDescriptor() const = 0;
    virtual std::vector<DeviceEvent> takeEvents() = 0;
    // A read thread whose device is gone asks the backend to look again at
    // what is present, so the removal is found even if no device event
    // told of it. Any thread; never waits. A backend that learns of every
    // removal by itself ignores it.
    virtual void requestRescan() {}

    // The details of a present interface; nullopt when the backend keeps
    // none (or the path is not present).
    virtual std::optional<InterfaceDetails> interfaceDetails(const std::string& /*path*/) { return std::nullopt; }
    // Whether `file` is the device file of a present interface, and then
    // its path. A backend without device files says NotANode.
    virtual NodeKind interfaceOfNode(const std::string& /*file*/, std::string& /*path*/) { return NodeKind::NotANode; }
    // Why an open of `path` fails, in words for the user; call it after
    // open() failed.
    virtual OpenProblem openProblem(const std::string& /*path*/) { return {"cannot open", {}}; }
    // The program has registered its input callback: what devices send from
    // now on reaches it. A simulated bus that plays recordings holds their
    // first reports back until then (for a moment at most), so that they are
    // not decoded before anyone listens. Never waits.
    virtual void inputWanted() {}
};

// The bus the next QZDEV_Init runs on, which hands it on to discovery, the
// units and hot-plug; nothing else in the library looks it up. Unless a
// program chose one (UseBus: the tools and the tests choose a simulated
// bus), the default: the simulated devices that QZDEV_SIMULATE names, else
// the system's backend (MakeSystemBus: hidraw on Linux, hid.dll on Windows).
std::shared_ptr<HidBus> SelectedBus();
// Chooses the bus of later QZDEV_Init calls; null: the default again.
void UseBus(std::shared_ptr<HidBus> bus);
// The entries of QZDEV_SIMULATE that the default bus could not use, one line
// each (which entry, why), as told on standard error when it was made; makes
// the bus when none is selected yet. Empty when every entry was used.
std::vector<std::string> DefaultBusProblems();
std::shared_ptr<HidBus> MakeSystemBus();

}  // namespace qzdev::platform
