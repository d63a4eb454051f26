// The read-only units (device types 9 and 14): their decoders, and both
// drivers end to end on the simulated bus with their models.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <optional>
#include <vector>

#include "drivers/record_driver_fixture.h"
#include "drivers/read_only.h"
#include "hotplug.h"
#include "library_state.h"

namespace qzdev {
namespace {

using drivers::DecodeType09Input;
using drivers::DecodeType14Report;
using test::LoggedInput;
using test::UnitAt;

// selector, flagA, threeWay, flagB, contacts
using Type14Fields = std::array<int, 5>;

// Gathers the fields into one array, so a case is compared and printed as a whole.
Type14Fields FieldsOf(const Type14InputState& s) { return {s.selector, s.flagA, s.threeWay, s.flagB, s.contacts}; }

// Checks the decoded state together with selectorShown, which tells whether the report held a
// selector position and so decides whether it is notified.
TEST(Type14Decoder, DecodesSelectorSwitchesAndContacts) {
    struct Case {
        const char* name;
        uint8_t previousSelector;
        std::vector<uint8_t> report;
        Type14Fields expected;
        bool notified;
    };
    // In byte 1, bits 6 down to 2 stand for positions 1 to 5, and the highest set bit wins: 0x0C
    // has bits 3 and 2, giving 4. Bit 0 of byte 1 makes threeWay 2; otherwise bit 6 of byte 3
    // makes it 0, and with neither it is 1. Six contacts are on when their bit is set and six when
    // it is clear, so all-zero bytes give 0x00FC, and 0xAA with 0x05 gives 0x0FFF.
    const Case cases[] = {
        {"selector 1, contacts from set and clear bits", 0, {1, 0x42, 0x55, 0x44}, {1, 1, 0, 0, 0x00C1}, true},
        {"no position: selector kept, not notified", 3, {1, 0x00, 0xFF, 0xFF}, {3, 1, 0, 1, 0x0F03}, false},
        {"three-way 2, every clear-bit contact on", 0, {1, 0x01, 0x00, 0x00}, {0, 0, 2, 0, 0x00FC}, false},
        {"all selector bits: the highest wins", 4, {1, 0x7C, 0x00, 0x00}, {1, 0, 1, 0, 0x00FC}, true},
        {"bits 3 and 2 give position 4", 1, {1, 0x0C, 0x00, 0x40}, {4, 0, 0, 0, 0x00FC}, true},
        {"bit 2 alone gives position 5", 1, {1, 0x04, 0x00, 0x40}, {5, 0, 0, 0, 0x00FC}, true},
        {"flags from the other byte", 2, {1, 0x80, 0x00, 0x80}, {2, 1, 1, 1, 0x00FC}, false},
        {"three-way 2 whatever byte 3 bit 6 says", 0, {1, 0x01, 0x00, 0x40}, {0, 0, 2, 0, 0x00FC}, false},
        {"every contact on", 0, {1, 0x00, 0xAA, 0x05}, {0, 0, 1, 0, 0x0FFF}, false},
        {"every contact off", 0, {1, 0x00, 0x55, 0x0A}, {0, 0, 1, 0, 0x0000}, false},
        {"report ID and bytes past 3 are not examined", 0, {0xFF, 0x20, 0x55, 0x0A, 0xFF}, {2, 0, 1, 0, 0}, true},
        {"short report reads missing bytes as 0", 0, {1, 0x40}, {1, 0, 1, 0, 0x00FC}, true},
        {"empty report", 5, {}, {5, 0, 1, 0, 0x00FC}, false},
    };
    for (const Case& c : cases) {
        // The selector is the one field carried over from the previous state, and only when the
        // report shows no position. The others start with values that would stand out if they
        // leaked through: bits 12 to 15 of 0xFFFF occur in no expected result.
        Type14InputState previous{};
        previous.selector = c.previousSelector;
        previous.flagA = previous.flagB = 1;  // replaced by every report
        previous.contacts = 0xFFFF;
        const std::vector<uint8_t> report = c.report;  // exactly sized for the address sanitizer
        const drivers::Type14Decoded decoded = DecodeType14Report(report, previous);
        EXPECT_EQ(FieldsOf(decoded.state), c.expected) << c.name;
        EXPECT_EQ(decoded.selectorShown, c.notified) << c.name;
    }
}

// The six values are copied from bytes 1 to 6, and the low four bits of byte 7 are reversed into
// bits 4 to 1.
TEST(Type09Decoder, CopiesTheValuesAndMovesTheButtonBits) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        std::array<int, 6> values;
        int buttons;
    };
    // Button bit 0 becomes 0x10, bit 1 0x08, bit 2 0x04 and bit 3 0x02, so 0x0F gives 0x1E. In
    // 0xF8 bit 3 alone counts, giving 0x02. Values left out of an expected array are zero.
    const Case cases[] = {
        {"buttons 0-3 become bits 4-1", {1, 1, 2, 3, 4, 5, 6, 0x0F}, {1, 2, 3, 4, 5, 6}, 0x1E},
        {"button 0 alone", {1, 0x80, 0xFF, 0, 0, 0, 0x7F, 0x01}, {0x80, 0xFF, 0, 0, 0, 0x7F}, 0x10},
        {"bits 4-7 ignored", {1, 0, 0, 0, 0, 0, 0, 0xF8}, {}, 0x02},
        {"report ID and bytes past 7 are not examined", {0xAB, 9, 0, 0, 0, 0, 0, 0, 0xFF}, {9}, 0},
        {"short report reads missing bytes as 0", {1, 7, 8}, {7, 8}, 0},
        {"empty report", {}, {}, 0},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> report = c.report;
        const Type09InputState state = DecodeType09Input(report);
        std::array<int, 6> values;
        for (size_t i = 0; i < values.size(); ++i) values[i] = state.values[i];
        EXPECT_EQ(values, c.values) << c.name;
        EXPECT_EQ(state.buttons, c.buttons) << c.name;
    }
}

// Numbers print in decimal, so 0x1E appears as 30 and 0x0F03 as 3843, and the six values print as
// one field separated by commas.
TEST(ReadOnlyRecords, PrintUnderTheirFieldNames) {
    Type09InputState nine{};
    const uint8_t values[6] = {1, 2, 3, 4, 5, 255};
    std::memcpy(nine.values, values, sizeof values);
    nine.buttons = 0x1E;
    EXPECT_EQ(test::Printed(9, nine), "values=1,2,3,4,5,255 buttons=30");
    Type14InputState fourteen{};
    fourteen.selector = 5;
    fourteen.flagA = 1;
    fourteen.threeWay = 2;
    fourteen.flagB = 1;
    fourteen.contacts = 0x0F03;
    EXPECT_EQ(test::Printed(14, fourteen), "selector=5 flagA=1 threeWay=2 flagB=1 contacts=3843");
}

class ReadOnlyDriverTest : public test::RecordDriverTest {};

// Type 9 has no feature report, while type 14 has report 2 of four bytes including its ID. Neither
// model carries a serial number.
TEST_F(ReadOnlyDriverTest, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"type09.rec", drivers::kType09Device.traits, 512, {}, false});
    test::ExpectModelMatchesDriver({"type14.rec", drivers::kType14Device.traits, 56, {{2, 4}}, false});
}

// An output step of None means that no write thread is run. The read pause is part of the expected
// behaviour too: 50 ms for type 9, none for type 14.
TEST_F(ReadOnlyDriverTest, BothRunAReadThreadOnly) {
    EXPECT_EQ(drivers::kType09Device.traits.outputStep, OutputStep::None);
    EXPECT_EQ(drivers::kType14Device.traits.outputStep, OutputStep::None);
    EXPECT_EQ(drivers::kType09Device.traits.readPause, std::chrono::milliseconds(50));
    EXPECT_EQ(drivers::kType14Device.traits.readPause, std::chrono::milliseconds(0));
}

TEST_F(ReadOnlyDriverTest, Type09NotifiesEveryReportAndReadsNothingAtOpen) {
    const platform::sim::RecordedDevice recorded = test::LoadModel("type09.rec");
    platform::sim::SimDeviceModel model = recorded.model;
    // The device offers a serial number, so the empty one found below shows that the driver never
    // asked.
    model.serialNumber = "NOT-READ";
    const auto device = bus().addDevice(model);
    StartLibrary();
    EXPECT_TRUE(bus().featureGetsAsked(device).empty());
    EXPECT_EQ(SerialOf(9, 0), "");
    EXPECT_EQ(bus().openHandles(device), 1);  // the unit handle; no write thread opened one

    for (const auto& report : recorded.reports) ASSERT_TRUE(Input(device, report.bytes)) << "line " << report.line;
    // The byte left out is byte 7, which holds the buttons, so buttons read as 0 and the report is
    // still notified.
    ASSERT_TRUE(Input(device, {1, 0, 0, 0, 0, 0, 0}));  // one byte short
    const std::vector<LoggedInput> expected = {
        {9, 0, "values=0,16,32,64,128,255 buttons=0"},  {9, 0, "values=0,16,32,64,128,255 buttons=16"},
        {9, 0, "values=1,17,33,65,129,254 buttons=30"}, {9, 0, "values=1,17,33,65,129,254 buttons=2"},
        {9, 0, "values=0,0,0,0,0,0 buttons=0"},
    };
    EXPECT_EQ(Inputs(), expected);
}

// Follows the state read at open until it is notified. The unit has no index yet when it is
// opened, so the notification has to wait until it is placed and started.
TEST_F(ReadOnlyDriverTest, Type14InitialStateReachesTheCallbackWithThePlacedIndex) {
    const platform::sim::RecordedDevice recorded = test::LoadModel("type14.rec");
    // The first unit's initial state shows no selector position (as the
    // model's), so that it notifies nothing while the library starts, before
    // the callback is registered.
    const auto first = bus().addDevice(recorded.model);
    StartLibrary();
    EXPECT_EQ(bus().featureGetsAsked(first), std::vector<uint8_t>{2});

    // The second, with the selector at position 2, arrives while the library
    // runs: opened before it is placed, at index 1, and started after.
    platform::sim::SimDeviceModel model = recorded.model;
    // 0x20 is selector position 2, and bit 6 of 0x44 makes threeWay 0. Of the contact bits, 0x55
    // switches all of its own off and the low half of 0x44 gives 0xC1, printed as 193.
    model.featureReplies[2] = {2, 0x20, 0x55, 0x44};
    model.serialNumber = "NOT-READ";
    const auto second = bus().addDevice(model);
    HandleDeviceEvent(Library().registry, bus(), {platform::DeviceEvent::Kind::Arrival, bus().pathOf(second)});
    ASSERT_NE(UnitAt(14, 1), nullptr);
    // No input report has been queued yet, so this first notification can only be the initial
    // state.
    ASSERT_TRUE(WaitInputs(1));
    EXPECT_EQ(bus().featureGetsAsked(second), std::vector<uint8_t>{2});
    EXPECT_EQ(SerialOf(14, 1), "");

    // Reports without a selector position are decoded but not notified.
    ASSERT_TRUE(bus().queueInput(second, {1, 0x00, 0xFF, 0xFF}));
    ASSERT_TRUE(bus().queueInput(second, {1, 0x01, 0x00, 0x00}));
    ASSERT_TRUE(Input(second, {1, 0x08, 0x00, 0x00}));
    // A restart (the unit pulled and plugged in again) does not repeat the
    // initial state.
    UnitAt(14, 1)->Stop();
    UnitAt(14, 1)->Start();
    // A repeated initial state would be logged ahead of this report and make the list longer than
    // the three entries expected.
    ASSERT_TRUE(Input(second, {1, 0x42, 0x55, 0x44}));
    const std::vector<LoggedInput> expected = {
        {14, 1, "selector=2 flagA=0 threeWay=0 flagB=0 contacts=193"},
        {14, 1, "selector=4 flagA=0 threeWay=1 flagB=0 contacts=252"},
        {14, 1, "selector=1 flagA=1 threeWay=0 flagB=0 contacts=193"},
    };
    EXPECT_EQ(Inputs(), expected);
}

// The library starts first, so the callback is already registered when the units arrive and a
// notification at their start could not go unseen.
TEST_F(ReadOnlyDriverTest, Type14WithoutAnInitialStateOrPositionNotifiesNothingAtStart) {
    StartLibrary();
    const platform::sim::RecordedDevice recorded = test::LoadModel("type14.rec");
    struct Case {
        const char* name;
        std::optional<std::vector<uint8_t>> reply;
    };
    // The reply with ID 3 has the bit for position 1 set, so it would be notified if the ID were
    // not checked. 0x83 sets bits 7, 1 and 0, none of which is a selector bit.
    const Case cases[] = {
        {"no reply", std::nullopt},
        {"reply with another report ID", std::vector<uint8_t>{3, 0x40, 0, 0}},
        {"state without a selector position", std::vector<uint8_t>{2, 0x83, 0xFF, 0xFF}},
    };
    std::vector<platform::sim::SimDeviceId> devices;
    for (const Case& c : cases) {
        platform::sim::SimDeviceModel model = recorded.model;
        model.featureReplies.clear();
        // The key is the report asked for and the bytes are the answer, which is how a reply can
        // carry a different ID from the request.
        if (c.reply) model.featureReplies[2] = *c.reply;
        devices.push_back(bus().addDevice(model));
        HandleDeviceEvent(Library().registry, bus(),
                          {platform::DeviceEvent::Kind::Arrival, bus().pathOf(devices.back())});
    }
    // A report with a position to each in turn: its read thread hands on
    // whatever the unit's open left pending before it reads the report.
    for (size_t i = 0; i < devices.size(); ++i) ASSERT_TRUE(Input(devices[i], {1, 0x40, 0x55, 0x0A})) << cases[i].name;
    // One entry per unit: a pending initial state would come before the unit's own report. Byte 1
    // is 0x40 for position 1, and 0x55 with 0x0A turns every contact off.
    const std::vector<LoggedInput> expected = {
        {14, 0, "selector=1 flagA=0 threeWay=1 flagB=0 contacts=0"},
        {14, 1, "selector=1 flagA=0 threeWay=1 flagB=0 contacts=0"},
        {14, 2, "selector=1 flagA=0 threeWay=1 flagB=0 contacts=0"},
    };
    EXPECT_EQ(Inputs(), expected);
}

}  // namespace
}  // namespace qzdev
