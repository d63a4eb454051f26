#include "drivers/read_only.h"

#include "drivers/driver_factories.h"
#include "input_dispatch.h"

namespace qzdev::drivers {

void Type14Device::ReadAtOpen() {
    const std::vector<uint8_t> report = ReadFeature(kType14InitialStateReportId, kType14InitialStateLength);
    if (report.empty()) return;  // the record stays all 0, nothing to notify
    const Type14Decoded decoded = DecodeType14Report(report, state_);
    state_ = decoded.state;
    // Open runs before the registry has placed the unit, so its index is
    // not known yet: a notification made now would carry the placeholder.
    // The record is kept instead and handed on when the read thread starts,
    // which the registry does only after placement; a unit that is never
    // placed (its type's table is full) never starts and never notifies.
    if (decoded.selectorShown) pendingInitialState_ = decoded.state;
}

void Type14Device::OnReadThreadStart() {
    // Once: a restart after a removal does not repeat the initial state. A
    // stop that came first leaves it for the next start.
    if (!pendingInitialState_ || stopRequested()) return;
    const Type14InputState initial = *pendingInitialState_;
    pendingInitialState_.reset();
    Dispatch(initial);
}

void Type14Device::ParseReport(std::span<const uint8_t> report, size_t) {
    const Type14Decoded decoded = DecodeType14Report(report, state_);
    state_ = decoded.state;
    if (decoded.selectorShown) Dispatch(state_);
}

void Type14Device::Dispatch(Type14InputState record) const {
    DispatchInput(kTraits.typeCode, static_cast<uint16_t>(slotIndex()), &record);
}

UnitPtr MakeType09Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type09Device>(bus, devicePath); }
UnitPtr MakeType14Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type14Device>(bus, devicePath); }

}  // namespace qzdev::drivers
