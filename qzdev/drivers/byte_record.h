// Drivers of the byte-record units of device types 5, 8 and 10: a read
// thread and a write thread; every input report notifies.
#pragma once

#include "drivers/byte_record_decode.h"
#include "drivers/record_unit.h"

namespace qzdev::drivers {

// Reads feature report 8 (contents unused) and the serial number at open.
class Type05Device final : public RecordUnit<Type05InputState, DecodeType05Input> {
public:
    static constexpr DriverTraits kTraits{5, UnitFamily::Hid, OutputStep::FeatureSendWithRetryLimit,
                                          std::chrono::milliseconds(0), kType05Layout.reportLength()};
    explicit Type05Device(std::string_view devicePath) : RecordUnit(kTraits, devicePath) {}

protected:
    void ReadAtOpen() override;  // controlling thread
};

// Makes no reads at open.
class Type08Device final : public RecordUnit<Type08InputState, DecodeType08Input> {
public:
    static constexpr DriverTraits kTraits{8, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0),
                                          kType05Layout.reportLength()};
    explicit Type08Device(std::string_view devicePath) : RecordUnit(kTraits, devicePath) {}
};

// Reads feature report 5 (contents unused) at open.
class Type10Device final : public RecordUnit<Type10InputState, DecodeType10Input> {
public:
    static constexpr DriverTraits kTraits{10, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0),
                                          kType10Layout.reportLength()};
    explicit Type10Device(std::string_view devicePath) : RecordUnit(kTraits, devicePath) {}

protected:
    void ReadAtOpen() override;  // controlling thread
};

}  // namespace qzdev::drivers
