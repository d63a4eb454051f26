// Text to seven-segment bytes for the autopilot panel's displays. A segment
// byte has one bit per segment: bit 0 a (top), 1 b (upper right), 2 c (lower
// right), 3 d (bottom), 4 e (lower left), 5 f (upper left), 6 g (middle),
// 7 the decimal point.
#pragma once

#include <cstddef>
#include <cstdint>

namespace qzdev::drivers {

inline constexpr uint8_t kDecimalPoint = 0x80;

// The segment pattern of one character: letters (upper and lower case have
// their own forms), digits, space, - _ = [ ] and a lone ".". Every other
// byte value, 0x80 and above included, is blank (0).
uint8_t SegmentsOf(unsigned char character);

// Fills `out[0..n)` from zero-terminated `text`, one position per
// character, left-aligned and cut off on the right; positions left over stay
// blank. A "." right after a character sets that position's decimal point
// and uses no position of its own; a "." with no character to join (first,
// or right after a dot that was just joined) takes a position showing only
// the decimal point. A null text gives all blank. Never reads past the
// text's terminator.
void EncodeSegments(const char* text, uint8_t* out, size_t n);

}  // namespace qzdev::drivers
