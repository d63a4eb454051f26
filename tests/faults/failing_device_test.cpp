// Devices that fail every read, every send and every feature GET, one that
// can no longer be opened and one that went away unannounced: none of them
// makes the library spin (their calls are counted over a period), the
// other units go on working, and each failing unit recovers when its
// device does.
#include <gtest/gtest.h>

#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>
#include <thread>

#include "drivers/zephal_panel.h"
#include "drivers/zephal_segments.h"
#include "faults/counting_bus.h"
#include "faults/fault_support.h"

namespace qzdev::faults {
namespace {

using platform::sim::SimDeviceId;
using platform::sim::SimFaults;
using platform::sim::SimReceivedReport;

// Far above what a paused retry makes (tens per second), far below what a
// loop that retries at once makes (hundreds of thousands).
constexpr double kMostCallsPerSecond = 1000;

class FailingDeviceTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        counting_ = std::make_shared<CountingBus>();
        bus_ = counting_;
        platform::UseBus(bus_);
        FollowReceived();
    }

    CallCounts Counts(SimDeviceId device) const { return counting_->countsFor(bus_->pathOf(device)); }

    std::shared_ptr<CountingBus> counting_;
};

TEST_F(FailingDeviceTest, FailingDevicesCostLittleAndRecoverWhileTheOthersWork) {
    SimFaults failEverything;
    failEverything.featureGetFails = true;
    failEverything.readsFail = true;
    failEverything.sendFailures = INT_MAX;
    SimFaults failReadsAndGets = failEverything;
    failReadsAndGets.sendFailures = 0;

    auto panelModel = [](int port, const SimFaults& faults) {
        auto model = LoadModel("zephal-v1.rec", "usb-fail-" + std::to_string(port));
        model.faults = faults;
        return model;
    };
    auto telunModel = LoadModel("telun.rec", "usb-fail-2");
    telunModel.faults = failReadsAndGets;
    const SimDeviceId failingPanel = bus().addDevice(panelModel(1, failEverything));  // panel 0
    const SimDeviceId failingTelun = bus().addDevice(telunModel);
    const SimDeviceId lockedOutPanel = bus().addDevice(panelModel(3, {}));  // panel 1
    const SimDeviceId vanishing = bus().addDevice(LoadModel("type06.rec", "usb-fail-4"));
    const SimDeviceId healthyPanel = bus().addDevice(panelModel(5, {}));  // panel 2
    // No device-change events: the vanishing unit is never told it is gone.
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(LogInput), 1);
    EXPECT_EQ(QZDEV_ZephalGetCount(), 3);
    EXPECT_EQ(bus().featureGetsAsked(failingPanel), std::vector<uint8_t>{16});
    EXPECT_EQ(bus().featureGetsAsked(failingTelun), std::vector<uint8_t>{4});

    // The panel that can no longer be opened: its next send fails, and the
    // write handle it then reopens cannot be had.
    SimFaults lockedOut;
    lockedOut.openFails = true;
    lockedOut.sendFailures = 1;
    bus().setFaults(lockedOutPanel, lockedOut);
    // As many reports as a queue holds wait on each, retried all along.
    for (int panel : {0, 1})
        for (int i = 0; i < 25; ++i) ASSERT_EQ(QZDEV_ZephalSetAltText(panel, std::to_string(i).c_str()), QZDEV_OK);
    const uint64_t vanishingReads = Counts(vanishing).reads;
    bus().unplug(vanishing);

    // Each failing unit is retrying before the period starts.
    ASSERT_TRUE(Eventually([&] { return Counts(failingPanel).reads >= 2 && Counts(failingPanel).sends >= 2; }));
    ASSERT_TRUE(Eventually([&] { return Counts(failingTelun).reads >= 2; }));
    ASSERT_TRUE(Eventually([&] { return Counts(vanishing).reads > vanishingReads; }));
    const uint64_t lockedOutOpens = Counts(lockedOutPanel).opens;
    ASSERT_TRUE(Eventually([&] { return Counts(lockedOutPanel).opens >= lockedOutOpens + 2; }));

    const SimDeviceId watched[] = {failingPanel, failingTelun, lockedOutPanel, vanishing};
    const char* const names[] = {"panel failing every call", "TELUN failing reads and GETs",
                                 "panel that cannot be opened", "unit whose device went unannounced"};
    CallCounts before[4];
    for (int i = 0; i < 4; ++i) before[i] = Counts(watched[i]);
    const auto start = std::chrono::steady_clock::now();
    // Meanwhile the healthy panel takes input and output as ever.
    ASSERT_TRUE(bus().queueInput(healthyPanel, MarkedReport(12, 0x77)));
    ASSERT_TRUE(Log().WaitFor(12, 2, 1));
    ASSERT_EQ(QZDEV_ZephalSetHdgText(2, "OK"), QZDEV_OK);
    ASSERT_EQ(WaitReceived(healthyPanel, 1).size(), 1u);
    // The period over which calls are counted; nothing waits on it.
    std::this_thread::sleep_until(start + std::chrono::seconds(1));
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(names[i]);
        const CallCounts after = Counts(watched[i]);
        std::cout << names[i] << ": " << (after.reads - before[i].reads) / seconds << " reads/s, "
                  << (after.sends - before[i].sends) / seconds << " sends/s, "
                  << (after.opens - before[i].opens) / seconds << " opens/s" << std::endl;
        EXPECT_LT((after.reads - before[i].reads) / seconds, kMostCallsPerSecond);
        EXPECT_LT((after.sends - before[i].sends) / seconds, kMostCallsPerSecond);
        EXPECT_LT((after.opens - before[i].opens) / seconds, kMostCallsPerSecond);
        EXPECT_EQ(after.gets, before[i].gets);  // GETs are made at open only
    }

    // Every unit still answers; the failing GET seeded nothing.
    for (int panel = 0; panel < 3; ++panel) {
        DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        info.size = QZDEV_DEVICE_INFO_SIZE;
        EXPECT_EQ(QZDEV_GetDeviceInfo(12, panel, &info), QZDEV_OK);
    }
    uint32_t switches = 99;
    EXPECT_EQ(QZDEV_ZephalGetInputs(0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &switches), QZDEV_OK);
    EXPECT_EQ(switches, 0u);

    // The devices recover: what waited is sent in its order, input flows.
    bus().setFaults(failingPanel, {});
    bus().setFaults(lockedOutPanel, {});
    bus().setFaults(failingTelun, {});
    std::vector<std::vector<uint8_t>> queued;
    for (int i = 0; i < 25; ++i) {
        uint8_t segments[drivers::kZephalMaxSegments];
        drivers::EncodeSegments(std::to_string(i).c_str(), segments, 5);
        queued.push_back(drivers::MakeDisplayReport(drivers::ZephalDisplay::Alt, segments));
    }
    for (SimDeviceId panel : {failingPanel, lockedOutPanel}) {
        std::vector<std::vector<uint8_t>> received;
        for (const SimReceivedReport& report : WaitReceived(panel, 25)) received.push_back(report.bytes);
        EXPECT_EQ(received, queued);
    }
    ASSERT_TRUE(bus().queueInput(failingPanel, MarkedReport(12, 0x55)));
    EXPECT_TRUE(Log().WaitFor(12, 0, 1));
    bool telunDelivered;
    {
        QuietStdout quiet;  // the TELUN prints the report
        telunDelivered = bus().queueInput(failingTelun, MarkedReport(18, 0x55)) && Log().WaitFor(18, 0, 1);
    }
    EXPECT_TRUE(telunDelivered);
}

}  // namespace
}  // namespace qzdev::faults
