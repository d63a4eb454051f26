// The switch, LED and lighting test: lamps that follow the switch word, the
// LED choices, the backlight box and the brightness timer.
#include <gtest/gtest.h>

#include "app/dialog_fixture.h"
#include "control_ids.h"

namespace zephalchk::test {
namespace {

class SwitchLedTest : public DialogTest {
protected:
    void ExpectLamps(uint32_t word) {
        for (int lamp = 0; lamp < kLampCount; ++lamp) {
            const LampSet expected = (word >> lamp) & 1u ? LampSet::Lit : LampSet::Dark;
            EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(expected, lamp)) << "lamp " << lamp;
        }
    }

    // The LED masks a panel received since report `from`, markers left out.
    std::vector<uint32_t> LedMasksSince(SimDeviceId panel, size_t from) {
        std::vector<uint32_t> masks;
        const auto reports = Reports(panel);
        for (size_t i = from; i < reports.size(); ++i) {
            if (reports[i].size() != 5 || reports[i][0] != 15) continue;
            const uint32_t mask = static_cast<uint32_t>(reports[i][1]) << 24 |
                                  static_cast<uint32_t>(reports[i][2]) << 16 |
                                  static_cast<uint32_t>(reports[i][3]) << 8 | reports[i][4];
            if (mask != kFenceMask) masks.push_back(mask);
        }
        return masks;
    }
};

TEST_F(SwitchLedTest, LampsShowTheLow24BitsAndTrackingCopiesAll32ToTheFirstPanel) {
    StartTwoPanels();
    const size_t from[2] = {Fence(first_, 0), Fence(second_, 1)};
    Send(second_, Switches(0x0300'0081));  // bits 0, 7, 24, 25, from the second panel
    ExpectLamps(0x81);
    Fence(first_, 0);
    Fence(second_, 1);
    // The first panel's LEDs follow either panel's switches; the second's stay.
    EXPECT_EQ(LedMasksSince(first_, from[0]), std::vector<uint32_t>{0x0300'0081});
    EXPECT_EQ(LedMasksSince(second_, from[1]), std::vector<uint32_t>{});
}

TEST_F(SwitchLedTest, AllOnEndsTrackingAndTrackSwitchesCopiesTheWordAtOnce) {
    StartTwoPanels();
    const size_t start[2] = {Fence(first_, 0), Fence(second_, 1)};
    dialog_->OnAllOn();
    Fence(first_, 0);
    Fence(second_, 1);
    EXPECT_EQ(LedMasksSince(first_, start[0]), std::vector<uint32_t>{0xFFFFFFFF});
    EXPECT_EQ(LedMasksSince(second_, start[1]), std::vector<uint32_t>{0xFFFFFFFF});

    // Lamps still follow; the LEDs do not.
    const size_t from = Fence(first_, 0);
    Send(first_, Switches(0x20));
    ExpectLamps(0x20);
    Fence(first_, 0);
    EXPECT_EQ(LedMasksSince(first_, from), std::vector<uint32_t>{});

    const size_t off = Fence(second_, 1);
    dialog_->OnAllOff();
    Fence(second_, 1);
    EXPECT_EQ(LedMasksSince(second_, off), std::vector<uint32_t>{0});

    // Track Switches sends unit 0's switch word at once, without new input.
    const size_t again = Fence(first_, 0);
    dialog_->OnTrackSwitches();
    Fence(first_, 0);
    EXPECT_EQ(LedMasksSince(first_, again), std::vector<uint32_t>{0x20});
}

TEST_F(SwitchLedTest, LampsTurnDarkOnAChangeEventUntilTheWordChanges) {
    StartTwoPanels();
    Send(first_, Switches(0x5));
    ExpectLamps(0x5);
    bus().unplug(second_);
    DeliverDeviceEvents();
    ExpectLamps(0);  // dark, though switches 0 and 2 are still closed
    Send(first_, Switches(0x5));
    ExpectLamps(0);  // the same word as drawn last: nothing is redrawn
    Send(first_, Switches(0x4));
    ExpectLamps(0x4);
}

TEST_F(SwitchLedTest, PanelBacklightSendsNothing) {
    StartTwoPanels();
    const size_t before[2] = {Fence(first_, 0), Fence(second_, 1)};
    for (const bool check : {true, false}) {
        view_.SetCheck(kIdBacklight, check);
        dialog_->OnPanelBacklight();
    }
    EXPECT_EQ(Fence(first_, 0), before[0] + 1);
    EXPECT_EQ(Fence(second_, 1), before[1] + 1);
}

TEST_F(SwitchLedTest, BrightnessReachesEveryPanelOnTheNextTickOnlyWhenItChanged) {
    StartTwoPanels();
    dialog_->OnTimer(kTimerBrightness);  // the first tick applies 8
    view_.MoveSlider(kIdBrightnessSlider, 15);
    const size_t before[2] = {Fence(first_, 0), Fence(second_, 1)};
    dialog_->OnTimer(kTimerBrightness);
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "15");
    dialog_->OnTimer(kTimerBrightness);  // unchanged: nothing more
    dialog_->OnTimer(7);                 // another timer: ignored
    const SimDeviceId panels[2] = {first_, second_};
    for (int i = 0; i < 2; ++i) {
        const size_t marker = Fence(panels[i], i);
        const auto reports = Reports(panels[i]);
        const std::vector<std::vector<uint8_t>> between(reports.begin() + static_cast<std::ptrdiff_t>(before[i]) + 1,
                                                        reports.begin() + static_cast<std::ptrdiff_t>(marker));
        EXPECT_EQ(between, (std::vector<std::vector<uint8_t>>{{14, 15}})) << "panel " << i;
    }
}

TEST_F(SwitchLedTest, AfterTheLastPanelGoesTheSliderIsBackAtEightAndNothingIsSent) {
    StartTwoPanels();
    view_.MoveSlider(kIdBrightnessSlider, 3);
    dialog_->OnTimer(kTimerBrightness);
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "3");
    bus().unplug(first_);
    bus().unplug(second_);
    DeliverDeviceEvents();
    EXPECT_EQ(view_.position(kIdBrightnessSlider), 8);
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "8");
    const size_t before = bus().received(first_).size() + bus().received(second_).size();
    dialog_->OnTimer(kTimerBrightness);  // stores 8, sends to no one
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "8");
    EXPECT_EQ(bus().received(first_).size() + bus().received(second_).size(), before);
}

}  // namespace
}  // namespace zephalchk::test
