#include "platform/linux/hidraw_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/linux/hidraw_open.h"
#include "platform/linux/linux_bus.h"
#include "platform/linux/fake_sysfs.h"

namespace qzdev::platform::linux_hid {
namespace {

const std::string kPanelInput0 = "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input0#zph-0001";
const std::string kPanelInput1 = "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input1#zph-0001";
const std::string kNoSerial = "hid:0003:0000FFFF:00000068:usb-0000:00:14.0-3/input0";
const std::string kBluetooth = "hid:0005:0000FFFE:00000070:00:1a:7d:da:71:13#e4:17:d8:aa:bb:cc";
const std::string kSim = "hid:0003:0000FFFF:00000066:qzdev-sim";

std::string Upper(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return s;
}

class LinuxBus : public ::testing::Test {
protected:
    test::FakeSysfs fake;
    SysfsRoot sysfs{fake.sys().string()};
};

TEST_F(LinuxBus, ReadsEveryNodeInSysfsOrder) {
    const std::vector<HidrawNode> nodes = ScanHidrawNodes(sysfs);
    struct Expected {
        const char* name;
        std::string path;  // empty: the details could not be read
        uint16_t version;
        std::string serial;
    };
    const std::vector<Expected> expected = {
        {"hidraw0", kPanelInput0, 0x0200, "zph-0001"},
        {"hidraw1", kPanelInput1, 0x0200, "zph-0001"},
        {"hidraw2", kNoSerial, 0x0105, ""},
        {"hidraw3", kBluetooth, 0, "e4:17:d8:aa:bb:cc"},  // not on USB: version 0, serial from HID_UNIQ
        {"hidraw4", "", 0, ""},                           // long phys: checked below
        {"hidraw5", kSim, 0, ""},
        {"hidraw6", kSim + "@0003:FFFF:0066.0007", 0, ""},  // same phys, no serial: told apart
        {"hidraw7", "", 0, ""},                             // no HID_ID
    };
    ASSERT_EQ(nodes.size(), expected.size());
    for (size_t i = 0; i < nodes.size(); ++i) {
        const HidrawNode& node = nodes[i];
        const Expected& want = expected[i];
        SCOPED_TRACE(want.name);
        EXPECT_EQ(node.name, want.name);
        EXPECT_EQ(node.devName, want.name);
        if (want.name == std::string("hidraw4")) {
            ASSERT_TRUE(node.details);
            EXPECT_LE(node.path.size(), kMaxDevicePathLength);
            EXPECT_EQ(node.path.rfind("hid:0003:0000FFFF:00000065:~", 0), 0u) << node.path;
            continue;
        }
        EXPECT_EQ(node.path, want.path);
        if (want.path.empty()) {
            EXPECT_FALSE(node.details);
            continue;
        }
        ASSERT_TRUE(node.details);
        EXPECT_EQ(node.details->version, want.version);
        EXPECT_EQ(node.details->serial, want.serial);
    }
    EXPECT_EQ(nodes[3].major, 245u);
    EXPECT_EQ(nodes[3].minor, 3u);
    EXPECT_EQ(nodes[0].details->sysfsDir, "devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/0003:FFFF:0064.0001");
}

TEST_F(LinuxBus, PrefersTheUsbSerialToHidUniq) {
    std::ofstream(fake.sys() / "devices/pci0000:00/0000:00:14.0/usb1/1-2/serial") << "USB-SERIAL\n";
    const std::vector<HidrawNode> nodes = ScanHidrawNodes(sysfs);
    ASSERT_TRUE(nodes[0].details);
    EXPECT_EQ(nodes[0].details->uniq, "zph-0001");
    EXPECT_EQ(nodes[0].details->serial, "USB-SERIAL");
}

TEST_F(LinuxBus, InterfaceSetListsPathsAndFlagsUnreadableMembers) {
    // A class entry whose device went away during the scan.
    std::filesystem::create_directory_symlink("../../devices/gone/hidraw9", fake.sys() / "class/hidraw/hidraw9");
    LinuxHidBus bus(sysfs, fake.dev().string());
    const auto set = bus.presentInterfaces();
    ASSERT_TRUE(set);
    std::vector<std::string> paths;
    std::vector<MemberStatus> statuses;
    for (size_t i = 0;; ++i) {
        std::string path;
        const MemberStatus status = set->member(i, path);
        if (status == MemberStatus::NoMoreItems) break;
        statuses.push_back(status);
        paths.push_back(path);
        ASSERT_LT(i, 20u);
    }
    // The dangling entry sorts by its class entry, before every "devices/..." one.
    ASSERT_EQ(statuses.size(), 9u);
    EXPECT_EQ(statuses[0], MemberStatus::DetailFailed);
    EXPECT_EQ(paths[1], kPanelInput0);
    EXPECT_EQ(paths[2], kPanelInput1);
    EXPECT_EQ(statuses[8], MemberStatus::DetailFailed);
    for (size_t i = 1; i < 8; ++i) EXPECT_EQ(statuses[i], MemberStatus::Ok) << i;
}

TEST_F(LinuxBus, NoHidrawClassGivesAnEmptySet) {
    std::filesystem::remove_all(fake.sys() / "class/hidraw");
    LinuxHidBus bus(sysfs, fake.dev().string());
    const auto set = bus.presentInterfaces();
    ASSERT_TRUE(set);
    std::string path;
    EXPECT_EQ(set->member(0, path), MemberStatus::NoMoreItems);
}

// Opening matches the path against the nodes without regard to case; the
// node found must then prove on its descriptor to be that device, which the
// fixture's plain files cannot.
TEST_F(LinuxBus, OpenFindsTheNodeOfAPathAndConfirmsIt) {
    std::ofstream(fake.dev() / "hidraw0") << "not a device";
    std::ofstream(fake.dev() / "hidraw1") << "not a device";
    struct Case {
        std::string path;
        OpenFailure failure;
    };
    const Case cases[] = {
        {kPanelInput0, OpenFailure::NotThatDevice},
        {Upper(kPanelInput1), OpenFailure::NotThatDevice},
        {kNoSerial, OpenFailure::NodeMissing},  // hidraw2 has no device file
        {"hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input0", OpenFailure::NoSuchPath},  // serial left out
        {"/dev/hidraw0", OpenFailure::NoSuchPath},
        {"", OpenFailure::NoSuchPath},
    };
    LinuxHidBus bus(sysfs, fake.dev().string());
    for (const bool afterListing : {false, true}) {  // with and without a scan to look in first
        if (afterListing) {
            ASSERT_TRUE(bus.presentInterfaces());
        }
        for (const Case& c : cases) {
            const OpenAttempt attempt = bus.tryOpen(c.path);
            EXPECT_FALSE(attempt.handle) << c.path;
            EXPECT_EQ(attempt.failure, c.failure) << c.path;
        }
    }
    EXPECT_FALSE(bus.open(kPanelInput0));
}

TEST_F(LinuxBus, NamesAnInterfacesDetailsAndWhyItCannotBeOpened) {
    std::ofstream(fake.dev() / "hidraw0") << "not a device";
    LinuxHidBus bus(sysfs, fake.dev().string());
    const std::optional<InterfaceDetails> details = bus.interfaceDetails(Upper(kPanelInput0));
    ASSERT_TRUE(details);
    EXPECT_EQ(details->node, (fake.dev() / "hidraw0").string());
    EXPECT_EQ(details->name, "Maker Panel");
    EXPECT_EQ(details->phys, "usb-0000:00:14.0-2/input0");
    EXPECT_EQ(details->busType, 3);
    EXPECT_EQ(details->vendorId, 0xFFFF);
    EXPECT_EQ(details->productId, 0x64);
    EXPECT_FALSE(bus.interfaceDetails("hid:0003:0000FFFF:00000099:nowhere"));

    EXPECT_EQ(bus.openProblem(kPanelInput0).reason, "cannot open: its node now belongs to another device");
    EXPECT_EQ(bus.openProblem(kNoSerial).reason, "cannot open: no device file " + (fake.dev() / "hidraw2").string());
    EXPECT_EQ(bus.openProblem("hid:0003:0000FFFF:00000099:nowhere").reason, "cannot open: the device is gone");

    // A regular file is no device file; a character device of no HID
    // interface is one, but not HID.
    std::string path;
    EXPECT_EQ(bus.interfaceOfNode((fake.dev() / "hidraw0").string(), path), NodeKind::NotANode);
    EXPECT_EQ(bus.interfaceOfNode("/nonexistent/hidraw0", path), NodeKind::NotANode);
    EXPECT_EQ(bus.interfaceOfNode("/dev/null", path), NodeKind::NotHid);
}

// A unit that comes back on another node (another device took its old
// number meanwhile) is found by a fresh scan, not lost to the last one.
TEST_F(LinuxBus, OpenLooksAgainWhenTheLastScanIsOutOfDate) {
    LinuxHidBus bus(sysfs, fake.dev().string());
    ASSERT_TRUE(bus.presentInterfaces());
    const auto node = fake.sys() / "devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/0003:FFFF:0068.0003/hidraw";
    std::filesystem::rename(node / "hidraw2", node / "hidraw8");
    std::ofstream(node / "hidraw8/uevent") << "MAJOR=245\nMINOR=8\nDEVNAME=hidraw8\n";
    std::filesystem::remove(fake.sys() / "class/hidraw/hidraw2");
    std::filesystem::create_directory_symlink(std::filesystem::relative(node / "hidraw8", fake.sys() / "class/hidraw"),
                                              fake.sys() / "class/hidraw/hidraw8");
    std::ofstream(fake.dev() / "hidraw8") << "not a device";
    // Reaching the device file shows that the new node was found.
    EXPECT_EQ(bus.tryOpen(kNoSerial).failure, OpenFailure::NotThatDevice);
}

// A write thread retries a unit that is gone every 10 ms: its opens must not
// scan all of sysfs each time. The first failed open of a pass scans; later
// ones go by that scan until the next pass (a listing, the watcher's).
TEST_F(LinuxBus, FailedOpensRescanOncePerPass) {
    LinuxHidBus bus(sysfs, fake.dev().string());
    ASSERT_TRUE(bus.presentInterfaces());
    fake.pull("hidraw2");
    EXPECT_EQ(bus.tryOpen(kNoSerial).failure, OpenFailure::NoSuchPath);  // scanned: gone

    // Back on its port under a new HID device; no pass has seen it yet.
    fake.plug("devices/pci0000:00/0000:00:14.0/usb1/1-3/1-3:1.0/0003:FFFF:0068.0003", "0003:FFFF:0068.0041");
    std::ofstream(fake.dev() / "hidraw2") << "not a device";
    for (int pass = 0; pass < 3; ++pass) EXPECT_EQ(bus.tryOpen(kNoSerial).failure, OpenFailure::NoSuchPath);

    ASSERT_TRUE(bus.presentInterfaces());
    // Reaching the device file shows that the new node was found.
    EXPECT_EQ(bus.tryOpen(kNoSerial).failure, OpenFailure::NotThatDevice);
}

}  // namespace
}  // namespace qzdev::platform::linux_hid
