/*
 * Puts recorded or default devices on a simulated bus and keeps, for each autopilot panel among
 * them, what it shows and which switches are set. Output reports come in through the bus observer,
 * input goes out through SendInput and SendReport, and a recording can be played as well. These
 * paths change the state under mutex_ and then call Notify, after which the watcher reads the
 * state back with Outputs and Switches. Start loads the devices, sets up logging and only then
 * hands the bus over with Use.
 */
#include "simulated_panels.h"

#include "default_panels.h"
#include "qzdev_internal.h"

namespace zephalchk {

namespace {

constexpr uint16_t kAutopilotPanelProduct = 100;
constexpr uint8_t kPanelInputReportId = 1;

// The switches a panel reports at open: those of its recorded reply to the
// initial-state read, none without one.
uint32_t SwitchesAtOpen(const qzdev::platform::sim::SimDeviceModel& model) {
    const auto reply = model.featureReplies.find(qzdev::drivers::kZephalInitialStateReportId);
    if (reply == model.featureReplies.end()) return 0;
    return qzdev::drivers::DecodeZephalInitialState(reply->second).switches;
}

}  // namespace

using qzdev::platform::sim::RecordedDevice;
using qzdev::platform::sim::SimDeviceId;
using qzdev::platform::sim::SimReceivedReport;

// All files share one device list, and the first one that cannot be read fails the whole load.
std::unique_ptr<SimulatedPanels> SimulatedPanels::Load(const std::vector<std::string>& files, std::string& error) {
    qzdev::platform::sim::RecordedDevices devices;
    for (size_t f = 0; f < files.size(); ++f) {
        qzdev::platform::sim::RecordingError readError;
        if (!qzdev::platform::sim::AppendRecordingFile(files[f], devices, readError)) {
            error = readError.message();
            return nullptr;
        }
    }
    return FromDevices(std::move(devices.recordings), std::move(devices.fileOf));
}

std::unique_ptr<SimulatedPanels> SimulatedPanels::LoadDefault(int count, std::string& error) {
    std::vector<RecordedDevice> devices;
    qzdev::platform::sim::RecordingError readError;
    if (!DefaultPanels(count, devices, readError)) {
        error = readError.message();
        return nullptr;
    }
    return FromDevices(std::move(devices));
}

std::unique_ptr<SimulatedPanels> SimulatedPanels::Start(const std::vector<std::string>& files, int count,
                                                        bool logReports,
                                                        const std::function<void(const std::string& line)>& sayError) {
    std::string error;
    std::unique_ptr<SimulatedPanels> simulation = files.empty() ? LoadDefault(count, error) : Load(files, error);
    if (!simulation) {
        sayError("zephalchk: " + error + "\n");
        return nullptr;
    }
    // Only reported: the simulation still runs with the devices it has.
    if (simulation->panels().empty()) sayError("zephalchk: the recordings hold no autopilot panel\n");
    // Logging is set before Use, so that the first reports sent over the bus are logged too.
    if (logReports) simulation->LogReports();
    simulation->Use();
    return simulation;
}

std::unique_ptr<SimulatedPanels> SimulatedPanels::FromDevices(std::vector<RecordedDevice> devices,
                                                              std::vector<size_t> fileOf) {
    std::unique_ptr<SimulatedPanels> panels(new SimulatedPanels);
    panels->bus_ = std::make_shared<qzdev::platform::sim::SimBus>();
    // LoadDefault passes no file indices; the resize then gives every device file 0 and keeps both
    // lists the same length.
    fileOf.resize(devices.size(), 0);
    panels->devices_.recordings = std::move(devices);
    panels->devices_.fileOf = std::move(fileOf);
    // Has to come before the loop, which reads devices_.ids by the same index as the recordings.
    qzdev::platform::sim::PutOnBus(*panels->bus_, panels->devices_);
    for (size_t d = 0; d < panels->devices_.recordings.size(); ++d) {
        const qzdev::platform::sim::SimDeviceModel& model = panels->devices_.recordings[d].model;
        // Other products stay on the bus but get no entry in outputs_ or switches_, so the lookups
        // by ID below pass over them.
        if (model.productId != kAutopilotPanelProduct) continue;
        const SimDeviceId id = panels->devices_.ids[d];
        panels->panels_.push_back({id, model.name, model.serialNumber.value_or(""), model.versionNumber});
        panels->outputs_[id] = {};
        panels->switches_[id] = SwitchesAtOpen(model);
    }
    SimulatedPanels* self = panels.get();
    // Set last, when the maps are filled. It holds a plain pointer to this object, which the
    // destructor therefore takes off the bus.
    panels->bus_->setReceiveObserver(
        [self](SimDeviceId id, const SimReceivedReport& report) { self->Received(id, report); });
    return panels;
}

SimulatedPanels::~SimulatedPanels() {
    // The player's hooks use this object, so its thread is stopped before anything is torn down.
    StopPlaying();
    if (bus_) bus_->setReceiveObserver(nullptr);
}

void SimulatedPanels::Use() { qzdev::platform::UseBus(bus_); }

void SimulatedPanels::StartPlaying() {
    // The player is kept after StopPlaying, so a later call does not play the recording again.
    if (player_) return;
    // What is played is the panels' own doing: a recorded report sets the
    // switches it carries, a pulled panel goes dark.
    using qzdev::platform::sim::PlayStep;
    qzdev::platform::sim::PlayHooks hooks;
    // Sent and WentDark touch only the state kept here; SendReport and Unplug would act on the bus
    // a second time.
    hooks.afterStep = [this](const PlayStep& step, SimDeviceId id) {
        switch (step.kind) {
        case PlayStep::Kind::Report: Sent(id, *step.bytes); break;
        case PlayStep::Kind::Unplug: WentDark(id); break;
        case PlayStep::Kind::Plug: Notify(); break;
        }
    };
    player_ = std::make_unique<qzdev::platform::sim::RecordingPlayer>(
        *bus_, devices_, qzdev::platform::sim::PlayPace::Recorded, std::move(hooks));
    player_->Start();
}

void SimulatedPanels::StopPlaying() {
    if (player_) player_->Stop();
}

bool SimulatedPanels::WaitUntilPlayed(std::chrono::milliseconds timeout) {
    // With nothing to play, this is true at once.
    return !player_ || player_->WaitUntilPlayed(timeout);
}

void SimulatedPanels::Watch(std::function<void()> changed) {
    // Notify holds the same mutex while it calls the callback, so replacing it waits for a call
    // running on another thread.
    std::lock_guard lock(watchMutex_);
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
    return SendReport(id, MakePanelInputReport(input));
}

bool SimulatedPanels::SendReport(SimDeviceId id, const std::vector<uint8_t>& report) {
    // Noted before the report is queued, so whoever reacts to the report already finds its
    // switches in Switches.
    Sent(id, report);
    return bus_->queueInput(id, report);
}

uint32_t SimulatedPanels::Switches(SimDeviceId id) const {
    std::lock_guard lock(mutex_);
    const auto found = switches_.find(id);
    return found == switches_.end() ? 0 : found->second;
}

void SimulatedPanels::Sent(SimDeviceId id, std::span<const uint8_t> report) {
    if (report.empty() || report[0] != kPanelInputReportId) return;
    const uint32_t switches = qzdev::drivers::DecodeZephalInput(report).switches;
    {
        std::lock_guard lock(mutex_);
        const auto found = switches_.find(id);
        // An unchanged switch word ends here, so a report that only turns knobs does not wake the
        // watcher.
        if (found == switches_.end() || found->second == switches) return;
        found->second = switches;
    }
    Notify();
}

void SimulatedPanels::Unplug(SimDeviceId id) {
    bus_->unplug(id);
    WentDark(id);
}

void SimulatedPanels::WentDark(SimDeviceId id) {
    {
        // Without power the displays and LEDs are dark; the panel shows its
        // own brightness again when it comes back.
        std::lock_guard lock(mutex_);
        const auto found = outputs_.find(id);
        if (found == outputs_.end()) return;
        // Resets brightness to -1 as well. The switches are left alone, since they keep their
        // positions without power.
        found->second = {};
    }
    Notify();
}

bool SimulatedPanels::Plug(SimDeviceId id) {
    const bool plugged = bus_->plug(id);
    if (plugged) Notify();
    return plugged;
}

void SimulatedPanels::LogReports(ReportLog log) {
    std::lock_guard lock(logMutex_);
    log_ = std::move(log);
}

void SimulatedPanels::WriteToStandardOutput(std::string line) { qzdev::WriteLine(std::move(line)); }

void SimulatedPanels::Notify() {
    std::lock_guard lock(watchMutex_);
    // One flag serves all panels: ten reports before the next Outputs call give one callback, and
    // a watcher that never calls Outputs gets no second one. Without a callback the flag stays
    // clear, so a watcher set later is not missed.
    if (changed_ && !notified_.exchange(true, std::memory_order_acq_rel)) changed_();
}

void SimulatedPanels::Received(SimDeviceId id, const SimReceivedReport& report) {
    {
        // Held during the log call, so lines from several threads come one after another. Logging
        // precedes the panel lookup and so covers devices that are not autopilot panels, but a
        // report whose unit is not found is left out.
        std::lock_guard lock(logMutex_);
        // The unit that sent it: the library places it before it sends.
        if (log_) {
            if (const auto unit = qzdev::FindUnitSummary(bus_->pathOf(id)))
                log_(qzdev::ReceivedReportLine(unit->typeCode, unit->index,
                                               report.kind == SimReceivedReport::Kind::Feature, report.bytes));
        }
    }
    {
        std::lock_guard lock(mutex_);
        const auto found = outputs_.find(id);
        if (found == outputs_.end() || !ApplyPanelReport(found->second, report.bytes)) return;
    }
    // Called with mutex_ released, because the callback may call Outputs, which locks it.
    Notify();
}

}  // namespace zephalchk
