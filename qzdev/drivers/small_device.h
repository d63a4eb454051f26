// The small devices, device types 17 (KORVIN), 11 (MAROS II) and 18 (TELUN),
// the Slim family: each opens its device only once the registry has placed
// it, reads its state once then, prints every input report as a raw-report
// line on standard output, decodes it, keeps the last state and hands the
// record to the input callback. The decoders read a byte past the end of the
// given span as 0, so a short report decodes as if its missing bytes were
// zero.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "drivers/record_driver.h"
#include "qzdev.h"

namespace qzdev::drivers {

// Bytes each decoder reads, report ID included.
inline constexpr size_t kKorvinLayoutLength = 2;  // byte 1: the switch byte
inline constexpr size_t kMarosLayoutLength = 5;   // bytes 1-4
inline constexpr size_t kTelunLayoutLength = 6;   // bytes 1-5

// KORVIN: the switch byte (report byte 1) holds three contact fields, bits
// 0-1 (low), 4-5 (middle) and 6-7 (high); bits 2-3 are not examined. Each
// field's two contacts map to a position; a middle field with both contacts
// closed gives position 0.
KorvinInputState DecodeKorvinSwitchByte(uint8_t switchByte);
KorvinInputState DecodeKorvinInput(Report report);
// The positions after the state read at open: as decoded, except that a
// middle field with both contacts closed keeps the position held before.
KorvinInputState SeedKorvinPositions(const KorvinInputState& before, uint8_t switchByte);

// MAROS II: bytes 1-3 signed values widened with sign, byte 4 as it is.
// The state read at open has the same layout.
MarosInputState DecodeMarosInput(Report report);

// TELUN: byte 1 and 2 signed values, byte 3 bits 0 and 1 flags (kept in
// place: 0/1 and 0/2), byte 4 four two-contact switches (bits 7-6 to 1-0),
// byte 5 the state byte. The state read at open has the same layout.
TelunInputState DecodeTelunInput(Report report);
// One switch of byte 4 from its two contacts: the high contact alone gives
// 1, the low one alone 3, neither or both 2.
uint16_t TelunSwitchPosition(uint8_t contacts);

// "<device> raw report (<n> bytes):" then " XX" for each of the `length`
// bytes read (never past the span) and a line end.
std::string RawReportLine(std::string_view device, Report report, size_t length);
// "QZ-KORVIN initial switch state: 0xXX" and a line end.
std::string KorvinInitialStateLine(uint8_t switchByte);

// The raw-report line of a device named `kDevice`, as a trace line.
template <const std::string_view& kDevice>
std::string RawReportTrace(Report report, size_t length) {
    return RawReportLine(kDevice, report, length);
}

inline constexpr std::string_view kKorvinName = "QZ-KORVIN";
inline constexpr std::string_view kMarosName = "QZ-MAROS II";
inline constexpr std::string_view kTelunName = "QZ-TELUN";

// The feature report each member reads when it is opened. The state reports
// of MAROS II and TELUN have their input report's layout (MAROS II's is as
// long as the unit's feature reports: a unit whose reports are shorter than
// the four values is seeded with zero in the bytes it lacks).
inline constexpr OpenRead kKorvinStateReport{2, 2};
inline constexpr OpenRead kMarosStateReport{4, 0};
inline constexpr OpenRead kTelunStateReport{4, 6};

inline constexpr RecordField kKorvinFields[] = {
    {"lowPosition", FieldType::UInt8}, {"middlePosition", FieldType::UInt8}, {"highPosition", FieldType::UInt8}};
inline constexpr RecordField kMarosFields[] = {{"value1", FieldType::Int16},
                                               {"value2", FieldType::Int16},
                                               {"value3", FieldType::Int16},
                                               {"value4", FieldType::UInt8}};
inline constexpr RecordField kTelunFields[] = {
    {"value1", FieldType::Int16},   {"flag1", FieldType::UInt16},   {"value2", FieldType::Int16},
    {"flag2", FieldType::UInt16},   {"switch1", FieldType::UInt16}, {"switch2", FieldType::UInt16},
    {"switch3", FieldType::UInt16}, {"switch4", FieldType::UInt16}, {"state", FieldType::UInt8},
};

inline constexpr DeviceDescription kMarosDevice{
    .traits = {11, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), kMarosLayoutLength},
    .driverName = "MarosDevice",
    .record = RecordLayoutOf<MarosInputState, kMarosFields>(),
    .decodeInput = DecodeInto<DecodeMarosInput>,
    .openRead = kMarosStateReport,
    .seed = DecodeInto<DecodeMarosInput>,
    .traceLine = RawReportTrace<kMarosName>,
};

// The state report carries bytes 1 to 5 at the positions of the input
// report, so it is read by the input decoder: values signed, switch contacts
// in the same order. (Read as unsigned, a value would hold 128 to 255, which
// no input report can give, and reversed contacts would name the other end
// position than an input report with the same contacts.)
inline constexpr DeviceDescription kTelunDevice{
    .traits = {18, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), kTelunLayoutLength},
    .driverName = "TelunDevice",
    .record = RecordLayoutOf<TelunInputState, kTelunFields>(),
    .decodeInput = DecodeInto<DecodeTelunInput>,
    .openRead = kTelunStateReport,
    .seed = DecodeInto<DecodeTelunInput>,
    .traceLine = RawReportTrace<kTelunName>,
};

// A KORVIN unit's last state: the switch byte as received and its three
// positions.
struct KorvinState {
    uint8_t rawState = 0;
    KorvinInputState positions{};
};

class KorvinDevice final : public Unit {
public:
    explicit KorvinDevice(std::string_view devicePath);

    KorvinState stored() const { return stored_.Get(); }

protected:
    // The initial-state read, before the unit starts; prints the switch
    // byte it got. Controlling thread.
    void ReadAtOpen() override;
    // Traces, decodes, stores and dispatches one report. Runs on the read thread.
    void ParseReport(Report report, size_t length) override;

private:
    StoredState<KorvinState> stored_;
};

inline constexpr DeviceDescription kKorvinDevice{
    .traits = {17, UnitFamily::Slim, OutputStep::FeatureSend, std::chrono::milliseconds(0), kKorvinLayoutLength},
    .driverName = "KorvinDevice",
    .record = RecordLayoutOf<KorvinInputState, kKorvinFields>(),
    .decodeInput = DecodeInto<DecodeKorvinInput>,
    .openRead = kKorvinStateReport,
    .makeUnit = MakeUnit<KorvinDevice>,
};

}  // namespace qzdev::drivers
