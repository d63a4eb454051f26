// Input reports through the handles' real descriptors: layout, copies per
// handle, the full-buffer rule, cancellation, removal, and the threads that
// share one handle.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <span>
#include <thread>

#include "platform/sim/sim_bus.h"
#include "platform/error_codes.h"
#include "platform/sim/sim_test_models.h"
#include "platform/wake_event.h"

namespace qzdev::platform::sim {
namespace {

using test::NumberedModel;
using test::UnnumberedModel;

// Reads one report that is known to be waiting (or a status that is known
// to come without waiting).
ReadResult ReadNow(HidHandle& handle, std::vector<uint8_t>& buffer) {
    WakeEvent wake;
    return handle.readInput(buffer, wake);
}

TEST(SimInput, ReachesTheReaderInTheLibraryLayout) {
    struct Case {
        const char* name;
        SimDeviceModel model;
        std::vector<uint8_t> sent;  // as the device sends it
        size_t bufferSize;
        std::vector<uint8_t> expected;
        size_t length;  // what the read says it gave, ID byte included
    };
    const Case cases[] = {
        {"report IDs: as sent, rest zeroed",
         NumberedModel(),
         {0x01, 0xaa, 0xbb},
         6,
         {0x01, 0xaa, 0xbb, 0x00, 0x00, 0x00},
         3},
        {"no report IDs: ID byte 0 put first",
         UnnumberedModel(),
         {0x07, 0x08, 0x09, 0x0a},
         6,
         {0x00, 0x07, 0x08, 0x09, 0x0a, 0x00},
         5},
        {"longer than the buffer: cut", NumberedModel(), {0x01, 0x02, 0x03, 0x04, 0x05}, 3, {0x01, 0x02, 0x03}, 3},
        {"no report IDs, cut", UnnumberedModel(), {0x07, 0x08, 0x09}, 2, {0x00, 0x07}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimBus bus;
        const SimDeviceId id = bus.addDevice(c.model);
        auto handle = bus.open(bus.pathOf(id));
        ASSERT_TRUE(bus.queueInput(id, c.sent));
        std::vector<uint8_t> buffer(c.bufferSize, 0xee);  // nothing stale may show through
        const ReadResult result = ReadNow(*handle, buffer);
        ASSERT_EQ(result.status, ReadStatus::Report);
        EXPECT_EQ(result.length, c.length);
        EXPECT_EQ(buffer, c.expected);
    }
}

TEST(SimInput, EveryOpenHandleGetsItsOwnCopy) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto early = bus.open(bus.pathOf(id));
    ASSERT_TRUE(bus.queueInput(id, {0x01, 0x01}));
    auto late = bus.open(bus.pathOf(id));  // opened after the first report
    ASSERT_TRUE(bus.queueInput(id, {0x01, 0x02}));

    std::vector<uint8_t> buffer(2);
    ASSERT_EQ(ReadNow(*early, buffer).status, ReadStatus::Report);
    EXPECT_EQ(buffer[1], 0x01);
    ASSERT_EQ(ReadNow(*early, buffer).status, ReadStatus::Report);
    EXPECT_EQ(buffer[1], 0x02);
    ASSERT_EQ(ReadNow(*late, buffer).status, ReadStatus::Report);
    EXPECT_EQ(buffer[1], 0x02);
    EXPECT_FALSE(bus.queueInput(id, {}));
}

TEST(SimInput, AFullHandleMissesNewReportsAsHidrawDoes) {
    // Reports queued one per call and all in one call fill a handle alike.
    for (const bool inOneCall : {false, true}) {
        SCOPED_TRACE(inOneCall ? "in one call" : "one per call");
        SimBus bus;
        const SimDeviceId id = bus.addDevice(NumberedModel());
        auto handle = bus.open(bus.pathOf(id));
        std::vector<uint8_t> buffer(3);
        bus.queueInput(id, {0x01, 0xff, 0xff});
        ASSERT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Report);  // now the reading handle

        const size_t sent = kSimInputBufferReports + 6;
        std::vector<std::vector<uint8_t>> reports;
        for (size_t i = 0; i < sent; ++i) reports.push_back({0x01, static_cast<uint8_t>(i), 0x00});
        if (inOneCall) {
            const std::vector<std::span<const uint8_t>> all(reports.begin(), reports.end());
            ASSERT_TRUE(bus.queueInputs(id, all));
        } else {
            for (const auto& report : reports) ASSERT_TRUE(bus.queueInput(id, report));
        }
        EXPECT_EQ(bus.undeliveredInput(id), kSimInputBufferReports);
        // The oldest reports are kept, the newest lost.
        for (size_t i = 0; i < kSimInputBufferReports; ++i) {
            ASSERT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Report);
            ASSERT_EQ(buffer[1], static_cast<uint8_t>(i));
        }
        EXPECT_EQ(bus.undeliveredInput(id), 0u);
        // Room again: the next report arrives.
        bus.queueInput(id, {0x01, 0x77, 0x00});
        ASSERT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Report);
        EXPECT_EQ(buffer[1], 0x77);
    }
}

TEST(SimInput, UndeliveredCountsTheNewestHandleThatReads) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    std::vector<uint8_t> buffer(5);
    auto reader = bus.open(bus.pathOf(id));
    bus.queueInput(id, {0x01, 0, 0, 0, 1});
    EXPECT_EQ(bus.undeliveredInput(id), 0u);  // no handle has read yet
    ASSERT_EQ(ReadNow(*reader, buffer).status, ReadStatus::Report);

    bus.queueInput(id, {0x01, 0, 0, 0, 2});
    bus.queueInput(id, {0x01, 0, 0, 0, 3});
    EXPECT_EQ(bus.undeliveredInput(id), 2u);
    // A handle opened later that only writes (a write handle) is not counted.
    auto writer = bus.open(bus.pathOf(id));
    bus.queueInput(id, {0x01, 0, 0, 0, 4});
    EXPECT_EQ(bus.undeliveredInput(id), 3u);
    ASSERT_EQ(ReadNow(*reader, buffer).status, ReadStatus::Report);
    EXPECT_EQ(bus.undeliveredInput(id), 2u);
    // Once the later handle reads, it is the one counted.
    ASSERT_EQ(ReadNow(*writer, buffer).status, ReadStatus::Report);
    EXPECT_EQ(buffer[4], 4);
    EXPECT_EQ(bus.undeliveredInput(id), 0u);
    writer.reset();
    EXPECT_EQ(bus.undeliveredInput(id), 2u);
}

TEST(SimInput, WakeEventCancelsABlockedRead) {
    for (const SimDeviceModel& model : {NumberedModel(), UnnumberedModel()}) {
        SCOPED_TRACE(model.name);
        SimBus bus;
        const SimDeviceId id = bus.addDevice(model);
        auto handle = bus.open(bus.pathOf(id));
        WakeEvent wake;
        ReadResult result;
        std::thread reader([&] {
            std::vector<uint8_t> buffer(5);
            result = handle->readInput(buffer, wake);
        });
        wake.signal();
        reader.join();
        EXPECT_EQ(result.status, ReadStatus::Cancelled);

        // The handle still reads after a cancel.
        wake.reset();
        bus.queueInput(id, {0x01, 0x02});
        std::vector<uint8_t> buffer(3);
        EXPECT_EQ(handle->readInput(buffer, wake).status, ReadStatus::Report);
    }
}

TEST(SimInput, RemovalEndsABlockedReadAndEveryLaterOne) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto blocked = bus.open(bus.pathOf(id));
    auto pending = bus.open(bus.pathOf(id));
    WakeEvent wake;
    ReadResult result;
    std::thread reader([&] {
        std::vector<uint8_t> buffer(5);
        result = blocked->readInput(buffer, wake);
    });
    bus.queueInput(id, {0x01, 0, 0, 0, 0});  // `pending` holds it unread
    std::vector<uint8_t> buffer(5);
    ASSERT_EQ(ReadNow(*pending, buffer).status, ReadStatus::Report);
    bus.queueInput(id, {0x01, 0, 0, 0, 1});
    bus.removeDevice(id);
    reader.join();
    // The blocked read may have taken the first report before the removal.
    ReadResult next = result;
    if (next.status == ReadStatus::Report) next = ReadNow(*blocked, buffer);
    EXPECT_EQ(next.status, ReadStatus::Gone);

    // A report still in the socket is not read after the removal, and every
    // later read returns at once, without waiting for the wake event.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(ReadNow(*pending, buffer).status, ReadStatus::Gone);
        EXPECT_EQ(ReadNow(*blocked, buffer).status, ReadStatus::Gone);
    }
    EXPECT_EQ(pending->lastError(), win_error::kDeviceNotConnected);
    EXPECT_EQ(bus.undeliveredInput(id), 0u);
}

TEST(SimInput, ReadFaultFailsAtOnceWhileTheDeviceStays) {
    SimBus bus;
    const SimDeviceId id = bus.addDevice(NumberedModel());
    auto handle = bus.open(bus.pathOf(id));
    bus.setFaults(id, SimFaults{.readsFail = true});
    std::vector<uint8_t> buffer(5);
    EXPECT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Failed);
    EXPECT_EQ(handle->lastError(), win_error::kGenFailure);
    bus.setFaults(id, SimFaults{});
    bus.queueInput(id, {0x01, 0, 0, 0, 9});
    ASSERT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Report);
    EXPECT_EQ(buffer[4], 9);
    // Set while reports wait, the fault fails the very next read too.
    bus.queueInput(id, {0x01, 0, 0, 0, 10});
    bus.queueInput(id, {0x01, 0, 0, 0, 11});
    ASSERT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Report);
    bus.setFaults(id, SimFaults{.readsFail = true});
    EXPECT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Failed);
    EXPECT_EQ(ReadNow(*handle, buffer).status, ReadStatus::Failed);
}

// One reader thread, one writer thread and the controlling thread on one
// handle at once, as a running unit uses it; run under the thread sanitizer
// this is what shows a data race.
TEST(SimInput, OneHandleSharedByReaderWriterAndController) {
    constexpr int kReports = 400;
    constexpr int kBatch = 32;  // stays below the handle's buffer, so none is lost
    SimBus bus;
    SimDeviceModel model = NumberedModel();
    model.featureReplies[0x02] = {0x02, 0x5a};
    const SimDeviceId id = bus.addDevice(model);
    auto handle = bus.open(bus.pathOf(id));
    WakeEvent stop;

    std::mutex mutex;
    std::condition_variable progress;
    int readCount = 0;
    int lastValue = -1;
    bool inOrder = true;
    std::thread reader([&] {
        std::vector<uint8_t> buffer(5);
        while (handle->readInput(buffer, stop).status == ReadStatus::Report) {
            std::lock_guard lock(mutex);
            const int value = buffer[2] << 8 | buffer[3];
            inOrder = inOrder && value == lastValue + 1;
            lastValue = value;
            ++readCount;
            progress.notify_all();
        }
    });
    std::thread writer([&] {
        for (int i = 0; i < kReports; ++i) {
            const std::vector<uint8_t> report = {0x03, static_cast<uint8_t>(i)};
            ASSERT_TRUE(handle->writeOutput(report));
        }
    });
    for (int sent = 0; sent < kReports;) {
        for (int i = 0; i < kBatch && sent < kReports; ++i, ++sent) {
            ASSERT_TRUE(bus.queueInput(id, {0x01, 0x00, static_cast<uint8_t>(sent >> 8), static_cast<uint8_t>(sent)}));
        }
        std::vector<uint8_t> feature = {0x02, 0x00};
        EXPECT_TRUE(handle->getFeature(feature));
        std::unique_lock lock(mutex);
        progress.wait(lock, [&] { return readCount == sent; });
    }
    writer.join();
    stop.signal();
    reader.join();
    EXPECT_EQ(readCount, kReports);
    EXPECT_TRUE(inOrder);
    EXPECT_EQ(bus.received(id).size(), static_cast<size_t>(kReports));
    EXPECT_EQ(bus.undeliveredInput(id), 0u);
}

}  // namespace
}  // namespace qzdev::platform::sim
