#include "drivers/autopilot_panel.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeZephalDevice(std::string_view devicePath) { return MakeHidUnit<ZephalDevice>(devicePath); }

}  // namespace qzdev::drivers
