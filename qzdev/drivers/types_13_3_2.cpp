#include "drivers/types_13_3_2.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeType13Device(std::string_view devicePath) { return MakeHidUnit<Type13Device>(devicePath); }
UnitPtr MakeType03Device(std::string_view devicePath) { return MakeHidUnit<Type03Device>(devicePath); }
UnitPtr MakeType02Device(std::string_view devicePath) { return MakeHidUnit<Type02Device>(devicePath); }

}  // namespace qzdev::drivers
