// The signed-record units, device types 5, 8, 10, 6, 4, 7 and 1: a read
// thread and a write thread. Their input reports have one shape: after the
// report ID, a run of signed 8-bit values and then state bytes taken as they
// are; the record has the values widened with sign to 16 bits, then the
// state bytes. Types differ in how many of each they have, in their output
// step and in what they read at open. Every input report notifies.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>

#include "drivers/record_driver.h"
#include "drivers/report_bytes.h"
#include "qzdev.h"

namespace qzdev::drivers {

struct SignedRecordLayout {
    size_t signedValues;  // report bytes 1 to signedValues
    size_t stateBytes;    // the bytes after them

    // Bytes of the report that are decoded, report ID included.
    constexpr size_t reportLength() const { return 1 + signedValues + stateBytes; }
    // Bytes of the packed record.
    constexpr size_t recordSize() const { return sizeof(int16_t) * signedValues + stateBytes; }
};

// Builds `Record`, the packed record of `kLayout` (its 16-bit values first,
// then its state bytes, in report order), from a report. The report ID is
// not examined; bytes past the layout are ignored; a short report decodes
// as if its missing bytes were 0.
template <class Record, SignedRecordLayout kLayout>
Record DecodeSignedRecord(Report report) {
    static_assert(std::is_trivially_copyable_v<Record>);
    static_assert(sizeof(Record) == kLayout.recordSize(), "the record does not have this layout");
    std::array<uint8_t, sizeof(Record)> bytes{};
    size_t at = 0;
    for (size_t i = 0; i < kLayout.signedValues; ++i) {
        const int16_t value = SignWidenedByteAt(report, 1 + i);
        std::memcpy(&bytes[at], &value, sizeof value);
        at += sizeof value;
    }
    for (size_t i = 0; i < kLayout.stateBytes; ++i) bytes[at++] = ByteAt(report, 1 + kLayout.signedValues + i);
    Record record;
    std::memcpy(&record, bytes.data(), sizeof record);
    return record;
}

inline constexpr SignedRecordLayout kType05Layout{2, 1};  // also type 8
inline constexpr SignedRecordLayout kType10Layout{1, 1};
inline constexpr SignedRecordLayout kType06Layout{5, 2};
inline constexpr SignedRecordLayout kType04Layout{1, 1};
inline constexpr SignedRecordLayout kType07Layout{4, 1};
inline constexpr SignedRecordLayout kType01Layout{2, 0};

Type05InputState DecodeType05Input(Report report);
Type08InputState DecodeType08Input(Report report);
Type10InputState DecodeType10Input(Report report);
Type06InputState DecodeType06Input(Report report);
Type04InputState DecodeType04Input(Report report);
Type07InputState DecodeType07Input(Report report);
Type01InputState DecodeType01Input(Report report);

// The initial-state reports that seed types 6, 4 and 7 at open.
inline constexpr OpenRead kType06InitialState{14, 8};
inline constexpr OpenRead kType04InitialState{4, 2};
inline constexpr OpenRead kType07InitialState{4, 2};

// Type 6's initial state carries all seven fields where the input report has
// them, and is decoded as one (its values signed as well).
Type06InputState DecodeType06InitialState(Report report);
// Types 4 and 7: the state byte stands in byte 1, not where the input report
// has it. Type 4's value is 0; type 7's values are not seeded.
Type04InputState DecodeType04InitialState(Report report);
uint8_t Type07InitialStateByte(Report report);
Type07InputState SeedType07State(const Type07InputState& before, Report reply);

inline constexpr RecordField kType05Fields[] = {
    {"valueA", FieldType::Int16}, {"valueB", FieldType::Int16}, {"byteC", FieldType::UInt8}};
inline constexpr RecordField kType10Fields[] = {{"valueA", FieldType::Int16}, {"byteB", FieldType::UInt8}};
inline constexpr RecordField kType06Fields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"value3", FieldType::Int16},
    {"value4", FieldType::Int16}, {"value5", FieldType::Int16}, {"state1", FieldType::UInt8},
    {"state2", FieldType::UInt8},
};
inline constexpr RecordField kType04Fields[] = {{"value1", FieldType::Int16}, {"state", FieldType::UInt8}};
inline constexpr RecordField kType07Fields[] = {
    {"value1", FieldType::Int16}, {"value2", FieldType::Int16}, {"value3", FieldType::Int16},
    {"value4", FieldType::Int16}, {"state", FieldType::UInt8},
};
inline constexpr RecordField kType01Fields[] = {{"value1", FieldType::Int16}, {"value2", FieldType::Int16}};

using std::chrono::milliseconds;

// Reads feature report 8 (contents unused) and the serial number at open.
inline constexpr DeviceDescription kType05Device{
    .traits = {5, UnitFamily::Hid, OutputStep::FeatureSendWithRetryLimit, milliseconds(0),
               kType05Layout.reportLength()},
    .driverName = "Type05Device",
    .record = RecordLayoutOf<Type05InputState, kType05Fields>(),
    .decodeInput = DecodeInto<DecodeType05Input>,
    .openRead = {8, 4},
    .serialNumber = true,
};

// Makes no reads at open.
inline constexpr DeviceDescription kType08Device{
    .traits = {8, UnitFamily::Hid, OutputStep::FeatureSend, milliseconds(0), kType05Layout.reportLength()},
    .driverName = "Type08Device",
    .record = RecordLayoutOf<Type08InputState, kType05Fields>(),
    .decodeInput = DecodeInto<DecodeType08Input>,
};

// Reads feature report 5 (contents unused) at open.
inline constexpr DeviceDescription kType10Device{
    .traits = {10, UnitFamily::Hid, OutputStep::FeatureSend, milliseconds(0), kType10Layout.reportLength()},
    .driverName = "Type10Device",
    .record = RecordLayoutOf<Type10InputState, kType10Fields>(),
    .decodeInput = DecodeInto<DecodeType10Input>,
    .openRead = {5, 3},
};

// Seeds all seven fields at open.
inline constexpr DeviceDescription kType06Device{
    .traits = {6, UnitFamily::Hid, OutputStep::FeatureSend, milliseconds(0), kType06Layout.reportLength()},
    .driverName = "Type06Device",
    .record = RecordLayoutOf<Type06InputState, kType06Fields>(),
    .decodeInput = DecodeInto<DecodeType06Input>,
    .openRead = kType06InitialState,
    .seed = DecodeInto<DecodeType06InitialState>,
};

// Seeds the state at open, value 0.
inline constexpr DeviceDescription kType04Device{
    .traits = {4, UnitFamily::Hid, OutputStep::FeatureSend, milliseconds(0), kType04Layout.reportLength()},
    .driverName = "Type04Device",
    .record = RecordLayoutOf<Type04InputState, kType04Fields>(),
    .decodeInput = DecodeInto<DecodeType04Input>,
    .openRead = kType04InitialState,
    .seed = DecodeInto<DecodeType04InitialState>,
};

// Seeds the state only at open.
inline constexpr DeviceDescription kType07Device{
    .traits = {7, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, milliseconds(0), kType07Layout.reportLength()},
    .driverName = "Type07Device",
    .record = RecordLayoutOf<Type07InputState, kType07Fields>(),
    .decodeInput = DecodeInto<DecodeType07Input>,
    .openRead = kType07InitialState,
    .seed = SeedInto<Type07InputState, SeedType07State>,
};

// Makes no reads at open: its values are 0 until the first input report.
inline constexpr DeviceDescription kType01Device{
    .traits = {1, UnitFamily::Hid, OutputStep::FeatureSendOnUnitHandle, milliseconds(0), kType01Layout.reportLength()},
    .driverName = "Type01Device",
    .record = RecordLayoutOf<Type01InputState, kType01Fields>(),
    .decodeInput = DecodeInto<DecodeType01Input>,
};

}  // namespace qzdev::drivers
