// Units plugged in and pulled while the library runs, on the simulated bus:
// what the registry does with each arrival and removal, and what the
// device-change callback is told, on which thread.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "hotplug.h"
#include "io/unit.h"
#include "library_state.h"
#include "platform/program_loop.h"
#include "platform/sim/recording.h"
#include "support/device_change.h"
#include "support/sim_fixture.h"
#include "unit_listing.h"

namespace qzdev {
namespace {

using platform::DeviceEvent;
using platform::sim::SimDeviceId;
using platform::sim::SimDeviceModel;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

constexpr int kPanel = 12;

using Change = test::DeviceChange;

// What the device-change callback saw, and whether it ran where it must.
struct ChangeLog {
    std::vector<Change> changes;
    std::thread::id controllingThread;
    bool insideHandleEvents = false;
    int wrongThread = 0;
    int outsideHandleEvents = 0;
    int nestedHandled = 0;  // what QZDEV_HandleEvents did when called from the callback
};
ChangeLog g_changes;

int RecordChange(int type, uint16_t index, int event) {
    if (std::this_thread::get_id() != g_changes.controllingThread) ++g_changes.wrongThread;
    if (!g_changes.insideHandleEvents) ++g_changes.outsideHandleEvents;
    g_changes.nestedHandled += QZDEV_HandleEvents();
    g_changes.changes.push_back({type, index, event});
    return 0;
}

// The autopilot panel of models/ on a port of its own.
SimDeviceModel Panel(int port) {
    SimDeviceModel model = test::LoadModel("zephal-v1.rec").model;
    model.vendorId = test::TestVendorId();
    model.physicalPath = "usb-0000:00:14.0-" + std::to_string(port) + "/input0";
    return model;
}

class HotplugTest : public test::SimBusTest {
protected:
    void SetUp() override {
        SimBusTest::SetUp();
        g_changes = ChangeLog{};
        g_changes.controllingThread = std::this_thread::get_id();
    }

    void Init() {
        ASSERT_EQ(QZDEV_Init(&instance_), 0);
        ASSERT_EQ(QZDEV_SetDeviceChangeCallback(RecordChange), 1);
    }

    // What the client's loop does with the events that wait (the platform's
    // way: the descriptor and QZDEV_HandleEvents, or window messages).
    int HandleEvents() {
        g_changes.insideHandleEvents = true;
        const int handled = platform::DeliverPendingEvents();
        g_changes.insideHandleEvents = false;
        return handled;
    }

    static std::vector<Change> Changes() { return g_changes.changes; }

    static int InfoResult(int type, int index, std::string* path = nullptr) {
        DeviceInfo info;
        std::memset(&info, 0, sizeof info);
        info.size = QZDEV_DEVICE_INFO_SIZE;
        const int result = QZDEV_GetDeviceInfo(type, index, &info);
        if (path) *path = info.devicePath;
        return result;
    }

    static const Unit* PanelUnit(int index) { return Library().registry.At(*ProductRowForType(kPanel), index); }

    int instance_ = 0;
};

TEST_F(HotplugTest, PanelPulledAndPluggedBackKeepsItsIndex) {
    bus().addDevice(Panel(1));
    const SimDeviceId panel = bus().addDevice(Panel(2));
    Init();
    ASSERT_EQ(QZDEV_ZephalGetCount(), 2);
    const std::vector<uint8_t> openReads = bus().featureGetsAsked(panel);
    ASSERT_FALSE(openReads.empty());
    std::string before;
    ASSERT_EQ(InfoResult(kPanel, 1, &before), QZDEV_OK);

    bus().unplug(panel);
    EXPECT_THAT(Changes(), IsEmpty());  // nothing happens outside the client's loop
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 1, QZDEV_EVENT_REMOVED}));
    EXPECT_EQ(QZDEV_ZephalGetCount(), 1);
    EXPECT_FALSE(PanelUnit(1)->connected());
    EXPECT_FALSE(PanelUnit(1)->running());
    EXPECT_EQ(bus().openHandles(panel), 0);
    std::string removed;
    EXPECT_EQ(InfoResult(kPanel, 1, &removed), QZDEV_OK);
    EXPECT_EQ(removed, before);

    const int opens = bus().openCount(panel);
    bus().plug(panel);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 1, QZDEV_EVENT_REMOVED}, Change{kPanel, 1, QZDEV_EVENT_ARRIVED}));
    EXPECT_EQ(QZDEV_ZephalGetCount(), 2);
    EXPECT_TRUE(PanelUnit(1)->connected());
    EXPECT_TRUE(PanelUnit(1)->running());
    std::string after;
    EXPECT_EQ(InfoResult(kPanel, 1, &after), QZDEV_OK);
    EXPECT_EQ(after, before);
    // Restarted, not identified again: one reopen, no second open-time read.
    EXPECT_GT(bus().openCount(panel), opens);
    EXPECT_LE(bus().openCount(panel), opens + 2);  // the unit handle, and the write handle
    EXPECT_EQ(bus().featureGetsAsked(panel), openReads);

    EXPECT_EQ(g_changes.wrongThread, 0);
    EXPECT_EQ(g_changes.outsideHandleEvents, 0);
    EXPECT_EQ(g_changes.nestedHandled, 0);
}

TEST_F(HotplugTest, PanelOnANewPathTakesTheLowestEmptySlot) {
    const SimDeviceId first = bus().addDevice(Panel(1));
    bus().addDevice(Panel(2));
    Init();
    bus().unplug(first);
    HandleEvents();
    const SimDeviceId moved = bus().addDevice(Panel(3));  // the first panel, on another port
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 0, QZDEV_EVENT_REMOVED}, Change{kPanel, 2, QZDEV_EVENT_ARRIVED}));
    std::string path;
    EXPECT_EQ(InfoResult(kPanel, 2, &path), QZDEV_OK);
    EXPECT_EQ(path, ListUnits().at(2).devicePath);
    EXPECT_TRUE(PanelUnit(2)->connected());
    EXPECT_FALSE(PanelUnit(0)->connected());  // still in its slot, removed
    EXPECT_EQ(InfoResult(kPanel, 0), QZDEV_OK);
    EXPECT_EQ(QZDEV_ZephalGetCount(), 2);
    EXPECT_GT(bus().openHandles(moved), 0);
}

TEST_F(HotplugTest, NewPathFindsNoSlotWhenRemovedUnitsHoldThem) {
    std::vector<SimDeviceId> panels;
    for (int port = 1; port <= 4; ++port) panels.push_back(bus().addDevice(Panel(port)));
    Init();
    bus().unplug(panels[2]);
    HandleEvents();
    const SimDeviceId fifth = bus().addDevice(Panel(5));
    diagnostics().Expect("no free slot of type 12");
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_TRUE(diagnostics().Saw("no free slot of type 12"));
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 2, QZDEV_EVENT_REMOVED}));
    EXPECT_EQ(ListUnits().size(), 4u);
    EXPECT_GT(bus().openCount(fifth), 0);  // identified, made, then destroyed
    EXPECT_EQ(bus().openHandles(fifth), 0);
    // The removed panel still comes back to its own slot.
    bus().plug(panels[2]);
    HandleEvents();
    EXPECT_EQ(Changes().back(), (Change{kPanel, 2, QZDEV_EVENT_ARRIVED}));
}

TEST_F(HotplugTest, DevicesThatAreNoUnitsAndPathsNobodyOwnsAreIgnored) {
    Init();
    SimDeviceModel mouse;
    mouse.name = "mouse";
    mouse.vendorId = static_cast<uint16_t>(test::TestVendorId() ^ 0x0F0F);
    mouse.productId = 100;
    mouse.descriptor = test::VendorDescriptor({1, 4}, {}, {});
    const SimDeviceId id = bus().addDevice(mouse);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_EQ(bus().openCount(id), 17);  // one identification per product
    EXPECT_EQ(bus().openHandles(id), 0);
    bus().unplug(id);
    EXPECT_EQ(HandleEvents(), 1);
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_TRUE(ListUnits().empty());
}

// A second arrival for a unit that is connected, as the platform may send
// one for a path that discovery already placed.
TEST_F(HotplugTest, SecondArrivalRestartsTheUnitAndIsReportedAgain) {
    const SimDeviceId panel = bus().addDevice(Panel(1));
    Init();
    const std::vector<uint8_t> openReads = bus().featureGetsAsked(panel);
    const int opens = bus().openCount(panel);
    g_changes.insideHandleEvents = true;
    HandleDeviceEvent(Library().registry, bus(), DeviceEvent{DeviceEvent::Kind::Arrival, bus().pathOf(panel)});
    HandleDeviceEvent(Library().registry, bus(), DeviceEvent{DeviceEvent::Kind::Arrival, bus().pathOf(panel)});
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 0, QZDEV_EVENT_ARRIVED}, Change{kPanel, 0, QZDEV_EVENT_ARRIVED}));
    EXPECT_GT(bus().openCount(panel), opens);
    EXPECT_EQ(bus().featureGetsAsked(panel), openReads);
    EXPECT_LE(bus().openHandles(panel), 2);
    EXPECT_TRUE(PanelUnit(0)->running());
    EXPECT_EQ(ListUnits().size(), 1u);
}

// A path longer than the path buffer is dropped whole: cut to 259
// characters it would name another unit.
TEST_F(HotplugTest, OverlongNotificationPathIsIgnored) {
    SimDeviceModel model = Panel(1);
    model.path = "sim:" + std::string(255, 'y');  // 259 characters
    const SimDeviceId panel = bus().addDevice(model);
    Init();
    g_changes.insideHandleEvents = true;
    const std::string path = bus().pathOf(panel);
    diagnostics().Expect("ignoring a device event with a path of 300 characters");
    for (const auto kind : {DeviceEvent::Kind::Removal, DeviceEvent::Kind::Arrival})
        HandleDeviceEvent(Library().registry, bus(), DeviceEvent{kind, path + std::string(41, 'y')});
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_TRUE(PanelUnit(0)->connected());
    HandleDeviceEvent(Library().registry, bus(), DeviceEvent{DeviceEvent::Kind::Removal, path});
    EXPECT_THAT(Changes(), ElementsAre(Change{kPanel, 0, QZDEV_EVENT_REMOVED}));
}

TEST_F(HotplugTest, NullInstanceHandleGivesNoHotplug) {
    const SimDeviceId panel = bus().addDevice(Panel(1));
    ASSERT_EQ(QZDEV_Init(nullptr), 0);
    ASSERT_EQ(QZDEV_SetDeviceChangeCallback(RecordChange), 1);
    EXPECT_EQ(QZDEV_GetEventDescriptor(), -1);
    bus().unplug(panel);
    bus().addDevice(Panel(2));
    EXPECT_EQ(QZDEV_HandleEvents(), 0);
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_TRUE(PanelUnit(0)->connected());
    EXPECT_EQ(ListUnits().size(), 1u);
}

// Events end with QZDEV_Close; what happened before QZDEV_Init, or between
// a close and the next init, is never delivered.
TEST_F(HotplugTest, EventsLiveFromInitToClose) {
    const SimDeviceId panel = bus().addDevice(Panel(1));
    bus().unplug(panel);
    bus().plug(panel);
    Init();
    EXPECT_EQ(HandleEvents(), 0);
    ASSERT_EQ(QZDEV_Close(), 0);
    EXPECT_EQ(QZDEV_GetEventDescriptor(), -1);
    bus().unplug(panel);
    EXPECT_EQ(QZDEV_HandleEvents(), 0);
    bus().plug(panel);
    Init();
    EXPECT_EQ(HandleEvents(), 0);
    EXPECT_THAT(Changes(), IsEmpty());
    EXPECT_TRUE(PanelUnit(0)->connected());
}

// A bus that counts the rescans that read threads ask for.
class RescanCountingBus final : public platform::sim::SimBus {
public:
    void requestRescan() override {
        std::lock_guard lock(mutex_);
        ++requests_;
        changed_.notify_all();
    }
    // Waits (generously, so a fault fails rather than hangs) for `count` requests.
    bool WaitForRequests(int count) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(10), [&] { return requests_ >= count; });
    }
    int requests() {
        std::lock_guard lock(mutex_);
        return requests_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int requests_ = 0;
};

// The removal is found even if no device event told of it.
TEST_F(HotplugTest, ReadThreadThatFindsItsDeviceGoneAsksForARescan) {
    auto counting = std::make_shared<RescanCountingBus>();
    bus_ = counting;
    platform::UseBus(bus_);
    const SimDeviceId panel = bus().addDevice(Panel(1));
    Init();
    ASSERT_TRUE(bus().waitForReader(panel, std::chrono::seconds(10)));
    EXPECT_EQ(counting->requests(), 0);
    bus().unplug(panel);
    EXPECT_TRUE(counting->WaitForRequests(1));
}

// Input that keeps flowing while units come and go: every record carries
// the index of the unit whose device sent it, and every change its unit's.
struct StormInput {
    std::mutex mutex;
    std::vector<int> indexOfPanel;  // by the number each panel puts in its switch word
    uint64_t records = 0;
    uint64_t misdirected = 0;
};
StormInput g_storm;

int CheckStormInput(int type, uint16_t index, const void* record) {
    if (type != kPanel) return 0;
    ZephalInputState state;
    std::memcpy(&state, record, sizeof state);
    std::lock_guard lock(g_storm.mutex);
    ++g_storm.records;
    if (state.switches >= g_storm.indexOfPanel.size() || g_storm.indexOfPanel[state.switches] != index)
        ++g_storm.misdirected;
    return 0;
}

TEST_F(HotplugTest, StormOfPlugsAndPullsWhileInputFlows) {
    constexpr int kPlaced = 4;    // fill the panel table
    constexpr int kHomeless = 2;  // more panels on ports of their own: never placed
    constexpr int kSteps = 3000;
    std::vector<SimDeviceId> panels;
    for (int i = 0; i < kPlaced + kHomeless; ++i) panels.push_back(bus().addDevice(Panel(i + 1)));
    for (int i = kPlaced; i < kPlaced + kHomeless; ++i) bus().unplug(panels[i]);
    // Homeless panels find no slot; a unit restarted while its panel is
    // pulled again finds no device to open.
    diagnostics().Expect("no free slot of type 12");
    diagnostics().Expect("cannot reopen");
    Init();
    {
        std::lock_guard lock(g_storm.mutex);
        g_storm.indexOfPanel.clear();
        g_storm.records = g_storm.misdirected = 0;
        for (int i = 0; i < kPlaced; ++i) g_storm.indexOfPanel.push_back(i);
    }
    ASSERT_EQ(QZDEV_SetInputCallback(CheckStormInput), 1);

    std::atomic<bool> done{false};
    std::thread feeder([&] {
        std::minstd_rand random(7);
        while (!done.load()) {
            const int i = static_cast<int>(random() % kPlaced);
            const auto n = static_cast<uint8_t>(i);
            if (!bus().queueInput(panels[i], {0x01, 0x11, 0x11, 0x11, 0, 0, 0, n})) {
                std::this_thread::yield();  // refused while pulled
                continue;
            }
            bus().waitForUndeliveredBelow(panels[i], 8, std::chrono::milliseconds(50));
        }
    });

    std::minstd_rand random(11);
    std::vector<bool> present(panels.size(), true);
    for (int i = kPlaced; i < kPlaced + kHomeless; ++i) present[i] = false;
    std::vector<int> expectedEvents(kPlaced, 0);
    std::vector<std::vector<int>> seenEvents(kPlaced);
    for (int step = 0; step < kSteps; ++step) {
        const size_t i = random() % panels.size();
        if (present[i]) bus().unplug(panels[i]);
        else bus().plug(panels[i]);
        present[i] = !present[i];
        if (i < kPlaced) ++expectedEvents[i];
        if (random() % 3 == 0) HandleEvents();  // events pile up between some passes
    }
    HandleEvents();
    done.store(true);
    feeder.join();

    for (const Change& c : Changes()) {
        ASSERT_EQ(c.type, kPanel);
        ASSERT_GE(c.index, 0);
        ASSERT_LT(c.index, kPlaced);  // no homeless panel ever got a slot or a callback
        seenEvents[c.index].push_back(c.event);
    }
    for (int i = 0; i < kPlaced; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(static_cast<int>(seenEvents[i].size()), expectedEvents[i]);
        for (size_t k = 0; k < seenEvents[i].size(); ++k)
            EXPECT_EQ(seenEvents[i][k], k % 2 == 0 ? QZDEV_EVENT_REMOVED : QZDEV_EVENT_ARRIVED);
        EXPECT_EQ(PanelUnit(i)->connected(), present[i]);
        EXPECT_EQ(PanelUnit(i)->running(), present[i]);
    }
    EXPECT_EQ(ListUnits().size(), static_cast<size_t>(kPlaced));
    ASSERT_EQ(QZDEV_Close(), 0);
    std::lock_guard lock(g_storm.mutex);
    EXPECT_GT(g_storm.records, 0u);
    EXPECT_EQ(g_storm.misdirected, 0u);
    EXPECT_EQ(g_changes.wrongThread, 0);
}

}  // namespace
}  // namespace qzdev
