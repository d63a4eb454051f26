// The factory of every driver class, tied to its type code by the product table.
#pragma once

#include <string_view>

#include "platform/hid_bus.h"
#include "unit_ptr.h"

namespace qzdev::drivers {

// All factories share one signature, so that a table can hold them as interchangeable function
// pointers; a changed parameter has to change in every one.
UnitPtr MakeType01Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType02Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType03Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType04Device(platform::HidBus& bus, std::string_view devicePath);
// Types 5, 8 and 10 are defined together in byte_record.cpp, each through MakeHidUnit with its own
// class.
UnitPtr MakeType05Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType06Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType07Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType08Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType09Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType10Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeMarosDevice(platform::HidBus& bus, std::string_view devicePath);
// Device type 12: the code comes from ZephalDevice::kTraits, as the name does not carry it.
UnitPtr MakeZephalDevice(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType13Device(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeType14Device(platform::HidBus& bus, std::string_view devicePath);
// Device type 15, whose input decoder also has a companion that formats a trace line.
UnitPtr MakeDraveDevice(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeKorvinDevice(platform::HidBus& bus, std::string_view devicePath);
UnitPtr MakeTelunDevice(platform::HidBus& bus, std::string_view devicePath);

}  // namespace qzdev::drivers
