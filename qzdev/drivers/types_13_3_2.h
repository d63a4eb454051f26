// Drivers of the units of device types 13, 3 and 2.
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class Type13Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{13, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), 0};
    explicit Type13Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type03Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{3, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), 0};
    explicit Type03Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type02Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{2, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), 0};
    explicit Type02Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
