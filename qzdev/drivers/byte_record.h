// Drivers of the byte-record units of device types 5, 8 and 10.
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class Type05Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{5, UnitFamily::Hid, OutputStep::FeatureSendWithRetryLimit, std::chrono::milliseconds(0), 0};
    explicit Type05Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type08Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{8, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit Type08Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type10Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{10, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit Type10Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
