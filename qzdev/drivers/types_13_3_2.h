// Drivers of the units of device types 13, 3 and 2. They differ only in
// data: the decoder (types_13_3_2_decode.h), the state report read at open
// and whether the serial number is read. Each keeps its last input, seeded
// at open from the state report.
#pragma once

#include <string_view>

#include "drivers/record_unit.h"
#include "drivers/types_13_3_2_decode.h"

namespace qzdev::drivers {

// What a unit reads when it is opened.
struct OpenTimeReads {
    uint8_t stateReportId;     // the feature report that seeds the stored state ...
    size_t stateReportLength;  // ... and its length, report ID included
    bool serialNumber;
};

inline constexpr OpenTimeReads kType13Reads{2, 8, true};
inline constexpr OpenTimeReads kType03Reads{4, 2, false};
inline constexpr OpenTimeReads kType02Reads{4, 2, false};

// The state report has the layout of the input report, so `Decode` reads
// both.
template <class Record, Record (*Decode)(std::span<const uint8_t>), const OpenTimeReads& Reads>
class SeededRecordUnit : public StoringRecordUnit<Record, Decode> {
protected:
    using StoringRecordUnit<Record, Decode>::StoringRecordUnit;

    // The state read, then the serial number where the type has one. Runs
    // inside Open, before the threads start. Controlling thread.
    void ReadAtOpen() override;
};

class Type13Device final : public SeededRecordUnit<Type13InputState, DecodeType13Input, kType13Reads> {
public:
    static constexpr DriverTraits kTraits{13, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle,
                                          std::chrono::milliseconds(0), kType13LayoutLength};
    explicit Type13Device(std::string_view devicePath) : SeededRecordUnit(kTraits, devicePath) {}
};

class Type03Device final : public SeededRecordUnit<Type03InputState, DecodeType03Input, kType03Reads> {
public:
    static constexpr DriverTraits kTraits{3, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle,
                                          std::chrono::milliseconds(0), kStateByteLayoutLength};
    explicit Type03Device(std::string_view devicePath) : SeededRecordUnit(kTraits, devicePath) {}
};

class Type02Device final : public SeededRecordUnit<Type02InputState, DecodeType02Input, kType02Reads> {
public:
    static constexpr DriverTraits kTraits{2, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle,
                                          std::chrono::milliseconds(0), kStateByteLayoutLength};
    explicit Type02Device(std::string_view devicePath) : SeededRecordUnit(kTraits, devicePath) {}
};

extern template class SeededRecordUnit<Type13InputState, DecodeType13Input, kType13Reads>;
extern template class SeededRecordUnit<Type03InputState, DecodeType03Input, kType03Reads>;
extern template class SeededRecordUnit<Type02InputState, DecodeType02Input, kType02Reads>;

}  // namespace qzdev::drivers
