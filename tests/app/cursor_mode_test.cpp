// The display cursor test: the cursor mode's state machine on its own, and
// the mode on the first panel of two while switch bit 22 is closed.
#include <gtest/gtest.h>

#include "app/dialog_fixture.h"
#include "display_patterns.h"

namespace zephalchk::test {
namespace {

constexpr uint32_t kCursor = kCursorModeBit;

// The six writes of one cursor step (the demonstration pattern left out).
std::array<SegmentBuffer, 6> CursorWrites(CursorModeState& state, const ZephalInputState& input) {
    state.demonstrated = true;
    const DisplayWrites writes = StepCursorMode(state, input);
    std::array<SegmentBuffer, 6> buffers{};
    EXPECT_EQ(writes.count, 6u);
    for (size_t n = 0; n < 6 && n < writes.count; ++n) {
        EXPECT_EQ(writes.items[n].display, static_cast<int>(n) + 1);
        buffers[n] = writes.items[n].segments;
    }
    return buffers;
}

TEST(CursorModeStep, FirstStepShowsTheDemonstrationPatternAfterTheCursor) {
    CursorModeState state;
    const DisplayWrites writes = StepCursorMode(state, Switches(kCursor));
    ASSERT_EQ(writes.count, 12u);
    const SegmentBuffer demo[6] = {
        {0x86, 0xDB, 0xCF, 0, 0, 0},        // 1. 2. 3.
        {0xE6, 0xED, 0xFD, 0x87, 0xFF, 0},  // 4. 5. 6. 7. 8.
        {0xE7, 0xBF, 0x86, 0x87, 0xFF, 0},  // 9. 0. 1. and 7. 8. left by display 2
        {0xDB, 0xCF, 0xE6, 0xED, 0xFD, 0},  // 2. 3. 4. 5. 6.
        {0x87, 0xFF, 0xE7, 0xBF, 0x86, 0},  // 7. 8. 9. 0. 1.
        {0xDB, 0xCF, 0xE6, 0xBF, 0x86, 0},  // 2. 3. 4.
    };
    for (size_t d = 0; d < 6; ++d) EXPECT_EQ(writes.items[6 + d].segments, demo[d]) << "display " << d + 1;
    EXPECT_TRUE(state.demonstrated);
}

TEST(CursorModeStep, CursorAndValueWrapWithinTheirRanges) {
    // One step down from glyph 0 is the blank; one step up from 20 is 0.
    CursorModeState state;
    CursorWrites(state, Steps(-1, 0, 0, 0, 0, 0, kCursor));
    EXPECT_EQ(state.glyph, 20);
    CursorWrites(state, Steps(+1, 0, 0, 0, 0, 0, kCursor));
    EXPECT_EQ(state.glyph, 0);

    // VERT SPEED down from 0 gives the last position: 23, or 5 of six.
    state = {};
    CursorWrites(state, Steps(0, 0, 0, 0, -1, 0, kCursor));
    EXPECT_EQ(state.cursor, 23);
    state = {};
    state.sixPositions = true;
    CursorWrites(state, Steps(0, 0, 0, 0, -1, 0, kCursor));
    EXPECT_EQ(state.cursor, 5);
}

TEST(CursorModeStep, PositionsAndFlagsDecideWhereTheValueShows) {
    CursorModeState state;
    // Cursor 0, glyph 0: the digit 0 at the first position only.
    auto shown = CursorWrites(state, Switches(kCursor));
    EXPECT_EQ(shown[0], (SegmentBuffer{0x3F, 0, 0, 0, 0, 0}));
    for (size_t d = 1; d < 6; ++d) EXPECT_EQ(shown[d], SegmentBuffer{}) << d;

    // Cursor 9 (display 3's second digit), value 1.
    state = {};
    state.cursor = 9;
    state.glyph = 1;
    shown = CursorWrites(state, Switches(kCursor));
    EXPECT_EQ(shown[2], (SegmentBuffer{0, 0x06, 0, 0, 0, 0}));

    // Six positions, cursor 5: no display takes a sixth byte, nothing lights;
    // with the fill flag every digit shows the value.
    state = {};
    state.sixPositions = true;
    state.cursor = 5;
    shown = CursorWrites(state, Switches(kCursor));
    for (const auto& buffer : shown) EXPECT_EQ(buffer, (SegmentBuffer{0, 0, 0, 0, 0, 0x3F}));
    shown = CursorWrites(state, Switches(kCursor | kFillToggleBit));
    EXPECT_TRUE(state.fill);
    for (const auto& buffer : shown) EXPECT_EQ(buffer, (SegmentBuffer{0x3F, 0x3F, 0x3F, 0x3F, 0x3F, 0}));
}

TEST(CursorModeStep, RawValueStartsAtSegmentAAndWrapsAtAByte) {
    CursorModeState state;
    auto shown = CursorWrites(state, Switches(kCursor | kRawToggleBit));
    EXPECT_TRUE(state.raw);
    EXPECT_EQ(shown[0][0], 0x01);
    shown = CursorWrites(state, Steps(+1, 0, 0, 0, 0, 0, kCursor));
    EXPECT_EQ(shown[0][0], 0x02);
    state.rawSegments = 0xFF;
    shown = CursorWrites(state, Steps(+1, 0, 0, 0, 0, 0, kCursor));
    EXPECT_EQ(shown[0][0], 0x00);
}

TEST(CursorModeStep, FlagSwitchesToggleOnEveryReportTheyAreClosedIn) {
    CursorModeState state;
    state.cursor = 17;
    CursorWrites(state, Switches(kCursor | kSixPositionsToggleBit));
    EXPECT_TRUE(state.sixPositions);
    // No knob moved: the cursor stays 17, matching no position.
    auto shown = CursorWrites(state, Switches(kCursor));
    EXPECT_EQ(state.cursor, 17);
    for (const auto& buffer : shown) EXPECT_EQ(buffer, SegmentBuffer{});
    // A COURSE left step brings it into range (17 mod 6 = 5).
    CursorWrites(state, Steps(+1, 0, 0, 0, 0, 0, kCursor));
    EXPECT_EQ(state.cursor, 5);
    // Held closed, the switch toggles again with each report.
    CursorWrites(state, Switches(kCursor | kSixPositionsToggleBit));
    CursorWrites(state, Switches(kCursor | kSixPositionsToggleBit));
    EXPECT_TRUE(state.sixPositions);
}

// On the panels: the mode writes to unit 0 only.
using CursorModeDialogTest = DialogTest;

TEST_F(CursorModeDialogTest, EnteringTheModeShowsTheDemonstrationOnTheFirstPanelOnly) {
    const SimDeviceId first = AddPanel("zephal-v2.rec");
    const SimDeviceId second = AddPanel("zephal-v1.rec");
    StartDialog();
    // The start-up writes are out of the queue: the thirteen reports of the
    // first cursor step (LEDs, cursor, demonstration) fit into it.
    Fence(first, 0);
    Send(first, Switches(kCursor));
    Fence(first, 0);
    Fence(second, 1);
    PanelOutputs shown = Shows(first);
    EXPECT_EQ(shown.displays[0], (std::array<uint8_t, 5>{0x86, 0xDB, 0xCF, 0, 0}));
    EXPECT_EQ(shown.displays[2], (std::array<uint8_t, 5>{0xE7, 0xBF, 0x86, 0x87, 0xFF}));
    EXPECT_EQ(shown.displays[5], (std::array<uint8_t, 5>{0xDB, 0xCF, 0xE6, 0, 0}));
    EXPECT_EQ(Shows(second).displays[1], (std::array<uint8_t, 5>{0x40, 0x40, 0x40, 0x40, 0x40}));

    // The next report in the mode: the digit 0 at the first position.
    Send(second, Switches(kCursor));
    Fence(first, 0);
    shown = Shows(first);
    EXPECT_EQ(shown.displays[0], (std::array<uint8_t, 5>{0x3F, 0, 0, 0, 0}));
    for (size_t d = 1; d < 6; ++d) EXPECT_EQ(shown.displays[d], (std::array<uint8_t, 5>{})) << d;
}

}  // namespace
}  // namespace zephalchk::test
