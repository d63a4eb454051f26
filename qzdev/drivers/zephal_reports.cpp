/*
 * Builds the panel's output reports as byte vectors with the report ID first; queuing and sending
 * are left to the caller.
 */
#include "drivers/zephal_reports.h"

#include <algorithm>

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

std::vector<uint8_t> MakeDisplayReport(ZephalDisplay display, const uint8_t* segments) {
    const ZephalDisplayReport& layout = DisplayReportOf(display);
    // HEADING gives 1 + 5 = 6 bytes, and non-null segments must then hold five.
    std::vector<uint8_t> report(1 + layout.segmentCount, 0);
    report[0] = layout.reportId;
    if (segments != nullptr) std::copy_n(segments, layout.segmentCount, report.begin() + 1);
    return report;
}

std::vector<uint8_t> MakeLedReport(uint32_t mask) {
    std::vector<uint8_t> report(5, 0);
    report[0] = kZephalLedReportId;
    PutBigEndian32(report, 1, mask);
    return report;
}

std::vector<uint8_t> MakeBrightnessReport(int level) {
    // Level 16 becomes 0 and -1 becomes 15.
    return {kZephalBrightnessReportId, static_cast<uint8_t>(level & 0x0F)};
}

}  // namespace qzdev::drivers
