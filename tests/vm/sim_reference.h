// The reference run: the same session on the simulated bus, with the same
// devices, replies and calls. The library's drivers are the same code in
// both runs, so whatever the kernel run observes differently comes from
// the Linux backend and the kernel's HID stack.
#pragma once

#include <string>
#include <vector>

#include "test_devices.h"
#include "uhid_device.h"
#include "zephal_calls.h"

namespace qzdev::vmtest {

// What one session showed of one device.
struct Observation {
    int infoResult = -1;  // of QZDEV_GetDeviceInfo
    uint16_t version = 0;
    std::string serial;
    std::string zephalAtOpen;  // type 12 only: the stored input right after QZDEV_Init
    std::vector<std::string> records;
    std::vector<UhidReceived> received;
    std::vector<uint8_t> featureGets;
    std::vector<OutputCall> outputCalls;  // type 12 only
};

struct SessionPlan {
    bool trueVersions = false;  // else every device reports version 0, as a uhid device does
    bool playInputs = true;
};

// Runs the session on a simulated bus: QZDEV_Init, device info, the panels'
// stored input, the played input reports (when planned), the panels' output
// calls, QZDEV_Close. Leaves the default bus in place after. False (with
// `error`) when the run itself could not be made.
bool RunSimReference(const std::vector<TestDevice>& devices, const SessionPlan& plan, std::vector<Observation>& out,
                     std::string& error);

}  // namespace qzdev::vmtest
