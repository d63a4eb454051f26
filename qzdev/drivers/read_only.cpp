#include "drivers/read_only.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeType09Device(std::string_view devicePath) { return MakeHidUnit<Type09Device>(devicePath); }
UnitPtr MakeType14Device(std::string_view devicePath) { return MakeHidUnit<Type14Device>(devicePath); }

}  // namespace qzdev::drivers
