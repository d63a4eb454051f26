#include "drivers/types_13_3_2.h"

#include <vector>

#include "drivers/driver_factories.h"
#include "input_dispatch.h"

namespace qzdev::drivers {

template <class Record>
void DecodedUnit<Record>::ReadAtOpen() {
    // The state report has the input report's layout and seeds the state
    // that the first input report replaces, so the input decoder reads it:
    // type 13's two values signed, as its reports give them. (Read as
    // unsigned they would hold 128 to 255, which no input report can give.)
    // A failed GET, or a reply with another report ID, seeds nothing.
    const std::vector<uint8_t> reply = ReadFeature(type_.stateReportId, type_.stateReportLength);
    if (!reply.empty()) stored_.Set(type_.decode(reply));
    // A failed read leaves the serial number empty.
    if (type_.readsSerialNumber) ReadSerialNumber();
}

template <class Record>
void DecodedUnit<Record>::ParseReport(std::span<const uint8_t> report, size_t) {
    // The buffer reads as zero beyond what the unit sent.
    const Record state = type_.decode(report);
    stored_.Set(state);
    DispatchInput(type_.traits.typeCode, static_cast<uint16_t>(slotIndex()), &state);
}

template class DecodedUnit<Type13InputState>;
template class DecodedUnit<Type03InputState>;
template class DecodedUnit<Type02InputState>;

UnitPtr MakeType13Device(std::string_view devicePath) { return MakeHidUnit<Type13Device>(devicePath); }
UnitPtr MakeType03Device(std::string_view devicePath) { return MakeHidUnit<Type03Device>(devicePath); }
UnitPtr MakeType02Device(std::string_view devicePath) { return MakeHidUnit<Type02Device>(devicePath); }

}  // namespace qzdev::drivers
