#include "simulation.h"

#include "platform/hid_bus.h"

namespace qzdev::tool {

bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err) {
    std::vector<platform::sim::RecordedDevice> all;
    std::vector<size_t> fileOf;
    for (const std::string& file : files) {
        std::vector<platform::sim::RecordedDevice> devices;
        platform::sim::RecordingError error;
        if (!platform::sim::ReadRecordingFile(file, devices, error)) {
            err << "qzdev: " << error.message() << "\n";
            return false;
        }
        for (auto& device : devices) {
            all.push_back(std::move(device));
            fileOf.push_back(static_cast<size_t>(&file - files.data()));
        }
    }
    simulation.bus = std::make_shared<platform::sim::SimBus>();
    for (const auto& device : all) simulation.devices.push_back(simulation.bus->addDevice(device.model));
    simulation.recordings = std::move(all);
    simulation.fileOf = std::move(fileOf);
    platform::UseBus(simulation.bus);
    return true;
}

}  // namespace qzdev::tool
