/*
 * Passes the panel check's calls straight to the C library and hands each result code back
 * unchanged, keeping no state of its own. The display writers do a little more: the library has
 * one function per display, so a table for text and one for segments turn the display number into
 * the function to call.
 */
#include "panel_library.h"

namespace zephalchk {

namespace {

using TextFunction = int (*)(int, const char*);
using SegsFunction = int (*)(int, const uint8_t*);

// Entry n serves display n + 1, so the order must stay that of the display numbers; two swapped
// entries would still compile and write to the wrong display.
constexpr TextFunction kTextFunctions[kDisplayCount] = {QZDEV_ZephalSetCrsLText, QZDEV_ZephalSetSpdText,
                                                        QZDEV_ZephalSetHdgText,  QZDEV_ZephalSetAltText,
                                                        QZDEV_ZephalSetVSText,   QZDEV_ZephalSetCrsRText};

// Same order as the text table, since both are indexed with display - 1.
constexpr SegsFunction kSegsFunctions[kDisplayCount] = {QZDEV_ZephalSetCrsLSegs, QZDEV_ZephalSetSpdSegs,
                                                        QZDEV_ZephalSetHdgSegs,  QZDEV_ZephalSetAltSegs,
                                                        QZDEV_ZephalSetVSSegs,   QZDEV_ZephalSetCrsRSegs};

// Guards both table lookups: display 0 would read index -1 and display 7 index 6, both outside the
// six entries.
bool IsDisplay(int display) { return display >= 1 && display <= kDisplayCount; }

}  // namespace

int QzdevPanelLibrary::Init(void* instanceHandle) { return QZDEV_Init(instanceHandle); }
int QzdevPanelLibrary::Close() { return QZDEV_Close(); }

int QzdevPanelLibrary::GetDeviceInfo(int deviceType, int unitIndex, DeviceInfo* info) {
    return QZDEV_GetDeviceInfo(deviceType, unitIndex, info);
}

int QzdevPanelLibrary::SetInputCallback(QZDEV_InputCallback callback) { return QZDEV_SetInputCallback(callback); }

int QzdevPanelLibrary::SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) {
    return QZDEV_SetDeviceChangeCallback(callback);
}

int QzdevPanelLibrary::EventDescriptor() { return QZDEV_GetEventDescriptor(); }
int QzdevPanelLibrary::HandleEvents() { return QZDEV_HandleEvents(); }
int QzdevPanelLibrary::ZephalGetCount() { return QZDEV_ZephalGetCount(); }

int QzdevPanelLibrary::ZephalGetInputs(int unitIndex, int16_t* crsL, int16_t* spd, int16_t* hdg, int16_t* alt,
                                       int16_t* vs, int16_t* crsR, uint32_t* switches) {
    return QZDEV_ZephalGetInputs(unitIndex, crsL, spd, hdg, alt, vs, crsR, switches);
}

int QzdevPanelLibrary::ZephalSetLEDs(int unitIndex, uint32_t mask) { return QZDEV_ZephalSetLEDs(unitIndex, mask); }

int QzdevPanelLibrary::ZephalSetBrightness(int unitIndex, int level) {
    return QZDEV_ZephalSetBrightness(unitIndex, level);
}

// Display 4 takes entry 3, the altitude function; display 0 or 7 gives QZDEV_ERR_INDEX without a
// library call.
int QzdevPanelLibrary::ZephalSetText(int display, int unitIndex, const char* text) {
    return IsDisplay(display) ? kTextFunctions[display - 1](unitIndex, text) : QZDEV_ERR_INDEX;
}

int QzdevPanelLibrary::ZephalSetSegs(int display, int unitIndex, const uint8_t* segments) {
    return IsDisplay(display) ? kSegsFunctions[display - 1](unitIndex, segments) : QZDEV_ERR_INDEX;
}

}  // namespace zephalchk
