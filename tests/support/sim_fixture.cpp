#include "support/sim_fixture.h"

#include "platform/hid_bus.h"
#include "vendor_id.h"

namespace qzdev::test {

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
    bus_ = std::make_shared<platform::sim::SimBus>();
    platform::UseBus(bus_);
}

void SimBusTest::TearDown() {
    QZDEV_Close();
    platform::UseBus(nullptr);
}

}  // namespace qzdev::test
