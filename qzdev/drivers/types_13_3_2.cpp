#include "drivers/types_13_3_2.h"

#include <array>

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

namespace {

// One run of switch bits: the bits of report byte `byte` under `mask`,
// moved by `shift` places (left when positive, right when negative).
struct SwitchBits {
    size_t byte;
    uint8_t mask;
    int shift;
};

constexpr std::array<SwitchBits, 4> kSwitchWordBits = {{
    {6, 0x08, 12},  // -> bit 15
    {6, 0x10, 10},  // -> bit 14
    {7, 0x3F, 8},   // -> bits 13-8
    {5, 0x7F, 0},   // -> bits 6-0
}};

constexpr std::array<SwitchBits, 2> kSwitchByteBits = {{
    {6, 0x03, 0},   // -> bits 1-0
    {6, 0xE0, -1},  // -> bits 6-4
}};

template <size_t N>
uint32_t GatherBits(Report report, const std::array<SwitchBits, N>& runs) {
    uint32_t value = 0;
    for (const SwitchBits& run : runs) {
        const uint32_t bits = ByteAt(report, run.byte) & run.mask;
        value |= run.shift >= 0 ? bits << run.shift : bits >> -run.shift;
    }
    return value;
}

}  // namespace

Type13InputState DecodeType13Input(Report report) {
    Type13InputState state;
    state.value1 = SignWidenedByteAt(report, 3);
    state.value2 = SignWidenedByteAt(report, 4);
    state.switchWord = static_cast<uint16_t>(GatherBits(report, kSwitchWordBits));
    state.switchByte = static_cast<uint8_t>(GatherBits(report, kSwitchByteBits));
    return state;
}

Type03InputState DecodeType03Input(Report report) {
    Type03InputState state;
    state.state = ByteAt(report, 1);
    return state;
}

Type02InputState DecodeType02Input(Report report) {
    Type02InputState state;
    state.state = ByteAt(report, 1);
    return state;
}

}  // namespace qzdev::drivers
