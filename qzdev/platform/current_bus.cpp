#include <mutex>

#include "platform/hid_bus.h"

namespace qzdev::platform {

namespace {
std::mutex g_busMutex;
std::shared_ptr<HidBus> g_bus;
}  // namespace

HidBus& CurrentBus() {
    std::lock_guard lock(g_busMutex);
    if (!g_bus) g_bus = MakeLinuxBus();
    return *g_bus;
}

void UseBus(std::shared_ptr<HidBus> bus) {
    std::lock_guard lock(g_busMutex);
    g_bus = std::move(bus);
}

}  // namespace qzdev::platform
