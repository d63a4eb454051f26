// A fixture that runs the library on a fresh simulated bus.
#pragma once

#include <gtest/gtest.h>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "io/unit.h"
#include "platform/sim/recording.h"
#include "platform/sim/sim_bus.h"
#include "qzdev.h"
#include "support/descriptors.h"
#include "support/diagnostics_capture.h"

namespace qzdev::test {

// The vendor ID the library matches in tests (the build's default).
uint16_t TestVendorId();

// A device of the maker with the given product ID, with report ID 1 input
// (8 bytes), feature 16 (7 bytes) and output 3 (5 bytes) reports.
platform::sim::SimDeviceModel MakerDevice(uint16_t productId, std::string name = "unit");

// The one device of a model recording under models/; a failure of the test,
// and an empty device, when the file cannot be read or holds another number
// of devices.
platform::sim::RecordedDevice LoadModel(const std::string& file);

// The unit in a slot of the library's registry; null when the slot is empty
// or the type is none.
Unit* UnitAt(int type, int index);

// Runs each test on a fresh bus and fails it on any diagnostic line that it
// did not expect (diagnostics().Expect(...)).
class SimBusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::sim::SimBus& bus() { return *bus_; }
    DiagnosticsCapture& diagnostics() { return *diagnostics_; }

    // Waits (up to a generous deadline, so that a fault fails rather than
    // hangs) until `done` holds, asked again whenever a device of the bus
    // has received a report; true when it held.
    bool WaitUntilReceived(const std::function<bool()>& done);
    // Waits until the device has received `count` reports; all it received.
    std::vector<platform::sim::SimReceivedReport> WaitReceived(platform::sim::SimDeviceId device, size_t count);
    // Makes the waits follow the bus now in bus_ (SetUp does so for the fresh
    // one), for a test that puts a bus of its own there. A test that sets a
    // receive observer of its own gives the waits up.
    void FollowReceived();

    std::shared_ptr<platform::sim::SimBus> bus_;
    std::optional<DiagnosticsCapture> diagnostics_;

private:
    std::mutex receivedMutex_;
    std::condition_variable receivedChanged_;
};

}  // namespace qzdev::test
