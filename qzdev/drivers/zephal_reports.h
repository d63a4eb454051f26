// The autopilot panel's output reports: one per display, the LED report and
// the brightness report. Byte 0 is the report ID; lengths include it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qzdev::drivers {

enum class ZephalDisplay { CrsL, Spd, Hdg, Alt, VS, CrsR };

struct ZephalDisplayReport {
    uint8_t reportId;
    uint8_t segmentCount;  // digits of the display; the report is one byte longer
};

// Indexed by ZephalDisplay.
inline constexpr std::array<ZephalDisplayReport, 6> kZephalDisplays{{
    {3, 3},   // COURSE left
    {5, 5},   // IAS/MACH
    {7, 5},   // HEADING
    {9, 5},   // ALTITUDE
    {11, 5},  // VERT SPEED
    {13, 3},  // COURSE right
}};
inline constexpr size_t kZephalMaxSegments = 5;

inline constexpr uint8_t kZephalBrightnessReportId = 14;
inline constexpr uint8_t kZephalLedReportId = 15;

constexpr const ZephalDisplayReport& DisplayReportOf(ZephalDisplay display) {
    return kZephalDisplays[static_cast<size_t>(display)];
}

// The display's report with the caller's segment bytes (as many as the
// display has digits), unchanged; null segments give a blank display.
// These allocate; they throw std::bad_alloc when memory runs out.
std::vector<uint8_t> MakeDisplayReport(ZephalDisplay display, const uint8_t* segments);
// Report 15: the LED mask, most significant byte first.
std::vector<uint8_t> MakeLedReport(uint32_t mask);
// Report 14: the four lowest bits of the level.
std::vector<uint8_t> MakeBrightnessReport(int level);

}  // namespace qzdev::drivers
