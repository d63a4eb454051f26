// The read-only units, device types 9 and 14: a read thread and no write
// thread, no serial number. Type 9 notifies for every input report and its
// read thread pauses 50 ms after each; type 14 reads its initial state at
// open, notifies only for reports that show a selector position, and keeps
// its record across reports, Stop and Start.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "drivers/record_driver.h"
#include "qzdev.h"

namespace qzdev::drivers {

// Bytes of a type 9 input report that are decoded, report ID included.
inline constexpr size_t kType09LayoutLength = 8;

// Bytes 1 to 6 as they are, and the buttons of byte 7 bits 0 to 3 (in
// reverse order, as bits 4 to 1). Byte 0 and byte 7 bits 4 to 7 are ignored.
// A short report decodes as if its missing bytes were 0.
Type09InputState DecodeType09Input(Report report);

// Type 14: the same layout in the input report and in the initial-state
// feature report, read at open.
inline constexpr size_t kType14LayoutLength = 4;
inline constexpr OpenRead kType14InitialState{2, 4};

struct Type14Decoded {
    Type14InputState state;
    bool selectorShown;  // the report showed a selector position: notify
};

// Decodes bytes 1 to 3 of a type 14 report. The selector keeps `previous`'s
// position unless the report shows one; the other fields are replaced.
Type14Decoded DecodeType14Report(Report report, const Type14InputState& previous);

inline constexpr RecordField kType09Fields[] = {{"values", FieldType::UInt8, 6}, {"buttons", FieldType::UInt8}};
inline constexpr RecordField kType14Fields[] = {
    {"selector", FieldType::UInt8}, {"flagA", FieldType::UInt8},     {"threeWay", FieldType::UInt8},
    {"flagB", FieldType::UInt8},    {"contacts", FieldType::UInt16},
};

inline constexpr DeviceDescription kType09Device{
    .traits = {9, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(50), kType09LayoutLength},
    .driverName = "Type09Device",
    .record = RecordLayoutOf<Type09InputState, kType09Fields>(),
    .decodeInput = DecodeInto<DecodeType09Input>,
};

class Type14Device final : public Unit {
public:
    explicit Type14Device(std::string_view devicePath);

protected:
    // Reads and decodes the initial-state report. Controlling thread.
    void ReadAtOpen() override;
    // Hands on the initial state that open left pending. Read thread.
    void OnReadThreadStart() override;
    // Decodes one input report; notifies when it shows a selector position.
    // Read thread.
    void ParseReport(Report report, size_t length) override;

private:
    // Written by the decoder only: in ReadAtOpen before the first Start, then
    // on the read thread (each Start begins after the last read thread ended).
    Type14InputState state_{};
    std::optional<Type14InputState> pendingInitialState_;
};

void DecodeType14Input(Report report, void* out);

inline constexpr DeviceDescription kType14Device{
    .traits = {14, UnitFamily::Hid, OutputStep::None, std::chrono::milliseconds(0), kType14LayoutLength},
    .driverName = "Type14Device",
    .record = RecordLayoutOf<Type14InputState, kType14Fields>(),
    .decodeInput = DecodeType14Input,
    .openRead = kType14InitialState,
    .makeUnit = MakeUnit<Type14Device>,
};

}  // namespace qzdev::drivers
