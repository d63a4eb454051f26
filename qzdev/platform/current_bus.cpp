#include <cstdlib>
#include <mutex>

#include "platform/debug_log.h"
#include "platform/hid_bus.h"
#include "platform/sim/recorded_bus.h"

namespace qzdev::platform {

namespace {

std::mutex g_busMutex;
std::shared_ptr<HidBus> g_bus;
// What DefaultBus() found wrong with QZDEV_SIMULATE.
std::vector<std::string> g_simulateProblems;

// The bus a program gets when it chose none: the simulated devices of the
// recordings that QZDEV_SIMULATE names (files separated by ':'), else the
// real platform.
std::shared_ptr<HidBus> DefaultBus() {
    const char* files = std::getenv("QZDEV_SIMULATE");
    if (files == nullptr || *files == '\0') return MakeSystemBus();
    auto bus = sim::MakeRecordedBus(files, g_simulateProblems);
    // The user asked for simulated devices: say why some are missing,
    // whether or not diagnostics are on.
    for (const std::string& problem : g_simulateProblems) Warn("QZDEV_SIMULATE: %s", problem.c_str());
    return bus;
}

}  // namespace

std::shared_ptr<HidBus> SelectedBus() {
    std::lock_guard lock(g_busMutex);
    if (!g_bus) g_bus = DefaultBus();
    return g_bus;
}

std::vector<std::string> DefaultBusProblems() {
    std::lock_guard lock(g_busMutex);
    if (!g_bus) g_bus = DefaultBus();
    return g_simulateProblems;
}

void UseBus(std::shared_ptr<HidBus> bus) {
    std::lock_guard lock(g_busMutex);
    g_bus = std::move(bus);
}

}  // namespace qzdev::platform
