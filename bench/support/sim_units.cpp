/*
 * Builds models of simulated devices and puts them on a simulated bus that the library is then
 * told to use. Models come from the product table or from a recording file. A SimulatedUnits
 * object keeps the bus installed for as long as it lives and takes it away again in its
 * destructor, so two of them should not overlap.
 */
#include "support/sim_units.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "input_dispatch.h"
#include "platform/hid_bus.h"
#include "platform/named_mutex.h"
#include "platform/sim/recording.h"
#include "product_table.h"
#include "qzdev.h"
#include "support/bare_io.h"
#include "support/descriptors.h"
#include "vendor_id.h"

namespace qzdev::bench {

platform::sim::SimDeviceModel MakerUnitModel(uint16_t productId, int port) {
    platform::sim::SimDeviceModel model;
    model.name = "bench unit " + std::to_string(port);
    model.physicalPath = "usb-bench-" + std::to_string(port) + "/input0";
    model.vendorId = MakerVendorId();
    model.productId = productId;
    model.versionNumber = 0x0100;
    model.descriptor = test::VendorDescriptor({1, 7}, {16, 7}, {3, 5});
    return model;
}

std::vector<platform::sim::SimDeviceModel> SlotFillingModels(size_t count) {
    std::vector<platform::sim::SimDeviceModel> models;
    std::vector<int> left;
    for (const ProductRow& row : kProductTable) left.push_back(row.slots);
    // Deals the models out in rounds, one per row that has slots left, so a small count still
    // covers many products. Rows with 2 and 1 slots and a count of 5 give the first, the second
    // and the first product again. The next round adds nothing, which ends the loop with 3 models.
    for (bool added = true; added && models.size() < count;) {
        added = false;
        for (size_t r = 0; r < kProductTable.size() && models.size() < count; ++r) {
            if (left[r] == 0) continue;
            --left[r];
            // The number of models so far serves as the port, which gives each unit its own name
            // and physical path.
            models.push_back(MakerUnitModel(kProductTable[r].productId, static_cast<int>(models.size())));
            added = true;
        }
    }
    return models;
}

platform::sim::SimDeviceModel ModelFromRecording(const std::string& fileName) {
    const std::string file = std::string(QZDEV_MODEL_DIR) + "/" + fileName;
    std::vector<platform::sim::RecordedDevice> devices;
    platform::sim::RecordingError error;
    if (!platform::sim::ReadRecordingFile(file, devices, error) || devices.empty()) {
        std::fprintf(stderr, "cannot read the model %s: %s\n", file.c_str(), error.message().c_str());
        std::exit(2);
    }
    return devices.front().model;
}

SimulatedUnits::SimulatedUnits(const std::vector<platform::sim::SimDeviceModel>& models)
    : SimulatedUnits(std::make_shared<platform::sim::SimBus>(), models) {}

SimulatedUnits::SimulatedUnits(std::shared_ptr<platform::sim::SimBus> bus,
                               const std::vector<platform::sim::SimDeviceModel>& models)
    : bus_(std::move(bus)) {
    // The devices are added before the bus is installed, so they are all present when it comes
    // into use.
    for (const auto& model : models) devices_.push_back(bus_->addDevice(model));
    platform::UseBus(bus_);
}

SimulatedUnits::~SimulatedUnits() {
    // Closes the library while the simulated bus is still installed, and only then removes the
    // bus.
    QZDEV_Close();
    platform::UseBus(nullptr);
}

bool SimulatedUnits::WaitForReaders(std::chrono::milliseconds timeout) const {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    for (platform::sim::SimDeviceId id : devices_) {
        // All devices share one deadline: with 1000 ms, a first device that takes 300 leaves 700
        // for the second. Once the time is used up, the rest are still asked, with a wait of 0
        // rather than a negative one.
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (!bus_->waitForReader(id, std::max(left, std::chrono::milliseconds(0)))) return false;
    }
    return true;
}

void UsePrivateInputMutex() {
    // Static, so that the pointer handed over stays valid and the exit handler can use the string
    // without a capture. The handler is registered after the string is built and therefore runs
    // before it is destroyed.
    static const std::string name = "QZDev_MtxInputCallback.bench." + std::to_string(ProcessId());
    OverrideInputMutexName(name.c_str());
    std::atexit([] { platform::RemoveNamedMutex(name); });
}

}  // namespace qzdev::bench
