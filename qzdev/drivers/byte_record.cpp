#include "drivers/byte_record.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeType05Device(std::string_view devicePath) { return MakeHidUnit<Type05Device>(devicePath); }
UnitPtr MakeType08Device(std::string_view devicePath) { return MakeHidUnit<Type08Device>(devicePath); }
UnitPtr MakeType10Device(std::string_view devicePath) { return MakeHidUnit<Type10Device>(devicePath); }

}  // namespace qzdev::drivers
