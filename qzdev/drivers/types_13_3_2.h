// The units of device types 13, 3 and 2. They differ only in data: the
// decoder, the state report read at open and whether the serial number is
// read. Each keeps its last input, seeded at open from the state report,
// which has the layout of the input report. The decoders read a byte past
// the end of the given span as 0, so a short report decodes as if its
// missing bytes were zero.
#pragma once

#include <cstddef>
#include <cstdint>

#include "drivers/record_driver.h"
#include "qzdev.h"

namespace qzdev::drivers {

// Bytes each decoder reads, report ID included.
inline constexpr size_t kType13LayoutLength = 8;     // bytes 3-7
inline constexpr size_t kStateByteLayoutLength = 2;  // byte 1

// Type 13: bytes 3 and 4 signed values widened with sign; twenty switch
// bits gathered from bytes 5 to 7 into `switchWord` (bits 15-8 and 6-0) and
// `switchByte` (bits 6-4 and 1-0). Bytes 1 and 2 and bits 5.7, 6.2 and
// 7.7-6 are not examined.
Type13InputState DecodeType13Input(Report report);

// Types 3 and 2: byte 1, passed on as received.
Type03InputState DecodeType03Input(Report report);
Type02InputState DecodeType02Input(Report report);

inline constexpr RecordField kType13Fields[] = {{"value1", FieldType::Int16},
                                                {"value2", FieldType::Int16},
                                                {"switchWord", FieldType::UInt16},
                                                {"switchByte", FieldType::UInt8}};
inline constexpr RecordField kStateByteFields[] = {{"state", FieldType::UInt8}};

// The state report is read by the input decoder: type 13's two values signed,
// as its input reports give them.
inline constexpr DeviceDescription kType13Device{
    .traits = {13, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0),
               kType13LayoutLength},
    .driverName = "Type13Device",
    .record = RecordLayoutOf<Type13InputState, kType13Fields>(),
    .decodeInput = DecodeInto<DecodeType13Input>,
    .openRead = {2, 8},
    .seed = DecodeInto<DecodeType13Input>,
    .serialNumber = true,
};

inline constexpr DeviceDescription kType03Device{
    .traits = {3, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0),
               kStateByteLayoutLength},
    .driverName = "Type03Device",
    .record = RecordLayoutOf<Type03InputState, kStateByteFields>(),
    .decodeInput = DecodeInto<DecodeType03Input>,
    .openRead = {4, 2},
    .seed = DecodeInto<DecodeType03Input>,
};

inline constexpr DeviceDescription kType02Device{
    .traits = {2, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, std::chrono::milliseconds(0),
               kStateByteLayoutLength},
    .driverName = "Type02Device",
    .record = RecordLayoutOf<Type02InputState, kStateByteFields>(),
    .decodeInput = DecodeInto<DecodeType02Input>,
    .openRead = {4, 2},
    .seed = DecodeInto<DecodeType02Input>,
};

}  // namespace qzdev::drivers
