// The driver of the DRAVE unit (device type 15): the one driver that traces
// its traffic on standard output, its input here and its output in the
// traced output send of its write thread.
#pragma once

#include "drivers/drave_decode.h"
#include "drivers/record_unit.h"

namespace qzdev::drivers {

class DraveDevice final : public RecordUnit<DraveInputState, DecodeDraveInput> {
public:
    static constexpr DriverTraits kTraits{15, UnitFamily::Hid, OutputStep::TracedOutputSend,
                                          std::chrono::milliseconds(0), kDraveLayoutLength};
    explicit DraveDevice(std::string_view devicePath) : RecordUnit(kTraits, devicePath) {}

protected:
    // Reads feature report 4 (contents unused) and the serial number.
    // Controlling thread.
    void ReadAtOpen() override;
    // Prints the report's trace line, then decodes and notifies. Read thread.
    void ParseReport(std::span<const uint8_t> report, size_t length) override;
};

}  // namespace qzdev::drivers
