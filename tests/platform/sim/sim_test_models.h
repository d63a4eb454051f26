// Small device models shared by the simulated-bus tests.
#pragma once

#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim::test {

// Vendor page, report ID 1: 4 data bytes of input.
inline SimDeviceModel NumberedModel() {
    SimDeviceModel model;
    model.name = "Numbered Panel";
    model.physicalPath = "usb-0000:00:14.0-2/input0";
    model.vendorId = 0x1209;
    model.productId = 0x0002;
    model.versionNumber = 0x0105;
    model.serialNumber = "SN-42";
    model.descriptor = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x85, 0x01, 0x15, 0x00, 0x26,
                        0xff, 0x00, 0x75, 0x08, 0x95, 0x04, 0x09, 0x02, 0x81, 0x02, 0xc0};
    return model;
}

// Vendor page without report IDs: 4 data bytes of input.
inline SimDeviceModel UnnumberedModel() {
    SimDeviceModel model;
    model.name = "Unnumbered Panel";
    model.physicalPath = "usb-0000:00:14.0-3/input0";
    model.vendorId = 0x1209;
    model.productId = 0x0003;
    model.descriptor = {0x06, 0x00, 0xff, 0x09, 0x01, 0xa1, 0x01, 0x15, 0x00, 0x26, 0xff,
                        0x00, 0x75, 0x08, 0x95, 0x04, 0x09, 0x02, 0x81, 0x02, 0xc0};
    return model;
}

}  // namespace qzdev::platform::sim::test
