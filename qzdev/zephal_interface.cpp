// The flat functions of the autopilot panel. They may run on any thread,
// the input callback's read thread included: a slot is read atomically and
// a unit is never freed while a read thread runs, and the only lock taken
// beyond the panel's queue is the panel's own input lock, which no thread
// holds across a callback.
#include "qzdev.h"

#include "drivers/zephal_panel.h"
#include "library_state.h"

using qzdev::drivers::ZephalDevice;
using qzdev::drivers::ZephalDisplay;

namespace {

const qzdev::ProductRow& PanelRow() {
    static const qzdev::ProductRow& row = *qzdev::ProductRowForType(QZDEV_ZEPHAL_TYPE);
    return row;
}

// The panel in slot `index`, or null when the slot holds none.
ZephalDevice* PanelAt(int index) {
    return dynamic_cast<ZephalDevice*>(qzdev::Library().registry.At(PanelRow(), index));
}

// Runs `action` on the panel at `index`: 1 for an index outside the table,
// 3 for an empty slot, else what `action` answers.
template <class Action>
int WithPanel(int index, Action action) {
    if (index < 0 || index >= PanelRow().slots) return QZDEV_ERR_INDEX;
    ZephalDevice* panel = PanelAt(index);
    if (panel == nullptr) return QZDEV_ERR_NOT_CONNECTED;
    return action(*panel);
}

int SetText(int index, ZephalDisplay display, const char* text) {
    return WithPanel(index, [&](ZephalDevice& panel) { return panel.SetDisplayText(display, text); });
}

int SetSegments(int index, ZephalDisplay display, const uint8_t* segments) {
    return WithPanel(index, [&](ZephalDevice& panel) { return panel.SetDisplaySegments(display, segments); });
}

}  // namespace

extern "C" {

QZDEV_API int QZDEV_ZephalGetCount(void) {
    int count = 0;
    for (int i = 0; i < PanelRow().slots; ++i) {
        const ZephalDevice* panel = PanelAt(i);
        if (panel != nullptr && panel->connected()) ++count;
    }
    return count;
}

QZDEV_API int QZDEV_ZephalGetInputs(int unitIndex, int16_t* crsLDelta, int16_t* spdDelta, int16_t* hdgDelta,
                                    int16_t* altDelta, int16_t* vsDelta, int16_t* crsRDelta, uint32_t* switches) {
    return WithPanel(unitIndex, [&](ZephalDevice& panel) {
        return panel.ReadInputs(crsLDelta, spdDelta, hdgDelta, altDelta, vsDelta, crsRDelta, switches);
    });
}

QZDEV_API int QZDEV_ZephalSetLEDs(int unitIndex, uint32_t mask) {
    return WithPanel(unitIndex, [&](ZephalDevice& panel) { return panel.SetLEDs(mask); });
}

QZDEV_API int QZDEV_ZephalSetBrightness(int unitIndex, int level) {
    return WithPanel(unitIndex, [&](ZephalDevice& panel) { return panel.SetBrightness(level); });
}

QZDEV_API int QZDEV_ZephalSetCrsLText(int i, const char* text) { return SetText(i, ZephalDisplay::CrsL, text); }
QZDEV_API int QZDEV_ZephalSetSpdText(int i, const char* text) { return SetText(i, ZephalDisplay::Spd, text); }
QZDEV_API int QZDEV_ZephalSetHdgText(int i, const char* text) { return SetText(i, ZephalDisplay::Hdg, text); }
QZDEV_API int QZDEV_ZephalSetAltText(int i, const char* text) { return SetText(i, ZephalDisplay::Alt, text); }
QZDEV_API int QZDEV_ZephalSetVSText(int i, const char* text) { return SetText(i, ZephalDisplay::VS, text); }
QZDEV_API int QZDEV_ZephalSetCrsRText(int i, const char* text) { return SetText(i, ZephalDisplay::CrsR, text); }

QZDEV_API int QZDEV_ZephalSetCrsLSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::CrsL, s); }
QZDEV_API int QZDEV_ZephalSetSpdSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::Spd, s); }
QZDEV_API int QZDEV_ZephalSetHdgSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::Hdg, s); }
QZDEV_API int QZDEV_ZephalSetAltSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::Alt, s); }
QZDEV_API int QZDEV_ZephalSetVSSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::VS, s); }
QZDEV_API int QZDEV_ZephalSetCrsRSegs(int i, const uint8_t* s) { return SetSegments(i, ZephalDisplay::CrsR, s); }

}  // extern "C"
