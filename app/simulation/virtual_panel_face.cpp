/*
 * Builds the window title of a virtual panel from its number, name, serial number and version.
 */
#include "virtual_panel_face.h"

#include <cstdio>

namespace zephalchk {

std::string VirtualPanelTitle(const SimulatedPanels::Panel& panel, int number) {
    char version[16];
    // High byte, then low byte in decimal: 0x0205 gives "2.05".
    std::snprintf(version, sizeof version, "%d.%02d", panel.versionNumber >> 8, panel.versionNumber & 0xFF);
    std::string title = "Virtual panel " + std::to_string(number) + " - " + panel.name;
    if (!panel.serialNumber.empty()) title += " - S/N " + panel.serialNumber;
    return title + " - v" + version;
}

}  // namespace zephalchk
