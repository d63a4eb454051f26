// A device that the user names on the command line (caps, record): its
// device file ("/dev/hidraw3"), or its path as list prints it.
#pragma once

#include <string>

#include "qzdev_internal.h"

namespace qzdev::tool {

enum class TargetKind {
    Interface,  // a present HID interface: `path` is set
    NotHid,     // a device file, but of no HID interface
    NoDevice,   // neither a device file nor the path of a present interface
};

struct DeviceTarget {
    TargetKind kind = TargetKind::NoDevice;
    std::string path;
};

DeviceTarget FindDeviceTarget(platform::HidBus& bus, const std::string& word);

// What an open interface tells of its reports: its report descriptor or,
// where the system gives none (Windows), the capabilities it reports.
struct DeviceReports {
    std::vector<uint8_t> descriptor;  // empty when the system gives none
    HidCapabilityRecord capabilities;  // what the system reports, when `descriptor` is empty
};

// Reads the descriptor of the open interface, else its capabilities; false,
// with why in `problem`, when it gives neither.
bool ReadDeviceReports(platform::HidHandle& handle, DeviceReports& out, std::string& problem);

// Opens the interface and reads what ReadDeviceReports reads; false, with why
// in `problem`, when it cannot be opened or gives neither.
bool ReadDeviceReports(platform::HidBus& bus, const std::string& path, DeviceReports& out, std::string& problem);

// The descriptor a recording of the open interface carries: the device's
// own, or, where the system gives none (Windows), one made from the
// capabilities it reports that a replay parses back to them (`rebuilt` set).
// False, with why in `problem`, when there is neither.
bool RecordableDescriptor(platform::HidHandle& handle, std::vector<uint8_t>& bytes, bool& rebuilt,
                          std::string& problem);

}  // namespace qzdev::tool
