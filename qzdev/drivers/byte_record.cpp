/*
 * Supplies the open-time reads of types 5 and 10 and the factories of types 5, 8 and 10; decoding
 * is bound in each class's RecordUnit base.
 */
#include "drivers/byte_record.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

void Type05Device::ReadAtOpen() {
    // The unit is asked for its state, which nothing uses.
    (void)ReadFeature(kType05OpenReportId, kType05OpenReportLength);
    // Runs whatever the feature read returned, since its result is discarded.
    ReadSerialNumber();
}

void Type10Device::ReadAtOpen() { (void)ReadFeature(kType10OpenReportId, kType10OpenReportLength); }

UnitPtr MakeType05Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type05Device>(bus, devicePath); }
UnitPtr MakeType08Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type08Device>(bus, devicePath); }
UnitPtr MakeType10Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type10Device>(bus, devicePath); }

}  // namespace qzdev::drivers
