#include "support/sim_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "input_dispatch.h"
#include "platform/hid_bus.h"
#include "platform/named_mutex.h"
#include "vendor_id.h"

namespace qzdev::test {

namespace {
// Test programs run side by side: each gets an input mutex of its own, so
// that one test holding it cannot make another's input disappear.
const bool kOwnInputMutex = [] {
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

void SimBusTest::SetUp() {
    diagnostics_.emplace();
    bus_ = std::make_shared<platform::sim::SimBus>();
    platform::UseBus(bus_);
}

void SimBusTest::TearDown() {
    QZDEV_Close();
    platform::UseBus(nullptr);
    diagnostics_.reset();
}

}  // namespace qzdev::test
