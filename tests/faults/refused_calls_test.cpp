// The library when the system refuses what a unit or the device events
// need: a wake event (no descriptor left) or a thread. The shim preloaded
// into this program (tests/shims) makes the chosen calls fail.
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "faults/fault_support.h"
#include "platform/linux/fake_sysfs.h"
#include "platform/linux/linux_bus.h"

namespace qzdev::faults {
namespace {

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

}  // namespace
}  // namespace qzdev::faults
