// Decoding of the small devices' reports (KORVIN, MAROS II, TELUN) and the
// raw-report trace line they print. Pure functions of the bytes: a byte
// past the end of the given span reads as 0, so a short report decodes as if
// its missing bytes were zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "qzdev.h"

namespace qzdev::drivers {

// Bytes each decoder reads, report ID included.
inline constexpr size_t kKorvinLayoutLength = 2;  // byte 1: the switch byte
inline constexpr size_t kMarosLayoutLength = 5;   // bytes 1-4
inline constexpr size_t kTelunLayoutLength = 6;   // bytes 1-5

// KORVIN: the switch byte (report byte 1) holds three contact fields, bits
// 0-1 (low), 4-5 (middle) and 6-7 (high); bits 2-3 are not examined. Each
// field's two contacts map to a position; a middle field with both contacts
// closed gives position 0.
KorvinInputState DecodeKorvinSwitchByte(uint8_t switchByte);
KorvinInputState DecodeKorvinInput(std::span<const uint8_t> report);
// The positions after the state read at open: as decoded, except that a
// middle field with both contacts closed keeps the position held before.
KorvinInputState SeedKorvinPositions(const KorvinInputState& before, uint8_t switchByte);

// MAROS II: bytes 1-3 signed values widened with sign, byte 4 as it is.
// The state read at open has the same layout.
MarosInputState DecodeMarosInput(std::span<const uint8_t> report);

// TELUN: byte 1 and 2 signed values, byte 3 bits 0 and 1 flags (kept in
// place: 0/1 and 0/2), byte 4 four two-contact switches (bits 7-6 to 1-0),
// byte 5 the state byte. The state read at open has the same layout.
TelunInputState DecodeTelunInput(std::span<const uint8_t> report);
// One switch of byte 4 from its two contacts: the high contact alone gives
// 1, the low one alone 3, neither or both 2.
uint16_t TelunSwitchPosition(uint8_t contacts);

// "<device> raw report (<n> bytes):" then " XX" for each of the `length`
// bytes read (never past the span) and a line end.
std::string RawReportLine(std::string_view device, std::span<const uint8_t> report, size_t length);
// "QZ-KORVIN initial switch state: 0xXX" and a line end.
std::string KorvinInitialStateLine(uint8_t switchByte);

}  // namespace qzdev::drivers
