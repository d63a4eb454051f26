// Panels plugged in and pulled while the dialog runs: the status texts, the
// two looks of the dialog, and which unit indexes the tests address after.
#include <gtest/gtest.h>

#include "app/dialog_fixture.h"
#include "control_ids.h"

namespace zephalchk::test {
namespace {

using UnitChangeTest = DialogTest;

TEST_F(UnitChangeTest, ArrivalShowsTheNewPanelAndWritesNothingToIt) {
    AddPanel("zephal-v2.rec", [](SimDeviceModel& model) { model.serialNumber = "FIRST"; });
    StartDialog();
    // Pins the start-up text, so that the text checked after the arrival must come from the change
    // event.
    ASSERT_EQ(view_.text(kIdStatus), "Unit 1 FW: v2.00\n");
    const SimDeviceId second = AddPanel("zephal-v1.rec", [](SimDeviceModel& model) { model.serialNumber = "SECOND"; });
    DeliverDeviceEvents();
    EXPECT_EQ(view_.text(kIdStatus), "Unit 2 FW v1.16\n");  // no colon
    EXPECT_EQ(view_.text(kIdSerialNumber), "SECOND");
    // The change event wakes the knob sliders; a start with panels present leaves them disabled
    // until then.
    for (const int id : kKnobSliders) EXPECT_TRUE(view_.enabled(id)) << id;
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(LampSet::Dark, lamp));
    // The marker is the first thing the new panel receives.
    EXPECT_EQ(Fence(second, 1), 0u);
}

TEST_F(UnitChangeTest, PullingTheOnlyPanelShowsTheNoUnitLook) {
    const SimDeviceId panel = AddPanel();
    StartDialog();
    // Slider, knob and switch are first moved off their defaults, so that the reset to 8 and to
    // grey lamps below can be told from never having changed.
    view_.MoveSlider(kIdSliderCrsR, 3);
    dialog_->OnKnobSliderMoved(kIdSliderCrsR, 3);
    Send(panel, Steps(+2, 0, 0, 0, 0, 0, 0x1));
    bus().unplug(panel);
    DeliverDeviceEvents();
    // The text differs from the "Not Connected" of a start without a panel.
    EXPECT_EQ(view_.text(kIdStatus), "Disconnected");
    EXPECT_EQ(view_.text(kIdSerialNumber), "(NONE)");
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(LampSet::Grey, lamp));
    for (const int id :
         {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg, kIdSliderAlt, kIdSliderVS, kIdSliderCrsR, kIdBrightnessSlider}) {
        EXPECT_EQ(view_.position(id), 8) << id;
        // The right course slider is disabled here as well, although a start without a panel
        // leaves it enabled.
        EXPECT_FALSE(view_.enabled(id)) << id;
    }
    for (const int id : kKnobLabels) EXPECT_FALSE(view_.enabled(id)) << id;
    EXPECT_FALSE(view_.enabled(kIdInstructions));
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "8");
    EXPECT_FALSE(view_.enabled(kIdBrightnessLabel));
}

TEST_F(UnitChangeTest, PullingTheFirstOfTwoLeavesTheTextsAndAddressesIndexZeroOnly) {
    const SimDeviceId first = AddPanel("zephal-v2.rec", [](SimDeviceModel& model) { model.serialNumber = "A"; });
    const SimDeviceId second = AddPanel("zephal-v1.rec", [](SimDeviceModel& model) { model.serialNumber = "B"; });
    StartDialog();
    bus().unplug(first);
    DeliverDeviceEvents();
    // Status and serial number still name the panel that was pulled; a removal rewrites them when
    // no panel is left.
    EXPECT_EQ(view_.text(kIdStatus), "Unit 1 FW: v2.00\n");
    EXPECT_EQ(view_.text(kIdSerialNumber), "A");

    // The remaining panel is unit 1; the count is 1, so only index 0, now
    // empty, is written. Its input is still handled.
    const size_t before = Fence(second, 1);
    // The switch word 0x3 lights lamps 0 and 1, which shows that input from index 1 still reaches
    // the dialog.
    Send(second, Steps(0, 0, 0, +1, 0, 0, 0x3));
    for (int lamp = 0; lamp < 2; ++lamp)
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(LampSet::Lit, lamp));
    // Brightness, LEDs and displays are the three kinds of output, and each is sent to indexes
    // below the count. With a count of 1 that never reaches index 1.
    view_.MoveSlider(kIdBrightnessSlider, 12);
    dialog_->OnTimer(kTimerBrightness);
    dialog_->OnAllOn();
    dialog_->OnUpdateAllDisplays();
    // The fence addresses index 1 directly, so its marker arrives; adjacent marker positions mean
    // no report came between them.
    EXPECT_EQ(Fence(second, 1), before + 1);  // nothing but the markers
}

TEST_F(UnitChangeTest, StartingWithoutAPanelThenPluggingOneSelectsUnitZero) {
    StartDialog();
    dialog_->OnUpdateAllDisplays();  // no unit selected: nothing to do
    EXPECT_TRUE(library_.textCalls().empty());
    const SimDeviceId panel = AddPanel();
    DeliverDeviceEvents();
    EXPECT_EQ(view_.text(kIdStatus), "Unit 1 FW v2.00\n");
    EXPECT_EQ(view_.text(kIdSerialNumber), "ZPH-000456");
    // Choosing the pattern and writing it are separate steps here; the update needs the unit that
    // the arrival selected.
    dialog_->On123Pattern();
    dialog_->OnUpdateAllDisplays();
    Fence(panel, 0);
    EXPECT_EQ(Shows(panel).displays[1], (std::array<uint8_t, 5>{0x06, 0x5B, 0x4F, 0x66, 0x6D}));
}

TEST_F(UnitChangeTest, ReplugRestoresTheDashPatternOnTheNextInput) {
    const SimDeviceId panel = AddPanel();
    StartDialog();
    Send(panel, Steps(0, 0, 0, +2, 0, 0));  // pattern 11 + 2 wraps to 0: blank
    Fence(panel, 0);
    EXPECT_EQ(Shows(panel).displays[1], (std::array<uint8_t, 5>{}));
    bus().unplug(panel);
    DeliverDeviceEvents();
    ASSERT_TRUE(bus().plug(panel));
    DeliverDeviceEvents();
    EXPECT_EQ(view_.text(kIdStatus), "Unit 1 FW v2.00\n");
    // Input sent before the library reads from the replugged panel could be lost, so the test
    // waits for its reader.
    ASSERT_TRUE(bus().waitForReader(panel, std::chrono::seconds(10)));
    // No knob turns in this report. Its arrival alone makes the dialog write the displays, and the
    // dashes show that the blank pattern chosen before the unplug was dropped.
    Send(panel, Steps(0, 0, 0, 0, 0, 0));
    Fence(panel, 0);
    EXPECT_EQ(Shows(panel).displays[1], (std::array<uint8_t, 5>{0x40, 0x40, 0x40, 0x40, 0x40}));
}

TEST_F(UnitChangeTest, EventsOfOtherDeviceTypesChangeNothing) {
    AddPanel();
    StartDialog();
    // These are copies, taken before the events, so the comparisons below see a change to any
    // text, enabled state or lamp.
    const auto texts = view_.texts;
    const auto disabled = view_.disabled;
    const auto lamps = view_.lamps;
    // Index 0 is that of the connected panel, so the event must be turned away by its device type;
    // otherwise the removal would bring up the no-unit look.
    EXPECT_EQ(dialog_->OnUnitChange(5, 0, QZDEV_EVENT_REMOVED), 1);
    EXPECT_EQ(dialog_->OnUnitChange(9, 0, QZDEV_EVENT_ARRIVED), 1);
    EXPECT_EQ(view_.texts, texts);
    EXPECT_EQ(view_.disabled, disabled);
    EXPECT_EQ(view_.lamps, lamps);
}

}  // namespace
}  // namespace zephalchk::test
