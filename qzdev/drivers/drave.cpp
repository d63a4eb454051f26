#include "drivers/drave.h"

#include "drivers/driver_factories.h"
#include "io/trace_writer.h"

namespace qzdev::drivers {

void DraveDevice::ReadAtOpen() {
    (void)ReadFeature(kDraveOpenReportId, kDraveOpenReportLength);
    ReadSerialNumber();
}

void DraveDevice::ParseReport(std::span<const uint8_t> report, size_t length) {
    WriteTraceLine([&] { return DraveInputTrace(report); });
    RecordUnit::ParseReport(report, length);
}

UnitPtr MakeDraveDevice(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<DraveDevice>(bus, devicePath); }

}  // namespace qzdev::drivers
