/*
 * Walks the hidraw class directory in sysfs and builds one record per entry, taking the device
 * number and file name from the node's uevent, the IDs from its HID device's uevent, and version
 * and serial from a USB ancestor if there is one. A step that fails ends that record early but
 * leaves it in the result, without details and so without a path. Paths are built after sorting,
 * because the order decides which of several equal paths stays as it is. No state is kept between
 * calls.
 */
#include "platform/linux/hidraw_scan.h"

#include <algorithm>
#include <charconv>
#include <string_view>

#include "platform/debug_log.h"
#include "platform/linux/uevent.h"

namespace qzdev::platform::linux_hid {

namespace {

constexpr const char* kClassDir = "class/hidraw";

// Succeeds only when the whole text is one number that fits T: from_chars stops at the first
// character it cannot use, so ptr must have reached the end. In base 16 "0003" gives 3, while
// "0x3", "3 " and a value too large for T give nullopt.
template <typename T>
std::optional<T> ParseNumber(std::string_view text, int base) {
    T value{};
    const char* end = text.data() + text.size();
    const auto [ptr, ec] = std::from_chars(text.data(), end, value, base);
    if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
    return value;
}

// HID_ID=BBBB:VVVVVVVV:PPPPPPPP (bus, vendor, product in hex).
bool ParseHidId(std::string_view text, HidDeviceDetails& out) {
    // In "0003:00001234:00005678" the colons are at 4 and 13, so the vendor is the 8 characters
    // from 5. A third colon would land in the product text and fail to parse there.
    const size_t first = text.find(':');
    const size_t second = first == std::string_view::npos ? first : text.find(':', first + 1);
    if (second == std::string_view::npos) return false;
    const auto bus = ParseNumber<uint16_t>(text.substr(0, first), 16);
    const auto vendor = ParseNumber<uint32_t>(text.substr(first + 1, second - first - 1), 16);
    const auto product = ParseNumber<uint32_t>(text.substr(second + 1), 16);
    // `out` is written only once all three numbers have parsed, so a failure leaves it unchanged.
    if (!bus || !vendor || !product) return false;
    out.bus = *bus;
    out.vendor = *vendor;
    out.product = *product;
    return true;
}

// OpenNode appends this name to the device directory, so it must not lead out of it. Each part
// between slashes is checked: "a/b" passes, while "/a", "a//b", "a/" and "a/../b" do not.
bool IsSafeDevName(const std::string& name) {
    if (name.empty() || name.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        const size_t slash = name.find('/', start);
        const std::string_view part =
            std::string_view(name).substr(start, slash == std::string::npos ? slash : slash - start);
        if (part.empty() || part == "." || part == "..") return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// The USB device two levels above the HID device (HID device -> USB
// interface -> USB device), when there is one: version and serial live there.
void ReadUsbDetails(const SysfsRoot& sysfs, HidDeviceDetails& details) {
    const std::string usbDir = ParentDir(ParentDir(details.sysfsDir));
    if (usbDir.empty()) return;
    const std::optional<std::string> uevent = sysfs.read(usbDir + "/uevent");
    // A device on another bus may also have a directory two levels up, so DEVTYPE decides; without
    // a match the version stays 0 and the serial empty.
    if (!uevent || Uevent::Parse(*uevent).get("DEVTYPE") != "usb_device") return;
    if (const auto bcd = sysfs.readAttribute(usbDir + "/bcdDevice"))
        details.version = ParseNumber<uint16_t>(*bcd, 16).value_or(0);
    if (const auto serial = sysfs.readAttribute(usbDir + "/serial"); serial && !serial->empty())
        details.serial = *serial;
}

std::optional<HidDeviceDetails> ReadHidDetails(const SysfsRoot& sysfs, const std::string& nodeClassEntry) {
    HidDeviceDetails details;
    const std::optional<std::string> hidDir = sysfs.resolve(nodeClassEntry + "/device");
    if (!hidDir || hidDir->empty()) return std::nullopt;
    details.sysfsDir = *hidDir;
    const std::optional<std::string> text = sysfs.read(details.sysfsDir + "/uevent");
    if (!text) return std::nullopt;
    const Uevent uevent = Uevent::Parse(*text);
    const std::optional<std::string> id = uevent.get("HID_ID");
    const std::optional<std::string> phys = uevent.get("HID_PHYS");
    // The kernel always writes both keys (phys possibly empty); without them
    // this is not a HID device's uevent.
    if (!id || !phys || !ParseHidId(*id, details)) return std::nullopt;
    details.phys = *phys;
    details.uniq = uevent.get("HID_UNIQ").value_or("");
    details.name = uevent.get("HID_NAME").value_or("");
    ReadUsbDetails(sysfs, details);
    // Has to come after ReadUsbDetails, so that a USB serial takes precedence over HID_UNIQ.
    if (details.serial.empty()) details.serial = details.uniq;
    return details;
}

DevicePathParts PathParts(const HidDeviceDetails& details) {
    return DevicePathParts{details.bus, details.vendor, details.product, details.phys, details.serial, {}};
}

// The details of one node of /sys/class/hidraw, its path not yet set.
HidrawNode ReadHidrawNode(const SysfsRoot& sysfs, const std::string& name) {
    HidrawNode node;
    node.name = name;
    const std::string entry = std::string(kClassDir) + "/" + name;
    node.sysfsDir = sysfs.resolve(entry).value_or("");
    if (node.sysfsDir.empty()) return node;

    const Uevent uevent = Uevent::Parse(sysfs.read(node.sysfsDir + "/uevent").value_or(""));
    if (const auto major = uevent.get("MAJOR")) node.major = ParseNumber<uint32_t>(*major, 10);
    if (const auto minor = uevent.get("MINOR")) node.minor = ParseNumber<uint32_t>(*minor, 10);
    // A uevent without DEVNAME, or one that could not be read, falls back to the class entry's
    // name.
    node.devName = uevent.get("DEVNAME").value_or(name);
    if (!IsSafeDevName(node.devName)) {
        DebugLog("%s: unusable device name \"%s\"", name.c_str(), node.devName.c_str());
        return node;
    }

    node.details = ReadHidDetails(sysfs, entry);
    if (!node.details) DebugLog("%s: the details of its HID device cannot be read", name.c_str());
    return node;
}

}  // namespace

std::vector<HidrawNode> ScanHidrawNodes(const SysfsRoot& sysfs) {
    std::vector<HidrawNode> nodes;
    for (const std::string& name : sysfs.list(kClassDir)) nodes.push_back(ReadHidrawNode(sysfs, name));

    auto sortKey = [](const HidrawNode& n) {
        return n.sysfsDir.empty() ? std::string(kClassDir) + "/" + n.name : n.sysfsDir;
    };
    std::sort(nodes.begin(), nodes.end(),
              [&](const HidrawNode& a, const HidrawNode& b) { return sortKey(a) < sortKey(b); });

    for (HidrawNode& node : nodes)
        if (node.details) node.path = BuildDevicePath(PathParts(*node.details));

    // If three nodes share a path, the first keeps it, and the second and third each match the
    // first and are rebuilt with their own HID directory's name as the instance. Looking only at
    // earlier nodes is what leaves the first one unchanged.
    for (size_t i = 0; i < nodes.size(); ++i) {
        for (size_t j = 0; j < i; ++j) {
            if (nodes[i].path.empty() || !SameDevicePath(nodes[i].path, nodes[j].path)) continue;
            DevicePathParts parts = PathParts(*nodes[i].details);
            parts.instance = BaseName(nodes[i].details->sysfsDir);
            nodes[i].path = BuildDevicePath(parts);
            break;
        }
    }
    return nodes;
}

}  // namespace qzdev::platform::linux_hid
