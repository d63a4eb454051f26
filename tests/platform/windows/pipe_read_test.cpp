// The read path every Windows handle takes (ReadFile with OVERLAPPED waited
// on beside the wake event), on the simulated bus's named-pipe channel, and
// a unit's pending read ended by removal and by QZDEV_Close.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "platform/sim/sim_channel.h"
#include "support/sim_fixture.h"

namespace qzdev {
namespace {

using platform::ReadResult;
using platform::ReadStatus;
using platform::WakeEvent;
using platform::sim::OpenSimChannel;
using ::testing::ElementsAre;

TEST(PipeChannel, ReportsArriveInTheWindowsLayoutZeroFilledAndCut) {
    struct Case {
        const char* what;
        bool usesReportIds;
        std::vector<uint8_t> sent;
        size_t bufferSize;
        std::vector<uint8_t> read;
    };
    const Case cases[] = {
        {"with report IDs", true, {7, 1, 2}, 5, {7, 1, 2, 0, 0}},
        {"without: ID byte 0 first", false, {1, 2}, 4, {0, 1, 2, 0}},
        {"longer than the buffer: cut", true, {7, 1, 2, 3, 4}, 3, {7, 1, 2}},
    };
    for (const Case& c : cases) {
        platform::sim::SimChannel channel = OpenSimChannel(c.usesReportIds);
        ASSERT_TRUE(channel.device && channel.reader) << c.what;
        ASSERT_TRUE(channel.device->send(c.sent)) << c.what;
        WakeEvent wake;
        std::vector<uint8_t> buffer(c.bufferSize, 0xEE);
        const ReadResult result = channel.reader->read(buffer, wake);
        EXPECT_EQ(result.status, ReadStatus::Report) << c.what;
        EXPECT_EQ(result.length, std::min(c.sent.size() + (c.usesReportIds ? 0 : 1), c.bufferSize)) << c.what;
        EXPECT_EQ(buffer, c.read) << c.what;
    }
}

// A channel whose reader waits in a read on another thread.
struct PendingRead {
    platform::sim::SimChannel channel = OpenSimChannel(true);
    WakeEvent wake;
    std::vector<uint8_t> buffer = std::vector<uint8_t>(4);
    std::future<ReadResult> pending;

    void Start() {
        ASSERT_TRUE(channel.device && channel.reader);
        pending = std::async(std::launch::async, [this] { return channel.reader->read(buffer, wake); });
        // The read waits: nothing was sent.
        ASSERT_EQ(pending.wait_for(std::chrono::milliseconds(100)), std::future_status::timeout);
    }
};

TEST(PipeChannel, WakeCancelsAPendingReadWithoutLosingTheNextReport) {
    PendingRead read;
    ASSERT_NO_FATAL_FAILURE(read.Start());
    auto& [channel, wake, buffer, pending] = read;
    wake.signal();
    EXPECT_EQ(pending.get().status, ReadStatus::Cancelled);

    // The cancelled read took nothing: the next report is read whole.
    wake.reset();
    ASSERT_TRUE(channel.device->send(std::vector<uint8_t>{9, 8}));
    EXPECT_EQ(channel.reader->read(buffer, wake).status, ReadStatus::Report);
    EXPECT_THAT(buffer, ElementsAre(9, 8, 0, 0));
}

TEST(PipeChannel, DeviceEndClosedEndsAPendingReadAsGone) {
    PendingRead read;
    ASSERT_NO_FATAL_FAILURE(read.Start());
    auto& [channel, wake, buffer, pending] = read;
    channel.device.reset();
    EXPECT_EQ(pending.get().status, ReadStatus::Gone);
    EXPECT_EQ(channel.reader->read(buffer, wake).status, ReadStatus::Gone);
}

class UnitReadTest : public test::SimBusTest {};

TEST_F(UnitReadTest, CloseEndsAPendingReadAndClosesTheHandle) {
    const auto unit = bus().addDevice(test::MakerDevice(100));
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_TRUE(bus().waitForReader(unit, std::chrono::seconds(10)));
    ASSERT_GE(bus().openHandles(unit), 1);
    EXPECT_EQ(QZDEV_Close(), 0);
    EXPECT_EQ(bus().openHandles(unit), 0);
}

}  // namespace
}  // namespace qzdev
