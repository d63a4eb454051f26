// Drivers of the signed-value units of device types 6, 4, 7 and 1.
#pragma once

#include "drivers/unit_families.h"

namespace qzdev::drivers {

class Type06Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{6, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit Type06Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type04Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{4, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0), 0};
    explicit Type04Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type07Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{7, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), 0};
    explicit Type07Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

class Type01Device final : public HidUnit {
public:
    static constexpr DriverTraits kTraits{1, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), 0};
    explicit Type01Device(std::string_view devicePath) : HidUnit(kTraits, devicePath) {}

protected:
    void ParseReport(std::span<const uint8_t>, size_t) override {}
};

}  // namespace qzdev::drivers
