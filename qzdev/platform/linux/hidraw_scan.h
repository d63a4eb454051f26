// One pass over /sys/class/hidraw: every hidraw node with the details of the
// HID device behind it and its device path. Enumeration uses it directly;
// hot-plug compares one pass with the last (by node identity: device number
// and sysfs directory) to find arrivals and removals.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/linux/device_path.h"
#include "platform/linux/sysfs_root.h"

namespace qzdev::platform::linux_hid {

// What the kernel reports for the HID device behind a hidraw node.
struct HidDeviceDetails {
    std::string sysfsDir;  // the HID device's directory, relative to the sysfs root
    uint16_t bus = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
    std::string name;      // HID_NAME; empty when the kernel gives none
    std::string phys;      // HID_PHYS
    std::string uniq;      // HID_UNIQ
    std::string serial;    // the USB device's serial, else HID_UNIQ; empty when neither
    uint16_t version = 0;  // the USB device's bcdDevice; 0 when the device is not on USB
};

struct HidrawNode {
    std::string name;      // "hidraw3"
    std::string sysfsDir;  // the node's own directory, relative to the root; empty when gone
    std::string devName;   // its device file below /dev (DEVNAME)
    std::optional<uint32_t> major;
    std::optional<uint32_t> minor;
    std::optional<HidDeviceDetails> details;  // nullopt when they could not be read
    std::string path;                         // the device path; empty without details
};

// All nodes, ordered by their sysfs directory (a node that could not be
// resolved sorts by its class entry), with their device paths. Paths are
// unique within the pass: where two interfaces would share one, those after
// the first are told apart by their HID device's sysfs name.
std::vector<HidrawNode> ScanHidrawNodes(const SysfsRoot& sysfs);

}  // namespace qzdev::platform::linux_hid
