// The --simulate option: run the library on the simulated bus with the
// devices of recording files, in the order given, and play their recorded
// lines with the simulated bus's player.
#pragma once

#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "qzdev_internal.h"

namespace qzdev::tool {

struct Simulation {
    std::shared_ptr<platform::sim::SimBus> bus;
    platform::sim::RecordedDevices devices;  // in file order
};

// Reads every file and makes the library use a simulated bus with their
// devices; says on `err` which devices no unit will be made of (a product
// table row matches none of them) and what would make them match. False,
// with a message naming the file and line on `err`, when a file cannot be
// read; the library's bus is then left as it was.
bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err);

// For a command with --simulate: StartSimulation with the files given. Without
// any, the command runs on the library's own bus: false, after the library
// said on standard error which QZDEV_SIMULATE entries it could not use, when
// there is one; else says on `err`, as StartSimulation does, which devices of
// the entries no unit will be made of.
bool UseSimulateFiles(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err);
// The usage error of a --simulate without its file.
inline constexpr const char* kSimulateNeedsFile = "--simulate needs a recording file";

// A player of the simulation's recordings whose hooks know the library's
// units: a device is waited for only when a unit reads it. `afterStep`, when
// given, runs after each line was played.
std::unique_ptr<platform::sim::RecordingPlayer> MakePlayer(
    const Simulation& simulation, platform::sim::PlayPace pace,
    std::function<void(const platform::sim::PlayStep&)> afterStep = {});

}  // namespace qzdev::tool
