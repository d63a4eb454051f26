// Delivery of input and device changes to the client's callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

#include "input_dispatch.h"
#include "library_state.h"
#include "platform/named_mutex.h"
#include "support/sim_fixture.h"
#include "support/test_driver.h"

namespace qzdev {
namespace {

using test::MakerDevice;
using test::RecordingDriver;

constexpr DriverTraits kPanelTraits{12, UnitFamily::Hid, OutputStep::None, {}, 8};

struct Delivery {
    int type;
    uint16_t index;
    uint8_t firstByte;
};

std::mutex g_mutex;
std::condition_variable g_changed;
std::vector<Delivery> g_deliveries;
bool g_holdCallback = false;
std::atomic<int> g_closeResult{99};
std::atomic<int> g_initResult{99};

int RecordInput(int type, uint16_t index, const void* record) {
    std::unique_lock lock(g_mutex);
    g_deliveries.push_back({type, index, static_cast<const uint8_t*>(record)[1]});
    g_changed.notify_all();
    g_changed.wait(lock, [] { return !g_holdCallback; });
    return 0;
}

int CallCloseAndInit(int, uint16_t, const void*) {
    g_closeResult = QZDEV_Close();
    g_initResult = QZDEV_Init(nullptr);
    std::lock_guard lock(g_mutex);
    g_deliveries.push_back({0, 0, 0});
    return 0;
}

class DispatchTest : public test::SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        std::lock_guard lock(g_mutex);
        g_deliveries.clear();
        g_holdCallback = false;
    }

    // Places a recording driver on a new simulated panel at `index`.
    RecordingDriver& PlaceRecorder(int index, platform::sim::SimDeviceId& device) {
        device = bus().addDevice(MakerDevice(100));
        UnitPtr unit = test::MakeRecordingDriver(bus(), kPanelTraits, bus().pathOf(device));
        auto& recorder = static_cast<RecordingDriver&>(*unit);
        Library().registry.PlaceAndStart(*ProductRowForType(12), index, std::move(unit), bus());
        return recorder;
    }

    static std::vector<Delivery> Deliveries() {
        std::lock_guard lock(g_mutex);
        return g_deliveries;
    }

    [[noreturn]] void RegisterWithoutTheInputMutex();
};

void HoldCallbacks(bool hold) {
    {
        std::lock_guard lock(g_mutex);
        g_holdCallback = hold;
    }
    g_changed.notify_all();
}

bool WaitForDeliveries(size_t count) {
    std::unique_lock lock(g_mutex);
    return g_changed.wait_for(lock, std::chrono::seconds(10), [&] { return g_deliveries.size() >= count; });
}

TEST_F(DispatchTest, InputReachesTheCallbackWithThePlacedIndex) {
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(RecordInput), 1);
    platform::sim::SimDeviceId device;
    RecordingDriver& recorder = PlaceRecorder(2, device);
    for (uint8_t i = 1; i <= 3; ++i) ASSERT_TRUE(bus().queueInput(device, {1, i, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(recorder.WaitForReports(3));

    const std::vector<Delivery> deliveries = Deliveries();
    ASSERT_EQ(deliveries.size(), 3u);
    for (uint8_t i = 0; i < 3; ++i) {
        EXPECT_EQ(deliveries[i].type, 12);
        EXPECT_EQ(deliveries[i].index, 2);
        EXPECT_EQ(deliveries[i].firstByte, i + 1);  // in arrival order
    }
}

TEST_F(DispatchTest, CallbacksRegisteredBeforeInitAreForgotten) {
    ASSERT_EQ(QZDEV_SetInputCallback(RecordInput), 1);
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    platform::sim::SimDeviceId device;
    RecordingDriver& recorder = PlaceRecorder(0, device);
    ASSERT_TRUE(bus().queueInput(device, {1, 1, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(recorder.WaitForReports(1));
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(DispatchTest, NullRegistrationsFailAndKeepTheEarlierCallback) {
    EXPECT_EQ(QZDEV_SetInputCallback(nullptr), 0);
    EXPECT_EQ(QZDEV_SetDeviceChangeCallback(nullptr), 0);

    static std::atomic<int> calls{0};
    calls = 0;
    ASSERT_EQ(QZDEV_SetDeviceChangeCallback([](int, uint16_t, int) { return ++calls; }), 1);
    EXPECT_EQ(QZDEV_SetDeviceChangeCallback(nullptr), 0);
    NotifyDeviceChange(12, 0, QZDEV_EVENT_ARRIVED);
    EXPECT_EQ(calls, 1);
    QZDEV_Close();
    NotifyDeviceChange(12, 0, QZDEV_EVENT_ARRIVED);
    EXPECT_EQ(calls, 1);
}

// While one callback holds the input mutex past the bound, another unit's
// input is dropped without a trace.
TEST_F(DispatchTest, InputThatCannotTakeTheMutexInTimeIsDropped) {
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(RecordInput), 1);
    platform::sim::SimDeviceId first, second;
    PlaceRecorder(0, first);
    RecordingDriver& other = PlaceRecorder(1, second);
    {
        std::unique_lock lock(g_mutex);
        g_holdCallback = true;
    }
    ASSERT_TRUE(bus().queueInput(first, {1, 1, 0, 0, 0, 0, 0, 0}));
    {
        std::unique_lock lock(g_mutex);
        ASSERT_TRUE(g_changed.wait_for(lock, std::chrono::seconds(10), [] { return !g_deliveries.empty(); }));
    }
    ASSERT_TRUE(bus().queueInput(second, {1, 2, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(other.WaitForReports(1));  // parsed, and its dispatch gave up
    {
        std::lock_guard lock(g_mutex);
        g_holdCallback = false;
    }
    g_changed.notify_all();
    const std::vector<Delivery> deliveries = Deliveries();
    ASSERT_EQ(deliveries.size(), 1u);
    EXPECT_EQ(deliveries[0].index, 0);
}

TEST_F(DispatchTest, CloseAndInitRefuseInsideACallback) {
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetInputCallback(CallCloseAndInit), 1);
    platform::sim::SimDeviceId device;
    RecordingDriver& recorder = PlaceRecorder(0, device);
    ASSERT_TRUE(bus().queueInput(device, {1, 1, 0, 0, 0, 0, 0, 0}));
    ASSERT_TRUE(recorder.WaitForReports(1));
    EXPECT_EQ(g_closeResult, QZDEV_ERR_IN_CALLBACK);
    EXPECT_EQ(g_initResult, QZDEV_ERR_IN_CALLBACK);
    EXPECT_FALSE(InsideCallback());
    EXPECT_EQ(QZDEV_Close(), 0);
}

enum WithoutMutexOutcome { kFlowed = 0, kRefused = 10, kNotSaid, kNotDelivered, kNotOrdered, kNotRetried };

// Runs in a process of its own (a death test's), whose input locks are not
// made yet.
void DispatchTest::RegisterWithoutTheInputMutex() {
    OverrideInputMutexName("no/shared\\object");  // a name no system object can have, on any system
    if (QZDEV_Init(nullptr) != 0 || QZDEV_SetInputCallback(RecordInput) != 1) std::_Exit(kRefused);
    if (!diagnostics().Saw("cannot be had")) std::_Exit(kNotSaid);
    platform::sim::SimDeviceId first, second;
    PlaceRecorder(0, first);
    RecordingDriver& other = PlaceRecorder(1, second);

    // Callbacks are still one at a time: while one is held past the bound,
    // the other unit's input is dropped.
    HoldCallbacks(true);
    bus().queueInput(first, {1, 1, 0, 0, 0, 0, 0, 0});
    if (!WaitForDeliveries(1)) std::_Exit(kNotDelivered);
    bus().queueInput(second, {1, 2, 0, 0, 0, 0, 0, 0});
    const bool secondParsed = other.WaitForReports(1);
    HoldCallbacks(false);
    if (!secondParsed || Deliveries().size() != 1) std::_Exit(kNotOrdered);

    // Once the input mutex can be had, the next registration takes it.
    static const std::string usable = "QZDev_MtxInputCallback.test.later." + std::to_string(getpid());
    OverrideInputMutexName(usable.c_str());
    const size_t saidBefore = diagnostics().Lines().size();
    const bool registered = QZDEV_SetInputCallback(RecordInput) == 1;
    const bool quiet = diagnostics().Lines().size() == saidBefore;
    platform::RemoveNamedMutex(usable);
    if (!registered || !quiet) std::_Exit(kNotRetried);
    bus().queueInput(first, {1, 3, 0, 0, 0, 0, 0, 0});
    if (!WaitForDeliveries(2)) std::_Exit(kNotDelivered);
    std::_Exit(kFlowed);
}

// Where the input mutex cannot be had (no /dev/shm, say), input still
// reaches the callback, one call at a time within the process, and a debug
// line says why; a later registration tries the mutex again.
TEST_F(DispatchTest, InputFlowsWithoutTheInputMutexAndALaterRegistrationTakesIt) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(RegisterWithoutTheInputMutex(), ::testing::ExitedWithCode(kFlowed), "");
}

}  // namespace
}  // namespace qzdev
