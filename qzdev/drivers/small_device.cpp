#include "drivers/small_device.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <vector>

#include "drivers/report_bytes.h"
#include "io/line_writer.h"
#include "text.h"

namespace qzdev::drivers {

namespace {

// One KORVIN contact field: where it sits in the switch byte and the
// position each of its four contact values means.
struct KorvinField {
    unsigned shift;
    std::array<uint8_t, 4> positionOfValue;
};

// In record field order: low, middle, high.
constexpr std::array<KorvinField, 3> kKorvinContactFields = {{
    {0, {1, 2, 3, 4}},
    {4, {2, 1, 3, 0}},
    {6, {1, 3, 2, 4}},
}};
constexpr size_t kKorvinMiddle = 1;
constexpr uint8_t kBothContacts = 3;

constexpr uint8_t FieldValue(uint8_t switchByte, const KorvinField& field) {
    return static_cast<uint8_t>((switchByte >> field.shift) & 0x03);
}

KorvinInputState KorvinRecord(const std::array<uint8_t, 3>& positions) {
    KorvinInputState state;
    state.lowPosition = positions[0];
    state.middlePosition = positions[1];
    state.highPosition = positions[2];
    return state;
}

std::array<uint8_t, 3> KorvinPositions(uint8_t switchByte) {
    std::array<uint8_t, 3> positions{};
    for (size_t i = 0; i < kKorvinContactFields.size(); ++i)
        positions[i] = kKorvinContactFields[i].positionOfValue[FieldValue(switchByte, kKorvinContactFields[i])];
    return positions;
}

// Where TELUN's four switches sit in byte 4, in record field order.
constexpr std::array<unsigned, 4> kTelunSwitchShifts = {6, 4, 2, 0};

}  // namespace

KorvinInputState DecodeKorvinSwitchByte(uint8_t switchByte) { return KorvinRecord(KorvinPositions(switchByte)); }

KorvinInputState DecodeKorvinInput(Report report) { return DecodeKorvinSwitchByte(ByteAt(report, 1)); }

KorvinInputState SeedKorvinPositions(const KorvinInputState& before, uint8_t switchByte) {
    KorvinInputState seeded = DecodeKorvinSwitchByte(switchByte);
    if (FieldValue(switchByte, kKorvinContactFields[kKorvinMiddle]) == kBothContacts)
        seeded.middlePosition = before.middlePosition;
    return seeded;
}

MarosInputState DecodeMarosInput(Report report) {
    MarosInputState state;
    state.value1 = SignWidenedByteAt(report, 1);
    state.value2 = SignWidenedByteAt(report, 2);
    state.value3 = SignWidenedByteAt(report, 3);
    state.value4 = ByteAt(report, 4);
    return state;
}

uint16_t TelunSwitchPosition(uint8_t contacts) {
    switch (contacts & 0x03) {
    case 0x02: return 1;  // high contact alone
    case 0x01: return 3;  // low contact alone
    default: return 2;    // neither or both
    }
}

TelunInputState DecodeTelunInput(Report report) {
    const uint8_t flags = ByteAt(report, 3);
    const uint8_t switches = ByteAt(report, 4);
    std::array<uint16_t, 4> positions{};
    for (size_t i = 0; i < positions.size(); ++i)
        positions[i] = TelunSwitchPosition(static_cast<uint8_t>(switches >> kTelunSwitchShifts[i]));
    TelunInputState state;
    state.value1 = SignWidenedByteAt(report, 1);
    state.flag1 = static_cast<uint16_t>(flags & 0x01);
    state.value2 = SignWidenedByteAt(report, 2);
    state.flag2 = static_cast<uint16_t>(flags & 0x02);
    state.switch1 = positions[0];
    state.switch2 = positions[1];
    state.switch3 = positions[2];
    state.switch4 = positions[3];
    state.state = ByteAt(report, 5);
    return state;
}

std::string RawReportLine(std::string_view device, Report report, size_t length) {
    const size_t shown = std::min(length, report.size());
    std::string line(device);
    char piece[32];
    std::snprintf(piece, sizeof piece, " raw report (%d bytes):", static_cast<int>(length));
    line += piece;
    text::AppendHexBytes(line, report.first(shown));
    line += '\n';
    return line;
}

std::string KorvinInitialStateLine(uint8_t switchByte) {
    char line[48];
    std::snprintf(line, sizeof line, "QZ-KORVIN initial switch state: 0x%.2X\n", static_cast<unsigned>(switchByte));
    return line;
}

KorvinDevice::KorvinDevice(std::string_view devicePath) : Unit(kKorvinDevice.traits, devicePath) {}

void KorvinDevice::ReadAtOpen() {
    // Runs inside Open, before the threads start, so a report that arrives
    // first is never overwritten by the seed. A failed GET, or a reply with
    // another report ID, leaves the state as it was.
    const std::vector<uint8_t> reply = ReadFeature(kKorvinStateReport.reportId, kKorvinStateReport.length);
    if (reply.empty()) return;
    const uint8_t switchByte = ByteAt(reply, 1);
    WriteTraceLine([&] { return KorvinInitialStateLine(switchByte); });
    // Only the positions are seeded; the raw byte is that of input reports.
    KorvinState state = stored_.Get();
    state.positions = SeedKorvinPositions(state.positions, switchByte);
    stored_.Set(state);
}

void KorvinDevice::ParseReport(Report report, size_t length) {
    WriteTraceLine([&] { return RawReportLine(kKorvinName, report, length); });
    const KorvinState state{ByteAt(report, 1), DecodeKorvinInput(report)};
    stored_.Set(state);
    DispatchRecord(&state.positions);
}

}  // namespace qzdev::drivers
