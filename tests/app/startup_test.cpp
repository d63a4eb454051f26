// Start-up and shutdown of the panel check's dialog: the no-unit and
// units-present looks, the status texts, the failed library start, the
// command menu, and what the panels are sent on the way out.
#include <gtest/gtest.h>

#include "app/dialog_fixture.h"
#include "control_ids.h"
#include "program_state.h"

namespace zephalchk::test {
namespace {

constexpr std::array<uint8_t, 5> kDashes = {0x40, 0x40, 0x40, 0x40, 0x40};
// Displays 0 and 5 have three digits, so their last two bytes stay zero; displays 1 to 4 use all
// five.
constexpr std::array<uint8_t, 5> kDashes3 = {0x40, 0x40, 0x40, 0, 0};

using StartupTest = DialogTest;

TEST_F(StartupTest, WithoutPanelShowsTheNoUnitLook) {
    StartDialog();
    EXPECT_EQ(view_.text(kIdStatus), "Not Connected");
    EXPECT_EQ(view_.text(kIdSerialNumber), "(NONE)");
    // The pair holds the picture set and the lamp's number, so a lamp drawn with the right colour
    // but another lamp's picture fails too.
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(LampSet::Grey, lamp)) << lamp;
    EXPECT_EQ(view_.text(kIdBrightnessLabel), "8");
    EXPECT_FALSE(view_.enabled(kIdBrightnessLabel));
    EXPECT_FALSE(view_.enabled(kIdBrightnessSlider));
    EXPECT_TRUE(view_.enabled(kIdSliderCrsR));  // left enabled at start-up
    for (const int id : {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg, kIdSliderAlt, kIdSliderVS})
        EXPECT_FALSE(view_.enabled(id)) << id;
    // Range and position are set even on the disabled sliders, so a slider that wakes later
    // already stands at 8 within 0 to 15.
    for (const int id :
         {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg, kIdSliderAlt, kIdSliderVS, kIdSliderCrsR, kIdBrightnessSlider}) {
        EXPECT_EQ(view_.sliders[id].minimum, 0);
        EXPECT_EQ(view_.sliders[id].maximum, 15);
        EXPECT_EQ(view_.position(id), 8) << id;
    }
    EXPECT_TRUE(view_.isChecked(kIdTrackSwitches));
    EXPECT_EQ(view_.timers, (std::vector<std::pair<int, int>>{{1, 100}}));
    // Asserted rather than expected, because the lines below index the menu and would read past
    // the end of a shorter one.
    ASSERT_EQ(view_.menu.size(), 2u);
    EXPECT_EQ(view_.menu[0].command, 0);
    EXPECT_EQ(view_.menu[1].command, 16);
    EXPECT_EQ(view_.menu[1].text, "&About ZephalChk ...");
    EXPECT_TRUE(view_.iconSet);
    EXPECT_EQ(view_.lampSetsLoaded.size(), 3u);
    // Both callbacks are registered once even with no panel present; without them a panel plugged
    // in later would go unnoticed.
    EXPECT_EQ(library_.inputRegistrations, 1);
    EXPECT_EQ(library_.changeRegistrations, 1);
}

// Lamp n sits in column n % 12 and row n / 12, with a pitch of 25 and a side of 16. Lamp 13 is in
// column 1, row 1: left 120 + 25 = 145, top 320 + 25 = 345. Lamp 23 is in the same row, so its
// bottom is 345 + 16 = 361.
TEST_F(StartupTest, LampsSitInTwoRowsOfTwelve) {
    StartDialog();
    EXPECT_EQ(view_.lampRects[0].left, 120);
    EXPECT_EQ(view_.lampRects[0].top, 320);
    EXPECT_EQ(view_.lampRects[0].right, 136);
    EXPECT_EQ(view_.lampRects[0].bottom, 336);
    EXPECT_EQ(view_.lampRects[11].left, 120 + 25 * 11);
    EXPECT_EQ(view_.lampRects[13].left, 145);
    EXPECT_EQ(view_.lampRects[13].top, 345);
    EXPECT_EQ(view_.lampRects[23].bottom, 361);
}

struct StatusCase {
    const char* name;
    // The high byte is the major number and the low byte the minor one, each printed in decimal
    // with the minor padded to two digits: 0x0110 gives v1.16, not v1.10.
    uint16_t version;
    // Without a value the panel reports no serial number and the dialog shows "(NONE)".
    std::optional<std::string> serial;
    const char* status;
    const char* serialText;
};

class StartupStatusTest : public DialogTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(StartupStatusTest, ShowsTheFirstPanelsVersionAndSerial) {
    const StatusCase& row = GetParam();
    // The model is edited as the panel is added, before the dialog starts, because version and
    // serial number are read during start-up.
    AddPanel("zephal-v2.rec", [&](SimDeviceModel& model) {
        model.versionNumber = row.version;
        model.serialNumber = row.serial;
    });
    StartDialog();
    EXPECT_EQ(view_.text(kIdStatus), row.status);
    EXPECT_EQ(view_.text(kIdSerialNumber), row.serialText);
}

INSTANTIATE_TEST_SUITE_P(Versions, StartupStatusTest,
                         ::testing::Values(StatusCase{"v2_03_no_serial", 0x0203, std::nullopt, "Unit 1 FW: v2.03\n",
                                                      "(NONE)"},
                                           StatusCase{"v1_16", 0x0110, "ZPH-1", "Unit 1 FW: v1.16\n", "ZPH-1"},
                                           StatusCase{"v1_02_latin1_serial", 0x0102,
                                                      "N\xB0"
                                                      "7",
                                                      "Unit 1 FW: v1.02\n", "N\u00B07"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StartupTest, PanelsPresentGetDashesAndBrightnessAndTheControlsWake) {
    const SimDeviceId first = AddPanel("zephal-v2.rec");
    const SimDeviceId second = AddPanel("zephal-v1.rec");
    StartDialog();
    for (const SimDeviceId panel : {first, second}) {
        // Six dash writes and brightness 8, then the LED copy of unit 0's switches.
        WaitForReports(panel, 7);
        // Seven is the count both panels reach; the LED copy, an eighth report, goes to unit 0
        // alone, so waiting for eight would hang on the second panel.
        const PanelOutputs shown = Shows(panel);
        EXPECT_EQ(shown.displays[0], kDashes3);
        for (size_t d = 1; d <= 4; ++d) EXPECT_EQ(shown.displays[d], kDashes) << d;
        EXPECT_EQ(shown.displays[5], kDashes3);
        EXPECT_EQ(shown.brightness, 8);
    }
    for (const int id : kKnobLabels) EXPECT_TRUE(view_.enabled(id)) << id;
    EXPECT_TRUE(view_.enabled(kIdInstructions));
    EXPECT_TRUE(view_.enabled(kIdBrightnessSlider));
    EXPECT_TRUE(view_.enabled(kIdBrightnessLabel));
    EXPECT_FALSE(view_.enabled(kIdSliderCrsL));  // knob sliders wake with the first change event
    // Dark means a unit is there and the switch is open; Grey is kept for the dialog without a
    // unit.
    for (int lamp = 0; lamp < kLampCount; ++lamp)
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(LampSet::Dark, lamp)) << lamp;

    // Brightness 8 went once at start-up, and goes again on the first tick.
    const auto brightnessReports = [&](SimDeviceId panel) {
        // A brightness report is the id 14 followed by the level; each match adds one to the
        // count.
        size_t n = 0;
        for (const auto& report : Reports(panel)) n += report == std::vector<uint8_t>{14, 8};
        return n;
    };
    // The fence sends a marker and waits for it, so brightness writes queued earlier have arrived
    // before they are counted. Without it a count of 1 could just mean that a second report was
    // still on its way.
    Fence(first, 0);
    EXPECT_EQ(brightnessReports(first), 1u);
    // The slider has not moved, yet this first tick sends 8 again: the start-up write does not
    // count as the level last applied by the timer.
    dialog_->OnTimer(kTimerBrightness);
    Fence(first, 0);
    EXPECT_EQ(brightnessReports(first), 2u);
}

// The last two bytes of the feature reply carry switch bits 15 to 0, high byte first: 0x20, 0x01
// is 0x2001, which is bits 13 and 0. No input report is sent, so lamps and LEDs can get this word
// from the reply alone.
TEST_F(StartupTest, SwitchesClosedAtStartLightTheirLampsAndLeds) {
    const SimDeviceId panel = AddPanel("zephal-v2.rec", [](SimDeviceModel& model) {
        // The state at open: switch bits 0 and 13.
        model.featureReplies[16] = {0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x20, 0x01};
    });
    StartDialog();
    for (int lamp = 0; lamp < kLampCount; ++lamp) {
        const LampSet expected = lamp == 0 || lamp == 13 ? LampSet::Lit : LampSet::Dark;
        EXPECT_EQ(view_.lamps[static_cast<size_t>(lamp)], std::make_pair(expected, lamp)) << lamp;
    }
    // Six displays, the brightness and then the LED copy make eight; stopping at seven could read
    // the LEDs before their report came.
    WaitForReports(panel, 8);
    EXPECT_EQ(Shows(panel).leds, 0x2001u);
}

TEST_F(StartupTest, FailedLibraryStartShowsOnlyTheMessageAndQuits) {
    // A panel is plugged in so that the check for no received reports at the end has something to
    // prove.
    const SimDeviceId panel = AddPanel();
    library_.initResult = 1;
    StartDialog();
    // The whole list is compared, so a second message would fail the test as well.
    EXPECT_EQ(view_.messages, std::vector<std::string>{"QZDEV_Init() returned error!! QZDEV API not initialized."});
    EXPECT_EQ(view_.quitCode, -1);
    EXPECT_EQ(library_.inputRegistrations, 0);
    EXPECT_EQ(library_.changeRegistrations, 0);
    EXPECT_TRUE(view_.timers.empty());
    // The shutdown then leaves the library alone.
    dialog_->OnDestroy();
    EXPECT_EQ(library_.closes, 0);
    EXPECT_TRUE(bus().received(panel).empty());
}

// The low four bits are cleared before the comparison: 16 | 3 is 19, which becomes 16 again and
// runs the dialog. A false result hands the command on, which close and move need to keep working.
TEST_F(StartupTest, AboutCommandRunsTheAboutDialogAndOthersAreLeftToTheToolkit) {
    StartDialog();
    EXPECT_TRUE(dialog_->OnSysCommand(16));
    EXPECT_TRUE(dialog_->OnSysCommand(16 | 0x3));  // the low four bits are the toolkit's
    EXPECT_FALSE(dialog_->OnSysCommand(0xF060));   // close
    EXPECT_FALSE(dialog_->OnSysCommand(0xF010));   // move
    EXPECT_EQ(view_.aboutRuns, 2);
}

// The blanking of every connected panel at shutdown: the six displays, then
// the LEDs off, before the library closes.
class ShutdownTest : public DialogTest, public ::testing::WithParamInterface<bool> {};

TEST_P(ShutdownTest, BlanksEveryPanelAndSwitchesItsLedsOff) {
    const bool tenTimes = GetParam();
    const SimDeviceId first = AddPanel("zephal-v2.rec");
    const SimDeviceId second = AddPanel("zephal-v1.rec");
    StartDialog();
    // The box is set first and its handler called after, in the order a click produces.
    view_.SetCheck(kIdTenTimes, tenTimes);
    dialog_->OnTenTimesWrites();
    Send(first, Switches(0x30));  // LEDs of unit 0 on
    // Fence returns the index of its marker among the panel's reports, so one more is where the
    // shutdown's reports begin.
    const size_t before[2] = {Fence(first, 0) + 1, Fence(second, 1) + 1};
    // Sends that fail are retried a write pass later: the queues back up.
    qzdev::platform::sim::SimFaults slow;
    slow.sendFailures = 5;
    bus().setFaults(first, slow);
    bus().setFaults(second, slow);

    dialog_->OnDestroy();
    // No fence follows OnDestroy: the reports read below must already have been delivered when it
    // returns, despite the failed sends.
    EXPECT_EQ(library_.closes, 1);
    // The first byte is the report id, one odd number per display from 3 to 13; the first and last
    // displays take three digit bytes, the others five.
    const std::vector<std::vector<uint8_t>> blanks = {{3, 0, 0, 0},       {5, 0, 0, 0, 0, 0},  {7, 0, 0, 0, 0, 0},
                                                      {9, 0, 0, 0, 0, 0}, {11, 0, 0, 0, 0, 0}, {13, 0, 0, 0}};
    const size_t repeat = tenTimes ? 10 : 1;
    std::vector<std::vector<uint8_t>> expected;
    // The repeat applies to each display in turn, not to the whole round: ten writes of display 0,
    // then ten of display 1. That makes 61 reports with the box checked and 7 without, as the LED
    // report goes once either way.
    for (const auto& blank : blanks) expected.insert(expected.end(), repeat, blank);
    expected.push_back({15, 0, 0, 0, 0});
    const SimDeviceId panels[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
        const auto reports = Reports(panels[i]);
        // Every blank write reaches the panel, even those that found its queue full.
        const std::vector<std::vector<uint8_t>> tail(reports.begin() + static_cast<std::ptrdiff_t>(before[i]),
                                                     reports.end());
        // Comparing the full tail also fails on a lost, reordered or extra report, including one
        // after the LEDs go off.
        EXPECT_EQ(tail, expected) << "panel " << i;
        EXPECT_EQ(Shows(panels[i]).leds, 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(WritesEach, ShutdownTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "TenTimes" : "Once"; });

}  // namespace
}  // namespace zephalchk::test
