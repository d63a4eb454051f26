// The autopilot panel's side of its reports, for the virtual panels of the
// simulate mode: what a panel shows after the output reports it received,
// and the input report a panel sends for knob steps and switches.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <vector>

#include "qzdev.h"

namespace zephalchk {

struct PanelOutputs {
    // Segment bytes of displays 1 to 6, first digit first (displays 1 and 6
    // use three of them).
    std::array<std::array<uint8_t, 5>, 6> displays{};
    uint32_t leds = 0;
    int brightness = -1;  // -1 until a brightness report came
};

// Digits of displays 1 to 6.
inline constexpr std::array<int, 6> kPanelDisplayDigits = {3, 5, 5, 5, 5, 3};

// Applies one report (report ID first, as sent; a panel of version 2.00 and
// later receives 8-byte output reports whose trailing bytes it ignores).
// False, changing nothing, for a report that is none of the panel's output
// reports or too short for its report ID.
bool ApplyPanelReport(PanelOutputs& outputs, std::span<const uint8_t> report);

// The 8-byte input report (ID 1) carrying the step counts (each kept to -8
// to +7) and the switch word.
std::vector<uint8_t> MakePanelInputReport(const ZephalInputState& input);

}  // namespace zephalchk
