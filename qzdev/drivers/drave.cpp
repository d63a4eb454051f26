#include "drivers/drave.h"

#include <cstdio>

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

void DraveDevice::ReadAtOpen() {
    (void)ReadFeature(kDraveOpenReportId, kDraveOpenReportLength);
    ReadSerialNumber();
}

void DraveDevice::ParseReport(std::span<const uint8_t> report, size_t length) {
    // Written whole, so that the write thread's trace lines never land
    // inside it.
    const std::string line = DraveInputTrace(report);
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
    RecordUnit::ParseReport(report, length);
}

UnitPtr MakeDraveDevice(std::string_view devicePath) { return MakeHidUnit<DraveDevice>(devicePath); }

}  // namespace qzdev::drivers
