#include "platform/linux/device_path.h"

#include <gtest/gtest.h>

#include <string>

namespace qzdev::platform::linux_hid {
namespace {

DevicePathParts Usb(std::string phys, std::string serial = {}) {
    return DevicePathParts{0x0003, 0xFFFF, 0x64, std::move(phys), std::move(serial), {}};
}

TEST(DevicePath, SpellsBusIdsPhysAndSerial) {
    struct Case {
        const char* name;
        DevicePathParts parts;
        std::string expected;
    };
    const Case cases[] = {
        {"usb with serial", Usb("usb-0000:00:14.0-2/input0", "zph-0001"),
         "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input0#zph-0001"},
        {"usb without serial", Usb("usb-0000:00:14.0-2/input1"),
         "hid:0003:0000FFFF:00000064:usb-0000:00:14.0-2/input1"},
        {"bluetooth", DevicePathParts{0x0005, 0xFFFE, 0x70, "00:1a:7d:da:71:13", "e4:17:d8:aa:bb:cc", {}},
         "hid:0005:0000FFFE:00000070:00:1a:7d:da:71:13#e4:17:d8:aa:bb:cc"},
        {"empty phys", Usb(""), "hid:0003:0000FFFF:00000064:"},
        {"instance", DevicePathParts{0x0003, 0xFFFF, 0x66, "sim", "", "0003:FFFF:0066.0007"},
         "hid:0003:0000FFFF:00000066:sim@0003:FFFF:0066.0007"},
        // Separators, the escape itself, blanks and non-ASCII bytes inside a
        // field are escaped, so no field can pose as another.
        {"escaped", Usb("a b%c#d", "s@t~\xC3\xA9\n"), "hid:0003:0000FFFF:00000064:a%20b%25c%23d#s%40t%7E%C3%A9%0A"},
    };
    for (const Case& c : cases) EXPECT_EQ(BuildDevicePath(c.parts), c.expected) << c.name;
}

TEST(DevicePath, FieldsThatWouldSplitDifferentlyGiveDifferentPaths) {
    EXPECT_NE(BuildDevicePath(Usb("a#b")), BuildDevicePath(Usb("a", "b")));
    EXPECT_NE(BuildDevicePath(Usb("a", "b@c")), BuildDevicePath(DevicePathParts{0x0003, 0xFFFF, 0x64, "a", "b", "c"}));
}

TEST(DevicePath, TooLongFieldsGiveWayAndStayDistinct) {
    const std::string phys = "usb-0000:00:14.0-2/input0";
    const std::string longSerial(240, 'S');
    const std::string longPhys(300, 'p');

    // A long serial gives way first: the phys stays readable.
    const std::string a = BuildDevicePath(Usb(phys, longSerial));
    const std::string b = BuildDevicePath(Usb(phys, longSerial + "T"));
    EXPECT_LE(a.size(), kMaxDevicePathLength);
    EXPECT_EQ(a.rfind("hid:0003:0000FFFF:00000064:" + phys + "#~", 0), 0u) << a;
    EXPECT_NE(a, b);

    // Escaping counts: 100 non-ASCII bytes spell 300 characters.
    EXPECT_LE(BuildDevicePath(Usb(phys, std::string(100, '\xE9'))).size(), kMaxDevicePathLength);

    // Then the phys, and then the instance.
    const std::string c = BuildDevicePath(Usb(longPhys, longSerial));
    const std::string d = BuildDevicePath(Usb(longPhys + "q", longSerial));
    EXPECT_LE(c.size(), kMaxDevicePathLength);
    EXPECT_NE(c, d);
    EXPECT_LE(BuildDevicePath(DevicePathParts{3, 1, 2, longPhys, longSerial, std::string(300, 'i')}).size(),
              kMaxDevicePathLength);

    // A path that fits is never shortened.
    const std::string prefix = "hid:0003:0000FFFF:00000064:";
    const std::string fits(kMaxDevicePathLength - prefix.size(), 'p');
    EXPECT_EQ(BuildDevicePath(Usb(fits)).size(), kMaxDevicePathLength);
}

TEST(DevicePath, ComparesIgnoringLetterCaseOnly) {
    EXPECT_TRUE(SameDevicePath("hid:0003:0000FFFF:00000064:usb-x/input0#zph-0001",
                               "HID:0003:0000FFFF:00000064:USB-X/INPUT0#ZPH-0001"));
    EXPECT_FALSE(SameDevicePath("hid:0003:0000FFFF:00000064:usb-x/input0", "hid:0003:0000FFFF:00000064:usb-x/input1"));
    EXPECT_FALSE(SameDevicePath("abc", "abcd"));
    // Only A-Z and a-z fold: '@' (0x40) and '`' (0x60) differ by the same bit.
    EXPECT_FALSE(SameDevicePath("@", "`"));
}

}  // namespace
}  // namespace qzdev::platform::linux_hid
