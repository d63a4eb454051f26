/*
 * Exercises the panel's output calls with fixed arguments and renders its stored input as one line
 * of text, so that results from separate runs can be compared as plain values.
 */
#include "zephal_calls.h"

#include <cstdio>

#include "qzdev.h"

namespace qzdev::vmtest {

std::vector<OutputCall> DriveZephalOutputs(int index) {
    static const uint8_t kSpd[5] = {0x3F, 0x06, 0x5B, 0x4F, 0x66};
    static const uint8_t kCrsR[3] = {0x01, 0x02, 0x84};
    // Braced initializers are evaluated left to right, so the calls are made in the order listed.
    return {
        {"SetLEDs", QZDEV_ZephalSetLEDs(index, kZephalLedMask)},
        {"SetBrightness", QZDEV_ZephalSetBrightness(index, kZephalBrightness)},
        {"SetCrsLText", QZDEV_ZephalSetCrsLText(index, "1.2")},
        {"SetSpdSegs", QZDEV_ZephalSetSpdSegs(index, kSpd)},
        {"SetHdgText", QZDEV_ZephalSetHdgText(index, "HDG")},
        {"SetAltText", QZDEV_ZephalSetAltText(index, "-1234")},
        {"SetVSText", QZDEV_ZephalSetVSText(index, "12.5")},
        {"SetCrsRSegs", QZDEV_ZephalSetCrsRSegs(index, kCrsR)},
    };
}

std::string ReadZephalInputs(int index) {
    int16_t steps[6] = {};
    uint32_t switches = 0;
    const int result =
        QZDEV_ZephalGetInputs(index, &steps[0], &steps[1], &steps[2], &steps[3], &steps[4], &steps[5], &switches);
    if (result != QZDEV_OK) return "result " + std::to_string(result);
    // Six steps at -32768 and eight hex digits make 86 characters, so the buffer holds any result.
    char text[128];
    std::snprintf(text, sizeof text, "crsL=%d spd=%d hdg=%d alt=%d vs=%d crsR=%d switches=0x%08x", steps[0], steps[1],
                  steps[2], steps[3], steps[4], steps[5], switches);
    return text;
}

}  // namespace qzdev::vmtest
