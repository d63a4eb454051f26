// The library's one process-wide state.
#pragma once

#include <memory>

#include "platform/hid_bus.h"
#include "registry.h"

namespace qzdev {

struct LibraryState {
    // The bus of this QZDEV_Init, from it to QZDEV_Close; the units hold on
    // to it while they run.
    std::shared_ptr<platform::HidBus> bus;
    Registry registry;
    void* instanceHandle = nullptr;
};

LibraryState& Library();

}  // namespace qzdev
