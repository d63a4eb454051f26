// The factory of every driver class, tied to its type code by the product table.
#pragma once

#include <string_view>

#include "unit_ptr.h"

namespace qzdev::drivers {

UnitPtr MakeType01Device(std::string_view devicePath);
UnitPtr MakeType02Device(std::string_view devicePath);
UnitPtr MakeType03Device(std::string_view devicePath);
UnitPtr MakeType04Device(std::string_view devicePath);
UnitPtr MakeType05Device(std::string_view devicePath);
UnitPtr MakeType06Device(std::string_view devicePath);
UnitPtr MakeType07Device(std::string_view devicePath);
UnitPtr MakeType08Device(std::string_view devicePath);
UnitPtr MakeType09Device(std::string_view devicePath);
UnitPtr MakeType10Device(std::string_view devicePath);
UnitPtr MakeMarosDevice(std::string_view devicePath);
UnitPtr MakeZephalDevice(std::string_view devicePath);
UnitPtr MakeType13Device(std::string_view devicePath);
UnitPtr MakeType14Device(std::string_view devicePath);
UnitPtr MakeDraveDevice(std::string_view devicePath);
UnitPtr MakeKorvinDevice(std::string_view devicePath);
UnitPtr MakeTelunDevice(std::string_view devicePath);

}  // namespace qzdev::drivers
