// The per-unit HID record: buffers and control tables built from the
// capabilities of the device's first collection.
#include <gtest/gtest.h>

#include "hid_device_info.h"
#include "support/sim_fixture.h"

namespace qzdev {
namespace {

// Builds one capability on usage page 1. With isRange false the callers pass the same usage as
// both ends. Tests also use it for buttons and then overwrite the page.
HidCapability Value(uint16_t usageMin, uint16_t usageMax, bool isRange, uint8_t reportId) {
    HidCapability cap;
    cap.usagePage = 1;
    cap.reportId = reportId;
    cap.isRange = isRange;
    cap.usageMin = usageMin;
    cap.usageMax = usageMax;
    return cap;
}

// A record as the open step leaves it, with the given input capabilities.
HidDeviceInfo RecordWith(std::vector<HidCapability> buttons, std::vector<HidCapability> values) {
    HidDeviceInfo hid;
    HidCollectionCaps collection;
    // The length sizes the input report buffer, so a successful read gives nine zero bytes. The
    // output and feature lengths are not set here, and the tests expect those kinds to stay empty.
    collection.caps.inputReportByteLength = 9;
    // The counts must be taken before the vectors are moved into the lists below, because
    // afterwards the arguments can no longer be relied on to hold their elements.
    collection.caps.numberInputButtonCaps = static_cast<uint16_t>(buttons.size());
    collection.caps.numberInputValueCaps = static_cast<uint16_t>(values.size());
    collection.lists[0].button = std::move(buttons);
    collection.lists[0].value = std::move(values);
    // This is a copy, so a test can change the announced counts in hid.caps afterwards while the
    // lists behind preparsedData keep their real length.
    hid.caps = collection.caps;
    hid.preparsedData = RecordOfCollection(collection, collection.caps.inputReportByteLength);
    return hid;
}

// One button capability gives one item, the range 0x30 to 0x33 gives four and the single usage
// 0x38 gives one, so the table holds 1 + 4 + 1 = 6 items.
TEST(ReadHidCapabilities, ValueRangesGiveOneItemPerUsageAfterTheButtonItems) {
    HidCapability button = Value(7, 7, false, 2);
    button.usagePage = 9;
    HidDeviceInfo hid = RecordWith({button}, {Value(0x30, 0x33, true, 4), Value(0x38, 0x38, false, 5)});
    ASSERT_TRUE(ReadHidCapabilities(hid));

    const HidReportKindTables& input = hid.of(ReportKind::Input);
    EXPECT_EQ(input.reportBuffer, std::vector<uint8_t>(9, 0));
    ASSERT_EQ(input.dataLength, 6u);
    ASSERT_EQ(input.data.size(), 6u);
    EXPECT_EQ(input.data[0].isButtonData, 1);
    EXPECT_EQ(input.data[0].usagePage, 9);
    EXPECT_EQ(input.data[0].usageMin, 7u);  // not a range: both ends are the usage
    EXPECT_EQ(input.data[0].usageMax, 7u);
    EXPECT_EQ(input.data[0].reportId, 2u);
    // A button item gets its usage list allocated up front, with as many entries as its
    // maxUsageLength says.
    EXPECT_EQ(input.data[0].usages.size(), input.data[0].maxUsageLength);
    const uint16_t usages[] = {0x30, 0x31, 0x32, 0x33, 0x38};
    for (int i = 0; i < 5; ++i) {
        // Index 0 is the button, so value item i sits at 1 + i. The first four come from the range
        // and share its report id 4; the fifth has id 5.
        const HidDataItem& item = input.data[1 + i];
        EXPECT_EQ(item.isButtonData, 0);
        EXPECT_EQ(item.usage, usages[i]);
        EXPECT_EQ(item.reportId, i < 4 ? 4u : 5u);
        EXPECT_EQ(item.status, kHidStatusSuccess);
    }
    // A device with input reports only: the other kinds are empty.
    for (ReportKind kind : {ReportKind::Output, ReportKind::Feature}) {
        EXPECT_TRUE(hid.of(kind).reportBuffer.empty());
        EXPECT_TRUE(hid.of(kind).data.empty());
    }
}

// The range 0x33 to 0x30 runs backwards and adds no item, 0xFFFE to 0xFFFF adds two and 0x40 adds
// one, so three are counted. A 16-bit loop counter could never pass 0xFFFF, which is why a range
// ending there is tried.
TEST(ReadHidCapabilities, ReversedAndTopEndRangesAreCountedExactly) {
    HidDeviceInfo hid =
        RecordWith({}, {Value(0x33, 0x30, true, 1), Value(0xFFFE, 0xFFFF, true, 1), Value(0x40, 0x40, false, 1)});
    ASSERT_TRUE(ReadHidCapabilities(hid));
    const HidReportKindTables& input = hid.of(ReportKind::Input);
    ASSERT_EQ(input.dataLength, 3u);
    EXPECT_EQ(input.data[0].usage, 0xFFFE);
    EXPECT_EQ(input.data[1].usage, 0xFFFF);
    EXPECT_EQ(input.data[2].usage, 0x40);
}

// The first range alone has 65536 usages and the second adds two. The total of 65538 does not fit
// in 16 bits, so the read has to fail rather than build a table from a wrapped count.
TEST(ReadHidCapabilities, MoreValueItemsThanOneKindCanHoldAreRefused) {
    HidDeviceInfo hid = RecordWith({}, {Value(0, 0xFFFF, true, 1), Value(0, 1, true, 1)});
    EXPECT_FALSE(ReadHidCapabilities(hid));
}

TEST(ReadHidCapabilities, FewerCapabilitiesThanAnnouncedLeaveZeroItems) {
    HidDeviceInfo hid = RecordWith({}, {Value(0x30, 0x30, false, 1)});
    // The caps now announce two values while the list still holds one. The table follows the
    // announced count, and the item with no capability behind it stays zeroed.
    hid.caps.numberInputValueCaps = 2;
    ASSERT_TRUE(ReadHidCapabilities(hid));
    ASSERT_EQ(hid.of(ReportKind::Input).dataLength, 2u);
    EXPECT_EQ(hid.of(ReportKind::Input).data[1].usage, 0);
    EXPECT_EQ(hid.of(ReportKind::Input).data[1].usagePage, 0);
}

class OpenHidDeviceInfoTest : public test::SimBusTest {};

TEST_F(OpenHidDeviceInfoTest, FillsTheRecordFromTheDevice) {
    platform::sim::SimDeviceModel model = test::MakerDevice(100);
    model.versionNumber = 0x0201;
    const auto id = bus().addDevice(model);
    std::unique_ptr<HidDeviceInfo> hid;
    ASSERT_TRUE(OpenHidDeviceInfo(hid, bus(), bus().pathOf(id)));
    EXPECT_NE(hid->handle, nullptr);
    EXPECT_EQ(hid->attributes.versionNumber, 0x0201);
    EXPECT_EQ(hid->caps.inputReportByteLength, 8);
    EXPECT_EQ(hid->caps.featureReportByteLength, 8);
    EXPECT_EQ(hid->caps.outputReportByteLength, 6);
    EXPECT_EQ(hid->inputReportBuffer.size(), 8u);
    EXPECT_EQ(hid->of(ReportKind::Feature).reportBuffer.size(), 8u);
    // Release takes the owning pointer itself: it closes the device handle and leaves the pointer
    // null, so the caller keeps no dangling record.
    ReleaseHidDeviceInfo(hid);
    EXPECT_EQ(hid, nullptr);
    EXPECT_EQ(bus().openHandles(id), 0);
}

// The three models fail at successive stages: opening, reading the descriptor and parsing it. A
// failed open step still hands back a record, so callers must go by the return value and not by
// whether the pointer is null.
TEST_F(OpenHidDeviceInfoTest, FailuresLeaveAnEmptyRecord) {
    platform::sim::SimDeviceModel closed = test::MakerDevice(100);
    closed.faults.openFails = true;
    platform::sim::SimDeviceModel unreadable = test::MakerDevice(100);
    unreadable.faults.descriptorUnreadable = true;
    platform::sim::SimDeviceModel malformed = test::MakerDevice(100);
    malformed.descriptor = {0x05, 0x01, 0xA1};  // truncated item
    diagnostics().Expect("cannot open");
    diagnostics().Expect("the report descriptor cannot be read");
    diagnostics().Expect("report descriptor rejected at byte");
    for (const auto& model : {closed, unreadable, malformed}) {
        const auto id = bus().addDevice(model);
        std::unique_ptr<HidDeviceInfo> hid;
        EXPECT_FALSE(OpenHidDeviceInfo(hid, bus(), bus().pathOf(id)));
        ASSERT_NE(hid, nullptr);
        // Only the failed open leaves the handle null. When the descriptor is unreadable or
        // malformed the device is already open, and the record keeps that handle although its
        // buffers and tables are empty.
        EXPECT_EQ(hid->handle != nullptr, !model.faults.openFails);
        EXPECT_TRUE(hid->inputReportBuffer.empty());
        for (const auto& kind : hid->kinds) EXPECT_TRUE(kind.data.empty());
    }
    // Each failure names its reason; the truncated item is the one at byte 2.
    EXPECT_TRUE(diagnostics().Saw("cannot open"));
    EXPECT_TRUE(diagnostics().Saw("the report descriptor cannot be read"));
    EXPECT_TRUE(diagnostics().Saw("report descriptor rejected at byte 2: item truncated"));
}

}  // namespace
}  // namespace qzdev
