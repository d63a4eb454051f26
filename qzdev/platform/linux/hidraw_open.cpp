#include "platform/linux/hidraw_open.h"

#include <fcntl.h>
#include <linux/hidraw.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/debug_log.h"

namespace qzdev::platform::linux_hid {

namespace {

OpenAttempt Failure(OpenFailure failure) { return OpenAttempt{nullptr, failure}; }

// What the open descriptor says about its device against what the scan read
// from sysfs: the device number, the bus and IDs, and the physical path.
bool DescriptorMatches(int fd, const HidrawNode& node) {
    const HidDeviceDetails& details = *node.details;
    struct stat st {};
    if (fstat(fd, &st) < 0 || !S_ISCHR(st.st_mode)) return false;
    if (node.major && node.minor && st.st_rdev != makedev(*node.major, *node.minor)) return false;

    hidraw_devinfo info{};
    if (ioctl(fd, HIDIOCGRAWINFO, &info) < 0) return false;
    if (info.bustype != details.bus || static_cast<uint16_t>(info.vendor) != (details.vendor & 0xFFFF) ||
        static_cast<uint16_t>(info.product) != (details.product & 0xFFFF))
        return false;

    char phys[256] = {};
    const int got = ioctl(fd, HIDIOCGRAWPHYS(sizeof phys - 1), phys);
    if (got < 0) return false;
    // The kernel does not terminate a string it had to cut.
    phys[std::min<size_t>(static_cast<size_t>(got), sizeof phys - 1)] = '\0';
    return details.phys == phys;
}

}  // namespace

const HidrawNode* FindNode(const std::vector<HidrawNode>& nodes, const std::string& path) {
    for (const HidrawNode& node : nodes)
        if (!node.path.empty() && SameDevicePath(node.path, path)) return &node;
    return nullptr;
}

OpenAttempt OpenNode(const SysfsRoot& sysfs, const std::string& devDir, const HidrawNode& node, OpenLogging logging) {
    const bool log = logging == OpenLogging::Reasons;
    const std::string file = devDir + "/" + node.devName;
    int fd;
    do {
        fd = open(file.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        const int error = errno;
        if (error == EACCES || error == EPERM) {
            if (log)
                DebugLog("%s: permission denied opening %s read-write. %s", node.path.c_str(), file.c_str(),
                         kPermissionHint);
            return Failure(OpenFailure::AccessDenied);
        }
        if (log) DebugLog("%s: cannot open %s: %s", node.path.c_str(), file.c_str(), std::strerror(error));
        return Failure(error == ENOENT ? OpenFailure::NodeMissing : OpenFailure::Failed);
    }

    // The class entry must still lead to the node scanned: a replug since
    // the scan gives the node number to a new HID device.
    if (!DescriptorMatches(fd, node) || sysfs.resolve("class/hidraw/" + node.name).value_or("") != node.sysfsDir) {
        if (log) DebugLog("%s: %s is not (or no longer) this device", node.path.c_str(), file.c_str());
        close(fd);
        return Failure(OpenFailure::NotThatDevice);
    }
    return OpenAttempt{HidrawHandle::Adopt(fd, node), OpenFailure::None};
}

bool MayPassAfterArrival(OpenFailure failure) {
    return failure == OpenFailure::NodeMissing || failure == OpenFailure::AccessDenied;
}

}  // namespace qzdev::platform::linux_hid
