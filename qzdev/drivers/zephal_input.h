// Decoding of the autopilot panel's input: its input report and the
// initial-state feature report read at open. Pure functions of the bytes.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "qzdev.h"

namespace qzdev::drivers {

// The six step counts of a record, in its field order (COURSE left,
// IAS/MACH, HEADING, ALTITUDE, VERT SPEED, COURSE right).
inline constexpr size_t kZephalStepCount = 6;
using ZephalSteps = std::array<int16_t, kZephalStepCount>;

ZephalSteps StepsOf(const ZephalInputState& state);
ZephalInputState MakeZephalInputState(const ZephalSteps& steps, uint32_t switches);

// The feature report the panel answers at open with its current state.
inline constexpr uint8_t kZephalInitialStateReportId = 16;
inline constexpr size_t kZephalInitialStateLength = 8;
// Bytes of either report that are decoded, report ID byte included.
inline constexpr size_t kZephalLayoutLength = 8;

// Decode bytes 1 to 7 of a report (byte 0, the report ID, is not examined).
// A report shorter than 8 bytes decodes as if its missing bytes were 0;
// bytes from 8 on are ignored.
ZephalInputState DecodeZephalInput(std::span<const uint8_t> report);
ZephalInputState DecodeZephalInitialState(std::span<const uint8_t> report);

}  // namespace qzdev::drivers
