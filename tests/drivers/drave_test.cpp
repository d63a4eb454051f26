// The DRAVE unit (device type 15): its decoder and input trace line, and the
// driver end to end on the simulated bus with its model, trace lines on
// standard output included.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "drivers/drave.h"
#include "drivers/record_driver_fixture.h"

namespace qzdev {
namespace {

using platform::sim::SimReceivedReport;
using test::LoggedInput;
using test::UnitAt;

// The trace line and the notified record come from separate functions fed the same report. The
// trace has a fixed width of five bytes, padded with 00 when the report is shorter, while the
// record keeps byte 1 alone, unsigned.
TEST(DraveDecoder, TracesBytesZeroToFourAndNotifiesByteOne) {
    struct Case {
        const char* name;
        std::vector<uint8_t> report;
        uint32_t code;
        const char* trace;
    };
    const Case cases[] = {
        {"every field", {0x01, 0x2A, 0x80, 0xFF, 0x00}, 42, "DRAVE report: 01 2A 80 FF 00 \n"},
        {"code 255 is not signed; bytes past 4 not traced",
         {0x01, 0xFF, 0x0A, 0x0B, 0x0C, 0x77},
         255,
         "DRAVE report: 01 FF 0A 0B 0C \n"},
        {"short report reads missing bytes as 0", {0x01, 0x07}, 7, "DRAVE report: 01 07 00 00 00 \n"},
        {"empty report", {}, 0, "DRAVE report: 00 00 00 00 00 \n"},
    };
    for (const Case& c : cases) {
        const std::vector<uint8_t> report = c.report;  // exactly sized for the address sanitizer
        EXPECT_EQ(drivers::DecodeDraveInput(report).code, c.code) << c.name;
        EXPECT_EQ(drivers::DraveInputTrace(report, report.size()), c.trace) << c.name;
    }
    const std::vector<uint8_t> report = {1, 0x2A};
    EXPECT_EQ(test::Printed(15, drivers::DecodeDraveInput(report)), "code=42");
}

class DraveDriverTest : public test::RecordDriverTest {};

// Expects product ID 116, one feature report with ID 4 of four bytes including the ID, and a
// serial number in the model.
TEST_F(DraveDriverTest, ModelMatchesItsDriver) {
    test::ExpectModelMatchesDriver({"drave.rec", drivers::kDraveDevice.traits, 116, {{4, 4}}, true});
    EXPECT_EQ(drivers::kDraveDevice.traits.outputStep, OutputStep::TracedOutputSend);
}

// Follows a unit from its open reads to its notifications, and checks that each input report
// leaves one trace line and one record.
TEST_F(DraveDriverTest, OpenReadsReportFourAndTheSerialThenEachInputIsTracedAndNotified) {
    const platform::sim::RecordedDevice recorded = test::LoadModel("drave.rec");
    const auto device = bus().addDevice(recorded.model);
    StartLibrary();
    EXPECT_EQ(bus().featureGetsAsked(device), std::vector<uint8_t>{4});
    EXPECT_EQ(SerialOf(15, 0), "DRV-0042");

    // Capture begins after the library has started, so the text compared below holds what the
    // input reports print and nothing from the open.
    testing::internal::CaptureStdout();
    for (const auto& report : recorded.reports) ASSERT_TRUE(Input(device, report.bytes)) << "line " << report.line;
    // Two bytes arrive, so the trace shows 01 09 followed by three zeros and the notified code is
    // 9.
    ASSERT_TRUE(Input(device, {0x01, 0x09}));  // short
    // Each line is printed before its record is dispatched: all are out now.
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(trace,
              "DRAVE report: 01 2A 80 FF 00 \n"
              "DRAVE report: 01 00 00 00 00 \n"
              "DRAVE report: 01 FF 01 02 03 \n"
              "DRAVE report: 01 09 00 00 00 \n");
    const std::vector<LoggedInput> expected = {
        {15, 0, "code=42"}, {15, 0, "code=0"}, {15, 0, "code=255"}, {15, 0, "code=9"}};
    EXPECT_EQ(Inputs(), expected);
}

// One send is made to fail. The same report must then go out again without being queued a second
// time, with a trace line for each attempt and each result.
TEST_F(DraveDriverTest, OutputReportsGoOutAsTracedOutputReportsAndAFailedOneAgain) {
    const auto device = bus().addDevice(test::LoadModel("drave.rec").model);
    StartLibrary();
    Unit* drave = UnitAt(15, 0);
    ASSERT_NE(drave, nullptr);
    platform::sim::SimFaults faults;
    // Just the first send fails, so the second attempt delivers the report and the trace ends
    // after two rounds.
    faults.sendFailures = 1;
    bus().setFaults(device, faults);
    drave->Stop();  // the report waits until the unit runs again
    ASSERT_EQ(drave->QueueReport({0x05, 0x01, 0x02}), 0);

    // Started while the unit is stopped, so the first "Sending report" line cannot be printed
    // before the capture is in place.
    testing::internal::CaptureStdout();
    drave->Start();
    // Waiting for the delivery before Stop keeps the unit from being stopped between the failed
    // attempt and the repeated one.
    const auto received = WaitReceived(device, 1);
    drave->Stop();  // the write thread has printed its last line when it ends
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(trace,
              "Sending report: [ 05 01 02 ]\n"
              "write failed; error code 0x0000001F\n"
              "Sending report: [ 05 01 02 ]\n"
              "write successful\n");
    // Two attempts but one received report: the failed send never reached the device.
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].kind, SimReceivedReport::Kind::Output);
    EXPECT_EQ(received[0].bytes, (std::vector<uint8_t>{0x05, 0x01, 0x02}));
}

}  // namespace
}  // namespace qzdev
