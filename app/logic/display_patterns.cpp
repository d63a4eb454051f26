#include "display_patterns.h"

namespace zephalchk {

namespace {

// x modulo n, taken in 0 to n - 1.
int Wrap(int x, int n) {
    const int r = x % n;
    return r < 0 ? r + n : r;
}

// First position and digit count of each display in the 24-position cursor.
struct DisplaySpan {
    int first;
    int digits;
};
constexpr std::array<DisplaySpan, 6> kCursorSpans = {{{0, 3}, {3, 5}, {8, 3}, {11, 5}, {16, 5}, {21, 3}}};

}  // namespace

void StepDigitSelect(DigitSelectState& state, const ZephalInputState& input) {
    state.selector += input.crsLDelta + input.spdDelta + input.hdgDelta;
    state.pattern += input.altDelta + input.vsDelta;
    // One wrap to the far end; the rest of the turn is not carried.
    if (state.selector > 8) state.selector = 1;
    else if (state.selector < 1) state.selector = 8;
    if (state.pattern > 11) state.pattern = 0;
    else if (state.pattern < 0) state.pattern = 11;
}

SegmentBuffer DigitSelectBuffer(int selector, int pattern) {
    SegmentBuffer buffer{};
    if (pattern < 0 || pattern >= static_cast<int>(kSegmentPatterns.size())) return buffer;
    const uint8_t segments = kSegmentPatterns[static_cast<size_t>(pattern)];
    if (selector >= 1 && selector <= 6) buffer[static_cast<size_t>(selector - 1)] = segments;
    else if (selector == 8) buffer.fill(segments);
    return buffer;
}

DisplayWrites StepCursorMode(CursorModeState& state, const ZephalInputState& input) {
    // A flag switch inverts its flag on every report in which it is closed.
    if (input.switches & kFillToggleBit) state.fill = !state.fill;
    if (input.switches & kRawToggleBit) state.raw = !state.raw;
    if (input.switches & kSixPositionsToggleBit) state.sixPositions = !state.sixPositions;

    const int positions = state.sixPositions ? 6 : 24;
    // The cursor is only brought into range when it moves, so after a switch
    // to six positions it may stay unmatched until a knob turns.
    if (input.crsLDelta != 0 || input.vsDelta != 0) state.cursor = Wrap(state.cursor + input.vsDelta, positions);

    uint8_t value;
    if (state.raw) {
        state.rawSegments = static_cast<uint8_t>(state.rawSegments + input.crsLDelta);
        value = state.rawSegments;
    } else {
        state.glyph = Wrap(state.glyph + input.crsLDelta, static_cast<int>(kDigitGlyphs.size()));
        value = kDigitGlyphs[static_cast<size_t>(state.glyph)];
    }
    const auto shown = [&](int position) {
        const bool atCursor = position == state.cursor;
        return (atCursor != state.fill) ? value : uint8_t{0};
    };

    DisplayWrites writes;
    SegmentBuffer buffer{};
    if (state.sixPositions) {
        for (int k = 0; k < 6; ++k) buffer[static_cast<size_t>(k)] = shown(k);
        for (int display = 1; display <= 6; ++display) writes.push(display, buffer);
    } else {
        // One buffer for all six displays: the bytes behind those a display
        // sets keep what the previous display left (HEADING's report carries
        // five bytes, so its last two repeat IAS/MACH's last positions).
        for (int display = 1; display <= 6; ++display) {
            const DisplaySpan span = kCursorSpans[static_cast<size_t>(display - 1)];
            for (int j = 0; j < span.digits; ++j) buffer[static_cast<size_t>(j)] = shown(span.first + j);
            writes.push(display, buffer);
        }
    }

    if (!state.demonstrated) {
        state.demonstrated = true;
        // Position p shows the digit p + 1 with its decimal point.
        for (int display = 1; display <= 6; ++display) {
            const DisplaySpan span = kCursorSpans[static_cast<size_t>(display - 1)];
            for (int j = 0; j < span.digits; ++j)
                buffer[static_cast<size_t>(j)] = kDigitGlyphs[static_cast<size_t>(10 + (span.first + j + 1) % 10)];
            writes.push(display, buffer);
        }
    }
    return writes;
}

}  // namespace zephalchk
