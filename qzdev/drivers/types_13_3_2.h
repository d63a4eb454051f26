// Drivers of the units of device types 13, 3 and 2. They differ only in
// data: the state report read at open, whether the serial number is read,
// and the decoder (types_13_3_2_decode.h). One class does the rest: the
// open-time reads, and per input report decode, store, dispatch.
#pragma once

#include <string_view>

#include "drivers/last_input.h"
#include "drivers/types_13_3_2_decode.h"
#include "drivers/unit_families.h"

namespace qzdev::drivers {

// What one of these types reads and decodes.
template <class Record>
struct DecodedUnitType {
    DriverTraits traits;
    uint8_t stateReportId;     // the feature report read at open ...
    size_t stateReportLength;  // ... and its length, report ID included
    bool readsSerialNumber;
    // Decodes an input report, and the state report read at open, which has
    // the same layout.
    Record (*decode)(std::span<const uint8_t> report);
};

template <class Record>
class DecodedUnit : public HidUnit {
public:
    Record stored() const { return stored_.Get(); }

protected:
    explicit DecodedUnit(const DecodedUnitType<Record>& type, std::string_view devicePath)
        : HidUnit(type.traits, devicePath), type_(type) {}

    // The state read, then the serial number where the type has one. Runs
    // inside Open, before the threads start. Controlling thread.
    void ReadAtOpen() override;
    // Decodes, stores and dispatches one report. Runs on the read thread.
    void ParseReport(std::span<const uint8_t> report, size_t length) override;

private:
    const DecodedUnitType<Record>& type_;
    LastInput<Record> stored_;
};

inline constexpr DecodedUnitType<Type13InputState> kType13Unit{
    {13, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), kType13LayoutLength},
    2, 8, true, DecodeType13Input};
inline constexpr DecodedUnitType<Type03InputState> kType03Unit{
    {3, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), kStateByteLayoutLength},
    4, 2, false, DecodeType03Input};
inline constexpr DecodedUnitType<Type02InputState> kType02Unit{
    {2, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0), kStateByteLayoutLength},
    4, 2, false, DecodeType02Input};

class Type13Device final : public DecodedUnit<Type13InputState> {
public:
    static constexpr const DriverTraits& kTraits = kType13Unit.traits;
    explicit Type13Device(std::string_view devicePath) : DecodedUnit(kType13Unit, devicePath) {}
};

class Type03Device final : public DecodedUnit<Type03InputState> {
public:
    static constexpr const DriverTraits& kTraits = kType03Unit.traits;
    explicit Type03Device(std::string_view devicePath) : DecodedUnit(kType03Unit, devicePath) {}
};

class Type02Device final : public DecodedUnit<Type02InputState> {
public:
    static constexpr const DriverTraits& kTraits = kType02Unit.traits;
    explicit Type02Device(std::string_view devicePath) : DecodedUnit(kType02Unit, devicePath) {}
};

extern template class DecodedUnit<Type13InputState>;
extern template class DecodedUnit<Type03InputState>;
extern template class DecodedUnit<Type02InputState>;

}  // namespace qzdev::drivers
