#include "drivers/byte_record.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

void Type05Device::ReadAtOpen() {
    // The unit is asked for its state, which nothing uses.
    (void)ReadFeature(kType05OpenReportId, kType05OpenReportLength);
    ReadSerialNumber();
}

void Type10Device::ReadAtOpen() { (void)ReadFeature(kType10OpenReportId, kType10OpenReportLength); }

UnitPtr MakeType05Device(std::string_view devicePath) { return MakeHidUnit<Type05Device>(devicePath); }
UnitPtr MakeType08Device(std::string_view devicePath) { return MakeHidUnit<Type08Device>(devicePath); }
UnitPtr MakeType10Device(std::string_view devicePath) { return MakeHidUnit<Type10Device>(devicePath); }

}  // namespace qzdev::drivers
