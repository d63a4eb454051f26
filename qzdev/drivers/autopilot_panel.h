// Drivers of the autopilot panel (device type 12).
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class ZephalDevice final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{12, UnitFamily::Hid, OutputStep::VersionDependentSend, std::chrono::milliseconds(0), 0};
    explicit ZephalDevice(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
