// Every present HID interface with what became of it: the unit it is, or why
// it is none. For tools that tell a user who sees no unit why, without the
// debug log.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "drivers/record_driver.h"
#include "platform/hid_bus.h"
#include "unit_listing.h"

namespace qzdev {

struct SurveyedInterface {
    std::string path;
    std::optional<platform::InterfaceDetails> details;  // what the backend knows of it
    std::optional<uint16_t> vendorId;                   // nullopt when it could not be read
    std::optional<uint16_t> productId;
    std::optional<UnitSummary> unit;  // the unit placed on it, if any
    std::string whyNoUnit;            // empty when it is a unit
};

// Walks the interfaces present on `bus` (the one the library was initialised
// on) in enumeration order. Opens each interface that is no unit once to
// find out why. Controlling thread, between QZDEV_Init and QZDEV_Close.
std::vector<SurveyedInterface> SurveyInterfaces(platform::HidBus& bus);

// The present interface on `bus` whose path is `path`, compared ignoring
// letter case, as the bus spells it; nullopt when none is present.
std::optional<std::string> FindPresentInterface(platform::HidBus& bus, const std::string& path);

// The feature report that the driver of a device of these IDs reads when it
// opens; nullopt when the device is no unit or its driver reads none. A
// length of 0 stands for the device's longest feature report.
std::optional<drivers::OpenRead> FeatureReadAtOpen(uint16_t vendorId, uint16_t productId);

}  // namespace qzdev
