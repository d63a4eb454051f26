// QZDEV_Close while units flood input, again and again: it returns, no
// callback runs after it has returned, and nothing of the library (threads,
// descriptors or handles) outlives it.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "faults/fault_support.h"
#include "support/test_system.h"

namespace qzdev::faults {
namespace {

using platform::sim::SimDeviceId;

constexpr int kRounds = 200;
// The most records a round waits for before it closes.
constexpr int kMostRecordsBeforeClose = 40;

struct Flood {
    std::mutex mutex;
    std::condition_variable changed;
    uint64_t records = 0;   // in all rounds
    int queryFailures = 0;  // flat functions that failed inside the callback
};
Flood g_flood;

// Counts the record and, as a client's callback would, asks the library
// about the unit: a unit must stay reachable while its callback runs.
int OnFloodInput(int type, uint16_t index, const void*) {
    {
        std::lock_guard lock(g_flood.mutex);
        ++g_flood.records;
    }
    g_flood.changed.notify_all();
    DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = QZDEV_DEVICE_INFO_SIZE;
    int failures = QZDEV_GetDeviceInfo(type, index, &info) != QZDEV_OK;
    if (type == QZDEV_ZEPHAL_TYPE) {
        uint32_t switches;
        const int read = QZDEV_ZephalGetInputs(index, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &switches);
        const int led = QZDEV_ZephalSetLEDs(index, switches);
        failures += read != QZDEV_OK || (led != QZDEV_OK && led != QZDEV_ERR_QUEUE_FULL);
    }
    if (failures > 0) {
        std::lock_guard lock(g_flood.mutex);
        g_flood.queryFailures += failures;
    }
    return 0;
}

TEST_F(FaultTest, CloseDuringInputFloodsReturnsAndNoCallbackComesAfterIt) {
    const struct {
        const char* model;
        int type;
        int copies;
    } kFlooding[] = {{"zephal-v1.rec", 12, 2}, {"telun.rec", 18, 2}, {"type06.rec", 6, 1}, {"type02.rec", 2, 1}};
    struct Flooder {
        SimDeviceId id;
        int type;
    };
    {
        std::lock_guard lock(g_flood.mutex);
        g_flood.records = 0;
        g_flood.queryFailures = 0;
    }
    std::vector<Flooder> devices;
    int port = 1;
    for (const auto& f : kFlooding)
        for (int i = 0; i < f.copies; ++i)
            devices.push_back({bus().addDevice(LoadModel(f.model, "usb-flood-" + std::to_string(port++))), f.type});
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        while (!done.load()) {
            bool backlogged = false;
            for (size_t i = 0; i < devices.size(); ++i) {
                if (bus().undeliveredInput(devices[i].id) >= 16) {
                    backlogged = true;
                    continue;
                }
                bus().queueInput(devices[i].id, MarkedReport(devices[i].type, static_cast<uint32_t>(i)));
            }
            // Between rounds nobody reads: do not spin a core meanwhile.
            if (!backlogged) std::this_thread::yield();
            else bus().waitForUndeliveredBelow(devices[0].id, 16, std::chrono::milliseconds(5));
        }
    });
    // Counted with the feeder running.
    const size_t threadsBefore = test::ThreadCount();
    const size_t handlesBefore = test::OpenHandleCount();

    std::mt19937 random(4711);
    int reachedEveryWait = 0;
    int callbacksAfterClose = 0;  // rounds in which a callback started after QZDEV_Close returned
    auto records = [] {
        std::lock_guard lock(g_flood.mutex);
        return g_flood.records;
    };
    {
        QuietStdout quiet;  // the small devices print every report
        uint64_t atClose = 0;
        for (int round = 0; round < kRounds; ++round) {
            QZDEV_Init(round % 2 == 0 ? &instance_ : nullptr);
            // Until a callback is registered again, none may have run since
            // the last QZDEV_Close returned.
            callbacksAfterClose += records() != atClose;
            const uint64_t wanted = atClose + random() % (kMostRecordsBeforeClose + 1);
            if (round % 10 != 9) {  // some rounds close before any callback is set
                QZDEV_SetInputCallback(OnFloodInput);
                std::unique_lock lock(g_flood.mutex);
                reachedEveryWait +=
                    g_flood.changed.wait_for(lock, kPatience, [&] { return g_flood.records >= wanted; });
            } else {
                ++reachedEveryWait;
            }
            QZDEV_Close();
            atClose = records();
        }
        callbacksAfterClose += records() != atClose;
    }
    done.store(true);
    feeder.join();

    std::lock_guard lock(g_flood.mutex);
    EXPECT_EQ(reachedEveryWait, kRounds) << "input stopped reaching the callback in some round";
    EXPECT_EQ(callbacksAfterClose, 0);
    EXPECT_EQ(g_flood.queryFailures, 0);
    // The feeder has ended; every unit's threads and handles went with QZDEV_Close.
    EXPECT_EQ(test::ThreadCount(), threadsBefore - 1);
    EXPECT_EQ(test::OpenHandleCount(), handlesBefore);
    for (const Flooder& d : devices) EXPECT_EQ(bus().openHandles(d.id), 0);
}

}  // namespace
}  // namespace qzdev::faults
