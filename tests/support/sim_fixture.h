// A fixture that runs the library on a fresh simulated bus.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>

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

// Runs each test on a fresh bus and fails it on any diagnostic line that it
// did not expect (diagnostics().Expect(...)).
class SimBusTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    platform::sim::SimBus& bus() { return *bus_; }
    DiagnosticsCapture& diagnostics() { return *diagnostics_; }
    std::shared_ptr<platform::sim::SimBus> bus_;
    std::optional<DiagnosticsCapture> diagnostics_;
};

}  // namespace qzdev::test
