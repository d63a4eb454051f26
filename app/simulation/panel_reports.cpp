/*
 * Translates between raw report bytes and panel state in both directions. Output reports are told
 * apart by their first byte and update the displays, the LED mask or the brightness; knob steps
 * and switches are packed into a fixed 8-byte input report. Neither direction keeps state of its
 * own, so the caller owns the PanelOutputs and any locking.
 */
#include "panel_reports.h"

#include <algorithm>

namespace zephalchk {

namespace {

constexpr uint8_t kInputReportId = 1;
constexpr uint8_t kBrightnessReportId = 14;
constexpr uint8_t kLedReportId = 15;
constexpr size_t kLedReportLength = 5;         // ID + 4 mask bytes
constexpr size_t kBrightnessReportLength = 2;  // ID + level

// Display (0 to 5) of a display report ID, -1 for another ID.
int DisplayOf(uint8_t reportId) {
    constexpr uint8_t kIds[6] = {3, 5, 7, 9, 11, 13};
    for (int d = 0; d < 6; ++d)
        if (kIds[d] == reportId) return d;
    return -1;
}

// Clamping comes before masking, or a large turn would change direction: 12 is sent as 7, where
// its bare low four bits would read as -4. A step of -3 becomes 0xD.
uint8_t Nibble(int16_t steps) { return static_cast<uint8_t>(std::clamp<int>(steps, -8, 7) & 0x0F); }

}  // namespace

bool ApplyPanelReport(PanelOutputs& outputs, std::span<const uint8_t> report) {
    if (report.empty()) return false;
    const uint8_t id = report[0];
    if (const int display = DisplayOf(id); display >= 0) {
        const auto digits = static_cast<size_t>(kPanelDisplayDigits[static_cast<size_t>(display)]);
        if (report.size() < 1 + digits) return false;  // the last segment byte is report[digits]
        auto& segments = outputs.displays[static_cast<size_t>(display)];
        // A three-digit display fills only the first three of the five bytes; the others stay 0.
        segments.fill(0);
        std::copy_n(report.begin() + 1, digits, segments.begin());
        return true;
    }
    if (id == kLedReportId) {
        if (report.size() < kLedReportLength) return false;  // mask bytes 1 to 4
        // The first mask byte is the highest: 01 00 00 02 gives 0x01000002.
        outputs.leds = static_cast<uint32_t>(report[1]) << 24 | static_cast<uint32_t>(report[2]) << 16 |
                       static_cast<uint32_t>(report[3]) << 8 | report[4];
        return true;
    }
    if (id == kBrightnessReportId) {
        if (report.size() < kBrightnessReportLength) return false;  // level in byte 1
        outputs.brightness = report[1] & 0x0F;
        return true;
    }
    return false;
}

std::vector<uint8_t> MakePanelInputReport(const ZephalInputState& input) {
    // Two knobs share a byte, the first in the high half: crsLDelta 2 with hdgDelta -1 gives 0x2F.
    // The switch word follows, highest byte first.
    return {kInputReportId,
            static_cast<uint8_t>(Nibble(input.crsLDelta) << 4 | Nibble(input.hdgDelta)),
            static_cast<uint8_t>(Nibble(input.spdDelta) << 4 | Nibble(input.vsDelta)),
            static_cast<uint8_t>(Nibble(input.altDelta) << 4 | Nibble(input.crsRDelta)),
            static_cast<uint8_t>(input.switches >> 24),
            static_cast<uint8_t>(input.switches >> 16),
            static_cast<uint8_t>(input.switches >> 8),
            static_cast<uint8_t>(input.switches)};
}

}  // namespace zephalchk
