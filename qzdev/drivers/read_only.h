// Drivers of the read-only units of device types 9 and 14.
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class Type09Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{9, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(50), 0};
    explicit Type09Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type14Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{14, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(0), 0};
    explicit Type14Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
