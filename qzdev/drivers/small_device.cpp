#include "drivers/small_device.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeKorvinDevice(std::string_view devicePath) { return MakeSlimUnit<KorvinDevice>(devicePath); }
UnitPtr MakeMarosDevice(std::string_view devicePath) { return MakeSlimUnit<MarosDevice>(devicePath); }
UnitPtr MakeTelunDevice(std::string_view devicePath) { return MakeSlimUnit<TelunDevice>(devicePath); }

}  // namespace qzdev::drivers
