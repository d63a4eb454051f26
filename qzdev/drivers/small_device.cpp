#include "drivers/small_device.h"

#include <string>
#include <vector>

#include "drivers/driver_factories.h"
#include "drivers/report_bytes.h"
#include "input_dispatch.h"
#include "io/trace_writer.h"

namespace qzdev::drivers {

void SmallDevice::TraceRawReport(std::span<const uint8_t> report, size_t length) const {
    WriteTraceLine([&] { return RawReportLine(traceName_, report, length); });
}

// The state reads below run inside Open, before the unit's threads start,
// so a report that arrives first is never overwritten by the seeded values.
// Each is skipped when the GET fails, its buffer cannot be had or the unit
// answers with another report ID: the state then stays as it was.

void KorvinDevice::ReadAtOpen() {
    const std::vector<uint8_t> reply = ReadFeature(kKorvinStateReportId, kKorvinStateReportLength);
    if (reply.empty()) return;
    const uint8_t switchByte = ByteAt(reply, 1);
    WriteTraceLine([&] { return KorvinInitialStateLine(switchByte); });
    // Only the positions are seeded; the raw byte is that of input reports.
    KorvinState state = stored_.Get();
    state.positions = SeedKorvinPositions(state.positions, switchByte);
    stored_.Set(state);
}

void KorvinDevice::ParseReport(std::span<const uint8_t> report, size_t length) {
    TraceRawReport(report, length);
    const KorvinState state{ByteAt(report, 1), DecodeKorvinInput(report)};
    stored_.Set(state);
    DispatchInput(kTraits.typeCode, static_cast<uint16_t>(slotIndex()), &state.positions);
}

void MarosDevice::ReadAtOpen() {
    // The GET is as long as the unit's feature reports. A unit whose reports
    // are shorter than the four values is seeded with zero in the bytes it
    // lacks, as a short input report is decoded; a unit that describes no
    // feature report is not asked.
    const size_t length = hid() != nullptr ? hid()->caps.featureReportByteLength : 0;
    const std::vector<uint8_t> reply = ReadFeature(kMarosStateReportId, length);
    if (!reply.empty()) stored_.Set(DecodeMarosInput(reply));
}

void MarosDevice::ParseReport(std::span<const uint8_t> report, size_t length) {
    TraceRawReport(report, length);
    const MarosInputState state = DecodeMarosInput(report);
    stored_.Set(state);
    DispatchInput(kTraits.typeCode, static_cast<uint16_t>(slotIndex()), &state);
}

void TelunDevice::ReadAtOpen() {
    // The state report carries bytes 1 to 5 at the positions of the input
    // report, and it seeds the state that the first input report replaces,
    // so it is read by the input decoder: values signed, switch contacts in
    // the same order. (Read as unsigned, a value would hold 128 to 255,
    // which no input report can give, and reversed contacts would name the
    // other end position than an input report with the same contacts.)
    const std::vector<uint8_t> reply = ReadFeature(kTelunStateReportId, kTelunStateReportLength);
    if (!reply.empty()) stored_.Set(DecodeTelunInput(reply));
}

void TelunDevice::ParseReport(std::span<const uint8_t> report, size_t length) {
    TraceRawReport(report, length);
    const TelunInputState state = DecodeTelunInput(report);
    stored_.Set(state);
    DispatchInput(kTraits.typeCode, static_cast<uint16_t>(slotIndex()), &state);
}

UnitPtr MakeKorvinDevice(platform::HidBus& bus, std::string_view devicePath) { return MakeSlimUnit<KorvinDevice>(bus, devicePath); }
UnitPtr MakeMarosDevice(platform::HidBus& bus, std::string_view devicePath) { return MakeSlimUnit<MarosDevice>(bus, devicePath); }
UnitPtr MakeTelunDevice(platform::HidBus& bus, std::string_view devicePath) { return MakeSlimUnit<TelunDevice>(bus, devicePath); }

}  // namespace qzdev::drivers
