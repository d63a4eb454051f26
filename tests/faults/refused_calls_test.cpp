// The library when the system refuses what a unit or the device events
// need: a wake event (no descriptor left) or a thread. The shim preloaded
// into this program (tests/shims) makes the chosen calls fail.
#include <dlfcn.h>

#include <cstring>
#include <string>
#include <vector>

#include "faults/fault_support.h"
#include "hotplug.h"
#include "library_state.h"
#include "platform/linux/fake_sysfs.h"
#include "platform/linux/linux_bus.h"
#include "platform/sim/sim_paths.h"
#include "support/device_change.h"

// Under AddressSanitizer the preloaded shim comes before the sanitizer's
// runtime, which would otherwise refuse to start.
extern "C" const char* __asan_default_options() { return "verify_asan_link_order=0"; }

namespace qzdev::faults {
namespace {

using platform::DeviceEvent;
using platform::sim::SimDeviceId;

using Refuse = void (*)(int passes, int failures);

class RefusedCallTest : public FaultTest {
protected:
    void SetUp() override {
        FaultTest::SetUp();
        refuseEventfd_ = Lookup("qzdev_refuse_eventfd");
        refuseThreads_ = Lookup("qzdev_refuse_pthread_create");
        ASSERT_TRUE(refuseEventfd_ && refuseThreads_) << "run with LD_PRELOAD=libqzdev_refuse_calls.so, as ctest does";
    }
    void TearDown() override {
        Allow();
        FaultTest::TearDown();
    }

    // After `passes` more calls, `failures` calls fail (-1: all of them).
    void RefuseEventfd(int passes, int failures) { refuseEventfd_(passes, failures); }
    void RefuseThreads(int passes, int failures) { refuseThreads_(passes, failures); }
    void Allow() {
        if (refuseEventfd_) refuseEventfd_(0, 0);
        if (refuseThreads_) refuseThreads_(0, 0);
    }

    void AddPanels(int count) {
        for (int port = 1; port <= count; ++port)
            bus().addDevice(LoadModel("zephal-v1.rec", "usb-refused-" + std::to_string(port) + "/input0"));
    }

private:
    static Refuse Lookup(const char* name) {
        void* symbol = dlsym(RTLD_DEFAULT, name);
        Refuse refuse = nullptr;
        std::memcpy(&refuse, &symbol, sizeof refuse);
        return refuse;
    }

    Refuse refuseEventfd_ = nullptr;
    Refuse refuseThreads_ = nullptr;
};

// Without its wake event a unit's read could never be cancelled: Close
// would wait for the device to send, and a pulled unit would spin.
TEST_F(RefusedCallTest, UnitWithoutAWakeEventIsNotMadeAndCloseReturns) {
    AddPanels(2);
    diagnostics().Expect("no wake event");
    RefuseEventfd(0, -1);
    StartLibrary();
    EXPECT_EQ(QZDEV_ZephalGetCount(), 0);
    EXPECT_EQ(UnitAt(12, 0), nullptr);
    EXPECT_EQ(QZDEV_Close(), 0);
    EXPECT_TRUE(diagnostics().Saw("no wake event"));

    // Nothing of the refusal is remembered.
    Allow();
    StartLibrary();
    EXPECT_EQ(QZDEV_ZephalGetCount(), 2);
}

// The watcher waits on its stop event; without one it could not be
// stopped, so device events are off and Close returns.
TEST_F(RefusedCallTest, DeviceEventsWithoutAStopEventAreOffAndStopReturns) {
    test::FakeSysfs fake;
    platform::linux_hid::LinuxHidBus hidraw(platform::linux_hid::SysfsRoot(fake.sys().string()), fake.dev().string(),
                                            [] { return nullptr; });
    diagnostics().Expect("device events: no watcher");
    diagnostics().Expect("the details of its HID device cannot be read");  // a node of the fixture
    RefuseEventfd(0, -1);
    EXPECT_FALSE(hidraw.startEvents());
    EXPECT_EQ(hidraw.eventDescriptor(), -1);
    hidraw.stopEvents();
    Allow();
    EXPECT_TRUE(hidraw.startEvents());
    hidraw.stopEvents();
}

using Change = test::DeviceChange;
std::vector<Change> g_changes;
int RecordChange(int type, uint16_t index, int event) {
    g_changes.push_back({type, index, event});
    return 0;
}

// Half a unit (a read thread but no write thread) takes input and reports it
// never sends: a unit whose threads cannot all be had is not placed, and its
// index goes to the next unit of the type.
TEST_F(RefusedCallTest, UnitWhoseThreadsCannotBeHadIsNotPlacedAndLeavesItsIndex) {
    struct Case {
        const char* name;
        const char* model;
        int type;
        int passes;  // thread creations that succeed first
    };
    const Case cases[] = {
        {"panel: its write thread refused", "zephal-v1.rec", 12, 1},
        {"panel: its read thread refused", "zephal-v1.rec", 12, 0},
        {"small device, opened once placed: its read thread refused", "korvin.rec", 17, 0},
        {"small device: its write thread refused", "korvin.rec", 17, 1},
    };
    int port = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QZDEV_Close();
        for (SimDeviceId id : bus().devices()) bus().removeDevice(id);
        const SimDeviceId refused = bus().addDevice(LoadModel(c.model, "usb-start-" + std::to_string(++port)));
        const SimDeviceId next = bus().addDevice(LoadModel(c.model, "usb-start-" + std::to_string(++port)));
        diagnostics().Expect("cannot start");
        RefuseThreads(c.passes, 1);
        ASSERT_EQ(QZDEV_Init(nullptr), 0);
        Allow();
        ASSERT_EQ(QZDEV_SetInputCallback(LogInput), 1);

        Unit* first = UnitAt(c.type, 0);
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->devicePath(), platform::sim::PathKey(bus().pathOf(next)));
        EXPECT_TRUE(first->connected());
        EXPECT_EQ(UnitAt(c.type, 1), nullptr);
        // What the refused unit began was undone: nothing of it is open.
        EXPECT_EQ(bus().openHandles(refused), 0);
        Log().Clear();
        bus().queueInput(refused, FirstRecordedReport(c.model));
        bus().queueInput(next, FirstRecordedReport(c.model));
        EXPECT_TRUE(Log().WaitFor(c.type, 0, 1));
        EXPECT_EQ(Log().Entries().size(), 1u);
    }
}

TEST_F(RefusedCallTest, RestartThatCannotHaveItsThreadsLeavesTheUnitNotConnected) {
    const SimDeviceId panel = bus().addDevice(LoadModel("zephal-v1.rec", "usb-restart-1"));
    StartLibrary();
    g_changes.clear();
    ASSERT_EQ(QZDEV_SetDeviceChangeCallback(RecordChange), 1);
    ASSERT_EQ(QZDEV_ZephalGetCount(), 1);
    const DeviceEvent arrival{DeviceEvent::Kind::Arrival, bus().pathOf(panel)};

    // An arrival for the connected unit restarts it; the restart fails.
    diagnostics().Expect("cannot start");
    RefuseThreads(1, 1);
    HandleDeviceEvent(Library().registry, bus(), arrival);
    Allow();
    EXPECT_FALSE(UnitAt(12, 0)->connected());
    EXPECT_FALSE(UnitAt(12, 0)->running());
    EXPECT_EQ(QZDEV_ZephalGetCount(), 0);
    EXPECT_EQ(g_changes, (std::vector<Change>{{12, 0, QZDEV_EVENT_REMOVED}}));

    // The next arrival starts it in its slot.
    HandleDeviceEvent(Library().registry, bus(), arrival);
    EXPECT_TRUE(UnitAt(12, 0)->connected());
    EXPECT_EQ(QZDEV_ZephalGetCount(), 1);
    EXPECT_EQ(g_changes.back(), (Change{12, 0, QZDEV_EVENT_ARRIVED}));
}

}  // namespace
}  // namespace qzdev::faults
