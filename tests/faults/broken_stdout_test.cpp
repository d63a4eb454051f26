// Trace lines written into a pipe whose reader has gone (`client | head`):
// the lines are lost, the client lives on (no write waits or retries for
// ever), and its signal dispositions are what they were.
#include <gtest/gtest.h>

#include <cstdlib>

#include "faults/fault_support.h"
#include "support/test_system.h"

namespace qzdev::faults {
namespace {

enum Outcome { kLived = 0, kNoPipe = 10, kNotTraced, kDispositionChanged, kSignalLeftPending };

class BrokenStdoutTest : public FaultTest {
protected:
    // Runs in the death test's child: every kind of trace line, from each
    // of the threads that write them, into the broken pipe; exits with an
    // Outcome.
    [[noreturn]] void TraceIntoBrokenPipe(platform::sim::SimDeviceId korvin, platform::sim::SimDeviceId drave);
};

void BrokenStdoutTest::TraceIntoBrokenPipe(platform::sim::SimDeviceId korvin, platform::sim::SimDeviceId drave) {
    if (!test::BreakStandardOutput()) std::_Exit(kNoPipe);
    const auto before = test::BrokenPipeSignalDisposition();

    StartLibrary();                               // the KORVIN's initial-state line, on this thread
    bus().queueInput(korvin, {1, 0x5A});          // its raw report line, on its read thread
    bus().queueInput(drave, {1, 7, 0, 0, 0, 0});  // the DRAVE's input line, on its read thread
    Unit* draveUnit = UnitAt(15, 0);
    if (draveUnit == nullptr || draveUnit->QueueReport({2, 1, 2, 3}) != 0) std::_Exit(kNotTraced);
    const bool traced = Eventually([&] {
        return UnitAt(17, 0)->reportsParsed() == 1 && draveUnit->reportsParsed() == 1 &&
               !bus().received(drave).empty() && draveUnit->queuedReports() == 0;
    });
    QZDEV_Close();
    if (!traced) std::_Exit(kNotTraced);

    if (test::BrokenPipeSignalDisposition() != before) std::_Exit(kDispositionChanged);
    if (test::BrokenPipeSignalPending()) std::_Exit(kSignalLeftPending);
    std::_Exit(kLived);
}

TEST_F(BrokenStdoutTest, TraceLinesIntoAClosedPipeAreLostAndNothingElse) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto korvin = bus().addDevice(LoadModel("korvin.rec", "usb-pipe-1/input0"));
    const auto drave = bus().addDevice(LoadModel("drave.rec", "usb-pipe-2/input0"));
    EXPECT_EXIT(TraceIntoBrokenPipe(korvin, drave), ::testing::ExitedWithCode(kLived), "");
}

}  // namespace
}  // namespace qzdev::faults
