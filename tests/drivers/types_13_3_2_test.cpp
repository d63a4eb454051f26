// The units of device types 13, 3 and 2: their decoders as tables of bytes,
// and the units end to end on the simulated bus with the models of models/:
// the state report and serial number read at open, records at the input
// callback, re-arrival.
#include <gtest/gtest.h>

#include <iterator>
#include <string>
#include <vector>

#include "drivers/record_driver_fixture.h"
#include "drivers/types_13_3_2.h"

namespace qzdev {
namespace {

using drivers::RecordDriver;
using platform::sim::RecordedDevice;
using platform::sim::SimDeviceId;
using test::LoggedInput;
using test::Printed;

// The values differ in size and sign so that a mixed-up field shows at once: 0x8001 prints as
// 32769 and 0x73 as 115, while value1 keeps its sign as -1.
TEST(Types13To2Records, PrintUnderTheirFieldNames) {
    // Distinct values in every field: a field out of place, of the wrong
    // width or a record of another size shows in the printed text.
    EXPECT_EQ(Printed(13, Type13InputState{-1, 128, 0x8001, 0x73}),
              "value1=-1 value2=128 switchWord=32769 switchByte=115");
    // The two one-byte records take complementary patterns, 0xA5 (165) and 0x5A (90), so that a
    // text produced for one cannot pass for the other.
    EXPECT_EQ(Printed(3, Type03InputState{0xA5}), "state=165");
    EXPECT_EQ(Printed(2, Type02InputState{0x5A}), "state=90");
}

// One input report and the four fields it must decode to. The two values are plain int, so that a
// row can state a negative number such as -128 next to the byte 0x80 it comes from.
struct Type13Case {
    const char* name;
    std::vector<uint8_t> report;
    int value1, value2;
    uint16_t switchWord;
    uint8_t switchByte;
};

// The rows together fix the layout. Byte 3 is value1 and byte 4 value2, both signed. The switch
// word collects bits from bytes 5, 6 and 7, and the switch byte takes its bits from byte 6. Most
// rows set the bits of a single byte, so that a failing row points to the shift or mask at fault.
TEST(Types13To2Decoders, Type13GathersValuesAndSwitchBits) {
    // The first row traced: 0x80 and 0x7F give -128 and 127. Byte 5 gives 0x007F, byte 7 gives
    // 0x3F00 and byte 6 bits 3 and 4 give 0xC000, together 0xFF7F; word bit 7 has no source and
    // stays 0. Byte 6 bits 7-5 give 0x70 and bits 1-0 give 0x03, together 0x73.
    const Type13Case cases[] = {
        {"all bits set", {1, 0, 0, 0x80, 0x7F, 0xFF, 0xFF, 0xFF}, -128, 127, 0xFF7F, 0x73},
        {"byte 6 bit 2 is not examined", {1, 0, 0, 0, 0, 0, 0x04, 0}, 0, 0, 0, 0},
        {"byte 6 bit 3 is word bit 15", {1, 0, 0, 0, 0, 0, 0x08, 0}, 0, 0, 0x8000, 0},
        {"byte 6 bit 4 is word bit 14", {1, 0, 0, 0, 0, 0, 0x10, 0}, 0, 0, 0x4000, 0},
        {"byte 6 bits 7-5 are byte bits 6-4", {1, 0, 0, 0, 0, 0, 0xE0, 0}, 0, 0, 0, 0x70},
        {"byte 6 bit 5 alone", {1, 0, 0, 0, 0, 0, 0x20, 0}, 0, 0, 0, 0x10},
        {"byte 6 bits 1-0 are byte bits 1-0", {1, 0, 0, 0, 0, 0, 0x03, 0}, 0, 0, 0, 0x03},
        {"byte 5 bit 7 is not examined", {1, 0, 0, 0, 0, 0x80, 0, 0}, 0, 0, 0, 0},
        {"byte 5 bits 6-0 are word bits 6-0", {1, 0, 0, 0, 0, 0x7F, 0, 0}, 0, 0, 0x007F, 0},
        {"byte 7 bits 5-0 are word bits 13-8", {1, 0, 0, 0, 0, 0, 0, 0x3F}, 0, 0, 0x3F00, 0},
        {"byte 7 bits 7-6 are not examined", {1, 0, 0, 0, 0, 0, 0, 0xC0}, 0, 0, 0, 0},
        {"report ID and bytes 1, 2 and 8 on are not examined", {0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0xFF}, 0, 0, 0, 0},
        {"short report reads missing bytes as 0", {1, 0, 0, 0xFE, 0x02}, -2, 2, 0, 0},
        {"empty", {}, 0, 0, 0, 0},
    };
    for (const Type13Case& c : cases) {
        const std::vector<uint8_t> report = c.report;  // exactly sized, for the address sanitizer
        // Each row is decoded once and its fields are compared one by one, so that a failure names
        // both the row and the field. The row's text is appended because all rows share these four
        // lines.
        const Type13InputState s = drivers::DecodeType13Input(report);
        EXPECT_EQ(s.value1, c.value1) << c.name;
        EXPECT_EQ(s.value2, c.value2) << c.name;
        EXPECT_EQ(s.switchWord, c.switchWord) << c.name;
        EXPECT_EQ(s.switchByte, c.switchByte) << c.name;
    }
}

// Both decoders take byte 1 as the state and share one table, so a change to either one's layout
// fails here. With the report ID alone, byte 1 is missing and the state is 0.
TEST(Types13To2Decoders, Types3And2PassByteOneOn) {
    const struct {
        const char* name;
        std::vector<uint8_t> report;
        uint8_t state;
    } cases[] = {
        {"as received", {1, 0xA5}, 0xA5},
        {"report ID and later bytes are not examined", {0xFF, 0x00, 0xFF}, 0},
        {"report ID only", {1}, 0},
    };
    for (const auto& c : cases) {
        const std::vector<uint8_t> report = c.report;
        EXPECT_EQ(drivers::DecodeType03Input(report).state, c.state) << c.name;
        EXPECT_EQ(drivers::DecodeType02Input(report).state, c.state) << c.name;
    }
}

// ---- End to end ----

class Types13To2Test : public test::RecordDriverTest {};

// The pairs in braces agree with the state reads tested below: feature report 2 with eight bytes
// for type 13, and feature report 4 with two bytes for types 3 and 2. A model that drifts from its
// driver's traits fails here, before the end-to-end tests have to explain it.
TEST_F(Types13To2Test, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"type13.rec", drivers::kType13Device.traits, 768, {{2, 8}}, true});
    test::ExpectModelMatchesDriver({"type03.rec", drivers::kType03Device.traits, 48, {{4, 2}}, false});
    test::ExpectModelMatchesDriver({"type02.rec", drivers::kType02Device.traits, 32, {{4, 2}}, false});
}

// Follows one unit through open, recorded input, a short report and re-plugging. The steps build
// on each other: the unit pointer taken after open is compared again after the re-plug, and the
// list of inputs at the end covers the reports from before and after it.
TEST_F(Types13To2Test, Type13ReadsStateAndSerialOnceAndDecodesEveryReport) {
    const RecordedDevice type13 = test::LoadModel("type13.rec");
    platform::sim::SimDeviceModel model = type13.model;
    // Bytes 3 and 4 are 0x80 and 0xFF, read as -128 and -1. Bit 7 of byte 5 (0x81) is dropped,
    // which leaves word bit 0; byte 6 (0x08) sets word bit 15 and byte 7 (0x01) word bit 8. The
    // sum is 0x8101, or 33025, by the same bit layout as an input report.
    model.serialNumber = "1234";
    // The state report's values are read signed, as input reports give them.
    model.featureReplies = {{2, {2, 0xFF, 0xFF, 0x80, 0xFF, 0x81, 0x08, 0x01}}};
    SimDeviceId device = bus().addDevice(model);
    StartLibrary();
    // One entry means that the state report was asked for once and that no other feature report
    // was read at open.
    EXPECT_EQ(bus().featureGetsAsked(device), std::vector<uint8_t>{2});
    EXPECT_EQ(SerialOf(13, 0), "1234");
    RecordDriver* unit = UnitOf<RecordDriver>(13, 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Printed(13, unit->stored<Type13InputState>()),
              "value1=-128 value2=-1 switchWord=33025 switchByte=0");  // 0x8101

    // An ASSERT, because a report that does not get through would shift every later entry of the
    // expected list and hide the real cause.
    for (const auto& report : type13.reports) ASSERT_TRUE(Input(device, report.bytes)) << "line " << report.line;
    // Shorter than the layout: decoded from the zero-filled buffer.
    ASSERT_TRUE(Input(device, {1, 0, 0, 0x85}));

    // Pulled and plugged in again: the same unit, index and serial number,
    // no second state read.
    Replug(device, model);
    // The same pointer, not just an equal index: the unit object survives the unplugging, so what
    // callers hold for index 0 stays valid.
    EXPECT_EQ(UnitOf<RecordDriver>(13, 0), unit);
    EXPECT_TRUE(unit->connected());
    EXPECT_TRUE(bus().featureGetsAsked(device).empty());
    EXPECT_EQ(SerialOf(13, 0), "1234");
    ASSERT_TRUE(Input(device, {1, 0, 0, 1, 2, 0, 0, 0}));

    // The first four entries are the recorded reports. The fifth is the short report, whose 0x85
    // reads as 133 - 256 = -123. The last one was sent after the re-plug. The state read at open
    // has no entry. In the third, 49153 is 0xC001.
    const std::vector<LoggedInput> expected = {
        {13, 0, "value1=0 value2=0 switchWord=1 switchByte=0"},
        {13, 0, "value1=-128 value2=127 switchWord=1 switchByte=0"},
        {13, 0, "value1=0 value2=0 switchWord=49153 switchByte=16"},  // bits 15, 14, 0; byte bit 4
        {13, 0, "value1=0 value2=0 switchWord=256 switchByte=0"},
        {13, 0, "value1=-123 value2=0 switchWord=0 switchByte=0"},
        {13, 0, "value1=1 value2=2 switchWord=0 switchByte=0"},
    };
    EXPECT_EQ(Inputs(), expected);
    // The stored record follows the latest report, so nothing of the state seeded at open is left
    // in it.
    EXPECT_EQ(Printed(13, unit->stored<Type13InputState>()), "value1=1 value2=2 switchWord=0 switchByte=0");
}

// Runs all cases in one library session, each on a device of its own. A row says which feature
// report must be asked for, what is then stored, and which serial number is shown. A failed or
// unusable state read must leave an all-zero record without stopping the serial number from being
// read.
TEST_F(Types13To2Test, OpenTimeReadsByTypeAndFault) {
    const RecordedDevice type13 = test::LoadModel("type13.rec");
    const RecordedDevice type03 = test::LoadModel("type03.rec");
    const RecordedDevice type02 = test::LoadModel("type02.rec");
    using Model = platform::sim::SimDeviceModel;
    // Takes the model by value and returns the changed copy, so that each row starts from the
    // model as recorded and one row's fault cannot reach the next.
    auto with = [](Model model, auto change) {
        change(model);
        return model;
    };
    struct Case {
        const char* name;
        Model model;
        int typeCode;
        // The index is counted per type, so a row inserted in the middle moves the indices of the
        // later rows of its own type but not those of the others.
        int index;  // types fill their slots in bus order
        std::vector<uint8_t> getsAsked;
        std::string stored;
        std::string serial;
    };
    const std::string seeded13 = "value1=0 value2=0 switchWord=1 switchByte=0";
    const Case cases[] = {
        {"type 13 as modelled", type13.model, 13, 0, {2}, seeded13, "T13-004217"},
        {"type 13, serial cut to 32 characters",
         with(type13.model, [](Model& m) { m.serialNumber = std::string(40, '9'); }),
         13,
         1,
         {2},
         seeded13,
         std::string(32, '9')},
        {"type 13, GET fails: nothing seeded; serial cut at a zero character",
         with(type13.model,
              [](Model& m) {
                  // The report is still asked for, hence {2} in this row, but the stored record
                  // stays at zero instead of the seeded switchWord=1.
                  m.faults.featureGetFails = true;
                  // The length 5 is needed: built from the literal alone, the string would end at
                  // the zero character, and the cut after "AB" would not be tested.
                  m.serialNumber = std::string("AB\0CD", 5);
              }),
         13,
         2,
         {2},
         "value1=0 value2=0 switchWord=0 switchByte=0",
         "AB"},
        {"type 13 not identified: both reads still made",
         with(type13.model, [](Model& m) { m.faults.descriptorUnreadable = true; }),
         13,
         3,
         {2},
         seeded13,
         "T13-004217"},
        {"type 3 as modelled", type03.model, 3, 0, {4}, "state=1", ""},
        {"type 3 answering with another report ID: nothing seeded",
         with(type03.model,
              [](Model& m) {
                  // The request is for report 4 but the reply begins with 5. The state stays 0, so
                  // 0x77 was not taken over.
                  m.featureReplies = {{4, {5, 0x77}}};
              }),
         3,
         1,
         {4},
         "state=0",
         ""},
        {"type 2 as modelled; its serial number is not read",
         with(type02.model, [](Model& m) { m.serialNumber = "222"; }),
         2,
         0,
         {4},
         "state=1",
         ""},
    };
    std::vector<SimDeviceId> devices;
    for (const Case& c : cases) devices.push_back(bus().addDevice(c.model));
    // Set before the library starts, because the message comes from opening the fourth device,
    // whose descriptor is marked unreadable.
    diagnostics().Expect("the report descriptor cannot be read");
    StartLibrary();
    // The loop counts by index because devices[i] belongs to cases[i]: the devices were added in
    // table order.
    for (size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        EXPECT_EQ(bus().featureGetsAsked(devices[i]), c.getsAsked);
        EXPECT_EQ(SerialOf(c.typeCode, c.index), c.serial);
        EXPECT_EQ(StoredOf(c.typeCode, c.index), c.stored);
    }
    // Checked once after all cases: neither the seeded records nor the failed reads may look like
    // user input to the application.
    EXPECT_TRUE(Inputs().empty()) << "nothing read at open reaches the callback";
}

// Both types run side by side, so the list also shows that each report is logged under the type of
// the device that sent it.
TEST_F(Types13To2Test, Types3And2DeliverTheirStateByte) {
    const RecordedDevice type03 = test::LoadModel("type03.rec");
    const RecordedDevice type02 = test::LoadModel("type02.rec");
    const SimDeviceId three = bus().addDevice(type03.model);
    const SimDeviceId two = bus().addDevice(type02.model);
    StartLibrary();
    ASSERT_TRUE(Input(three, {1, 0xA5}));
    ASSERT_TRUE(Input(two, {1, 0xA5}));
    ASSERT_TRUE(Input(two, {1}));  // report ID only: the state byte reads as 0
    // 0xA5 is 165. The last entry is 0 and not 165: a report without a state byte does not repeat
    // the state of the one before.
    const std::vector<LoggedInput> expected = {{3, 0, "state=165"}, {2, 0, "state=165"}, {2, 0, "state=0"}};
    EXPECT_EQ(Inputs(), expected);
}

}  // namespace
}  // namespace qzdev
