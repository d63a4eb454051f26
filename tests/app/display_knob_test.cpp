// The display and knob test: the digit-select mode on every panel, the knob
// sliders, the pattern buttons and the text writes, and how read-thread
// input reaches the controls.
#include <gtest/gtest.h>

#include "app/dialog_fixture.h"
#include "control_ids.h"
#include "display_patterns.h"
#include "program_state.h"

namespace zephalchk::test {
namespace {

using Segments = std::array<uint8_t, 5>;

// What every digit of every display shows when all six digit positions show
// `segments`: displays 1 and 6 have three digits.
void ExpectEveryDigit(const PanelOutputs& shown, uint8_t segments, const std::string& context) {
    for (size_t d = 0; d < 6; ++d) {
        const size_t digits = static_cast<size_t>(kPanelDisplayDigits[d]);
        for (size_t k = 0; k < 5; ++k)
            EXPECT_EQ(shown.displays[d][k], k < digits ? segments : 0)
                << context << " display " << d + 1 << " digit " << k;
    }
}

// Started with StartTwoPanels: both panels show the dash pattern.
class DisplayKnobTest : public DialogTest {
protected:
    // Sends `input` from the first panel and waits until both panels have
    // received the six display writes of the digit-select step.
    void Step(const ZephalInputState& input) {
        Send(first_, input);
        Fence(first_, 0);
        Fence(second_, 1);
    }
};

TEST_F(DisplayKnobTest, AltitudeStepsThroughEveryPatternOnEveryPanel) {
    StartTwoPanels();
    const uint8_t expected[] = {0x00, 0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x3F, 0xFF, 0x40, 0x00};
    for (size_t step = 0; step < std::size(expected); ++step) {
        Step(Steps(0, 0, 0, +1, 0, 0));
        ExpectEveryDigit(Shows(first_), expected[step], "step " + std::to_string(step));
        ExpectEveryDigit(Shows(second_), expected[step], "step " + std::to_string(step));
    }
}

TEST_F(DisplayKnobTest, HeadingDownFromTheFirstDigitSelectsAllThenNone) {
    StartTwoPanels();
    Step(Steps(0, 0, +1, 0, 0, 0));  // 8 + 1 wraps to 1: the first digit only
    EXPECT_EQ(Shows(first_).displays[0], (Segments{0x40, 0, 0, 0, 0}));
    EXPECT_EQ(Shows(second_).displays[3], (Segments{0x40, 0, 0, 0, 0}));
    Step(Steps(0, 0, -1, 0, 0, 0));  // 1 - 1 wraps to 8: every digit
    ExpectEveryDigit(Shows(first_), 0x40, "selector 8");
    Step(Steps(0, 0, -1, 0, 0, 0));  // 7: none
    ExpectEveryDigit(Shows(first_), 0x00, "selector 7");
    ExpectEveryDigit(Shows(second_), 0x00, "selector 7");
}

TEST_F(DisplayKnobTest, KnobStepsMoveTheirSlidersWithinTheirRange) {
    StartTwoPanels();
    // COURSE right moves its slider only; the dash pattern stays.
    Step(Steps(0, 0, 0, 0, 0, +3));
    EXPECT_EQ(view_.position(kIdSliderCrsR), 11);
    for (const int id : {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg, kIdSliderAlt, kIdSliderVS})
        EXPECT_EQ(view_.position(id), 8) << id;
    ExpectEveryDigit(Shows(first_), 0x40, "after COURSE right");

    // Far turns stop at the ends, from either panel.
    for (int i = 0; i < 3; ++i) Send(second_, Steps(+7, -8, +7, -8, +7, -8));
    EXPECT_EQ(view_.position(kIdSliderCrsL), 15);
    EXPECT_EQ(view_.position(kIdSliderSpd), 0);
    EXPECT_EQ(view_.position(kIdSliderHdg), 15);
    EXPECT_EQ(view_.position(kIdSliderAlt), 0);
    EXPECT_EQ(view_.position(kIdSliderVS), 15);
    EXPECT_EQ(view_.position(kIdSliderCrsR), 0);
    // From an end the next step goes back at once.
    Send(first_, Steps(-1, +1, 0, 0, 0, 0));
    EXPECT_EQ(view_.position(kIdSliderCrsL), 14);
    EXPECT_EQ(view_.position(kIdSliderSpd), 1);
}

TEST_F(DisplayKnobTest, SliderMovedByTheUserIsWhereTheNextStepStarts) {
    StartTwoPanels();
    view_.MoveSlider(kIdSliderCrsR, 2);
    dialog_->OnKnobSliderMoved(kIdSliderCrsR, 2);
    Send(first_, Steps(0, 0, 0, 0, 0, +1));
    EXPECT_EQ(view_.position(kIdSliderCrsR), 3);
}

TEST_F(DisplayKnobTest, PatternButtonsFillTheEditBoxesAndSendNothing) {
    StartTwoPanels();
    const size_t before = Fence(first_, 0);
    dialog_->OnDashesPattern();
    const std::vector<std::string> dashes = {"---", "-----", "---", "-----", "-----", "---"};
    for (int d = 0; d < 6; ++d) EXPECT_EQ(view_.text(kDisplayEdits[d]), dashes[static_cast<size_t>(d)]);
    dialog_->On123Pattern();
    const std::vector<std::string> digits = {"123", "12345", "123", "12345", "12345", "123"};
    for (int d = 0; d < 6; ++d) EXPECT_EQ(view_.text(kDisplayEdits[d]), digits[static_cast<size_t>(d)]);
    EXPECT_EQ(Fence(first_, 0), before + 1);  // only the two markers
}

TEST_F(DisplayKnobTest, UpdateAllDisplaysSendsTheTypedTextsToTheSelectedUnit) {
    StartTwoPanels();
    dialog_->OnUpdateAllDisplays();  // nothing typed: six empty texts
    Fence(first_, 0);
    Fence(second_, 1);
    ExpectEveryDigit(Shows(first_), 0x00, "empty texts");
    ExpectEveryDigit(Shows(second_), 0x40, "the second panel");

    dialog_->On123Pattern();
    // One byte per typed character: "é" is Latin-1 0xE9, which shows blank
    // and takes one position; "€" has no Latin-1 byte and also takes one.
    view_.Type(kIdEditCrsL, "\u00E91");
    view_.Type(kIdEditCrsR, "\u20AC2.");
    dialog_->OnUpdateAllDisplays();
    Fence(first_, 0);
    const PanelOutputs shown = Shows(first_);
    EXPECT_EQ(shown.displays[0], (Segments{0x00, 0x06, 0x00, 0, 0}));
    EXPECT_EQ(shown.displays[1], (Segments{0x06, 0x5B, 0x4F, 0x66, 0x6D}));
    EXPECT_EQ(shown.displays[5], (Segments{0x00, 0xDB, 0x00, 0, 0}));
    const auto calls = library_.textCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front().text, "");
    EXPECT_EQ(calls[6].text,
              "\xE9"
              "1");
}

TEST_F(DisplayKnobTest, TenTimesWritesEachTextTenTimesInARow) {
    StartTwoPanels();
    dialog_->OnDashesPattern();
    view_.SetCheck(kIdTenTimes, true);
    dialog_->OnUpdateAllDisplays();
    const auto calls = library_.textCalls();
    ASSERT_EQ(calls.size(), 60u);
    const std::vector<std::string> dashes = {"---", "-----", "---", "-----", "-----", "---"};
    for (size_t n = 0; n < calls.size(); ++n) {
        EXPECT_EQ(calls[n].display, static_cast<int>(n / 10) + 1) << n;
        EXPECT_EQ(calls[n].unitIndex, 0);
        EXPECT_EQ(calls[n].text, dashes[n / 10]);
    }
}

TEST_F(DisplayKnobTest, TenTimesFlagFollowsTheBoxOnlyWhenClicked) {
    StartTwoPanels();
    // The box checked without its click handler: segment writes stay single.
    view_.SetCheck(kIdTenTimes, true);
    size_t before = Fence(first_, 0) + 1;
    Send(first_, Steps(0, 0, 0, 0, 0, 0));
    EXPECT_EQ(Fence(first_, 0) - before, 7u);  // six displays and the LED copy

    dialog_->OnTenTimesWrites();
    before = Fence(first_, 0) + 1;
    Send(first_, Steps(0, 0, 0, 0, 0, 0));
    const size_t arrived = Fence(first_, 0) - before;
    // Sixty display writes, of which the queue (25) may have refused some.
    EXPECT_GT(arrived, 7u);
    EXPECT_LE(arrived, 61u);
}

TEST_F(DisplayKnobTest, InputOfOtherDeviceTypesIsIgnored) {
    StartTwoPanels();
    const ZephalInputState record = Steps(+3, 0, 0, 0, 0, 0, 0x1);
    const uint64_t before = dialog_->InputsHandled();
    EXPECT_EQ(OnPanelInput(5, 0, &record), 0);
    EXPECT_EQ(OnPanelInput(12, 0, nullptr), 0);
    EXPECT_EQ(dialog_->InputsHandled(), before);
    EXPECT_EQ(OnPanelInput(12, 0, &record), 1);
    view_.RunPosted();
    EXPECT_EQ(view_.position(kIdSliderCrsL), 11);
}

// However fast reports come, the GUI thread has one apply waiting, and it
// shows the state of the last report.
TEST_F(DisplayKnobTest, FloodOfInputLeavesOneApplyWaitingWithTheLatestState) {
    StartTwoPanels();
    const uint64_t before = dialog_->InputsHandled();
    constexpr int kReports = 300;
    for (int n = 0; n < kReports; ++n) {
        // Each panel turns COURSE left up and down in turn, the first starting
        // up and the second down: whatever order the two panels' reports
        // are handled in, the slider stays within 7 to 9 and ends at 8.
        const bool first = n % 2 == 0;
        const bool up = ((n / 2) % 2 == 0) == first;
        SendOnly(first ? first_ : second_, Steps(up ? +1 : -1, 0, 0, 0, 0, 0, static_cast<uint32_t>(n)));
        // Never more waiting at a panel than its handle holds.
        if (n % 40 == 39) {
            ASSERT_TRUE(library_.WaitForInputs(static_cast<uint64_t>(n + 1)));
        }
    }
    ASSERT_TRUE(library_.WaitForInputs(kReports));
    SendOnly(second_, Switches(0x12B));
    ASSERT_TRUE(library_.WaitForInputs(kReports + 1));
    EXPECT_EQ(dialog_->InputsHandled() - before, static_cast<uint64_t>(kReports + 1));
    EXPECT_EQ(view_.Pending(), 1u);
    view_.RunPosted();
    for (int lamp = 0; lamp < kLampCount; ++lamp) {
        const LampSet expected = (0x12Bu >> lamp) & 1u ? LampSet::Lit : LampSet::Dark;
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(expected, lamp)) << lamp;
    }
    EXPECT_EQ(view_.position(kIdSliderCrsL), 8);
}

// The digit-select state machine alone: the wrap sets the far end and does
// not carry the rest of a turn.
TEST(DigitSelectStep, WrapsOnceToTheFarEnd) {
    struct Row {
        DigitSelectState start;
        ZephalInputState input;
        DigitSelectState expected;
    } rows[] = {
        {{7, 0}, Steps(+3, 0, 0, 0, 0, 0), {1, 0}},  // 10 becomes 1, not 2
        {{1, 0}, Steps(0, -1, 0, 0, 0, 0), {8, 0}},
        {{2, 0}, Steps(+1, +1, +1, 0, 0, 0), {5, 0}},  // three knobs add up
        {{8, 10}, Steps(0, 0, 0, +3, +2, 0), {8, 0}},  // 15 becomes 0
        {{8, 0}, Steps(0, 0, 0, 0, -1, 0), {8, 11}},
        {{8, 5}, Steps(0, 0, 0, 0, 0, +7), {8, 5}},  // COURSE right takes no part
        {{0, 0}, Steps(0, 0, 0, 0, 0, 0), {8, 0}},   // before any unit: 0 wraps to 8
    };
    for (const Row& row : rows) {
        DigitSelectState state = row.start;
        StepDigitSelect(state, row.input);
        EXPECT_EQ(state.selector, row.expected.selector) << row.start.selector << "/" << row.start.pattern;
        EXPECT_EQ(state.pattern, row.expected.pattern) << row.start.selector << "/" << row.start.pattern;
    }
    EXPECT_EQ(DigitSelectBuffer(6, 10), (SegmentBuffer{0, 0, 0, 0, 0, 0xFF}));
    EXPECT_EQ(DigitSelectBuffer(7, 10), (SegmentBuffer{}));
}

}  // namespace
}  // namespace zephalchk::test
