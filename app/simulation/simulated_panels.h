// The simulate mode: simulated devices on a simulated HID bus that the
// library then uses (copies of the built-in panel model, or the devices of
// recording files, whose recorded input is played), and what each
// simulated autopilot panel shows after the reports it received. The bus
// reports every received report on the sending thread; the panels are told
// that something changed at most once until they look (so however fast
// reports come, one notification waits).
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "panel_reports.h"
#include "qzdev_internal.h"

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
    // order (a device whose recording starts with a plug is pulled until
    // then); null, with `error` naming the file and line, when one cannot
    // be read.
    static std::unique_ptr<SimulatedPanels> Load(const std::vector<std::string>& files, std::string& error);
    // `count` copies of the built-in panel model (see default_panels.h).
    static std::unique_ptr<SimulatedPanels> LoadDefault(int count, std::string& error);
    // Devices read by the caller; `fileOf[d]` is the place among the files
    // of the file that device d came from (it orders lines of equal times).
    static std::unique_ptr<SimulatedPanels> FromDevices(std::vector<qzdev::platform::sim::RecordedDevice> devices,
                                                        std::vector<size_t> fileOf = {});
    // The simulate mode as the program starts it: the devices of `files`,
    // or without files `count` built-in panels, their received reports
    // logged when `logReports`, the bus in use by the library. Null when
    // they cannot be loaded. `sayError` gets each line for standard error:
    // why they could not, or that the recordings hold no autopilot panel.
    static std::unique_ptr<SimulatedPanels> Start(const std::vector<std::string>& files, int count, bool logReports,
                                                  const std::function<void(const std::string& line)>& sayError);
    ~SimulatedPanels();

    // Makes the library use this bus (before QZDEV_Init).
    void Use();
    qzdev::platform::sim::SimBus& bus() { return *bus_; }
    // The autopilot panels among the devices, in file order.
    const std::vector<Panel>& panels() const { return panels_; }

    // From now on every report a device receives from its unit becomes a
    // line in the form the qzdev tool prints it (qzdev::ReceivedReportLine),
    // handed to `log` on the thread that sent it, one line at a time: by
    // default written to standard output. An empty `log` ends it.
    using ReportLog = std::function<void(std::string line)>;
    void LogReports(ReportLog log = WriteToStandardOutput);

    // Plays the devices' recorded input, pulls and plugs (when they have
    // any) on a player thread. The recorded times count from when the
    // library reads the devices (the player waits a moment for it), so it
    // may start before QZDEV_Init.
    void StartPlaying();
    // Ends the playing and joins the player; done by the destructor too.
    void StopPlaying();
    // Waits until every recorded line was played; true when played.
    bool WaitUntilPlayed(std::chrono::milliseconds timeout);

    // `changed` runs on a sending thread after a panel received a report,
    // and on the thread that pulled or plugged a panel in, unless an
    // earlier call has not been followed by Outputs() yet. It must not
    // wait for another thread. Once Watch returns, the callback it replaced
    // is not running and runs no more.
    void Watch(std::function<void()> changed);
    // What the panel shows now. Any thread.
    PanelOutputs Outputs(qzdev::platform::sim::SimDeviceId id);

    // The panel sends an input report built from `input`; a device sends
    // `report` as it is. False when it is not present. A panel's input
    // report sets its switch word (below) even then: the switches stay
    // where they were put while the panel is pulled.
    bool SendInput(qzdev::platform::sim::SimDeviceId id, const ZephalInputState& input);
    bool SendReport(qzdev::platform::sim::SimDeviceId id, const std::vector<uint8_t>& report);

    // The panel's switches now: those of its state at open (its recorded
    // reply to the initial-state read), then of the last input report it
    // sent, whether recorded or sent through SendInput. Any thread.
    uint32_t Switches(qzdev::platform::sim::SimDeviceId id) const;

    // Pulls the device out (a panel goes dark) or plugs it in again on its
    // port. Any thread.
    void Unplug(qzdev::platform::sim::SimDeviceId id);
    bool Plug(qzdev::platform::sim::SimDeviceId id);
    bool Present(qzdev::platform::sim::SimDeviceId id) const { return bus_->present(id); }

private:
    SimulatedPanels() = default;
    // Runs on the sending thread.
    void Received(qzdev::platform::sim::SimDeviceId id, const qzdev::platform::sim::SimReceivedReport& report);
    void Notify();
    // The panel lost its power: its displays and LEDs are dark.
    void WentDark(qzdev::platform::sim::SimDeviceId id);

    std::shared_ptr<qzdev::platform::sim::SimBus> bus_;
    qzdev::platform::sim::RecordedDevices devices_;  // the recordings, for the player
    std::vector<Panel> panels_;
    std::unique_ptr<qzdev::platform::sim::RecordingPlayer> player_;
    static void WriteToStandardOutput(std::string line);
    std::mutex logMutex_;
    ReportLog log_;  // guarded by logMutex_
    // Runs on the sending thread: keeps the switch word of a panel's input report.
    void Sent(qzdev::platform::sim::SimDeviceId id, std::span<const uint8_t> report);

    mutable std::mutex mutex_;
    std::map<qzdev::platform::sim::SimDeviceId, PanelOutputs> outputs_;  // guarded by mutex_
    std::map<qzdev::platform::sim::SimDeviceId, uint32_t> switches_;     // guarded by mutex_
    // Held while `changed_` runs, so that once Watch() returns the callback
    // it replaced runs no more.
    std::mutex watchMutex_;
    std::function<void()> changed_;  // guarded by watchMutex_
    std::atomic<bool> notified_{false};
};

}  // namespace zephalchk
