// Finding the maker's units among the present HID interfaces.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "platform/hid_bus.h"
#include "product_table.h"
#include "registry.h"

namespace qzdev {

// Opens the path on `bus` and compares its vendor and product IDs; 1 on a match.
int MatchVendorProduct(platform::HidBus& bus, const std::string& path, uint16_t vendorId, uint16_t productId);

// The product table row of the device on a path, trying the rows in order;
// null when it is no unit of the maker.
const ProductRow* IdentifyDevice(platform::HidBus& bus, const std::string& path);

// Calls `visit` with the path of each present interface, in enumeration
// order; members whose path cannot be read are left out, and a member that
// keeps failing ends the walk. Controlling thread.
void VisitPresentInterfaces(platform::HidBus& bus, const std::function<void(const std::string&)>& visit);

// One discovery pass over the interfaces of `bus` into an empty registry:
// every interface of the maker gets a unit of its type at the next index, in
// enumeration order, opened on `bus`; one beyond its type's slots is
// destroyed. Controlling thread.
void RunDiscovery(Registry& registry, platform::HidBus& bus);

}  // namespace qzdev
