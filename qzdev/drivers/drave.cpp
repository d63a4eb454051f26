#include "drivers/drave.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeDraveDevice(std::string_view devicePath) { return MakeHidUnit<DraveDevice>(devicePath); }

}  // namespace qzdev::drivers
