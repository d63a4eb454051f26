/*
 * Seeds the stored state of types 6, 4 and 7 from a feature report and builds the four drivers.
 * Each ReadAtOpen stores a decoded record only when the reply is not empty. None of them
 * dispatches, so a seed by itself never reaches the input callback.
 */
#include "drivers/signed_value.h"

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

// A failed read, or a reply with another report ID, leaves the stored state
// unseeded (all 0).

void Type06Device::ReadAtOpen() {
    const std::vector<uint8_t> report = ReadFeature(kType06InitialState.reportId, kType06InitialState.length);
    if (!report.empty()) Store(DecodeType06InitialState(report));
}

void Type04Device::ReadAtOpen() {
    const std::vector<uint8_t> report = ReadFeature(kType04InitialState.reportId, kType04InitialState.length);
    if (!report.empty()) Store(DecodeType04InitialState(report));
}

void Type07Device::ReadAtOpen() {
    const std::vector<uint8_t> report = ReadFeature(kType07InitialState.reportId, kType07InitialState.length);
    if (report.empty()) return;
    // stored() and Store() take the lock separately, so a report parsed between them would be
    // overwritten; this must run while no reports are being parsed.
    Type07InputState state = stored();  // the values are not seeded
    state.state = Type07InitialStateByte(report);
    Store(state);
}

UnitPtr MakeType06Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type06Device>(bus, devicePath); }
UnitPtr MakeType04Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type04Device>(bus, devicePath); }
UnitPtr MakeType07Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type07Device>(bus, devicePath); }
UnitPtr MakeType01Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type01Device>(bus, devicePath); }

}  // namespace qzdev::drivers
