// The device registry: one fixed table of slots per device type, each empty
// or holding the unit at that index. Only the controlling thread changes it;
// slots are read atomically, so any thread may look a unit up, and a unit is
// freed only after every unit's threads have ended.
#pragma once

#include <array>
#include <atomic>
#include <string_view>

#include "product_table.h"
#include "unit_ptr.h"

namespace qzdev {

class Registry {
public:
    Registry() = default;
    ~Registry();
    Registry(const Registry&) = delete;
    Registry& operator=(const Registry&) = delete;

    // The unit in a slot, or null. Any thread.
    Unit* At(const ProductRow& row, int index) const;

    // Starts the unit (a Slim-family unit is opened on `bus`, which starts
    // it), then stores it at `index` and marks it connected: no other thread
    // can reach it before it runs. False, with the unit destroyed and the slot
    // left empty, when it cannot be started. Controlling thread.
    bool PlaceAndStart(const ProductRow& row, int index, UnitPtr unit, platform::HidBus& bus);
    // The lowest empty index of the type's table, or -1 when it is full.
    int LowestEmptySlot(const ProductRow& row) const;

    // Stops every unit, then destroys them all in product table order.
    void Clear();

private:
    std::array<std::atomic<Unit*>, kTotalSlots> slots_{};
    std::array<UnitPtr, kTotalSlots> owners_;
};

// Looks a path up in one type's table, ignoring letter case. Returns 0 and
// sets `index`, or 3 with `index` -1 (also for an unknown type code).
int FindUnitByPath(const Registry& registry, int typeCode, std::string_view path, int& index);

}  // namespace qzdev
