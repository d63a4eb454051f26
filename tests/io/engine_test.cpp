// The shared I/O machinery of a unit — read thread, write thread, output
// steps — run against the simulated bus with a recording driver.
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "support/sim_fixture.h"
#include "support/test_driver.h"

namespace qzdev {
namespace {

using platform::sim::SimReceivedReport;
using test::MakerDevice;
using test::RecordingDriver;

// Varies just the output step and the layout from test to test; the layout of 8 matches the
// eight-byte input reports most tests queue, and the zero-fill test passes 12 to get a buffer
// longer than its reports.
DriverTraits Traits(OutputStep step, size_t layout = 8) { return DriverTraits{12, UnitFamily::Hid, step, {}, layout}; }

class EngineTest : public test::SimBusTest {
protected:
    // A started unit with the given traits on a new device.
    RecordingDriver& StartUnit(const DriverTraits& traits, platform::sim::SimDeviceModel model = MakerDevice(100)) {
        // Kept in the fixture, because the unit is built from this member and not from the
        // caller's temporary. A second call in one test overwrites it and the device id before the
        // old unit is replaced.
        traits_ = traits;
        device_ = bus().addDevice(model);
        unit_ = test::MakeRecordingDriver(bus(), traits_, bus().pathOf(device_));
        unit_->Start();
        // The cast holds because MakeRecordingDriver built the unit. The reference dangles once
        // unit_ is reset or replaced by another call.
        return static_cast<RecordingDriver&>(*unit_);
    }

    // Waits until the unit's device has received `count` reports.
    std::vector<SimReceivedReport> WaitReceived(size_t count) { return SimBusTest::WaitReceived(device_, count); }

    // The unit goes first: it works on the fixture's bus, so it must be gone before the base class
    // takes its own state down.
    void TearDown() override {
        unit_.reset();
        SimBusTest::TearDown();
    }

    DriverTraits traits_;
    platform::sim::SimDeviceId device_ = 0;
    UnitPtr unit_;
};

// Six bytes with the id first; the second byte is what tells one report from another in the
// checks.
std::vector<uint8_t> Report(uint8_t id, uint8_t value) { return {id, value, 0, 0, 0, 0}; }

TEST_F(EngineTest, ReportsAreSentInQueueOrderAndTheTwentySixthIsRefused) {
    StartUnit(Traits(OutputStep::FeatureSend));
    unit_->Stop();  // let the reports wait while nobody sends
    for (uint8_t i = 0; i < 25; ++i) EXPECT_EQ(unit_->QueueReport(Report(3, i)), 0);
    // Refused because 25 reports already wait; the value 99 would stand out if it reached the
    // device.
    EXPECT_NE(unit_->QueueReport(Report(3, 99)), 0);
    unit_->Start();
    const auto received = WaitReceived(25);
    ASSERT_EQ(received.size(), 25u);
    for (uint8_t i = 0; i < 25; ++i) {
        EXPECT_EQ(received[i].bytes, Report(3, i));
        EXPECT_EQ(received[i].kind, SimReceivedReport::Kind::Feature);
    }
}

TEST_F(EngineTest, FailedSendIsRetriedFirstOverAFreshWriteHandle) {
    StartUnit(Traits(OutputStep::FeatureSend));
    platform::sim::SimFaults faults;
    // The sends run: report 1 fails, report 1 fails, report 1 succeeds, report 2 succeeds.
    faults.sendFailures = 2;
    bus().setFaults(device_, faults);
    // Queuing on a stopped unit makes sure report 2 already waits behind report 1 when the first
    // send fails, so a retry put at the back would show as a swapped order.
    unit_->Stop();
    ASSERT_EQ(unit_->QueueReport(Report(3, 1)), 0);
    ASSERT_EQ(unit_->QueueReport(Report(3, 2)), 0);
    unit_->Start();
    const auto received = WaitReceived(2);
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].bytes, Report(3, 1));
    EXPECT_EQ(received[1].bytes, Report(3, 2));
    // Two failures, each closing the write handle: the first report went out
    // over the third write handle of this run.
    const uint64_t firstWriteHandle = received[0].handleId;
    // No failure lies between the two successes, so the write handle is kept from one report to
    // the next.
    EXPECT_EQ(received[1].handleId, firstWriteHandle);
    // One unit handle and three write handles make four. The count is cumulative and includes the
    // run before the stop, hence a lower bound.
    EXPECT_GE(bus().openCount(device_), 4);
}

TEST_F(EngineTest, RetryLimitCountsAttemptsAcrossReports) {
    StartUnit(Traits(OutputStep::FeatureSendWithRetryLimit));
    platform::sim::SimFaults faults;
    faults.sendFailures = 4;  // three for the first report, one for the second
    bus().setFaults(device_, faults);
    unit_->Stop();
    for (uint8_t i = 1; i <= 3; ++i) ASSERT_EQ(unit_->QueueReport(Report(3, i)), 0);
    unit_->Start();
    ASSERT_EQ(WaitReceived(1).size(), 1u);
    // Stopping makes the list read next final: a dropped report that was wrongly still queued
    // would go out in the drain and raise the count.
    unit_->Stop();
    // Report 1 failed three times and was dropped; report 2 had one attempt
    // left before a success and failed it; report 3 went out.
    const auto received = bus().received(device_);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].bytes, Report(3, 3));
}

TEST_F(EngineTest, FeatureSendOnTheUnitHandleIsNeverRetried) {
    StartUnit(Traits(OutputStep::FeatureSendOnUnitHandle));
    platform::sim::SimFaults faults;
    // The single failure falls on report 1, which is lost; report 2 then goes out at its first
    // attempt.
    faults.sendFailures = 1;
    bus().setFaults(device_, faults);
    unit_->Stop();
    ASSERT_EQ(unit_->QueueReport(Report(3, 1)), 0);
    ASSERT_EQ(unit_->QueueReport(Report(3, 2)), 0);
    unit_->Start();
    const auto received = WaitReceived(1);
    unit_->Stop();
    ASSERT_EQ(bus().received(device_).size(), 1u);
    EXPECT_EQ(received[0].bytes, Report(3, 2));
    EXPECT_EQ(bus().openHandles(device_), 0);
}

// The write thread is held inside its first send while Stop comes; the
// reports still queued then are drained over the unit handle.
TEST_F(EngineTest, StopDrainsQueuedReportsOverTheUnitHandle) {
    std::mutex mutex;
    std::condition_variable changed;
    bool sending = false, release = false;
    // Runs within the send, so waiting here holds the write thread. Other reports pass straight
    // through, or the drain would block too. The locals captured by reference outlive the sends,
    // since the unit is stopped before the test returns.
    bus().setReceiveObserver([&](platform::sim::SimDeviceId, const SimReceivedReport& report) {
        if (report.bytes[1] != 1) return;
        std::unique_lock lock(mutex);
        sending = true;
        changed.notify_all();
        changed.wait(lock, [&] { return release; });
    });
    StartUnit(Traits(OutputStep::FeatureSend));
    for (uint8_t i = 1; i <= 4; ++i) ASSERT_EQ(unit_->QueueReport(Report(3, i)), 0);
    {
        // Without this wait the stop could come before the first send, and report 1 might be
        // drained over the unit handle as well.
        std::unique_lock lock(mutex);
        changed.wait(lock, [&] { return sending; });
    }
    // Stop needs a thread of its own: it cannot finish while the write thread is held, and this
    // thread has to do the releasing. The release comes only after the stop request is visible, so
    // the write thread returns from its send to a unit that is already stopping.
    std::thread stopper([&] { unit_->Stop(); });
    while (!unit_->stopRequested()) std::this_thread::yield();
    {
        std::lock_guard lock(mutex);
        release = true;
    }
    changed.notify_all();
    stopper.join();

    const auto received = bus().received(device_);
    ASSERT_EQ(received.size(), 4u);
    for (uint8_t i = 0; i < 4; ++i) EXPECT_EQ(received[i].bytes, Report(3, i + 1));
    EXPECT_NE(received[1].handleId, received[0].handleId);  // the unit handle, not the write handle
    EXPECT_EQ(received[2].handleId, received[1].handleId);
    EXPECT_EQ(bus().openHandles(device_), 0);
    EXPECT_TRUE(unit_->Stop());  // again on a stopped unit
}

TEST_F(EngineTest, VersionDependentSendUsesEightByteOutputReportsFromVersionTwo) {
    struct Case {
        uint16_t version;
        SimReceivedReport::Kind kind;
        std::vector<uint8_t> bytes;
    };
    // 0x01FF and 0x0200 sit on either side of the switch. From there on the two-byte report gains
    // six filler bytes to make eight.
    const Case cases[] = {
        {0x01FF, SimReceivedReport::Kind::Feature, {14, 8}},
        {0x0200, SimReceivedReport::Kind::Output, {14, 8, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}},
        {0x0315, SimReceivedReport::Kind::Output, {14, 8, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD, 0xDD}},
    };
    for (const Case& c : cases) {
        platform::sim::SimDeviceModel model = MakerDevice(100);
        model.versionNumber = c.version;
        StartUnit(Traits(OutputStep::VersionDependentSend), model);
        ASSERT_EQ(unit_->QueueReport({14, 8}), 0);
        const auto received = WaitReceived(1);
        ASSERT_EQ(received.size(), 1u) << c.version;
        EXPECT_EQ(received[0].kind, c.kind) << c.version;
        EXPECT_EQ(received[0].bytes, c.bytes) << c.version;
        // Ends this unit before the next StartUnit overwrites the traits and device id it was
        // started with.
        unit_.reset();
    }
}

TEST_F(EngineTest, TracedOutputSendPrintsEachSend) {
    StartUnit(Traits(OutputStep::TracedOutputSend));
    platform::sim::SimFaults faults;
    faults.sendFailures = 1;
    bus().setFaults(device_, faults);
    unit_->Stop();
    ASSERT_EQ(unit_->QueueReport({3, 0xAB, 0x01}), 0);
    // Capture begins while the unit is stopped, so the first line printed by the write thread
    // cannot be missed.
    testing::internal::CaptureStdout();
    unit_->Start();
    ASSERT_EQ(WaitReceived(1).size(), 1u);
    // The device has the report before the closing line is sure to be printed; stopping first lets
    // the trace complete before it is read.
    unit_->Stop();
    const std::string trace = testing::internal::GetCapturedStdout();
    EXPECT_EQ(trace,
              "Sending report: [ 03 AB 01 ]\n"
              "write failed; error code 0x0000001F\n"
              "Sending report: [ 03 AB 01 ]\n"
              "write successful\n");
}

TEST_F(EngineTest, InputReachesTheDecoderZeroFilledAndInOrder) {
    RecordingDriver& driver = StartUnit(Traits(OutputStep::None, 12));
    ASSERT_TRUE(bus().queueInput(device_, {1, 9, 9, 9, 9, 9, 9, 9}));
    ASSERT_TRUE(bus().queueInput(device_, {1, 5}));  // short report
    ASSERT_TRUE(driver.WaitForReports(2));
    const auto reports = driver.reports();
    EXPECT_EQ(reports[0], (std::vector<uint8_t>{1, 9, 9, 9, 9, 9, 9, 9, 0, 0, 0, 0}));
    // Nothing of the earlier report is left in the buffer.
    EXPECT_EQ(reports[1], (std::vector<uint8_t>{1, 5, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
    // The decoder is told the length really read, 8 and then 2, although the buffer it sees is 12
    // bytes both times.
    EXPECT_EQ(driver.lengths(), (std::vector<size_t>{8, 2}));
}

TEST_F(EngineTest, StartOnARunningUnitRestartsWithANewUnitHandle) {
    RecordingDriver& driver = StartUnit(Traits(OutputStep::FeatureSend));
    const int opens = bus().openCount(device_);
    ASSERT_TRUE(unit_->Start());
    EXPECT_GT(bus().openCount(device_), opens);
    // At most the new unit handle and a write handle: those of the earlier run must have been
    // closed.
    EXPECT_LE(bus().openHandles(device_), 2);
    ASSERT_TRUE(bus().queueInput(device_, {1, 7, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(driver.WaitForReports(1));
}

TEST_F(EngineTest, StopEndsAReadOnADeviceThatIsGoneOrFailing) {
    platform::sim::SimDeviceModel failing = MakerDevice(100);
    // Set in the model rather than through setFaults, so that reads fail from the unit's very
    // first one.
    failing.faults.readsFail = true;
    StartUnit(Traits(OutputStep::FeatureSend), failing);
    EXPECT_TRUE(unit_->Stop());
    StartUnit(Traits(OutputStep::FeatureSend));
    // Removed while the unit runs, so Stop has to end a read whose device has vanished.
    bus().removeDevice(device_);
    EXPECT_TRUE(unit_->Stop());
    diagnostics().Expect("cannot reopen");
    EXPECT_TRUE(unit_->Start());  // the open fails; the threads wait for their stop
    EXPECT_TRUE(unit_->Stop());
}

TEST_F(EngineTest, AUnitNeverOpenedHasNoBusToStartOn) {
    traits_ = Traits(OutputStep::FeatureSend);
    // Built directly instead of through MakeRecordingDriver, so it is never given a bus; Start has
    // to report failure and leave the unit not running.
    unit_.reset(new RecordingDriver(traits_, "never-opened"));
    EXPECT_FALSE(unit_->Start());
    EXPECT_FALSE(unit_->running());
}

}  // namespace
}  // namespace qzdev
