// Texts of the panel check that its logic shows or passes on.
#pragma once

namespace zephalchk {

inline constexpr const char* kProgramName = "ZephalChk";
inline constexpr const char* kMainCaption = "Tarvex QZ-ZEPHAL -- Panel Check";
inline constexpr const char* kAboutCaption = "About ZephalChk";
inline constexpr const char* kAboutTitleText = "ZephalChk -- Test Program for Zephal\nVersion 2.0, build 1";
inline constexpr const char* kAboutNoticeText = "Copyright (C) Tarvex.\nFor testing QZ-ZEPHAL panels.";

// Text 101: the About command of the window's menu ("&" marks the mnemonic).
inline constexpr const char* kAboutMenuText = "&About ZephalChk ...";

inline constexpr const char* kInitFailedText = "QZDEV_Init() returned error!! QZDEV API not initialized.";

// Status texts of control 1031 (the unit texts are made where they are shown).
inline constexpr const char* kStatusNotConnected = "Not Connected";
inline constexpr const char* kStatusDisconnected = "Disconnected";
inline constexpr const char* kNoSerialNumber = "(NONE)";

}  // namespace zephalchk
