// The small devices (KORVIN, MAROS II, TELUN): their decoders and trace
// lines as tables of bytes, and the units end to end on the simulated bus
// with the models of models/: open-time reads, trace lines on standard
// output, records at the input callback, re-arrival.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "drivers/record_driver_fixture.h"
#include "drivers/small_device.h"

namespace qzdev {
namespace {

using drivers::KorvinDevice;
using platform::sim::RecordedDevice;
using platform::sim::SimDeviceId;
using test::LoggedInput;

// Records as the monitor tool prints them, so that a failure shows every field.
std::string Korvin(const KorvinInputState& s) { return test::Printed(17, s); }
// The number is the device type whose layout prints the record, and it must fit the struct,
// because Printed passes on nothing but an address and a size.
std::string Maros(const MarosInputState& s) { return test::Printed(11, s); }
std::string Telun(const TelunInputState& s) { return test::Printed(18, s); }

TEST(SmallDeviceRecords, PrintUnderTheirFieldNames) {
    // Distinct values in every field: a field out of place, of the wrong
    // width or a record of another size shows in the printed text.
    EXPECT_EQ(Korvin({1, 2, 3}), "lowPosition=1 middlePosition=2 highPosition=3");
    // value3 and value4 sit on different sides of the sign question: -128 needs a signed field,
    // and 200 would print as -56 from a signed byte.
    EXPECT_EQ(Maros({-1, 2, -128, 200}), "value1=-1 value2=2 value3=-128 value4=200");
    // 256 does not fit in one byte, so switch4 would print as 0 if the layout took it for a byte
    // field.
    EXPECT_EQ(Telun({-2, 1, 3, 2, 5, 6, 7, 256, 9}),
              "value1=-2 flag1=1 value2=3 flag2=2 switch1=5 switch2=6 switch3=7 switch4=256 state=9");
}

// Shared by the three decoder tables below. The expected record is text, so one row type serves
// records of different structs.
struct DecodeCase {
    const char* name;
    std::vector<uint8_t> report;
    std::string expected;
};

// Bits 0-1 give the low position, bits 4-5 the middle and bits 6-7 the high one. 0x5A is 01 01 10
// 10 from the top: high 01 gives 3, middle 01 gives 1, low 10 gives 3.
TEST(SmallDeviceDecoders, KorvinSwitchByteGivesThreePositions) {
    // The outer pairs are wired in opposite order: 01 means 2 for the low position but 3 for the
    // high one, and 10 the reverse. In the middle 00, 01, 10 and 11 give 2, 1, 3 and 0.
    const DecodeCase cases[] = {
        {"all contacts open", {1, 0x00}, "lowPosition=1 middlePosition=2 highPosition=1"},
        {"all contacts closed; middle both closed is 0", {1, 0xFF}, "lowPosition=4 middlePosition=0 highPosition=4"},
        {"mixed", {1, 0x5A}, "lowPosition=3 middlePosition=1 highPosition=3"},
        {"bits 2-3 are not examined", {1, 0x0C}, "lowPosition=1 middlePosition=2 highPosition=1"},
        {"each field's value 1", {1, 0x51}, "lowPosition=2 middlePosition=1 highPosition=3"},
        {"each field's value 2", {1, 0xA2}, "lowPosition=3 middlePosition=3 highPosition=2"},
        {"report ID is not examined, bytes after 1 ignored",
         {0xFF, 0x00, 0xFF},
         "lowPosition=1 middlePosition=2 highPosition=1"},
        {"report ID only reads the switch byte as 0", {1}, "lowPosition=1 middlePosition=2 highPosition=1"},
        {"empty", {}, "lowPosition=1 middlePosition=2 highPosition=1"},
    };
    for (const DecodeCase& c : cases) {
        const std::vector<uint8_t> report = c.report;  // exactly sized, for the address sanitizer
        EXPECT_EQ(Korvin(drivers::DecodeKorvinInput(report)), c.expected) << c.name;
    }
}

// Seeding differs from decoding an input report in one case: with both middle contacts closed the
// decoder gives 0, while the seed leaves the middle position as it was. The low and high positions
// are taken from the byte regardless.
TEST(SmallDeviceDecoders, KorvinSeedKeepsTheMiddlePositionWhenBothContactsAreClosed) {
    KorvinInputState before{};
    before.lowPosition = 4;
    before.middlePosition = 3;
    before.highPosition = 4;
    // In 0x30 the middle pair is 11 and the outer pairs are 00. The outer positions move from 4 to
    // 1 and the middle stays 3, which shows that just that field is kept.
    EXPECT_EQ(Korvin(drivers::SeedKorvinPositions(before, 0x30)), "lowPosition=1 middlePosition=3 highPosition=1");
    EXPECT_EQ(Korvin(drivers::SeedKorvinPositions(before, 0xFF)), "lowPosition=4 middlePosition=3 highPosition=4");
    // Here the middle pair is 01, a definite position, so it replaces the earlier 3 with 1.
    EXPECT_EQ(Korvin(drivers::SeedKorvinPositions(before, 0x5A)), "lowPosition=3 middlePosition=1 highPosition=3");
}

// Byte 4 is passed on without sign, unlike the three before it: in the first row 0xFF is -1 in
// byte 1 and 255 in byte 4.
TEST(SmallDeviceDecoders, MarosWidensBytesOneToThreeWithSign) {
    const DecodeCase cases[] = {
        {"range ends", {1, 0xFF, 0x80, 0x7F, 0xFF}, "value1=-1 value2=-128 value3=127 value4=255"},
        {"report ID is not examined, bytes after 4 ignored",
         {0xEE, 1, 2, 3, 4, 0xFF},
         "value1=1 value2=2 value3=3 value4=4"},
        {"short report reads missing bytes as 0", {1, 0x80, 0x01}, "value1=-128 value2=1 value3=0 value4=0"},
        {"empty", {}, "value1=0 value2=0 value3=0 value4=0"},
    };
    for (const DecodeCase& c : cases) {
        const std::vector<uint8_t> report = c.report;
        EXPECT_EQ(Maros(drivers::DecodeMarosInput(report)), c.expected) << c.name;
    }
}

// Bytes 1 and 2 are signed values, the low two bits of byte 3 the flags, byte 4 four contact pairs
// and byte 5 the raw state. A flag keeps its bit's weight, so flag2 is 2 when set and not 1.
TEST(SmallDeviceDecoders, TelunValuesFlagsAndSwitches) {
    // What zero bytes decode to. The switches read 2 and not 0, because a pair with neither
    // contact closed counts as position 2. Rows whose odd bits or missing bytes must have no
    // effect expect this text.
    const char* rest = "value1=0 flag1=0 value2=0 flag2=0 switch1=2 switch2=2 switch3=2 switch4=2 state=0";
    // The pairs of byte 4 run from the top: 0x9C is 10 01 11 00, so switch1 has its high contact
    // alone (1), switch2 its low one alone (3), switch3 both (2) and switch4 neither (2).
    const DecodeCase cases[] = {
        {"both flags, kept in place",
         {1, 0, 0, 0x03, 0, 0},
         "value1=0 flag1=1 value2=0 flag2=2 switch1=2 switch2=2 switch3=2 switch4=2 state=0"},
        {"other bits of byte 3 are not examined", {1, 0, 0, 0xFC, 0, 0}, rest},
        {"switches high alone 1, low alone 3, both 2, neither 2",
         {1, 0, 0, 0, 0x9C, 0},
         "value1=0 flag1=0 value2=0 flag2=0 switch1=1 switch2=3 switch3=2 switch4=2 state=0"},
        {"all switch contacts closed", {1, 0, 0, 0, 0xFF, 0}, rest},
        {"last switch: low contact alone",
         {1, 0, 0, 0, 0x01, 0},
         "value1=0 flag1=0 value2=0 flag2=0 switch1=2 switch2=2 switch3=2 switch4=3 state=0"},
        {"signed values, state as received",
         {1, 0x80, 0x7F, 0, 0, 0xFF},
         "value1=-128 flag1=0 value2=127 flag2=0 switch1=2 switch2=2 switch3=2 switch4=2 state=255"},
        {"report ID is not examined, bytes after 5 ignored", {0xFF, 0, 0, 0, 0, 0, 0xFF}, rest},
        {"short report reads missing bytes as 0",
         {1, 0xFF, 0xFF, 0x03},
         "value1=-1 flag1=1 value2=-1 flag2=2 switch1=2 switch2=2 switch3=2 switch4=2 state=0"},
        {"empty", {}, rest},
    };
    for (const DecodeCase& c : cases) {
        const std::vector<uint8_t> report = c.report;
        EXPECT_EQ(Telun(drivers::DecodeTelunInput(report)), c.expected) << c.name;
    }
}

// The count in the line is the length as passed in, while the bytes listed stop at the length or
// at the end of the buffer, whichever is shorter. With length 3 and a one-byte buffer the line
// says 3 bytes and shows one.
TEST(SmallDeviceTrace, RawReportLineShowsTheBytesRead) {
    struct Case {
        const char* name;
        std::vector<uint8_t> buffer;
        // Number of bytes read, apart from the buffer's size, since a read can fill less than the
        // buffer holds.
        size_t length;
        std::string expected;
    };
    const Case cases[] = {
        {"two bytes", {0x01, 0x5A}, 2, "QZ-KORVIN raw report (2 bytes): 01 5A\n"},
        {"only the bytes read of a longer buffer",
         {0x01, 0xAB, 0, 0, 0, 0},
         2,
         "QZ-KORVIN raw report (2 bytes): 01 AB\n"},
        {"a count past the buffer shows only the buffer", {0x01}, 3, "QZ-KORVIN raw report (3 bytes): 01\n"},
        {"nothing read", {0x01, 0x02}, 0, "QZ-KORVIN raw report (0 bytes):\n"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> buffer = c.buffer;
        EXPECT_EQ(drivers::RawReportLine("QZ-KORVIN", buffer, c.length), c.expected) << c.name;
    }
    // 0x0C fixes the format: two digits with the leading zero, and capital letters.
    EXPECT_EQ(drivers::KorvinInitialStateLine(0x0C), "QZ-KORVIN initial switch state: 0x0C\n");
}

// ---- End to end ----

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    // getline drops the line ends and gives no empty entry after the last one, so the number of
    // entries is the number of lines printed. An empty line in the middle would remain as an entry
    // and fail the comparisons.
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Adds capture of standard output to the record fixture, for the trace lines that the units print.
class SmallDeviceTest : public test::RecordDriverTest {
protected:
    // A failed assertion can leave a test between CaptureStdout and CapturedLines. The capture is
    // then ended here, as otherwise it would still be running when the next test starts its own.
    void TearDown() override {
        if (capturing_) (void)testing::internal::GetCapturedStdout();
        RecordDriverTest::TearDown();
    }

    // Standard output from here to CapturedLines(). A unit prints its trace
    // line before it dispatches the record, so once a record is logged its
    // line is out.
    void CaptureStdout() {
        // GoogleTest allows one capture of standard output at a time, so a test must fetch its
        // lines before it calls this again.
        testing::internal::CaptureStdout();
        capturing_ = true;
    }
    // Ends the capture, so it may be called once for each CaptureStdout. The flag is cleared so
    // that TearDown does not end the capture a second time.
    std::vector<std::string> CapturedLines() {
        capturing_ = false;
        return Lines(testing::internal::GetCapturedStdout());
    }

    // True while a capture is running; tells TearDown whether there is one to end.
    bool capturing_ = false;
};

// The lengths include the report ID and equal those of the units' input reports: 2 for KORVIN, 5
// for MAROS II and 6 for TELUN.
TEST_F(SmallDeviceTest, ModelsMatchTheirDrivers) {
    test::ExpectModelMatchesDriver({"korvin.rec", drivers::kKorvinDevice.traits, 60, {{2, 2}}, false});
    test::ExpectModelMatchesDriver({"maros.rec", drivers::kMarosDevice.traits, 72, {{4, 5}}, false});
    test::ExpectModelMatchesDriver({"telun.rec", drivers::kTelunDevice.traits, 44, {{4, 6}}, false});
}

// Follows one unit from its open through recorded, short and full reports to its re-arrival, and
// compares the complete trace and the complete log at the end.
TEST_F(SmallDeviceTest, KorvinReadsItsStateOnceAndTracesEveryReport) {
    const RecordedDevice korvin = test::LoadModel("korvin.rec");
    // Not const, because Replug stores the ID of the newly plugged device in it.
    SimDeviceId device = bus().addDevice(korvin.model);
    // Must come before StartLibrary, as the initial-state line is printed while the unit is
    // opened.
    CaptureStdout();
    StartLibrary();
    EXPECT_EQ(bus().featureGetsAsked(device), std::vector<uint8_t>{2});
    // Kept across Replug below, where the same address shows that the unit was reused and not
    // created anew.
    KorvinDevice* unit = UnitOf<KorvinDevice>(17, 0);
    ASSERT_NE(unit, nullptr);
    EXPECT_EQ(Korvin(unit->stored().positions), "lowPosition=3 middlePosition=1 highPosition=3");
    EXPECT_EQ(unit->stored().rawState, 0);  // the raw byte is that of input reports only

    for (const auto& report : korvin.reports) ASSERT_TRUE(Input(device, report.bytes)) << "line " << report.line;
    // A report shorter than the layout decodes from the zero-filled buffer
    // and is traced with the bytes read.
    ASSERT_TRUE(Input(device, {0x01}));
    // The last recorded report left a raw byte of 0xE3, so the 0 here shows that nothing of an
    // earlier report remains when a short one arrives.
    EXPECT_EQ(unit->stored().rawState, 0);
    ASSERT_TRUE(Input(device, {0x01, 0xFF}));
    EXPECT_EQ(unit->stored().rawState, 0xFF);

    // Pulled and plugged in again: the same unit and index, no second read.
    Replug(device, korvin.model);
    EXPECT_EQ(UnitOf<KorvinDevice>(17, 0), unit);
    EXPECT_TRUE(unit->connected());
    // The ID now names the new device, which has had no GET at all; this is also why the trace
    // below has a single initial-state line.
    EXPECT_TRUE(bus().featureGetsAsked(device).empty());
    ASSERT_TRUE(Input(device, {0x01, 0x5A}));

    // Eight lines: one from the open, four recorded reports, the short one, 01 FF, and 01 5A after
    // the re-arrival.
    EXPECT_EQ(CapturedLines(), (std::vector<std::string>{
                                   "QZ-KORVIN initial switch state: 0x5A",
                                   "QZ-KORVIN raw report (2 bytes): 01 00",
                                   "QZ-KORVIN raw report (2 bytes): 01 01",
                                   "QZ-KORVIN raw report (2 bytes): 01 30",
                                   "QZ-KORVIN raw report (2 bytes): 01 E3",
                                   "QZ-KORVIN raw report (1 bytes): 01",
                                   "QZ-KORVIN raw report (2 bytes): 01 FF",
                                   "QZ-KORVIN raw report (2 bytes): 01 5A",
                               }));
    // Seven entries, one fewer than the trace lines, since the state read at open is not notified.
    // The third, from 0x30, has middlePosition=0: input reports do not keep the earlier position
    // as seeding does.
    const std::vector<LoggedInput> expected = {
        {17, 0, "lowPosition=1 middlePosition=2 highPosition=1"},
        {17, 0, "lowPosition=2 middlePosition=2 highPosition=1"},
        {17, 0, "lowPosition=1 middlePosition=0 highPosition=1"},
        {17, 0, "lowPosition=4 middlePosition=3 highPosition=4"},
        {17, 0, "lowPosition=1 middlePosition=2 highPosition=1"},
        {17, 0, "lowPosition=4 middlePosition=0 highPosition=4"},
        {17, 0, "lowPosition=3 middlePosition=1 highPosition=3"},
    };
    EXPECT_EQ(Inputs(), expected);

    DeviceInfo info;
    info.size = QZDEV_DEVICE_INFO_SIZE;
    ASSERT_EQ(QZDEV_GetDeviceInfo(17, 0, &info), QZDEV_OK);
    EXPECT_EQ(info.devicePath, unit->devicePath());
    EXPECT_EQ(info.versionNumber, 0x0100);
    EXPECT_STREQ(info.serialNumber, "");
}

// Opens seven units at once, with reads that fail, come short, are not possible or succeed.
// Indexes count per type in the order added: k0 and k1 are 17/0 and 17/1, m0 to m2 are 11/0 to
// 11/2, and t0 and t1 are 18/0 and 18/1.
TEST_F(SmallDeviceTest, OpenTimeReadsSeedTheStoredState) {
    const RecordedDevice maros = test::LoadModel("maros.rec");
    const RecordedDevice telun = test::LoadModel("telun.rec");
    platform::sim::SimDeviceModel korvinFails = test::LoadModel("korvin.rec").model;
    // Makes the GET fail on the device's side; it is still listed among the GETs asked, which the
    // test checks below.
    korvinFails.faults.featureGetFails = true;
    platform::sim::SimDeviceModel korvinOtherId = test::LoadModel("korvin.rec").model;
    korvinOtherId.featureReplies = {{2, {3, 0x5A}}};  // answers with report ID 3
    // MAROS asks as long as its feature reports: 3 bytes here, and the
    // missing bytes of the values read as 0.
    platform::sim::SimDeviceModel marosShort = maros.model;
    marosShort.descriptor = test::VendorDescriptor({1, 4}, {4, 2});
    // No feature report described: nothing to ask for.
    platform::sim::SimDeviceModel marosNone = maros.model;
    marosNone.descriptor = test::VendorDescriptor({1, 4});
    // TELUN's state report is read as its input reports are (signed values,
    // the same contact order).
    platform::sim::SimDeviceModel telunSigned = telun.model;
    // 0x80 and 0xFF become -128 and -1, 0x03 sets both flags (1 and 2), 0x9C gives the switches 1,
    // 3, 2 and 2, and the last byte is the state 7.
    telunSigned.featureReplies = {{4, {4, 0x80, 0xFF, 0x03, 0x9C, 0x07}}};

    const SimDeviceId k0 = bus().addDevice(korvinFails);
    const SimDeviceId k1 = bus().addDevice(korvinOtherId);
    const SimDeviceId m0 = bus().addDevice(maros.model);
    const SimDeviceId m1 = bus().addDevice(marosShort);
    const SimDeviceId m2 = bus().addDevice(marosNone);
    const SimDeviceId t0 = bus().addDevice(telun.model);
    const SimDeviceId t1 = bus().addDevice(telunSigned);
    CaptureStdout();
    StartLibrary();
    // Both KORVIN reads fail and so print nothing. The MAROS II and TELUN units print nothing at
    // open even where their reads succeed.
    EXPECT_TRUE(CapturedLines().empty()) << "no initial-state line without a state";

    // One entry for each KORVIN unit: neither a failed GET nor a reply with the wrong ID is
    // followed by another attempt.
    EXPECT_EQ(bus().featureGetsAsked(k0), std::vector<uint8_t>{2});
    EXPECT_EQ(bus().featureGetsAsked(k1), std::vector<uint8_t>{2});
    EXPECT_EQ(Korvin(UnitOf<KorvinDevice>(17, 0)->stored().positions), Korvin(KorvinInputState{}));
    EXPECT_EQ(Korvin(UnitOf<KorvinDevice>(17, 1)->stored().positions), Korvin(KorvinInputState{}));

    EXPECT_EQ(bus().featureGetsAsked(m0), std::vector<uint8_t>{4});
    EXPECT_EQ(bus().featureGetsAsked(m1), std::vector<uint8_t>{4});
    EXPECT_TRUE(bus().featureGetsAsked(m2).empty());
    EXPECT_EQ(StoredOf(11, 0), "value1=5 value2=-5 value3=0 value4=16");
    // Against the full reply above, value4 is 0 and not 16: three bytes carry the ID and the first
    // two values, and the others are filled with zeros.
    EXPECT_EQ(StoredOf(11, 1), "value1=5 value2=-5 value3=0 value4=0");
    EXPECT_EQ(StoredOf(11, 2), Maros(MarosInputState{}));

    EXPECT_EQ(bus().featureGetsAsked(t0), std::vector<uint8_t>{4});
    EXPECT_EQ(bus().featureGetsAsked(t1), std::vector<uint8_t>{4});
    EXPECT_EQ(StoredOf(18, 0), "value1=16 flag1=1 value2=-16 flag2=0 switch1=1 switch2=3 switch3=2 switch4=2 state=7");
    EXPECT_EQ(StoredOf(18, 1), "value1=-128 flag1=1 value2=-1 flag2=2 switch1=1 switch2=3 switch3=2 switch4=2 state=7");
    // Nothing read at open reaches the callback.
    EXPECT_TRUE(Inputs().empty());
}

// The read threads of four units write to standard output concurrently. A line put out in pieces
// could be broken up by another unit's, which would show as text outside the allowed set or as a
// wrong number of lines.
TEST_F(SmallDeviceTest, TraceLinesOfUnitsReportingTogetherStayWhole) {
    const RecordedDevice korvin = test::LoadModel("korvin.rec");
    const RecordedDevice maros = test::LoadModel("maros.rec");
    const RecordedDevice telun = test::LoadModel("telun.rec");
    // Two KORVIN units, so that units of the same type compete as well as units of different
    // types.
    const std::vector<SimDeviceId> devices = {bus().addDevice(korvin.model), bus().addDevice(korvin.model),
                                              bus().addDevice(maros.model), bus().addDevice(telun.model)};
    CaptureStdout();
    StartLibrary();
    // Every unit's reports at once, so that the read threads print together.
    constexpr int kRounds = 40;
    // The one KORVIN open line and the line for the last recorded report of each model. Both
    // KORVIN units print the same text, so the set does not tell them apart.
    const std::set<std::string> allowed = {
        "QZ-KORVIN initial switch state: 0x5A",
        "QZ-KORVIN raw report (2 bytes): 01 E3",
        "QZ-MAROS II raw report (5 bytes): 01 01 00 00 20",
        "QZ-TELUN raw report (6 bytes): 01 F0 10 00 81 07",
    };
    // queueInput does not wait for the notification as Input does, so reports can pile up and the
    // units work at the same time.
    for (int round = 0; round < kRounds; ++round) {
        ASSERT_TRUE(bus().queueInput(devices[0], korvin.reports.back().bytes));
        ASSERT_TRUE(bus().queueInput(devices[1], korvin.reports.back().bytes));
        ASSERT_TRUE(bus().queueInput(devices[2], maros.reports.back().bytes));
        ASSERT_TRUE(bus().queueInput(devices[3], telun.reports.back().bytes));
    }
    // Waits for 4 * 40 = 160 notifications before the capture ends. A unit prints before it
    // dispatches, so by then the lines of these reports are out.
    ASSERT_TRUE(WaitInputs(4 * kRounds));
    const std::vector<std::string> lines = CapturedLines();
    // 162 lines: 160 for the reports and 2 initial-state lines, one per KORVIN unit. The count
    // finds lost or joined lines, and the loop below finds mixed ones.
    EXPECT_EQ(lines.size(), 2 + 4 * kRounds);
    for (const std::string& line : lines) EXPECT_EQ(allowed.count(line), 1u) << line;
}

}  // namespace
}  // namespace qzdev
