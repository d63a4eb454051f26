// The two display tests driven by the knobs: the digit-select mode (one
// digit position and one segment pattern on every display of every panel)
// and the cursor mode (a cursor over the digit positions of the first
// panel). Pure state machines: they say what to write; the dialog writes it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "qzdev.h"

namespace zephalchk {

// One segment byte per digit position from the left; a display takes as many
// leading bytes as its report carries (3 for displays 1 and 6, 5 for the
// others) and ignores the rest.
using SegmentBuffer = std::array<uint8_t, 6>;

// Segment patterns the ALTITUDE knob and VERT SPEED wheel step through:
// nothing, segments a to g one at a time, the decimal point, "0", everything,
// and a dash.
inline constexpr std::array<uint8_t, 12> kSegmentPatterns = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10,
                                                             0x20, 0x40, 0x80, 0x3F, 0xFF, 0x40};

// The pattern shown when units are found: every digit a dash.
inline constexpr int kSelectorAllDigits = 8;
inline constexpr int kPatternDash = 11;

struct DigitSelectState {
    int selector = 0;  // 1-6 one position, 7 none, 8 all; 0 until units are found
    int pattern = 0;   // index into kSegmentPatterns
};

// COURSE left + IAS/MACH + HEADING move the selector, ALTITUDE + VERT SPEED
// the pattern; COURSE right takes no part. Each wraps once to the far end.
void StepDigitSelect(DigitSelectState& state, const ZephalInputState& input);

// The buffer every display of every panel shows for a selector and pattern.
SegmentBuffer DigitSelectBuffer(int selector, int pattern);

// Segment bytes of the cursor mode's values: the digits 0-9, the digits with
// their decimal point, and a blank.
inline constexpr std::array<uint8_t, 21> kDigitGlyphs = {0x3F, 0x06, 0x5B, 0x4F, 0x66, 0x6D, 0x7D,
                                                         0x07, 0x7F, 0x67, 0xBF, 0x86, 0xDB, 0xCF,
                                                         0xE6, 0xED, 0xFD, 0x87, 0xFF, 0xE7, 0x00};

struct CursorModeState {
    bool fill = false;          // the value everywhere but at the cursor
    bool raw = false;           // the value is the raw segment byte, not a glyph
    bool sixPositions = false;  // six positions shared by every display, else 24
    bool demonstrated = false;  // the demonstration pattern has been shown
    int cursor = 0;
    int glyph = 0;
    uint8_t rawSegments = 0x01;
};

// Switch-word bits the cursor mode looks at.
inline constexpr uint32_t kCursorModeBit = 0x400000;  // bit 22: cursor mode instead of digit select
inline constexpr uint32_t kFillToggleBit = 0x4;
inline constexpr uint32_t kRawToggleBit = 0x8;
inline constexpr uint32_t kSixPositionsToggleBit = 0x200;

struct DisplayWrite {
    int display = 0;  // 1 to 6
    SegmentBuffer segments{};
};

// At most six cursor writes and six of the demonstration pattern.
struct DisplayWrites {
    std::array<DisplayWrite, 12> items{};
    size_t count = 0;
    void push(int display, const SegmentBuffer& segments) { items[count++] = {display, segments}; }
};

// One input report in the cursor mode: toggles the flags of the closed flag
// switches, moves the cursor and the value, and returns the writes for the
// first panel in order.
DisplayWrites StepCursorMode(CursorModeState& state, const ZephalInputState& input);

}  // namespace zephalchk
