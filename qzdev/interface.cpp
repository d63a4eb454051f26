// The library's flat C interface over the registry.
#include "qzdev.h"

#include <exception>

#include "discovery.h"
#include "hotplug.h"
#include "input_dispatch.h"
#include "io/unit.h"
#include "library_state.h"
#include "platform/debug_log.h"

using namespace qzdev;

namespace qzdev {

LibraryState& Library() {
    static LibraryState state;
    return state;
}

}  // namespace qzdev

namespace {

// No exception leaves the flat interface: a failure (no memory, no thread)
// ends the step where it happened, and the caller gets the documented result.
template <class Step>
int NoThrow(int onFailure, Step step) {
    try {
        return step();
    } catch (const std::exception& failure) {
        DebugLog("%s", failure.what());
        return onFailure;
    }
}

// The events that wait, applied in order on the controlling thread. Called
// by QZDEV_HandleEvents, and by the platform itself where it delivers events
// through the client's message loop.
int HandlePendingEvents() {
    if (InsideCallback() || !DeviceEventsStarted()) return 0;
    return NoThrow(0, [] {
        LibraryState& library = Library();
        int handled = 0;
        for (const platform::DeviceEvent& event : library.bus->takeEvents()) {
            HandleDeviceEvent(library.registry, *library.bus, event);
            ++handled;
        }
        return handled;
    });
}

void OnEventsPending() { HandlePendingEvents(); }

}  // namespace

extern "C" {

QZDEV_API int QZDEV_Init(void* instanceHandle) {
    if (InsideCallback()) return QZDEV_ERR_IN_CALLBACK;
    QZDEV_Close();
    return NoThrow(0, [&] {
        LibraryState& library = Library();
        library.bus = platform::SelectedBus();
        library.instanceHandle = instanceHandle;
        // Events are watched before discovery, so that a unit plugged in
        // while it runs is not missed; its arrival then restarts the unit.
        if (instanceHandle != nullptr) StartDeviceEvents(*library.bus, instanceHandle, OnEventsPending);
        RunDiscovery(library.registry, *library.bus);
        return 0;
    });
}

QZDEV_API int QZDEV_Close(void) {
    if (InsideCallback()) return QZDEV_ERR_IN_CALLBACK;
    LibraryState& library = Library();
    StopDeviceEvents();
    ForgetCallbacks();
    library.registry.Clear();
    library.bus.reset();
    library.instanceHandle = nullptr;
    return 0;
}

QZDEV_API int QZDEV_GetDeviceInfo(int deviceType, int unitIndex, DeviceInfo* info) {
    const ProductRow* row = ProductRowForType(deviceType);
    if (row == nullptr) return QZDEV_OK;
    if (unitIndex < 0 || unitIndex >= row->slots) return QZDEV_ERR_INDEX;
    const Unit* unit = Library().registry.At(*row, unitIndex);
    if (unit == nullptr) return QZDEV_ERR_NOT_CONNECTED;
    return unit->GetInfo(info);
}

QZDEV_API int QZDEV_GetEventDescriptor(void) { return DeviceEventsStarted() ? Library().bus->eventDescriptor() : -1; }

QZDEV_API int QZDEV_HandleEvents(void) { return HandlePendingEvents(); }

QZDEV_API int QZDEV_SetInputCallback(QZDEV_InputCallback callback) {
    // Opening the input mutex allocates: no memory means no registration.
    return NoThrow(0, [&] {
        const int registered = SetInputCallback(callback);
        // Called on the controlling thread (or on a read thread, which
        // QZDEV_Close joins before it lets the bus go).
        if (registered != 0 && Library().bus) Library().bus->inputWanted();
        return registered;
    });
}

QZDEV_API int QZDEV_SetDeviceChangeCallback(QZDEV_DeviceChangeCallback callback) {
    return SetDeviceChangeCallback(callback);
}

}  // extern "C"
