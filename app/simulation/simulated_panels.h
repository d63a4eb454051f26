// The simulate mode: panel recordings loaded onto a simulated HID bus that
// the library then uses, and what each simulated autopilot panel shows after
// the reports it received. The bus reports every received report on the
// sending thread; the panels are told that something changed at most once
// until they look (so however fast reports come, one notification waits).
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "panel_reports.h"
#include "platform/sim/sim_bus.h"

namespace zephalchk {

class SimulatedPanels {
public:
    struct Panel {
        qzdev::platform::sim::SimDeviceId id = 0;
        std::string name;
        std::string serialNumber;
        uint16_t versionNumber = 0;
    };

    // Reads every file and puts its devices on a new simulated bus, in file
    // order; null, with `error` naming the file and line, when one cannot be
    // read.
    static std::unique_ptr<SimulatedPanels> Load(const std::vector<std::string>& files, std::string& error);
    ~SimulatedPanels();

    // Makes the library use this bus (before QZDEV_Init).
    void Use();
    qzdev::platform::sim::SimBus& bus() { return *bus_; }
    // The autopilot panels among the devices, in file order.
    const std::vector<Panel>& panels() const { return panels_; }

    // `changed` runs on a sending thread after a panel received a report,
    // unless an earlier call has not been followed by Outputs() yet. It must
    // not wait for another thread.
    void Watch(std::function<void()> changed);
    // What the panel shows now. Any thread.
    PanelOutputs Outputs(qzdev::platform::sim::SimDeviceId id);

    // The panel sends an input report. False when it is not present.
    bool SendInput(qzdev::platform::sim::SimDeviceId id, const ZephalInputState& input);

    // Pulls the panel out (it goes dark) or plugs it in again on its port.
    void Unplug(qzdev::platform::sim::SimDeviceId id);
    bool Plug(qzdev::platform::sim::SimDeviceId id);
    bool Present(qzdev::platform::sim::SimDeviceId id) const { return bus_->present(id); }

private:
    SimulatedPanels() = default;
    void Received(qzdev::platform::sim::SimDeviceId id, const std::vector<uint8_t>& bytes);

    std::shared_ptr<qzdev::platform::sim::SimBus> bus_;
    std::vector<Panel> panels_;
    std::mutex mutex_;
    std::map<qzdev::platform::sim::SimDeviceId, PanelOutputs> outputs_;  // guarded by mutex_
    std::function<void()> changed_;                                      // guarded by mutex_
    std::atomic<bool> notified_{false};
};

}  // namespace zephalchk
