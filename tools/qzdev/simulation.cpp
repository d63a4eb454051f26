/*
 * Builds a simulated bus from recording files, makes it the library's bus and creates the player
 * that feeds the recorded lines into it. StartSimulation fills the caller's Simulation;
 * UseSimulateFiles calls it when files are named and otherwise stays on the bus already selected.
 * Either way, recorded devices that match no product table row are noted on `err`. MakePlayer
 * works on the bus and devices StartSimulation left behind, so it must come after it, and the
 * Simulation must outlive the player.
 */
#include "simulation.h"

#include <optional>

#include "qzdev_internal.h"

namespace qzdev::tool {

namespace {

std::string Hex4(uint16_t value) { return text::HexNumber(value, 4); }

// A word for every device that no product table row matches: a recording
// of a real unit carries the maker's real vendor ID, which the build's
// default is not.
void NoteUnmatchedDevices(const platform::sim::RecordedDevices& devices, std::ostream& err) {
    // `recordings` and `fileOf` run in parallel: fileOf[d] is the place in `files` of the file
    // that device d came from.
    for (size_t d = 0; d < devices.recordings.size(); ++d) {
        const platform::sim::SimDeviceModel& model = devices.recordings[d].model;
        const DeviceMatch match = MatchDeviceIds(model.vendorId, model.productId);
        if (match == DeviceMatch::Matches) continue;
        err << "qzdev: " << devices.files[devices.fileOf[d]] << ": device '" << text::EscapedControlBytes(model.name)
            << "' (vendor " << Hex4(model.vendorId) << ", product " << Hex4(model.productId)
            << ") matches no product table row: ";
        // Only a vendor mismatch can be cured by the environment variable, so only then is it
        // suggested.
        if (match == DeviceMatch::OtherVendor)
            err << "the vendor ID in force is " << Hex4(MakerVendorId()) << "; QZDEV_VENDOR_ID=" << Hex4(model.vendorId)
                << " would make it match\n";
        else err << "product " << Hex4(model.productId) << " is none of the library's device types\n";
    }
}

// Whether a unit reading input owns the device's path now. Any thread.
bool ReadByAUnit(const Simulation& simulation, platform::sim::SimDeviceId id) {
    // Looked up by the device's present path on each call, so a unit that has gone or is
    // disconnected no longer holds the player up.
    const std::optional<UnitSummary> unit = FindUnitSummary(simulation.bus->pathOf(id));
    return unit && unit->readsInput && unit->connected;
}

}  // namespace

bool StartSimulation(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err) {
    // Collected in a local first: a file that fails leaves both the caller's Simulation and the
    // selected bus untouched.
    platform::sim::RecordedDevices devices;
    for (size_t place = 0; place < files.size(); ++place) {
        platform::sim::RecordingError error;
        if (!platform::sim::AppendRecordingFile(files[place], devices, error)) {
            err << "qzdev: " << error.message() << "\n";
            return false;
        }
    }
    simulation.bus = std::make_shared<platform::sim::SimBus>();
    simulation.devices = std::move(devices);
    platform::sim::PutOnBus(*simulation.bus, simulation.devices);
    NoteUnmatchedDevices(simulation.devices, err);
    platform::UseBus(simulation.bus);
    return true;
}

bool UseSimulateFiles(const std::vector<std::string>& files, Simulation& simulation, std::ostream& err) {
    if (!files.empty()) return StartSimulation(files, simulation, err);
    if (!platform::DefaultBusProblems().empty()) return false;
    // Gives null when the selected bus was not made from recordings; there is then nothing to
    // note.
    if (const auto* devices = platform::sim::RecordedDevicesOf(*platform::SelectedBus()))
        NoteUnmatchedDevices(*devices, err);
    return true;
}

std::unique_ptr<platform::sim::RecordingPlayer> MakePlayer(
    const Simulation& simulation, platform::sim::PlayPace pace,
    std::function<void(const platform::sim::PlayStep&)> afterStep) {
    platform::sim::PlayHooks hooks;
    if (afterStep)
        hooks.afterStep = [afterStep = std::move(afterStep)](const platform::sim::PlayStep& step,
                                                             platform::sim::SimDeviceId) { afterStep(step); };
    // Holds a reference to the caller's Simulation, not a copy.
    hooks.readerExpected = [&simulation](platform::sim::SimDeviceId id) { return ReadByAUnit(simulation, id); };
    return std::make_unique<platform::sim::RecordingPlayer>(*simulation.bus, simulation.devices, pace,
                                                            std::move(hooks));
}

}  // namespace qzdev::tool
