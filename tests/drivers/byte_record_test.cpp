// The byte-record units (device types 5, 8 and 10): their decoders, and the
// three drivers end to end on the simulated bus with their models.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "drivers/signed_record.h"
#include "drivers/record_driver_fixture.h"

namespace qzdev {
namespace {

using test::LoggedInput;

// Widens the fields to int, so one expected array serves both the type 5 and the type 8 record and
// a failure prints numbers, not characters.
template <class Record>
std::array<int, 3> ThreeFields(const Record& r) {
    return {r.valueA, r.valueB, r.byteC};
}

// Each report goes through all three decoders. Types 5 and 8 must agree on every field, while type
// 10 differs in its second value, which stays unsigned.
TEST(ByteRecordDecoders, WidenSignedBytesAndPassTheLastOneOn) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        std::array<int, 3> type05;  // valueA, valueB, byteC (type 8 alike)
        std::array<int, 2> type10;  // valueA, byteB
    };
    // Byte 0 is the report ID, so the values start at byte 1. 0x80 widens to -128 and 0x81 to
    // -127, but the same 0x81 is 129 as type 10's byteB, and 0xFF stays 255 as byteC.
    const Case cases[] = {
        {"signed, signed, raw", {1, 0xFF, 0x7F, 0x80}, {-1, 127, 0x80}, {-1, 127}},
        {"sign boundary", {1, 0x80, 0x81, 0xFF}, {-128, -127, 0xFF}, {-128, 0x81}},
        {"type 10 byte B is not signed", {1, 0x80, 0x05, 0x00}, {-128, 5, 0}, {-128, 5}},
        {"report ID and later bytes are not examined", {0xEE, 1, 2, 3, 0xFF}, {1, 2, 3}, {1, 2}},
        {"short report reads missing bytes as 0", {1, 0xFE}, {-2, 0, 0}, {-2, 0}},
        {"empty report", {}, {0, 0, 0}, {0, 0}},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> report = c.report;  // exactly sized for the address sanitizer
        EXPECT_EQ(ThreeFields(drivers::DecodeType05Input(report)), c.type05) << c.name;
        EXPECT_EQ(ThreeFields(drivers::DecodeType08Input(report)), c.type05) << c.name;
        const Type10InputState ten = drivers::DecodeType10Input(report);
        EXPECT_EQ((std::array<int, 2>{ten.valueA, ten.byteB}), c.type10) << c.name;
    }
}

// The same bytes print as -1 where the field is signed and as 128 where it is not, so a field
// declared with the wrong signedness in the record layout shows up here.
TEST(ByteRecords, PrintUnderTheirFieldNames) {
    const std::vector<uint8_t> report = {1, 0xFF, 0x7F, 0x80};
    EXPECT_EQ(test::Printed(5, drivers::DecodeType05Input(report)), "valueA=-1 valueB=127 byteC=128");
    EXPECT_EQ(test::Printed(8, drivers::DecodeType08Input(report)), "valueA=-1 valueB=127 byteC=128");
    EXPECT_EQ(test::Printed(10, drivers::DecodeType10Input(report)), "valueA=-1 byteB=127");
}

class ByteRecordDriverTest : public test::RecordDriverTest {};

// The arguments are the model file, the driver's traits, the product ID, the feature reports by ID
// with their length, and whether the model has a serial number. Lengths include the ID byte: {8,
// 4} is report 8 with three data bytes.
TEST_F(ByteRecordDriverTest, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"type05.rec", drivers::kType05Device.traits, 80, {{8, 4}}, true});
    test::ExpectModelMatchesDriver({"type08.rec", drivers::kType08Device.traits, 24, {}, false});
    test::ExpectModelMatchesDriver({"type10.rec", drivers::kType10Device.traits, 112, {{5, 3}}, false});
}

// Type 5 alone among the three has a retry limit on its feature sends.
TEST_F(ByteRecordDriverTest, OutputStepsByType) {
    EXPECT_EQ(drivers::kType05Device.traits.outputStep, OutputStep::FeatureSendWithRetryLimit);
    EXPECT_EQ(drivers::kType08Device.traits.outputStep, OutputStep::FeatureSend);
    EXPECT_EQ(drivers::kType10Device.traits.outputStep, OutputStep::FeatureSend);
}

// Runs one unit of each type side by side, to show that the reads made at open and the type code
// in each notification belong to the right driver.
TEST_F(ByteRecordDriverTest, EachTypeMakesItsOpenReadsAndNotifiesUnderItsCode) {
    const platform::sim::RecordedDevice five = test::LoadModel("type05.rec");
    const platform::sim::RecordedDevice eight = test::LoadModel("type08.rec");
    const platform::sim::RecordedDevice ten = test::LoadModel("type10.rec");
    platform::sim::SimDeviceModel eightModel = eight.model;
    platform::sim::SimDeviceModel tenModel = ten.model;
    // With a serial number present on the device, an empty one in the device info shows that the
    // driver did not ask for it, not that there was none to find.
    eightModel.serialNumber = tenModel.serialNumber = "NOT-READ";
    const auto fiveId = bus().addDevice(five.model);
    const auto eightId = bus().addDevice(eightModel);
    const auto tenId = bus().addDevice(tenModel);
    // The devices are on the bus before the library starts, so their open reads are complete when
    // the checks below look at them.
    StartLibrary();

    EXPECT_EQ(bus().featureGetsAsked(fiveId), std::vector<uint8_t>{8});
    EXPECT_TRUE(bus().featureGetsAsked(eightId).empty());
    EXPECT_EQ(bus().featureGetsAsked(tenId), std::vector<uint8_t>{5});
    EXPECT_EQ(SerialOf(5, 0), *five.model.serialNumber);
    EXPECT_EQ(SerialOf(8, 0), "");
    EXPECT_EQ(SerialOf(10, 0), "");

    // Input waits for each report's notification before the next one is queued. That fixes the
    // order of the log across the three devices, and the expected list relies on it.
    const std::vector<std::pair<platform::sim::SimDeviceId, const platform::sim::RecordedDevice*>> played = {
        {fiveId, &five}, {eightId, &eight}, {tenId, &ten}};
    for (const auto& [device, recorded] : played)
        for (const auto& report : recorded->reports) ASSERT_TRUE(Input(device, report.bytes)) << "line " << report.line;
    ASSERT_TRUE(Input(fiveId, {1, 0x81}));  // short: byte 2 and 3 read as 0
    const std::vector<LoggedInput> expected = {
        {5, 0, "valueA=0 valueB=0 byteC=0"},
        {5, 0, "valueA=-1 valueB=127 byteC=128"},
        {5, 0, "valueA=-128 valueB=1 byteC=15"},
        {8, 0, "valueA=0 valueB=0 byteC=0"},
        {8, 0, "valueA=1 valueB=-2 byteC=51"},
        {8, 0, "valueA=-128 valueB=127 byteC=255"},
        {10, 0, "valueA=0 byteB=0"},
        {10, 0, "valueA=-128 byteB=5"},
        {10, 0, "valueA=127 byteB=255"},
        {5, 0, "valueA=-127 valueB=0 byteC=0"},
    };
    EXPECT_EQ(Inputs(), expected);
}

// Four units differ in their serial number, and the last one also in its missing feature reply.
// The device info must give the stored text, and the open must succeed in all four cases.
TEST_F(ByteRecordDriverTest, Type05StoresItsSerialNumberAsText) {
    const platform::sim::SimDeviceModel model = test::LoadModel("type05.rec").model;
    struct Case {
        const char* name;
        std::optional<std::string> serial;
        std::string expected;
        bool featureAnswered;
    };
    // The prefix "T05-" takes 4 of the 32 characters, which leaves room for 28 of the 40 nines.
    // The explicit length 5 keeps the zero character inside the string; without it the literal
    // would end at "AB" and the case would test nothing.
    const Case cases[] = {
        {"as given", "ABC123", "ABC123", true},
        {"cut to 32 characters", "T05-" + std::string(40, '9'), "T05-" + std::string(28, '9'), true},
        {"cut at a zero character", std::string("AB\0CD", 5), "AB", true},
        {"none, and the feature GET unanswered", std::nullopt, "", false},
    };
    std::vector<platform::sim::SimDeviceId> devices;
    for (const Case& c : cases) {
        platform::sim::SimDeviceModel m = model;
        m.serialNumber = c.serial;
        // Without a reply the GET fails, yet it is still recorded as asked, exactly once, as the
        // check for report 8 below expects of each unit.
        if (!c.featureAnswered) m.featureReplies.clear();
        devices.push_back(bus().addDevice(m));
    }
    StartLibrary();
    // Units of one type are numbered in the order they were added to the bus, so index i is both
    // the case and the unit.
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(SerialOf(5, static_cast<int>(i)), cases[i].expected) << cases[i].name;
        EXPECT_EQ(bus().featureGetsAsked(devices[i]), std::vector<uint8_t>{8}) << cases[i].name;
    }
    // The unit works alike whatever its open reads gave.
    ASSERT_TRUE(Input(devices.back(), {1, 2, 3, 4}));
    EXPECT_EQ(Inputs().back(), (LoggedInput{5, 3, "valueA=2 valueB=3 byteC=4"}));
}

}  // namespace
}  // namespace qzdev
