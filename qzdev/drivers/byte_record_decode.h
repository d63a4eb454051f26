// Decoding of the input of the byte-record units (device types 5, 8 and 10):
// signed bytes widened to 16 bits, then one byte as received. Pure functions
// of the bytes; a short report decodes as if its missing bytes were 0.
#pragma once

#include <cstdint>
#include <span>

#include "drivers/signed_record.h"
#include "qzdev.h"

namespace qzdev::drivers {

inline constexpr SignedRecordLayout kType05Layout{2, 1};  // also type 8
inline constexpr SignedRecordLayout kType10Layout{1, 1};

Type05InputState DecodeType05Input(std::span<const uint8_t> report);
Type08InputState DecodeType08Input(std::span<const uint8_t> report);
Type10InputState DecodeType10Input(std::span<const uint8_t> report);

// Feature reports read at open whose contents are not used.
inline constexpr uint8_t kType05OpenReportId = 8;
inline constexpr size_t kType05OpenReportLength = 4;
inline constexpr uint8_t kType10OpenReportId = 5;
inline constexpr size_t kType10OpenReportLength = 3;

}  // namespace qzdev::drivers
