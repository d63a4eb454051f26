// Drivers of the DRAVE unit (device type 15).
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class DraveDevice final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{15, UnitFamily::Hid, OutputStep::TracedOutputSend, std::chrono::milliseconds(0), 0};
    explicit DraveDevice(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
