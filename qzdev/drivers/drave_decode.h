// The DRAVE unit's input (device type 15): its code byte and the trace line
// printed for every input report. Pure functions of the bytes; a short
// report reads as if its missing bytes were 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "qzdev.h"

namespace qzdev::drivers {

// Bytes of an input report that are traced (bytes 0 to 4) and decoded (byte 1).
inline constexpr size_t kDraveLayoutLength = 5;

// Feature report read at open whose contents are not used.
inline constexpr uint8_t kDraveOpenReportId = 4;
inline constexpr size_t kDraveOpenReportLength = 4;

DraveInputState DecodeDraveInput(std::span<const uint8_t> report);

// "DRAVE report: 01 2A 80 FF 00 \n": bytes 0 to 4 in two hex digits each.
std::string DraveInputTrace(std::span<const uint8_t> report);

}  // namespace qzdev::drivers
