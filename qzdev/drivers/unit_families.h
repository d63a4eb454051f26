// The two families of driver classes. HidUnit drivers open their device when
// they are made; SlimHidUnit drivers record only their path then, and the
// registry opens them once it has placed them (which starts them too).
#pragma once

#include <string_view>

#include "io/unit.h"

namespace qzdev::drivers {

class HidUnit : public Unit {
public:
    using Unit::Unit;
};

class SlimHidUnit : public Unit {
public:
    using Unit::Unit;

    void Open(platform::HidBus& bus) override {
        Unit::Open(bus);
        Start();
    }
    void Close() override { Unit::Close(); }
    // A slot of the family's operations that no member uses.
    virtual int Reserved(uint32_t) { return 0; }
};

// Makes a Hid-family unit, which opens its device at once.
template <class Driver>
UnitPtr MakeHidUnit(platform::HidBus& bus, std::string_view devicePath) {
    UnitPtr unit(new Driver(devicePath));
    unit->Open(bus);
    return unit;
}

// Makes a Slim-family unit, which the registry opens on the bus once placed.
template <class Driver>
UnitPtr MakeSlimUnit(platform::HidBus&, std::string_view devicePath) {
    return UnitPtr(new Driver(devicePath));
}

}  // namespace qzdev::drivers
