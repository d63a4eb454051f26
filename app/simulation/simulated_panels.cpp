#include "simulated_panels.h"

#include "platform/hid_bus.h"
#include "platform/sim/recording.h"

namespace zephalchk {

namespace {
constexpr uint16_t kAutopilotPanelProduct = 100;
}  // namespace

using qzdev::platform::sim::SimDeviceId;

std::unique_ptr<SimulatedPanels> SimulatedPanels::Load(const std::vector<std::string>& files, std::string& error) {
    std::vector<qzdev::platform::sim::RecordedDevice> devices;
    for (const std::string& file : files) {
        std::vector<qzdev::platform::sim::RecordedDevice> read;
        qzdev::platform::sim::RecordingError readError;
        if (!qzdev::platform::sim::ReadRecordingFile(file, read, readError)) {
            error = readError.message();
            return nullptr;
        }
        for (auto& device : read) devices.push_back(std::move(device));
    }
    std::unique_ptr<SimulatedPanels> panels(new SimulatedPanels);
    panels->bus_ = std::make_shared<qzdev::platform::sim::SimBus>();
    for (const auto& device : devices) {
        const SimDeviceId id = panels->bus_->addDevice(device.model);
        if (device.model.productId != kAutopilotPanelProduct) continue;
        panels->panels_.push_back({id, device.model.name, device.model.serialNumber.value_or(""),
                                   device.model.versionNumber});
        panels->outputs_[id] = {};
    }
    SimulatedPanels* self = panels.get();
    panels->bus_->setReceiveObserver(
        [self](SimDeviceId id, const qzdev::platform::sim::SimReceivedReport& report) { self->Received(id, report.bytes); });
    return panels;
}

SimulatedPanels::~SimulatedPanels() {
    if (bus_) bus_->setReceiveObserver(nullptr);
}

void SimulatedPanels::Use() { qzdev::platform::UseBus(bus_); }

void SimulatedPanels::Watch(std::function<void()> changed) {
    std::lock_guard lock(mutex_);
    changed_ = std::move(changed);
}

PanelOutputs SimulatedPanels::Outputs(SimDeviceId id) {
    // Cleared before the read, so a report received after it notifies again.
    notified_.store(false, std::memory_order_release);
    std::lock_guard lock(mutex_);
    const auto found = outputs_.find(id);
    return found == outputs_.end() ? PanelOutputs{} : found->second;
}

bool SimulatedPanels::SendInput(SimDeviceId id, const ZephalInputState& input) {
    return bus_->queueInput(id, MakePanelInputReport(input));
}

void SimulatedPanels::Unplug(SimDeviceId id) {
    bus_->unplug(id);
    std::function<void()> changed;
    {
        // Without power the displays and LEDs are dark; the panel shows its
        // own brightness again when it comes back.
        std::lock_guard lock(mutex_);
        const auto found = outputs_.find(id);
        if (found == outputs_.end()) return;
        found->second = {};
        changed = changed_;
    }
    if (changed && !notified_.exchange(true, std::memory_order_acq_rel)) changed();
}

bool SimulatedPanels::Plug(SimDeviceId id) { return bus_->plug(id); }

void SimulatedPanels::Received(SimDeviceId id, const std::vector<uint8_t>& bytes) {
    std::function<void()> changed;
    {
        std::lock_guard lock(mutex_);
        const auto found = outputs_.find(id);
        if (found == outputs_.end() || !ApplyPanelReport(found->second, bytes)) return;
        changed = changed_;
    }
    if (changed && !notified_.exchange(true, std::memory_order_acq_rel)) changed();
}

}  // namespace zephalchk
