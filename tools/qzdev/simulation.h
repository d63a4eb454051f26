// The --simulate option: run the library on the simulated bus with the
// devices of recording files, in the order given.
#pragma once

#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/sim/recording.h"
#include "platform/sim/sim_bus.h"

namespace qzdev::tool {

struct Simulation {
    std::shared_ptr<platform::sim::SimBus> bus;
    std::vector<platform::sim::SimDeviceId> devices;                 // in file order
    std::vector<platform::sim::RecordedDevice> recordings;           // parallel to devices
    std::vector<size_t> fileOf;                                      // parallel to devices
};

// Reads every file and makes the library use a simulated bus with their
// devices. False, with a message naming the file and line on `err`, when a
// file cannot be read; the library's bus is then left as it was.
bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err);

}  // namespace qzdev::tool
