// The device path of a hidraw interface: a stable identity built from what
// the kernel reports for the HID device, never the /dev/hidrawN node (the
// kernel hands those numbers to the next device that comes along).
//
//   hid:<bus>:<vendor>:<product>:<phys>[#<serial>][@<instance>]
//
//   bus, vendor, product  upper-case hex, 4, 8 and 8 digits, as in HID_ID
//   phys                  HID_PHYS, e.g. "usb-0000:00:14.0-2/input1": the
//                         port and the interface, so the same unit on the
//                         same port comes back with the same path
//   serial                the USB serial number (else HID_UNIQ), when there
//                         is one: another unit on the same port is then a
//                         new unit and not the old one restarted
//   instance              only when two present interfaces would otherwise
//                         share a path (virtual devices with the same phys
//                         and no serial): the HID device's sysfs name
//
//   e.g. hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input0#QZ0001
//
// In the text fields every byte outside '!'..'~', and each of "%#@~", is
// written as %XX, so the separators are unambiguous and the path is
// printable. A path never exceeds kMaxDevicePathLength: when it would, the
// serial, then the phys, then the instance is replaced by "~" and 16 hex
// digits of a hash of its bytes. Paths are compared without regard to letter
// case, as the registry upper-cases them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace qzdev::platform::linux_hid {

inline constexpr size_t kMaxDevicePathLength = 259;

struct DevicePathParts {
    uint16_t bus = 0;
    uint32_t vendor = 0;
    uint32_t product = 0;
    std::string phys;
    std::string serial;    // empty when the device has none
    std::string instance;  // empty unless needed to tell two interfaces apart
};

std::string BuildDevicePath(const DevicePathParts& parts);

// ASCII letters compare equal regardless of case; other bytes as they are.
bool SameDevicePath(std::string_view a, std::string_view b);

}  // namespace qzdev::platform::linux_hid
