/*
 * Puts the library on a simulated bus for each test and lets the test sleep until a device has
 * received what it awaits. SetUp installs the bus and an observer on it; each report the observer
 * hears of wakes the waits, which ask their condition again. Before the tests run, a static
 * initializer gives the process its own input mutex name.
 */
#include "support/sim_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "input_dispatch.h"
#include "library_state.h"
#include "platform/hid_bus.h"
#include "platform/named_mutex.h"
#include "vendor_id.h"

namespace qzdev::test {

namespace {
// Test programs run side by side: each gets an input mutex of its own, so
// that one test holding it cannot make another's input disappear.
const bool kOwnInputMutex = [] {
    // Static, so the exit handler needs no capture; built before the handler is registered, it is
    // destroyed only after the handler has run.
    static const std::string name = "QZDev_MtxInputCallback.test." + std::to_string(getpid());
    OverrideInputMutexName(name.c_str());
    // Nobody else can use this one: remove its object at exit.
    std::atexit([] { platform::RemoveNamedMutex(name); });
    return true;
}();
}  // namespace

uint16_t TestVendorId() { return MakerVendorId(); }

platform::sim::SimDeviceModel MakerDevice(uint16_t productId, std::string name) {
    platform::sim::SimDeviceModel model;
    model.name = std::move(name);
    model.physicalPath = "usb-sim-1/input0";
    model.vendorId = TestVendorId();
    model.productId = productId;
    model.descriptor = VendorDescriptor({1, 7}, {16, 7}, {3, 5});
    return model;
}

platform::sim::RecordedDevice LoadModel(const std::string& file) {
    std::vector<platform::sim::RecordedDevice> devices;
    platform::sim::RecordingError error;
    const bool read = platform::sim::ReadRecordingFile(std::string(QZDEV_MODEL_DIR) + "/" + file, devices, error);
    EXPECT_TRUE(read) << error.message();
    EXPECT_EQ(devices.size(), 1u) << file;
    return devices.size() == 1 ? devices[0] : platform::sim::RecordedDevice{};
}

Unit* UnitAt(int type, int index) {
    const ProductRow* row = ProductRowForType(type);
    return row ? Library().registry.At(*row, index) : nullptr;
}

void SimBusTest::SetUp() {
    diagnostics_.emplace();
    bus_ = std::make_shared<platform::sim::SimBus>();
    platform::UseBus(bus_);
    FollowReceived();
}

void SimBusTest::TearDown() {
    QZDEV_Close();  // no report is sent after this
    // The observer holds `this`, and a test may keep the bus longer than the fixture lives.
    bus_->setReceiveObserver(nullptr);
    platform::UseBus(nullptr);
    diagnostics_.reset();
}

void SimBusTest::FollowReceived() {
    bus_->setReceiveObserver([this](platform::sim::SimDeviceId, const platform::sim::SimReceivedReport&) {
        // Without the mutex the notify could fall between a waiter's check and its sleep, and be
        // lost.
        std::lock_guard lock(receivedMutex_);
        receivedChanged_.notify_all();
    });
}

bool SimBusTest::WaitUntilReceived(const std::function<bool()>& done) {
    // `done` runs with receivedMutex_ held, so it must not start another wait.
    std::unique_lock lock(receivedMutex_);
    return receivedChanged_.wait_for(lock, std::chrono::seconds(20), done);
}

std::vector<platform::sim::SimReceivedReport> SimBusTest::WaitReceived(platform::sim::SimDeviceId device,
                                                                       size_t count) {
    // After the deadline fewer than `count` reports may come back, so check the size before
    // indexing.
    WaitUntilReceived([&] { return bus().received(device).size() >= count; });
    return bus().received(device);
}

}  // namespace qzdev::test
