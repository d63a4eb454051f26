// Flat functions called from inside the library's callbacks (the
// device-change callback, and the input callback, also while other units are
// being placed), and an input callback that blocks past the input mutex's
// bound.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "faults/fault_support.h"
#include "platform/sim/sim_paths.h"

namespace qzdev::faults {
namespace {

using platform::sim::PathKey;
using platform::sim::SimDeviceId;

constexpr int kPanel = 12;

std::string PathOfUnit(int type, int index) {
    DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = QZDEV_DEVICE_INFO_SIZE;
    return QZDEV_GetDeviceInfo(type, index, &info) == QZDEV_OK ? std::string(info.devicePath) : "(none)";
}

// What the device-change callback got back from the flat functions it called.
struct ChangeCalls {
    int changes = 0;
    int close = 99, init = 99, handled = 99, count = -1;
    std::string path;
    std::function<void()> meanwhile;  // what happens on the bus while the callback runs
};
ChangeCalls g_changeCalls;
int g_initHandle = 0;

int CallFlatFunctionsOnChange(int type, uint16_t index, int) {
    ChangeCalls& c = g_changeCalls;
    ++c.changes;
    if (c.meanwhile) std::exchange(c.meanwhile, nullptr)();
    c.close = QZDEV_Close();
    c.init = QZDEV_Init(&g_initHandle);
    c.handled = QZDEV_HandleEvents();
    c.count = QZDEV_ZephalGetCount();
    c.path = PathOfUnit(type, index);
    return 0;
}

TEST_F(FaultTest, CloseAndInitAreRefusedAndHandleEventsDoesNothingInsideTheDeviceChangeCallback) {
    const SimDeviceId pulled = bus().addDevice(LoadModel("zephal-v1.rec", "usb-reentry-1"));
    const SimDeviceId kept = bus().addDevice(LoadModel("zephal-v1.rec", "usb-reentry-2"));
    const SimDeviceId alsoPulled = bus().addDevice(LoadModel("type02.rec", "usb-reentry-3"));
    StartLibrary();
    g_changeCalls = {};
    ASSERT_EQ(QZDEV_SetDeviceChangeCallback(CallFlatFunctionsOnChange), 1);

    // Another device leaves while the callback of the first removal runs:
    // its event waits, and the callback cannot handle it.
    const std::string pulledPath = PathKey(bus().pathOf(pulled));
    g_changeCalls.meanwhile = [&] { bus().unplug(alsoPulled); };
    bus().unplug(pulled);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_EQ(g_changeCalls.changes, 1);
    EXPECT_EQ(g_changeCalls.close, QZDEV_ERR_IN_CALLBACK);
    EXPECT_EQ(g_changeCalls.init, QZDEV_ERR_IN_CALLBACK);
    EXPECT_EQ(g_changeCalls.handled, 0);
    EXPECT_EQ(g_changeCalls.count, 1);  // the first panel is out, the second in
    EXPECT_EQ(g_changeCalls.path, pulledPath);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_EQ(g_changeCalls.changes, 2);
    EXPECT_EQ(g_changeCalls.path, PathKey(bus().pathOf(alsoPulled)));

    // Nothing was torn down: units, callbacks and events all still work.
    g_changeCalls = {};
    bus().plug(pulled);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_EQ(g_changeCalls.changes, 1);
    EXPECT_EQ(g_changeCalls.count, 2);
    EXPECT_EQ(g_changeCalls.path, pulledPath);
    ASSERT_TRUE(bus().waitForReader(kept, kPatience));
    ASSERT_TRUE(bus().queueInput(kept, MarkedReport(kPanel, 7)));
    EXPECT_TRUE(Log().WaitFor(kPanel, 1, 1));
    EXPECT_EQ(QZDEV_Close(), 0);
    EXPECT_EQ(QZDEV_GetEventDescriptor(), -1);
}

// What the input callback got back from the flat functions it called.
struct InputCalls {
    std::mutex mutex;
    std::condition_variable changed;
    int records = 0;
    int handled = 99;
    int infoResult = 99;
    std::string path;
    int inputsResult = 99;
    uint32_t recordSwitches = 0, storedSwitches = 0;
    int16_t recordAlt = 0, storedAlt = 0;
};
InputCalls g_inputCalls;

int CallFlatFunctionsOnInput(int type, uint16_t index, const void* record) {
    ZephalInputState state;
    std::memcpy(&state, record, sizeof state);
    const int handled = QZDEV_HandleEvents();
    DeviceInfo info;
    std::memset(&info, 0, sizeof info);
    info.size = QZDEV_DEVICE_INFO_SIZE;
    const int infoResult = QZDEV_GetDeviceInfo(type, index, &info);
    int16_t alt = 0;
    uint32_t switches = 0;
    const int inputsResult = QZDEV_ZephalGetInputs(index, nullptr, nullptr, nullptr, &alt, nullptr, nullptr, &switches);
    {
        std::lock_guard lock(g_inputCalls.mutex);
        InputCalls& c = g_inputCalls;
        ++c.records;
        c.handled = handled;
        c.infoResult = infoResult;
        c.path = info.devicePath;
        c.inputsResult = inputsResult;
        c.recordSwitches = state.switches;
        c.storedSwitches = switches;
        c.recordAlt = state.altDelta;
        c.storedAlt = alt;
    }
    g_inputCalls.changed.notify_all();
    return 0;
}

TEST_F(FaultTest, TheInputCallbackReadsItsUnitAndCannotHandleEvents) {
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec", "usb-reentry-1"));
    const SimDeviceId other = bus().addDevice(LoadModel("zephal-v1.rec", "usb-reentry-2"));
    {
        std::lock_guard lock(g_inputCalls.mutex);
        g_inputCalls.records = 0;
    }
    StartLibrary();
    ASSERT_EQ(QZDEV_SetInputCallback(CallFlatFunctionsOnInput), 1);
    ASSERT_TRUE(bus().waitForReader(panel, kPatience));
    bus().unplug(other);  // an event waits for the controlling thread

    // ALTITUDE knob +3 (byte 3, high nibble), switch word 0x00A5005A.
    ASSERT_TRUE(bus().queueInput(panel, {1, 0x00, 0x00, 0x30, 0x00, 0xA5, 0x00, 0x5A}));
    {
        std::unique_lock lock(g_inputCalls.mutex);
        ASSERT_TRUE(g_inputCalls.changed.wait_for(lock, kPatience, [] { return g_inputCalls.records == 1; }));
        const InputCalls& c = g_inputCalls;
        EXPECT_EQ(c.handled, 0);
        EXPECT_EQ(c.infoResult, QZDEV_OK);
        EXPECT_EQ(c.path, PathKey(bus().pathOf(panel)));
        EXPECT_EQ(c.inputsResult, QZDEV_OK);
        EXPECT_EQ(c.recordSwitches, 0x00A5005Au);
        EXPECT_EQ(c.storedSwitches, c.recordSwitches);  // the report is stored before it is dispatched
        EXPECT_EQ(c.recordAlt, 3);
        EXPECT_EQ(c.storedAlt, c.recordAlt);
    }
    // The event is still there for the controlling thread.
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_EQ(QZDEV_ZephalGetCount(), 1);
}

// An input callback that one test thread holds inside until it lets go.
struct Gate {
    std::mutex mutex;
    std::condition_variable changed;
    bool hold = false;
    int inside = 0;                            // callbacks that entered while holding was asked
    int returned = 0;                          // callbacks that returned after being held
    std::vector<std::pair<int, int>> records;  // (type, index), every record
};
Gate g_gate;

int HeldCallback(int type, uint16_t index, const void*) {
    std::unique_lock lock(g_gate.mutex);
    g_gate.records.push_back({type, index});
    if (g_gate.hold && type == kPanel) {
        ++g_gate.inside;
        g_gate.changed.notify_all();
        g_gate.changed.wait(lock, [] { return !g_gate.hold; });
        ++g_gate.returned;
    }
    g_gate.changed.notify_all();
    return 0;
}

class BlockingCallbackTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        std::lock_guard lock(g_gate.mutex);
        g_gate.hold = false;
        g_gate.inside = g_gate.returned = 0;
        g_gate.records.clear();
    }
    void TearDown() override {
        Release();
        FaultTest::TearDown();
    }

    static void Hold() {
        std::lock_guard lock(g_gate.mutex);
        g_gate.hold = true;
    }
    static void Release() {
        {
            std::lock_guard lock(g_gate.mutex);
            g_gate.hold = false;
        }
        g_gate.changed.notify_all();
    }
    template <class Condition>
    static bool WaitGate(Condition condition) {
        std::unique_lock lock(g_gate.mutex);
        return g_gate.changed.wait_for(lock, kPatience, condition);
    }
    static size_t RecordsOf(int type, int index) {
        std::lock_guard lock(g_gate.mutex);
        return static_cast<size_t>(std::count(g_gate.records.begin(), g_gate.records.end(), std::pair{type, index}));
    }
};

TEST_F(BlockingCallbackTest, OthersInputIsDroppedTheHeldUnitCatchesUpAndCloseWaitsForTheCallback) {
    // Type 2 comes before the panel in the order QZDEV_Close stops units in.
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec", "usb-held-1"));
    const SimDeviceId other = bus().addDevice(LoadModel("type02.rec", "usb-held-2"));
    ASSERT_EQ(QZDEV_Init(&instance_), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(HeldCallback), 1);
    ASSERT_TRUE(bus().waitForReader(other, kPatience));

    Hold();
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(kPanel, 1)));
    ASSERT_TRUE(WaitGate([] { return g_gate.inside == 1; }));
    // The other unit's report is decoded, waits out the mutex's bound and is dropped.
    ASSERT_TRUE(bus().queueInput(other, MarkedReport(2, 1)));
    ASSERT_TRUE(Eventually([&] { return UnitAt(2, 0)->reportsParsed() == 1; }));
    EXPECT_EQ(RecordsOf(2, 0), 0u);
    // The held unit's own reports wait in its device meanwhile.
    for (uint32_t marker = 2; marker <= 4; ++marker) ASSERT_TRUE(bus().queueInput(panel, MarkedReport(kPanel, marker)));
    Release();
    EXPECT_TRUE(WaitGate([] {
        return std::count(g_gate.records.begin(), g_gate.records.end(), std::pair{kPanel, 0}) == 4;
    }));
    ASSERT_TRUE(bus().queueInput(other, MarkedReport(2, 2)));
    EXPECT_TRUE(WaitGate([] {
        return std::count(g_gate.records.begin(), g_gate.records.end(), std::pair{2, 0}) == 1;
    }));

    // Held again, and QZDEV_Close comes: it returns only once the callback has.
    Hold();
    ASSERT_TRUE(bus().queueInput(panel, MarkedReport(kPanel, 5)));
    ASSERT_TRUE(WaitGate([] { return g_gate.inside == 2; }));
    std::atomic<bool> closeWasWaiting{false};
    std::thread releaser([&] {
        // QZDEV_Close has stopped the other unit and now waits for the panel's
        // read thread, which is inside the callback.
        closeWasWaiting = Eventually([&] { return bus().openHandles(other) == 0; });
        Release();
    });
    EXPECT_EQ(QZDEV_Close(), 0);
    int returned;
    {
        std::lock_guard lock(g_gate.mutex);
        returned = g_gate.returned;
    }
    releaser.join();
    EXPECT_TRUE(closeWasWaiting);
    EXPECT_EQ(returned, 2);
    EXPECT_EQ(bus().openHandles(panel), 0);
}

// Details of small devices asked for from the input callback while they are
// being placed: a small device opens its device when the registry places it,
// and no other thread may find it in its slot before that is done.
std::atomic<int> g_detailFailures{0};
std::atomic<uint64_t> g_detailCalls{0};

int AskForEverySmallDevice(int, uint16_t, const void*) {
    for (int index = 0; index < 32; ++index) {
        DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        info.size = QZDEV_DEVICE_INFO_SIZE;
        const int result = QZDEV_GetDeviceInfo(18, index, &info);
        ++g_detailCalls;
        if (result == QZDEV_ERR_NOT_CONNECTED) continue;  // not placed yet
        if (result != QZDEV_OK || std::strncmp(info.devicePath, "SIM:", 4) != 0) ++g_detailFailures;
    }
    return 0;
}

TEST_F(FaultTest, DetailsOfSmallDevicesAskedFromTheInputCallbackWhileTheyArePlaced) {
    constexpr int kRounds = 6;
    constexpr int kTeluns = 32;  // the type's slots
    g_detailFailures = 0;
    g_detailCalls = 0;
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec", "usb-details-0"));
    std::atomic<bool> done{false};
    std::thread feeder([&] {
        while (!done.load()) {
            if (!bus().queueInput(panel, MarkedReport(kPanel, 1))) break;
            bus().waitForUndeliveredBelow(panel, 2, std::chrono::milliseconds(5));
        }
    });
    const auto telun = LoadModel("telun.rec");
    std::vector<SimDeviceId> teluns;
    int placed = 0;
    {
        QuietStdout quiet;  // the TELUNs would print the reports they get
        for (int round = 0; round < kRounds; ++round) {
            // Each round starts from an empty table, so every TELUN is new.
            for (SimDeviceId id : teluns) bus().removeDevice(id);
            teluns.clear();
            QZDEV_Init(&instance_);
            QZDEV_SetInputCallback(AskForEverySmallDevice);
            for (int i = 0; i < kTeluns; ++i) {
                auto model = telun;
                model.physicalPath = "usb-details-" + std::to_string(i + 1);
                teluns.push_back(bus().addDevice(model));
                placed += HandleEvents();  // placed, and opened there
            }
            QZDEV_Close();
        }
    }
    done.store(true);
    feeder.join();
    EXPECT_EQ(placed, kRounds * kTeluns);
    EXPECT_GT(g_detailCalls.load(), 0u);
    EXPECT_EQ(g_detailFailures.load(), 0);
}

}  // namespace
}  // namespace qzdev::faults
