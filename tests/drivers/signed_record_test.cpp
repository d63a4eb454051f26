// The signed-record units (device types 5, 8, 10, 6, 4, 7 and 1): their
// decoders and initial-state layouts, and the drivers end to end on the
// simulated bus with their models.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "drivers/record_driver_fixture.h"
#include "drivers/signed_record.h"

namespace qzdev {
namespace {

using test::LoggedInput;
using test::Printed;

// One row of bytes goes through four decoders whose layouts overlap, so a byte can be a signed
// value for one type and a raw state for another. In the first row byte 2 is 0xFF: types 6, 7 and
// 1 give value2=-1, while type 4 has its state there and gives state=255. Type 7 takes its state
// from byte 5, and type 6 has two states, in bytes 6 and 7.
TEST(SignedValueDecoders, WidenEachValueAndPassTheStateBytesOn) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        // Expected text per decoder, in the form the input log prints; the digits are the device
        // type that is passed to Printed.
        std::string type06, type04, type07, type01;
    };
    const Case cases[] = {
        {"values across the sign boundary, two state bytes",
         {1, 0x01, 0xFF, 0x80, 0x7F, 0x00, 0xC3, 0x3C},
         "value1=1 value2=-1 value3=-128 value4=127 value5=0 state1=195 state2=60",
         "value1=1 state=255",
         "value1=1 value2=-1 value3=-128 value4=127 state=0",
         "value1=1 value2=-1"},
        {"type 4: FE 81",
         {1, 0xFE, 0x81, 0, 0, 0, 0, 0},
         "value1=-2 value2=-127 value3=0 value4=0 value5=0 state1=0 state2=0",
         "value1=-2 state=129",
         "value1=-2 value2=-127 value3=0 value4=0 state=0",
         "value1=-2 value2=-127"},
        {"type 7: 00 00 00 FF 05",
         {1, 0, 0, 0, 0xFF, 0x05, 0, 0},
         "value1=0 value2=0 value3=0 value4=-1 value5=5 state1=0 state2=0",
         "value1=0 state=0",
         "value1=0 value2=0 value3=0 value4=-1 state=5",
         "value1=0 value2=0"},
        {"report ID and bytes past each layout are not examined",
         {0x99, 1, 2, 3, 4, 5, 6, 7, 0xFF},
         "value1=1 value2=2 value3=3 value4=4 value5=5 state1=6 state2=7",
         "value1=1 state=2",
         "value1=1 value2=2 value3=3 value4=4 state=5",
         "value1=1 value2=2"},
        {"type 1: 80 01, short for the others",
         {1, 0x80, 0x01},
         "value1=-128 value2=1 value3=0 value4=0 value5=0 state1=0 state2=0",
         "value1=-128 state=1",
         "value1=-128 value2=1 value3=0 value4=0 state=0",
         "value1=-128 value2=1"},
        {"empty report",
         {},
         "value1=0 value2=0 value3=0 value4=0 value5=0 state1=0 state2=0",
         "value1=0 state=0",
         "value1=0 value2=0 value3=0 value4=0 state=0",
         "value1=0 value2=0"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> report = c.report;  // exactly sized for the address sanitizer
        // The type number picks the record layout by which the text is printed. Printed hands over
        // just an address and a size, so a number that does not belong to the decoder's record
        // would print its bytes under the wrong names.
        EXPECT_EQ(Printed(6, drivers::DecodeType06Input(report)), c.type06) << c.name;
        EXPECT_EQ(Printed(4, drivers::DecodeType04Input(report)), c.type04) << c.name;
        EXPECT_EQ(Printed(7, drivers::DecodeType07Input(report)), c.type07) << c.name;
        EXPECT_EQ(Printed(1, drivers::DecodeType01Input(report)), c.type01) << c.name;
    }
}

// The reply read at open is not laid out like an input report for types 4 and 7, so these decoders
// are checked apart from the input decoders.
TEST(SignedValueDecoders, InitialStatesTakeTheirOwnLayout) {
    // Type 6: all seven fields where the input report has them, values signed.
    const std::vector<uint8_t> six = {14, 0x01, 0xFF, 0x80, 0x7F, 0x00, 0xC3, 0x3C};
    EXPECT_EQ(Printed(6, drivers::DecodeType06InitialState(six)),
              "value1=1 value2=-1 value3=-128 value4=127 value5=0 state1=195 state2=60");
    // Types 4 and 7: the state in byte 1.
    const std::vector<uint8_t> four = {4, 0x12};
    // Byte 1 goes to the state (0x12 = 18) and value1 stays 0, as the reply has no value in it.
    // DecodeType04Input would turn the same two bytes into value1=18 state=0.
    EXPECT_EQ(Printed(4, drivers::DecodeType04InitialState(four)), "value1=0 state=18");
    // For type 7 the result is the bare byte and not a record; the end-to-end test below shows it
    // arriving in the stored record's state, with the four values at 0.
    EXPECT_EQ(drivers::Type07InitialStateByte(four), 0x12);
    // A reply that ends after the report ID has no byte 1; both functions must then give 0 and not
    // read past the end of the vector.
    const std::vector<uint8_t> idOnly = {4};
    EXPECT_EQ(Printed(4, drivers::DecodeType04InitialState(idOnly)), "value1=0 state=0");
    EXPECT_EQ(drivers::Type07InitialStateByte(idOnly), 0);
}

// Used for types 6, 4, 7 and 1. Its tests put no more than one unit of a type on the bus at a
// time, which is what makes index 0 the right slot.
class SignedValueDriverTest : public test::RecordDriverTest {
protected:
    // The stored state of the unit at index 0 of each type, as printed.
    static std::string Stored(int type) { return StoredOf(type, 0); }
};

// The lengths count the report ID: type 6 reads 8 bytes, the ID and seven fields, and types 4 and
// 7 read 2, the ID and the state. The empty map for type 1 says that its driver makes no feature
// GET.
TEST_F(SignedValueDriverTest, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"type06.rec", drivers::kType06Device.traits, 96, {{14, 8}}, false});
    test::ExpectModelMatchesDriver({"type04.rec", drivers::kType04Device.traits, 64, {{4, 2}}, false});
    test::ExpectModelMatchesDriver({"type07.rec", drivers::kType07Device.traits, 40, {{4, 2}}, false});
    test::ExpectModelMatchesDriver({"type01.rec", drivers::kType01Device.traits, 16, {}, false});
}

// Checks the output step named in the traits; nothing is sent. The step does not follow from the
// reports read: types 4 and 7 both read a 2-byte report 4 at open, yet their steps differ.
TEST_F(SignedValueDriverTest, OutputStepsByType) {
    EXPECT_EQ(drivers::kType06Device.traits.outputStep, OutputStep::FeatureSend);
    EXPECT_EQ(drivers::kType04Device.traits.outputStep, OutputStep::FeatureSend);
    EXPECT_EQ(drivers::kType07Device.traits.outputStep, OutputStep::FeatureSendOnUnitHandle);
    EXPECT_EQ(drivers::kType01Device.traits.outputStep, OutputStep::FeatureSendOnUnitHandle);
}

// Four units of different types share one bus, each at index 0 of its type. For each the order is
// fixed: look at what the open left behind, send one report, then find the same decoded record in
// the log and in the unit.
TEST_F(SignedValueDriverTest, OpenSeedsTheStoredStateAndEachReportReplacesAndNotifiesIt) {
    struct Member {
        const char* file;
        int type;
        std::optional<std::vector<uint8_t>> reply;  // replaces the model's
        // Report IDs of the feature GETs expected at open. The list is compared as a whole, so a
        // repeated or additional GET fails as well.
        std::vector<uint8_t> askedAtOpen;
        std::string seeded;
        std::vector<uint8_t> report;
        std::string decoded;
    };
    // Seed and report differ in every row, so a unit that kept its old record, or that notified
    // the seed, would fail.
    const Member members[] = {
        {"type06.rec",
         6,
         std::vector<uint8_t>{14, 0x01, 0xFF, 0x80, 0x7F, 0x00, 0xC3, 0x3C},
         {14},
         "value1=1 value2=-1 value3=-128 value4=127 value5=0 state1=195 state2=60",
         {1, 0xFF, 0, 0, 0, 0x02, 0xAA, 0x55},
         "value1=-1 value2=0 value3=0 value4=0 value5=2 state1=170 state2=85"},
        {"type04.rec",
         4,
         std::vector<uint8_t>{4, 0x12},
         {4},
         "value1=0 state=18",
         {1, 0xFE, 0x81},
         "value1=-2 state=129"},
        {"type07.rec",
         7,
         std::vector<uint8_t>{4, 0x05},
         {4},
         "value1=0 value2=0 value3=0 value4=0 state=5",
         {1, 0, 0, 0, 0xFF},
         "value1=0 value2=0 value3=0 value4=-1 state=0"},  // one byte short
        {"type01.rec", 1, std::nullopt, {}, "value1=0 value2=0", {1, 0x80, 0x01}, "value1=-128 value2=1"},
    };
    // Filled in the order of members, so that one index finds both the device and its
    // expectations.
    std::vector<platform::sim::SimDeviceId> devices;
    for (const Member& m : members) {
        platform::sim::SimDeviceModel model = test::LoadModel(m.file).model;
        // The reply is filed under its own first byte, which is the report ID: type 6's goes under
        // 14. A row without a reply leaves the model as loaded.
        if (m.reply) model.featureReplies[(*m.reply)[0]] = *m.reply;
        // With a serial number present on the device, the empty text expected below shows that the
        // driver does not ask for it, and not that there was nothing to read.
        model.serialNumber = "NOT-READ";
        devices.push_back(bus().addDevice(model));
    }
    StartLibrary();
    for (size_t i = 0; i < devices.size(); ++i) {
        const Member& m = members[i];
        EXPECT_EQ(bus().featureGetsAsked(devices[i]), m.askedAtOpen) << m.file;
        EXPECT_EQ(SerialOf(m.type, 0), "") << m.file;
        EXPECT_EQ(Stored(m.type), m.seeded) << m.file;  // until the first report
        // Input returns after one more notification was logged, so the last log entry belongs to
        // this report. The assertion also keeps back() from being called on an empty log.
        ASSERT_TRUE(Input(devices[i], m.report)) << m.file;
        EXPECT_EQ(Inputs().back(), (LoggedInput{m.type, 0, m.decoded})) << m.file;
        // The new record replaces the seed as a whole and is not merged into it: type 7 was seeded
        // with state=5, and its report ends before byte 5, so the state becomes 0.
        EXPECT_EQ(Stored(m.type), m.decoded) << m.file;
    }
}

// Covers two failures, a GET without an answer and an answer that starts with another report ID.
// Either way the stored record must stay at zero; had type 4 accepted {5, 0x12}, it would show
// state=18.
TEST_F(SignedValueDriverTest, AFailedInitialStateReadSeedsNothing) {
    struct Member {
        const char* name;
        const char* file;
        int type;
        std::optional<std::vector<uint8_t>> reply;  // to the GET of report 4
        std::string stored;
    };
    // Each type in its own run, so that each unit sits at index 0.
    const Member members[] = {
        {"type 6, the GET unanswered", "type06.rec", 6, std::nullopt,
         "value1=0 value2=0 value3=0 value4=0 value5=0 state1=0 state2=0"},
        {"type 4, reply with another report ID", "type04.rec", 4, std::vector<uint8_t>{5, 0x12}, "value1=0 state=0"},
        {"type 7, the GET unanswered", "type07.rec", 7, std::nullopt, "value1=0 value2=0 value3=0 value4=0 state=0"},
    };
    for (const Member& m : members) {
        platform::sim::SimDeviceModel model = test::LoadModel(m.file).model;
        // Drops the replies that came with the model, so that a GET stays unanswered unless the
        // next line supplies one.
        model.featureReplies.clear();
        // Filed under the ID the driver asks for, although its first byte is 5. The GET itself
        // thus succeeds, and it is the ID in the reply that must be rejected.
        if (m.reply) model.featureReplies[drivers::kType04InitialState.reportId] = *m.reply;
        const auto device = bus().addDevice(model);
        // Called directly and not through StartLibrary, since this test looks at stored records
        // and needs no input log.
        ASSERT_EQ(QZDEV_Init(nullptr), 0);
        // Exactly one GET shows that the driver did ask, so the zeros below are not those of a
        // skipped read, and that it did not ask again after the failure.
        EXPECT_EQ(bus().featureGetsAsked(device).size(), 1u) << m.name;
        EXPECT_EQ(Stored(m.type), m.stored) << m.name;
        // Close the library and take the device off the bus before the next round, which
        // initializes it again for one unit of another type.
        QZDEV_Close();
        bus().removeDevice(device);
    }
}

// ---- Types 5, 8 and 10
template <class Record>
std::array<int, 3> ThreeFields(const Record& r) {
    // As ints, -128 and 128 stay distinct, which two equal bytes would not; the comparison
    // therefore catches a wrong signedness.
    return {r.valueA, r.valueB, r.byteC};
}

// Byte 2 is where the types part: types 5 and 8 widen it with sign, type 10 passes it on raw. In
// the sign boundary row 0x81 is -127 for the former and 129 for the latter.
TEST(ByteRecordDecoders, WidenSignedBytesAndPassTheLastOneOn) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        std::array<int, 3> type05;  // valueA, valueB, byteC (type 8 alike)
        std::array<int, 2> type10;  // valueA, byteB
    };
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
        // Type 10 has two fields, the second under another name, so it does not fit ThreeFields
        // and is compared as a pair.
        const Type10InputState ten = drivers::DecodeType10Input(report);
        EXPECT_EQ((std::array<int, 2>{ten.valueA, ten.byteB}), c.type10) << c.name;
    }
}

// The table above compares members directly; this test fixes the names and the order in which the
// record layouts print them, which the log comparisons below rely on.
TEST(ByteRecords, PrintUnderTheirFieldNames) {
    const std::vector<uint8_t> report = {1, 0xFF, 0x7F, 0x80};
    EXPECT_EQ(test::Printed(5, drivers::DecodeType05Input(report)), "valueA=-1 valueB=127 byteC=128");
    EXPECT_EQ(test::Printed(8, drivers::DecodeType08Input(report)), "valueA=-1 valueB=127 byteC=128");
    EXPECT_EQ(test::Printed(10, drivers::DecodeType10Input(report)), "valueA=-1 byteB=127");
}

class ByteRecordDriverTest : public test::RecordDriverTest {};

// The keys are report IDs, not device types: type 5 reads report 8 and type 10 reads report 5.
// Type 5 is also the one here whose driver reads the serial number.
TEST_F(ByteRecordDriverTest, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"type05.rec", drivers::kType05Device.traits, 80, {{8, 4}}, true});
    test::ExpectModelMatchesDriver({"type08.rec", drivers::kType08Device.traits, 24, {}, false});
    test::ExpectModelMatchesDriver({"type10.rec", drivers::kType10Device.traits, 112, {{5, 3}}, false});
}

TEST_F(ByteRecordDriverTest, OutputStepsByType) {
    EXPECT_EQ(drivers::kType05Device.traits.outputStep, OutputStep::FeatureSendWithRetryLimit);
    EXPECT_EQ(drivers::kType08Device.traits.outputStep, OutputStep::FeatureSend);
    EXPECT_EQ(drivers::kType10Device.traits.outputStep, OutputStep::FeatureSend);
}

// Plays the recorded reports of three types through one library instance, to show that the open
// reads stay with their own device and that each record is logged under its own type.
TEST_F(ByteRecordDriverTest, EachTypeMakesItsOpenReadsAndNotifiesUnderItsCode) {
    const platform::sim::RecordedDevice five = test::LoadModel("type05.rec");
    const platform::sim::RecordedDevice eight = test::LoadModel("type08.rec");
    const platform::sim::RecordedDevice ten = test::LoadModel("type10.rec");
    platform::sim::SimDeviceModel eightModel = eight.model;
    platform::sim::SimDeviceModel tenModel = ten.model;
    // Types 8 and 10 get a serial number that must not turn up later. Type 5 keeps the recorded
    // one, which its driver is expected to report.
    eightModel.serialNumber = tenModel.serialNumber = "NOT-READ";
    const auto fiveId = bus().addDevice(five.model);
    const auto eightId = bus().addDevice(eightModel);
    const auto tenId = bus().addDevice(tenModel);
    StartLibrary();

    EXPECT_EQ(bus().featureGetsAsked(fiveId), std::vector<uint8_t>{8});
    EXPECT_TRUE(bus().featureGetsAsked(eightId).empty());
    EXPECT_EQ(bus().featureGetsAsked(tenId), std::vector<uint8_t>{5});
    EXPECT_EQ(SerialOf(5, 0), *five.model.serialNumber);
    EXPECT_EQ(SerialOf(8, 0), "");
    EXPECT_EQ(SerialOf(10, 0), "");

    // Points into the locals above, which live to the end of the test. The order here is the order
    // of the expected log.
    const std::vector<std::pair<platform::sim::SimDeviceId, const platform::sim::RecordedDevice*>> played = {
        {fiveId, &five}, {eightId, &eight}, {tenId, &ten}};
    // Input waits for the notification before the next report is sent, so the log has a fixed
    // order even though three units take part.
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
    // The whole log is compared, so a doubled, missing or misplaced notification fails along with
    // a wrong value.
    EXPECT_EQ(Inputs(), expected);
}

// The stored text ends at 32 characters or at the first zero character, whichever comes first, and
// is empty when the device has no serial number.
TEST_F(ByteRecordDriverTest, Type05StoresItsSerialNumberAsText) {
    const platform::sim::SimDeviceModel model = test::LoadModel("type05.rec").model;
    struct Case {
        const char* name;
        std::optional<std::string> serial;
        std::string expected;
        bool featureAnswered;
    };
    // In the second row the serial has 4 + 40 = 44 characters, of which the prefix and 28 nines
    // make up the 32 kept. The third is built with an explicit length of 5, as a plain literal
    // would already end at the zero.
    const Case cases[] = {
        {"as given", "ABC123", "ABC123", true},
        {"cut to 32 characters", "T05-" + std::string(40, '9'), "T05-" + std::string(28, '9'), true},
        {"cut at a zero character", std::string("AB\0CD", 5), "AB", true},
        {"none, and the feature GET unanswered", std::nullopt, "", false},
    };
    // Four units of one type take indexes 0 to 3 in the order they are added, so i below serves
    // both as row and as slot.
    std::vector<platform::sim::SimDeviceId> devices;
    for (const Case& c : cases) {
        platform::sim::SimDeviceModel m = model;
        m.serialNumber = c.serial;
        if (!c.featureAnswered) m.featureReplies.clear();
        devices.push_back(bus().addDevice(m));
    }
    StartLibrary();
    for (size_t i = 0; i < devices.size(); ++i) {
        EXPECT_EQ(SerialOf(5, static_cast<int>(i)), cases[i].expected) << cases[i].name;
        // Report 8 is asked for once whether or not a serial number was found, and also when the
        // GET gets no answer.
        EXPECT_EQ(bus().featureGetsAsked(devices[i]), std::vector<uint8_t>{8}) << cases[i].name;
    }
    // The unit works alike whatever its open reads gave.
    ASSERT_TRUE(Input(devices.back(), {1, 2, 3, 4}));
    // Index 3 is the unit with neither serial number nor feature reply: failed open reads must not
    // keep it from reporting.
    EXPECT_EQ(Inputs().back(), (LoggedInput{5, 3, "valueA=2 valueB=3 byteC=4"}));
}

}  // namespace
}  // namespace qzdev
