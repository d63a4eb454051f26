// The flat interface over the registry: placement at start-up, lookups and
// the result codes of QZDEV_GetDeviceInfo.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "discovery.h"
#include "library_state.h"
#include "registry.h"
#include "support/sim_fixture.h"
#include "unit_listing.h"

namespace qzdev {
namespace {

using platform::sim::SimDeviceModel;
using test::MakerDevice;

// This is the product id. The flat interface knows the same panel by type code 12, which is why
// both numbers appear in these tests.
constexpr uint16_t kPanel = 100;

class RegistryTest : public test::SimBusTest {
protected:
    // The 0x5A fill makes any field the call leaves alone recognisable. The size must be set after
    // the fill and before the call, since the call checks it.
    DeviceInfo Info(int type, int index, int* result) {
        DeviceInfo info;
        std::memset(&info, 0x5A, sizeof info);
        info.size = QZDEV_DEVICE_INFO_SIZE;
        *result = QZDEV_GetDeviceInfo(type, index, &info);
        return info;
    }
};

// An empty bus is no error: start-up still returns 0.
TEST_F(RegistryTest, NoInterfacePresentLeavesTheRegistryEmpty) {
    EXPECT_EQ(QZDEV_Init(nullptr), 0);
    EXPECT_TRUE(ListUnits().empty());
}

TEST_F(RegistryTest, GetDeviceInfoResultCodes) {
    SimDeviceModel model = MakerDevice(kPanel);
    model.versionNumber = 0x0123;
    bus().addDevice(model);
    ASSERT_EQ(QZDEV_Init(nullptr), 0);

    struct Case {
        const char* name;
        int type, index, size;
        int expected;
        bool written;
    };
    // An unknown type or a wrong size returns QZDEV_OK yet writes nothing, so the result code
    // alone does not tell a caller that the record was filled. Panels have four slots, making
    // index 4 the first one out of range, while slot 31 of type 2 exists but holds no unit.
    const Case cases[] = {
        {"placed panel", 12, 0, 329, QZDEV_OK, true},
        {"type 16", 16, 0, 329, QZDEV_OK, false},
        {"type 0", 0, 0, 329, QZDEV_OK, false},
        {"type 19", 19, 0, 329, QZDEV_OK, false},
        {"index past the panel table", 12, 4, 329, QZDEV_ERR_INDEX, false},
        {"negative index", 12, -1, 329, QZDEV_ERR_INDEX, false},
        {"empty slot of type 2", 2, 31, 329, QZDEV_ERR_NOT_CONNECTED, false},
        {"size 328", 12, 0, 328, QZDEV_OK, false},
    };
    for (const Case& c : cases) {
        DeviceInfo info;
        std::memset(&info, 0x5A, sizeof info);
        info.size = static_cast<uint16_t>(c.size);
        // The copy is taken after the size is set, so a difference found later can only come from
        // the call.
        DeviceInfo before = info;
        EXPECT_EQ(QZDEV_GetDeviceInfo(c.type, c.index, &info), c.expected) << c.name;
        EXPECT_EQ(std::memcmp(&info, &before, sizeof info) != 0, c.written) << c.name;
    }
    EXPECT_EQ(QZDEV_GetDeviceInfo(12, 0, nullptr), QZDEV_ERR_NOT_WRITABLE);

    int result;
    DeviceInfo info = Info(12, 0, &result);
    EXPECT_EQ(result, QZDEV_OK);
    EXPECT_EQ(info.versionNumber, 0x0123);
    EXPECT_STREQ(info.serialNumber, "");  // the common steps read no serial number
    EXPECT_EQ(std::string(info.devicePath), ListUnits().at(0).devicePath);
}

TEST_F(RegistryTest, PathsAreStoredUpperCasedAndFoundIgnoringCase) {
    SimDeviceModel model = MakerDevice(kPanel);
    model.path = "sim:usb-1/Panel-a";
    bus().addDevice(model);
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(ListUnits().size(), 1u);
    EXPECT_EQ(ListUnits()[0].devicePath, "SIM:USB-1/PANEL-A");

    // Starting at 7 shows that the lookup writes the index itself: 0 for the match, and -1 on each
    // miss instead of the earlier result.
    int index = 7;
    EXPECT_EQ(FindUnitByPath(Library().registry, 12, "sim:usb-1/panel-a", index), QZDEV_OK);
    EXPECT_EQ(index, 0);
    // The path exists but the type code 16 has no row, and that gives the same result as an
    // unknown path.
    EXPECT_EQ(FindUnitByPath(Library().registry, 16, "sim:usb-1/panel-a", index), QZDEV_ERR_NOT_CONNECTED);
    EXPECT_EQ(index, -1);
    EXPECT_EQ(FindUnitByPath(Library().registry, 12, "sim:usb-1/panel-b", index), QZDEV_ERR_NOT_CONNECTED);
    EXPECT_EQ(index, -1);
}

// Panels have four slots, so the first four of five get indexes 0 to 3. The type 1 device is added
// last yet listed first, because the listing goes by type before index.
TEST_F(RegistryTest, UnitsTakeIndexesInEnumerationOrderAndAFifthPanelIsDestroyed) {
    std::vector<platform::sim::SimDeviceId> panels;
    for (int i = 0; i < 5; ++i) panels.push_back(bus().addDevice(MakerDevice(kPanel, "panel")));
    bus().addDevice(MakerDevice(16, "type 1"));
    ASSERT_EQ(QZDEV_Init(nullptr), 0);

    const std::vector<UnitSummary> units = ListUnits();
    ASSERT_EQ(units.size(), 5u);
    EXPECT_EQ(units[0].typeCode, 1);  // product table order first
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(units[1 + i].typeCode, 12);
        EXPECT_EQ(units[1 + i].index, i);
        EXPECT_TRUE(units[1 + i].connected);
        EXPECT_EQ(units[1 + i].devicePath, ListUnits()[1 + i].devicePath);
    }
    int index;
    for (int i = 0; i < 4; ++i) {
        // The bus gives the path in its own spelling, which the lookup matches regardless of case.
        std::string path = bus().pathOf(panels[i]);
        ASSERT_EQ(FindUnitByPath(Library().registry, 12, path, index), QZDEV_OK);
        EXPECT_EQ(index, i);
    }
    // The fifth panel was opened to identify it, then let go entirely.
    EXPECT_EQ(FindUnitByPath(Library().registry, 12, bus().pathOf(panels[4]), index), QZDEV_ERR_NOT_CONNECTED);
    EXPECT_EQ(bus().openHandles(panels[4]), 0);
    EXPECT_GT(bus().openCount(panels[4]), 0);
}

// Each model breaks one condition: a product id missing from the table, another vendor id, and a
// device that cannot be opened. The last has the ids of a good panel, so only the failed open
// keeps it out.
TEST_F(RegistryTest, OnlyTheMakersKnownProductsBecomeUnits) {
    SimDeviceModel unknownProduct = MakerDevice(101);
    SimDeviceModel otherVendor = MakerDevice(kPanel);
    otherVendor.vendorId = static_cast<uint16_t>(test::TestVendorId() ^ 0x0101);
    SimDeviceModel keyboard = MakerDevice(kPanel);
    keyboard.faults.openFails = true;  // held exclusively by the system
    bus().addDevice(unknownProduct);
    bus().addDevice(otherVendor);
    const auto held = bus().addDevice(keyboard);
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    EXPECT_TRUE(ListUnits().empty());
    EXPECT_EQ(bus().openCount(held), 0);
}

// Four devices are added and two are placed. An unreadable path and an overlong one cost only
// their own device, and three passing enumeration failures cost none.
TEST_F(RegistryTest, EnumerationFaultsSkipOnlyWhatFailed) {
    SimDeviceModel unreadable = MakerDevice(kPanel);
    unreadable.faults.detailFails = true;
    bus().addDevice(unreadable);
    SimDeviceModel tooLong = MakerDevice(kPanel);
    tooLong.path = "sim:" + std::string(256, 'x');  // 260 characters
    bus().addDevice(tooLong);
    SimDeviceModel longest = MakerDevice(kPanel);
    longest.path = "sim:" + std::string(255, 'y');  // 259 characters: still fits
    bus().addDevice(longest);
    bus().addDevice(MakerDevice(kPanel));
    bus().failEnumeration(3);  // passing failures are asked again
    diagnostics().Expect("skipping a device path of 260 characters");
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    EXPECT_TRUE(diagnostics().Saw("skipping a device path of 260 characters (at most 259)"));

    const std::vector<UnitSummary> units = ListUnits();
    ASSERT_EQ(units.size(), 2u);
    // Skipped devices use up no index: the 259-character path gets slot 0 and the ordinary panel
    // that follows gets index 1.
    EXPECT_EQ(units[0].devicePath.size(), 259u);
    EXPECT_EQ(units[1].index, 1);
}

// Retrying has a limit. With far more failures queued than the pass will retry, it gives up at the
// first member, and start-up still succeeds with no units.
TEST_F(RegistryTest, EnumerationThatKeepsFailingEndsThePass) {
    bus().addDevice(MakerDevice(kPanel));
    bus().failEnumeration(1000000);
    diagnostics().Expect("enumeration keeps failing at member 0");
    EXPECT_EQ(QZDEV_Init(nullptr), 0);
    EXPECT_TRUE(ListUnits().empty());
    EXPECT_TRUE(diagnostics().Saw("enumeration keeps failing at member 0"));
}

TEST_F(RegistryTest, UnavailableInterfaceSetGivesAnEmptyRegistry) {
    bus().addDevice(MakerDevice(kPanel));
    bus().setInterfaceSetUnavailable(true);
    diagnostics().Expect("the set of present HID interfaces cannot be had");
    EXPECT_EQ(QZDEV_Init(nullptr), 0);
    EXPECT_TRUE(ListUnits().empty());
    EXPECT_TRUE(diagnostics().Saw("the set of present HID interfaces cannot be had"));
}

// Placement needs an open device with matching ids but not its report descriptor. The unit
// therefore counts as connected and answers QZDEV_GetDeviceInfo, unlike a device whose open fails.
TEST_F(RegistryTest, UnitWhoseDeviceCannotBeIdentifiedIsStillPlaced) {
    SimDeviceModel model = MakerDevice(kPanel);
    model.faults.descriptorUnreadable = true;
    bus().addDevice(model);
    diagnostics().Expect("the report descriptor cannot be read");
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(ListUnits().size(), 1u);
    EXPECT_TRUE(ListUnits()[0].connected);
    int result;
    Info(12, 0, &result);
    EXPECT_EQ(result, QZDEV_OK);
}

// The second init comes without a close in between. If the old units were kept, the same panel
// would be listed twice or move to index 1.
TEST_F(RegistryTest, SecondInitStartsFromNothing) {
    bus().addDevice(MakerDevice(kPanel));
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(ListUnits().size(), 1u);
    EXPECT_EQ(ListUnits()[0].index, 0);
    QZDEV_Close();
    EXPECT_TRUE(ListUnits().empty());
}

// The fields are type code, unit index and report kind, where false means output and true means
// feature. Bytes follow as two lowercase hex digits each, so 0x0f keeps its leading zero and 0x00
// is still printed.
TEST(ReceivedReportLine, NamesTypeUnitKindAndEveryByte) {
    const std::vector<uint8_t> bytes = {0x0f, 0x00, 0xab, 0x7f};
    EXPECT_EQ(ReceivedReportLine(12, 3, false, bytes), "out 12 3 output 0f 00 ab 7f");
    EXPECT_EQ(ReceivedReportLine(5, 0, true, std::vector<uint8_t>{0x01}), "out 5 0 feature 01");
}

}  // namespace
}  // namespace qzdev
