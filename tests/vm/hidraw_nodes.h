// Waiting for the kernel to make (or remove) the hidraw node of a virtual
// device: the kernel's uevent socket wakes the wait at every device change,
// and sysfs says whether the node is there.
#pragma once

#include <chrono>
#include <string>

namespace qzdev::vmtest {

// What the kernel reports of a HID device in its uevent.
struct HidIdentity {
    std::string hidId;  // HID_ID, "BBBB:VVVVVVVV:PPPPPPPP"
    std::string phys;   // HID_PHYS
    std::string uniq;   // HID_UNIQ
};

class HidrawNodeWatch {
public:
    HidrawNodeWatch();
    ~HidrawNodeWatch();
    HidrawNodeWatch(const HidrawNodeWatch&) = delete;
    HidrawNodeWatch& operator=(const HidrawNodeWatch&) = delete;

    // False when the uevent socket could not be had (`error` says why).
    bool ready(std::string& error) const;

    // Waits until a hidraw node of the HID device with these HID_ID,
    // HID_PHYS and HID_UNIQ is present (`present`) or absent, or the timeout
    // passes. `node` holds the node's name when one is there.
    bool waitFor(const HidIdentity& id, bool present, std::chrono::milliseconds timeout, std::string& node);

private:
    int fd_ = -1;
    std::string error_;
};

// The hidraw node (e.g. "hidraw0") of the HID device; empty when there is none.
std::string FindHidrawNode(const HidIdentity& id);

}  // namespace qzdev::vmtest
