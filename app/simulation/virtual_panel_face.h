// What a virtual panel window shows, whichever toolkit draws it: its title,
// the displays with the knob below each, and the switches.
#pragma once

#include <array>
#include <string>

#include "simulated_panels.h"

namespace zephalchk {

struct PanelKnob {
    const char* name;
    int digits;  // of the display above it
};
// Displays and the knob below each, in the order of the input record.
inline constexpr std::array<PanelKnob, 6> kPanelKnobs = {
    {{"COURSE L", 3}, {"IAS/MACH", 5}, {"HEADING", 5}, {"ALTITUDE", 5}, {"VERT SPEED", 5}, {"COURSE R", 3}}};
inline constexpr int kPanelSwitches = 32;

// "Virtual panel 1 - <name> - S/N <serial> - v2.00"; `number` counts from 1.
std::string VirtualPanelTitle(const SimulatedPanels::Panel& panel, int number);

}  // namespace zephalchk
