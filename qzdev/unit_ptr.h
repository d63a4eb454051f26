// Owning pointer to a unit. Destroying a unit closes it first, so that its
// threads have ended before any of its parts go.
#pragma once

#include <memory>
#include <string_view>

namespace qzdev {

namespace platform {
class HidBus;
}

class Unit;

struct UnitDeleter {
    void operator()(Unit* unit) const;
};
using UnitPtr = std::unique_ptr<Unit, UnitDeleter>;

// Makes the driver object of a device type on a device path of `bus`. A
// Hid-family unit has opened its device on `bus` and made its open-time reads
// when this returns; a Slim-family unit has only recorded its path (the
// registry opens it on the bus once it is placed).
using UnitFactory = UnitPtr (*)(platform::HidBus& bus, std::string_view devicePath);

}  // namespace qzdev
