// Decoding of the input of the read-only units (device types 9 and 14).
// Pure functions of the bytes; a short report decodes as if its missing
// bytes were 0, and bytes past the layout are ignored.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "qzdev.h"

namespace qzdev::drivers {

// Bytes of a type 9 input report that are decoded, report ID included.
inline constexpr size_t kType09LayoutLength = 8;

// Bytes 1 to 6 as they are, and the buttons of byte 7 bits 0 to 3 (in
// reverse order, as bits 4 to 1). Byte 0 and byte 7 bits 4 to 7 are ignored.
Type09InputState DecodeType09Input(std::span<const uint8_t> report);

// Type 14: the same layout in the input report and in the initial-state
// feature report, read at open.
inline constexpr size_t kType14LayoutLength = 4;
inline constexpr uint8_t kType14InitialStateReportId = 2;
inline constexpr size_t kType14InitialStateLength = 4;

struct Type14Decoded {
    Type14InputState state;
    bool selectorShown;  // the report showed a selector position: notify
};

// Decodes bytes 1 to 3 of a type 14 report. The selector keeps `previous`'s
// position unless the report shows one; the other fields are replaced.
Type14Decoded DecodeType14Report(std::span<const uint8_t> report, const Type14InputState& previous);

}  // namespace qzdev::drivers
