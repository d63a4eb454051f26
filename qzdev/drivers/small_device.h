// Drivers of the small devices of device types 17, 11 and 18.
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class KorvinDevice final : public SlimHidUnit {
public:
    static constexpr DriverTraits kTraits{17, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit KorvinDevice(std::string_view devicePath) : SlimHidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class MarosDevice final : public SlimHidUnit {
public:
    static constexpr DriverTraits kTraits{11, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit MarosDevice(std::string_view devicePath) : SlimHidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class TelunDevice final : public SlimHidUnit {
public:
    static constexpr DriverTraits kTraits{18, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit TelunDevice(std::string_view devicePath) : SlimHidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
