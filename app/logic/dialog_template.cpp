/*
 * Holds the control tables of two dialogs as constants fixed at compile time, and answers which
 * controls the Tab key visits. Each DialogTemplate keeps only a span over its table, so the tables
 * must live as long as the templates; being namespace constants, both last for the whole run. The
 * order of the table entries carries meaning: FirstTabStop walks it to find the control that gets
 * the focus first.
 */
#include "dialog_template.h"

#include <array>

#include "control_ids.h"
#include "texts.h"

namespace zephalchk {

namespace {

using K = ControlKind;

// The array takes its size from the list, so an entry can be added without a count, but its
// position sets its place in the tab order. Track Switches, for one, comes after Exit although it
// is placed below All On and All Off. A trailing true asks for ticks on both sides, which the knob
// sliders have and the brightness slider does not. With the default base units the first button,
// at {29, 28, 76, 14}, covers pixels 44 to 158 across and 46 to 69 down.
constexpr std::array kMainControls = {
    ControlTemplate{kNoId, K::GroupBox, "Dials/Displays", {3, 7, 362, 165}},
    ControlTemplate{kIdPattern123, K::PushButton, "\"123 ...\" Pattern", {29, 28, 76, 14}},
    ControlTemplate{kIdPatternDashes, K::PushButton, "Dashes Pattern", {113, 28, 76, 14}},
    ControlTemplate{kIdUpdateAllDisplays, K::PushButton, "Update All Displays", {271, 28, 76, 14}},
    ControlTemplate{kIdTenTimes, K::CheckBox, "10x Display Writes", {275, 15, 72, 10}},
    ControlTemplate{kIdEditCrsL, K::Edit, "", {27, 51, 40, 14}},
    ControlTemplate{kIdEditSpd, K::Edit, "", {81, 51, 40, 14}},
    ControlTemplate{kIdEditHdg, K::Edit, "", {141, 51, 40, 14}},
    ControlTemplate{kIdEditAlt, K::Edit, "", {199, 51, 40, 14}},
    ControlTemplate{kIdEditVS, K::Edit, "", {253, 51, 40, 14}},
    ControlTemplate{kIdEditCrsR, K::Edit, "", {307, 51, 40, 14}},
    ControlTemplate{kIdSliderCrsL, K::SliderHorizontal, "", {17, 79, 55, 29}, true},
    ControlTemplate{kIdSliderSpd, K::SliderHorizontal, "", {74, 79, 55, 29}, true},
    ControlTemplate{kIdSliderHdg, K::SliderHorizontal, "", {135, 79, 55, 29}, true},
    ControlTemplate{kIdSliderAlt, K::SliderHorizontal, "", {194, 79, 55, 29}, true},
    ControlTemplate{kIdSliderVS, K::SliderVertical, "", {259, 67, 29, 49}, true},
    ControlTemplate{kIdSliderCrsR, K::SliderHorizontal, "", {300, 79, 55, 29}, true},
    ControlTemplate{kIdLabelCrsL, K::CenteredText, "COURSE Left", {24, 122, 49, 8}},
    ControlTemplate{kIdLabelSpd, K::CenteredText, "IAS/MACH", {84, 122, 38, 8}},
    ControlTemplate{kIdLabelHdg, K::CenteredText, "HEADING", {142, 122, 45, 8}},
    ControlTemplate{kIdLabelAlt, K::CenteredText, "ALTITUDE", {200, 122, 42, 8}},
    ControlTemplate{kIdLabelVS, K::CenteredText, "VERT\nSPEED", {253, 120, 46, 16}},
    ControlTemplate{kIdLabelCrsR, K::CenteredText, "COURSE Right", {306, 122, 52, 8}},
    ControlTemplate{kIdInstructions,
                    K::CenteredText,
                    "Turn the COURSE, HEADING, or IAS/MACH knobs to select digits.\n"
                    "Move VERT SPEED wheel or turn ALTITUDE knob to cycle through display patterns.",
                    {54, 145, 277, 18}},
    ControlTemplate{kNoId, K::GroupBox, "Switches", {4, 177, 362, 71}},
    ControlTemplate{kIdBacklight, K::CheckBox, "Panel Backlight", {291, 185, 68, 10}},
    ControlTemplate{kNoId,
                    K::CenteredText,
                    "Push all buttons, move toggles && DISENGAGE bar up/down to test switches.",
                    {54, 230, 265, 8}},
    ControlTemplate{kNoId, K::GroupBox, "Brightness", {4, 252, 145, 50}},
    ControlTemplate{kNoId, K::GroupBox, "LEDs", {154, 252, 107, 50}},
    ControlTemplate{kIdBrightnessSlider, K::SliderHorizontal, "", {17, 267, 100, 24}},
    ControlTemplate{kIdBrightnessLabel, K::CenteredText, "---", {123, 277, 15, 8}},
    ControlTemplate{kIdAllOn, K::RadioButton, "All On", {168, 264, 67, 10}},
    ControlTemplate{kIdAllOff, K::RadioButton, "All Off", {168, 276, 67, 10}},
    ControlTemplate{kIdExit, K::DefaultPushButton, "Exit", {285, 254, 50, 14}},
    ControlTemplate{kIdStatus, K::CenteredText, "Not Connected", {275, 273, 71, 8}},
    ControlTemplate{kIdTrackSwitches, K::RadioButton, "Track Switches", {168, 288, 67, 10}},
    ControlTemplate{kNoId, K::CenteredText, "S/N:", {285, 287, 17, 8}},
    ControlTemplate{kIdSerialNumber, K::CenteredText, "(NONE)", {306, 287, 40, 8}},
};

// OK reuses the id of the main dialog's Exit button and is the sole entry here that Tab reaches.
constexpr std::array kAboutControls = {
    ControlTemplate{kNoId, K::Icon, "", {31, 47, 21, 20}},
    ControlTemplate{kNoId, K::CenteredText, kAboutTitleText, {84, 39, 132, 18}},
    ControlTemplate{kNoId, K::CenteredText, kAboutNoticeText, {77, 63, 148, 18}},
    ControlTemplate{kIdExit, K::DefaultPushButton, "OK", {223, 93, 50, 14}},
};

// The closing true marks the main window. At the default base units the client area is 560 by 502
// pixels.
constexpr DialogTemplate kMainDialog{kMainCaption, 373, 309, "MS Sans Serif", 8, kMainControls, true};
constexpr DialogTemplate kAboutDialog{kAboutCaption, 292, 124, "MS Sans Serif", 8, kAboutControls};

}  // namespace

bool IsTabStop(ControlKind kind) {
    switch (kind) {
    case K::GroupBox:
    case K::CenteredText:
    case K::Icon: return false;
    // A kind added to ControlKind counts as a tab stop unless it is listed above.
    default: return true;
    }
}

// For the main dialog this passes over the Dials/Displays group box and returns kIdPattern123; for
// the About dialog it returns kIdExit.
int FirstTabStop(const DialogTemplate& dialog) {
    for (const ControlTemplate& control : dialog.controls)
        if (IsTabStop(control.kind)) return control.id;
    return kNoId;
}

const DialogTemplate& MainDialogTemplate() { return kMainDialog; }
const DialogTemplate& AboutDialogTemplate() { return kAboutDialog; }

}  // namespace zephalchk
