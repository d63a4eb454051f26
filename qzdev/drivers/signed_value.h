// Drivers of the signed-value units of device types 6, 4, 7 and 1: a read
// thread and a write thread, no serial number; each keeps its last input as
// its stored state, seeded at open from an initial-state report (all but
// type 1). Every input report notifies.
#pragma once

#include "drivers/record_unit.h"
#include "drivers/signed_value_decode.h"

namespace qzdev::drivers {

class Type06Device final : public StoringRecordUnit<Type06InputState, DecodeType06Input> {
public:
    static constexpr DriverTraits kTraits{6, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0),
                                          kType06Layout.reportLength()};
    explicit Type06Device(std::string_view devicePath) : StoringRecordUnit(kTraits, devicePath) {}

protected:
    void ReadAtOpen() override;  // seeds all seven fields; controlling thread
};

class Type04Device final : public StoringRecordUnit<Type04InputState, DecodeType04Input> {
public:
    static constexpr DriverTraits kTraits{4, UnitFamily::Hid, OutputStep::FeatureSend, std::chrono::milliseconds(0),
                                          kType04Layout.reportLength()};
    explicit Type04Device(std::string_view devicePath) : StoringRecordUnit(kTraits, devicePath) {}

protected:
    void ReadAtOpen() override;  // seeds the state, value 0; controlling thread
};

class Type07Device final : public StoringRecordUnit<Type07InputState, DecodeType07Input> {
public:
    static constexpr DriverTraits kTraits{7, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle,
                                          std::chrono::milliseconds(0), kType07Layout.reportLength()};
    explicit Type07Device(std::string_view devicePath) : StoringRecordUnit(kTraits, devicePath) {}

protected:
    void ReadAtOpen() override;  // seeds the state only; controlling thread
};

// Makes no reads at open: its values are 0 until the first input report.
class Type01Device final : public StoringRecordUnit<Type01InputState, DecodeType01Input> {
public:
    static constexpr DriverTraits kTraits{1, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle,
                                          std::chrono::milliseconds(0), kType01Layout.reportLength()};
    explicit Type01Device(std::string_view devicePath) : StoringRecordUnit(kTraits, devicePath) {}
};

}  // namespace qzdev::drivers
