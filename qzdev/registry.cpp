#include "registry.h"

#include "io/unit.h"
#include "text.h"

namespace qzdev {

Registry::~Registry() { Clear(); }

Unit* Registry::At(const ProductRow& row, int index) const {
    if (index < 0 || index >= row.slots) return nullptr;
    return slots_[row.firstSlot + index].load(std::memory_order_acquire);
}

bool Registry::PlaceAndStart(const ProductRow& row, int index, UnitPtr unit, platform::HidBus& bus) {
    Unit* raw = unit.get();
    const int slot = row.firstSlot + index;
    // Threads start only once the index is known, so input never reaches
    // the callback with the placeholder index.
    raw->setSlotIndex(index);
    // A small device opens its device only now, and Open writes what
    // QZDEV_GetDeviceInfo reads (its HID record, its serial number). Every
    // unit goes into its slot once it runs, so that an input callback on
    // another unit's read thread never reads it halfway, and a unit that
    // could not start (or whose Open throws) goes with `unit`, leaving the
    // slot empty for the next one.
    if (raw->family() == UnitFamily::Slim) raw->Open(bus);
    raw->Start();
    if (!raw->running()) return false;
    owners_[slot] = std::move(unit);
    slots_[slot].store(raw, std::memory_order_release);
    raw->setConnected(true);
    return true;
}

int Registry::LowestEmptySlot(const ProductRow& row) const {
    for (int i = 0; i < row.slots; ++i)
        if (At(row, i) == nullptr) return i;
    return -1;
}

void Registry::Clear() {
    // Every unit's threads end before any unit is destroyed: an input
    // callback running on one unit's thread may still reach another unit.
    for (const ProductRow& row : kProductTable)
        for (int i = 0; i < row.slots; ++i)
            if (Unit* unit = At(row, i)) unit->Stop();
    for (const ProductRow& row : kProductTable) {
        for (int i = 0; i < row.slots; ++i) {
            const int slot = row.firstSlot + i;
            slots_[slot].store(nullptr, std::memory_order_release);
            owners_[slot].reset();
        }
    }
}

int FindUnitByPath(const Registry& registry, int typeCode, std::string_view path, int& index) {
    index = -1;
    const ProductRow* row = ProductRowForType(typeCode);
    if (row == nullptr) return QZDEV_ERR_NOT_CONNECTED;
    for (int i = 0; i < row->slots; ++i) {
        const Unit* unit = registry.At(*row, i);
        if (unit != nullptr && text::EqualIgnoringAsciiCase(unit->devicePath(), path)) {
            index = i;
            return QZDEV_OK;
        }
    }
    return QZDEV_ERR_NOT_CONNECTED;
}

}  // namespace qzdev
