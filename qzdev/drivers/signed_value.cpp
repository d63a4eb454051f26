#include "drivers/signed_value.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

UnitPtr MakeType06Device(std::string_view devicePath) { return MakeHidUnit<Type06Device>(devicePath); }
UnitPtr MakeType04Device(std::string_view devicePath) { return MakeHidUnit<Type04Device>(devicePath); }
UnitPtr MakeType07Device(std::string_view devicePath) { return MakeHidUnit<Type07Device>(devicePath); }
UnitPtr MakeType01Device(std::string_view devicePath) { return MakeHidUnit<Type01Device>(devicePath); }

}  // namespace qzdev::drivers
