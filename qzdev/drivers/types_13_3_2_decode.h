// Decoding of the reports of device types 13, 3 and 2. Pure functions of
// the bytes: a byte past the end of the given span reads as 0, so a short
// report decodes as if its missing bytes were zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "qzdev.h"

namespace qzdev::drivers {

// Bytes each decoder reads, report ID included.
inline constexpr size_t kType13LayoutLength = 8;     // bytes 3-7
inline constexpr size_t kStateByteLayoutLength = 2;  // byte 1

// Type 13: bytes 3 and 4 signed values widened with sign; twenty switch
// bits gathered from bytes 5 to 7 into `switchWord` (bits 15-8 and 6-0) and
// `switchByte` (bits 6-4 and 1-0). Bytes 1 and 2 and bits 5.7, 6.2 and
// 7.7-6 are not examined. The state read at open has the same layout.
Type13InputState DecodeType13Input(std::span<const uint8_t> report);

// Types 3 and 2: byte 1, passed on as received.
Type03InputState DecodeType03Input(std::span<const uint8_t> report);
Type02InputState DecodeType02Input(std::span<const uint8_t> report);

}  // namespace qzdev::drivers
