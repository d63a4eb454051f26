#include "drivers/types_13_3_2.h"

#include <vector>

#include "drivers/driver_factories.h"

namespace qzdev::drivers {

template <class Record, Record (*Decode)(std::span<const uint8_t>), const OpenTimeReads& Reads>
void SeededRecordUnit<Record, Decode, Reads>::ReadAtOpen() {
    // The state report seeds the state that the first input report
    // replaces, so the input decoder reads it: type 13's two values signed,
    // as its input reports give them. (Read as unsigned they would hold 128
    // to 255, which no input report can give.) A failed GET, or a reply
    // with another report ID, seeds nothing.
    const std::vector<uint8_t> reply = this->ReadFeature(Reads.stateReportId, Reads.stateReportLength);
    if (!reply.empty()) this->Store(Decode(reply));
    // A failed read leaves the serial number empty.
    if (Reads.serialNumber) this->ReadSerialNumber();
}

template class SeededRecordUnit<Type13InputState, DecodeType13Input, kType13Reads>;
template class SeededRecordUnit<Type03InputState, DecodeType03Input, kType03Reads>;
template class SeededRecordUnit<Type02InputState, DecodeType02Input, kType02Reads>;

UnitPtr MakeType13Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type13Device>(bus, devicePath); }
UnitPtr MakeType03Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type03Device>(bus, devicePath); }
UnitPtr MakeType02Device(platform::HidBus& bus, std::string_view devicePath) { return MakeHidUnit<Type02Device>(bus, devicePath); }

}  // namespace qzdev::drivers
