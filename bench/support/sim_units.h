// Simulated devices for the benchmark programs, and the bus that the library
// runs on while a benchmark measures it.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/sim/sim_bus.h"

namespace qzdev::bench {

// A device of the maker with the given product ID, as much as the engine
// needs: a vendor-defined collection with input report 1 (8 bytes with the
// ID), feature report 16 (8 bytes) and output report 3 (6 bytes). `port`
// gives it a physical path of its own, as units on separate USB ports have.
platform::sim::SimDeviceModel MakerUnitModel(uint16_t productId, int port);

// `count` devices (at most 244, every slot of the product table), each type
// as often as it has slots. The rows take turns, so that the first n devices
// of the list mix the types as a full set does.
std::vector<platform::sim::SimDeviceModel> SlotFillingModels(size_t count);

// The first device of a recording under models/ (e.g. "zephal-v2.rec").
// Ends the program with a message when the file cannot be read.
platform::sim::SimDeviceModel ModelFromRecording(const std::string& fileName);

// A fresh simulated bus with the given devices, in use by the library from
// construction to destruction. The destructor closes the library first.
// Controlling thread.
class SimulatedUnits {
public:
    explicit SimulatedUnits(const std::vector<platform::sim::SimDeviceModel>& models);
    // The same on a bus of the caller's (a simulated bus with handles of its own).
    SimulatedUnits(std::shared_ptr<platform::sim::SimBus> bus,
                   const std::vector<platform::sim::SimDeviceModel>& models);
    ~SimulatedUnits();
    SimulatedUnits(const SimulatedUnits&) = delete;
    SimulatedUnits& operator=(const SimulatedUnits&) = delete;

    platform::sim::SimBus& bus() { return *bus_; }
    const std::vector<platform::sim::SimDeviceId>& devices() const { return devices_; }

    // Waits until every device is being read (each unit's read thread has
    // entered its first read). False when the timeout passed first.
    bool WaitForReaders(std::chrono::milliseconds timeout) const;

private:
    std::shared_ptr<platform::sim::SimBus> bus_;
    std::vector<platform::sim::SimDeviceId> devices_;
};

// Gives this process an input mutex of its own, so that a test suite or a
// tool running beside the benchmark never holds the mutex it measures. Call
// before the first QZDEV_SetInputCallback; the object is removed at exit.
void UsePrivateInputMutex();

}  // namespace qzdev::bench
