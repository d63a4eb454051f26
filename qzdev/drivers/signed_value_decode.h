// Decoding of the input of the signed-value units (device types 6, 4, 7 and
// 1): signed bytes widened to 16 bits, then state bytes as received, and the
// initial-state reports read at open. Pure functions of the bytes; a short
// report decodes as if its missing bytes were 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "drivers/signed_record.h"
#include "qzdev.h"

namespace qzdev::drivers {

inline constexpr SignedRecordLayout kType06Layout{5, 2};
inline constexpr SignedRecordLayout kType04Layout{1, 1};
inline constexpr SignedRecordLayout kType07Layout{4, 1};
inline constexpr SignedRecordLayout kType01Layout{2, 0};

Type06InputState DecodeType06Input(std::span<const uint8_t> report);
Type04InputState DecodeType04Input(std::span<const uint8_t> report);
Type07InputState DecodeType07Input(std::span<const uint8_t> report);
Type01InputState DecodeType01Input(std::span<const uint8_t> report);

// Initial-state reports (type 1 has none).
struct InitialStateReport {
    uint8_t reportId;
    size_t length;
};
inline constexpr InitialStateReport kType06InitialState{14, 8};
inline constexpr InitialStateReport kType04InitialState{4, 2};
inline constexpr InitialStateReport kType07InitialState{4, 2};

// Type 6's initial state carries all seven fields where the input report has
// them, and is decoded as one (its values signed as well).
Type06InputState DecodeType06InitialState(std::span<const uint8_t> report);
// Types 4 and 7: the state byte stands in byte 1, not where the input report
// has it. Type 4's value is 0.
Type04InputState DecodeType04InitialState(std::span<const uint8_t> report);
uint8_t Type07InitialStateByte(std::span<const uint8_t> report);

}  // namespace qzdev::drivers
