// Interface paths of simulated devices.
//
// A path is built from what identifies the device on a real bus:
//   sim:<bus>:<vendor>:<product>:<physical path, else name>:<n>
// (bus, vendor and product as 4 hex digits), where <n> is the lowest number,
// from 0, that no present device uses, so two copies of one model never
// share a path, while a device added again after its removal, with the same
// identity, gets its old path back, as a unit plugged into the same port
// does. A model that names its own path keeps it when it is free; otherwise
// ":<n>" from 1 is appended.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "platform/sim/sim_bus.h"

namespace qzdev::platform::sim {

// Upper-cased copy (ASCII letters only): the form in which paths compare.
std::string PathKey(std::string_view path);

// The path for `model`; `taken` tells whether a present device already uses
// a path (given as its PathKey).
std::string UniqueDevicePath(const SimDeviceModel& model, const std::function<bool(const std::string&)>& taken);

}  // namespace qzdev::platform::sim
