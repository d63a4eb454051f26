#include <cstdio>
#include <cstdlib>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/hid_bus.h"
#include "platform/sim/recorded_bus.h"

namespace qzdev::platform {

namespace {

std::mutex g_busMutex;
std::shared_ptr<HidBus> g_bus;

// The bus a program gets when it chose none: the simulated devices of the
// recordings that QZDEV_SIMULATE names (files separated by ':'), else the
// real platform.
std::shared_ptr<HidBus> DefaultBus() {
    const char* files = std::getenv("QZDEV_SIMULATE");
    if (files == nullptr || *files == '\0') return MakeSystemBus();
    sim::RecordingError error;
    if (auto bus = sim::MakeRecordedBus(sim::SplitFileList(files), error)) return bus;
    // The user asked for simulated devices: say why there are none.
    Warn("QZDEV_SIMULATE: %s", error.message().c_str());
    return std::make_shared<sim::SimBus>();
}

}  // namespace

HidBus& CurrentBus() {
    std::lock_guard lock(g_busMutex);
    if (!g_bus) g_bus = DefaultBus();
    return *g_bus;
}

void UseBus(std::shared_ptr<HidBus> bus) {
    std::lock_guard lock(g_busMutex);
    g_bus = std::move(bus);
}

}  // namespace qzdev::platform
