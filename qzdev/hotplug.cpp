#include "hotplug.h"

#include <exception>

#include "discovery.h"
#include "input_dispatch.h"
#include "io/unit.h"
#include "platform/debug_log.h"
#include "platform/event_delivery.h"
#include "text.h"

namespace qzdev {

namespace {

// The bus whose device events are watched; null while none are.
platform::HidBus* g_watched = nullptr;

struct Found {
    const ProductRow* row = nullptr;
    int index = -1;
};

// The unit that owns a path, trying the types in product table order.
Found FindOwner(const Registry& registry, const std::string& path) {
    for (const ProductRow& row : kProductTable) {
        int index;
        if (FindUnitByPath(registry, row.typeCode, path, index) == QZDEV_OK) return {&row, index};
    }
    return {};
}

void HandleRemoval(Registry& registry, const std::string& path) {
    const Found owner = FindOwner(registry, path);
    if (owner.row == nullptr) return;
    Unit* unit = registry.At(*owner.row, owner.index);
    unit->Stop();
    unit->setConnected(false);
    NotifyDeviceChange(owner.row->typeCode, static_cast<uint16_t>(owner.index), QZDEV_EVENT_REMOVED);
}

void HandleArrival(Registry& registry, platform::HidBus& bus, const std::string& path) {
    Found owner = FindOwner(registry, path);
    if (owner.row != nullptr) {
        // A unit that comes back on its path: the same unit, restarted.
        Unit* unit = registry.At(*owner.row, owner.index);
        if (!unit->Start()) {
            // Stopped now, whatever it was: it is not counted connected. A
            // unit that was is reported removed, so that the client's count follows.
            const bool wasConnected = unit->connected();
            unit->setConnected(false);
            if (wasConnected)
                NotifyDeviceChange(owner.row->typeCode, static_cast<uint16_t>(owner.index), QZDEV_EVENT_REMOVED);
            return;
        }
        unit->setConnected(true);
    } else {
        const ProductRow* row = IdentifyDevice(bus, path);
        if (row == nullptr) return;
        UnitPtr unit = drivers::MakeDriver(*row->device, bus, path);
        if (!unit) return;
        const int index = registry.LowestEmptySlot(*row);
        if (index < 0) {
            DebugLog("no free slot of type %d for %s", row->typeCode, path.c_str());
            return;  // the new unit is destroyed here, unreported
        }
        if (!registry.PlaceAndStart(*row, index, std::move(unit), bus)) return;  // unreported
        owner = {row, index};
    }
    NotifyDeviceChange(owner.row->typeCode, static_cast<uint16_t>(owner.index), QZDEV_EVENT_ARRIVED);
}

}  // namespace

bool StartDeviceEvents(platform::HidBus& bus, void* instanceHandle, void (*eventsPending)()) {
    if (!platform::StartEventDelivery(instanceHandle, eventsPending)) return false;
    if (!bus.startEvents()) {
        platform::StopEventDelivery();
        return false;
    }
    g_watched = &bus;
    return true;
}

void StopDeviceEvents() {
    if (g_watched == nullptr) return;
    g_watched->stopEvents();
    platform::StopEventDelivery();
    g_watched = nullptr;
}

bool DeviceEventsStarted() { return g_watched != nullptr; }

void HandleDeviceEvent(Registry& registry, platform::HidBus& bus, const platform::DeviceEvent& event) {
    // Cut to what a unit's path holds, a longer path could name another
    // unit: such an event is dropped whole.
    if (event.path.size() > kMaxDevicePathLength) {
        DebugLog("ignoring a device event with a path of %zu characters", event.path.size());
        return;
    }
    try {
        const std::string path = text::UpperCasedAscii(event.path);
        if (event.kind == platform::DeviceEvent::Kind::Removal) HandleRemoval(registry, path);
        else HandleArrival(registry, bus, path);
    } catch (const std::exception& error) {
        // A unit that cannot be allocated (or whose threads cannot be had)
        // is not reported; no exception may reach the client's loop.
        DebugLog("a device event for %s failed: %s", event.path.c_str(), error.what());
    }
}

}  // namespace qzdev
