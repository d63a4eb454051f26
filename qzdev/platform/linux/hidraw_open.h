// Opening a hidraw node found by a scan, and confirming on the open
// descriptor that it is still that device (the node may have been handed to
// another device since the scan).
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/linux/hidraw_handle.h"
#include "platform/linux/hidraw_scan.h"
#include "platform/linux/sysfs_root.h"

namespace qzdev::platform::linux_hid {

enum class OpenFailure {
    None,
    NoSuchPath,     // no present node has that path
    NodeMissing,    // the node is in sysfs but its device file is not (yet) there
    AccessDenied,   // the device file may not be opened read-write by this user
    NotThatDevice,  // the open node turned out to be another device
    Failed,         // any other failure
};

struct OpenAttempt {
    std::unique_ptr<HidrawHandle> handle;  // null on failure
    OpenFailure failure = OpenFailure::None;
};

// The node of `nodes` whose path is `path`, ignoring letter case; null when none.
const HidrawNode* FindNode(const std::vector<HidrawNode>& nodes, const std::string& path);

// What to do about a node that may not be opened, for the debug log.
inline constexpr const char* kPermissionHint =
    "Install the udev rule 70-qzdev.rules (it gives the user at the machine access to the "
    "maker's units: TAG+=\"uaccess\"), reload it with 'udevadm control --reload' and "
    "'udevadm trigger' (or replug the unit), or give this user access to the node";

enum class OpenLogging { Reasons, Quiet };

// Opens a node found by a scan, which may be out of date: the open
// descriptor must prove to be the same device. `devDir` is where the device
// files are ("/dev"). Runs on the calling thread; one attempt, no waiting.
// With OpenLogging::Reasons a failure says why in the debug log.
OpenAttempt OpenNode(const SysfsRoot& sysfs, const std::string& devDir, const HidrawNode& node,
                     OpenLogging logging = OpenLogging::Reasons);

// Right after a device arrives, udev may still be creating its device file
// or granting the user access to it: such a failure may pass if the open is
// tried again shortly.
bool MayPassAfterArrival(OpenFailure failure);

}  // namespace qzdev::platform::linux_hid
