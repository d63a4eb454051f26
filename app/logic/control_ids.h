// Numeric ids of the main dialog's controls, as its template gives them.
#pragma once

namespace zephalchk {

inline constexpr int kNoId = -1;  // group boxes and fixed texts

// Command id of "Exit", the default push button.
inline constexpr int kIdExit = 1;

inline constexpr int kIdInstructions = 1000;

// Knob indicator sliders, in the order of the input record's step counts.
inline constexpr int kIdSliderCrsL = 1002;
inline constexpr int kIdSliderVS = 1003;
inline constexpr int kIdSliderAlt = 1004;
inline constexpr int kIdSliderHdg = 1005;
inline constexpr int kIdSliderCrsR = 1006;
inline constexpr int kIdSliderSpd = 1012;

inline constexpr int kIdLabelCrsL = 1016;
inline constexpr int kIdLabelHdg = 1017;
inline constexpr int kIdLabelSpd = 1018;
inline constexpr int kIdLabelVS = 1019;
inline constexpr int kIdLabelAlt = 1020;
inline constexpr int kIdLabelCrsR = 1021;

inline constexpr int kIdBrightnessSlider = 1023;
inline constexpr int kIdBrightnessLabel = 1024;
inline constexpr int kIdStatus = 1031;
inline constexpr int kIdBacklight = 1032;

// Edit boxes of displays 1 to 6.
inline constexpr int kIdEditCrsL = 1033;
inline constexpr int kIdEditSpd = 1034;
inline constexpr int kIdEditHdg = 1035;
inline constexpr int kIdEditAlt = 1036;
inline constexpr int kIdEditVS = 1037;
inline constexpr int kIdEditCrsR = 1038;

inline constexpr int kIdUpdateAllDisplays = 1039;
inline constexpr int kIdPattern123 = 1040;
inline constexpr int kIdPatternDashes = 1041;
inline constexpr int kIdTrackSwitches = 1042;
inline constexpr int kIdAllOn = 1043;
inline constexpr int kIdAllOff = 1044;
inline constexpr int kIdSerialNumber = 1045;
inline constexpr int kIdTenTimes = 1046;

// The six knob sliders in the order of the input record's step counts
// (COURSE left, IAS/MACH, HEADING, ALTITUDE, VERT SPEED, COURSE right).
inline constexpr int kKnobSliders[6] = {kIdSliderCrsL, kIdSliderSpd, kIdSliderHdg,
                                        kIdSliderAlt,  kIdSliderVS,  kIdSliderCrsR};
// The six knob labels, 1016 to 1021.
inline constexpr int kKnobLabels[6] = {kIdLabelCrsL, kIdLabelHdg, kIdLabelSpd, kIdLabelVS, kIdLabelAlt, kIdLabelCrsR};
// Edit boxes of displays 1 to 6.
inline constexpr int kDisplayEdits[6] = {kIdEditCrsL, kIdEditSpd, kIdEditHdg, kIdEditAlt, kIdEditVS, kIdEditCrsR};

// The command of the About item (text 101).
inline constexpr int kCommandAbout = 16;
// The brightness timer.
inline constexpr int kTimerBrightness = 1;
inline constexpr int kTimerPeriodMs = 100;

}  // namespace zephalchk
