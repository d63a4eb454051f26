#include "drivers/zephal_input.h"

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

namespace {

struct NibblePosition {
    size_t byte;
    Nibble half;
};

// Where each step count sits, in record field order. The two reports pack
// the same six signed 4-bit fields into bytes 1 to 3 in different orders;
// both carry the switch word in bytes 4 to 7, most significant byte first.
struct ZephalLayout {
    std::array<NibblePosition, kZephalStepCount> steps;
    size_t switchesFirstByte;
};

constexpr ZephalLayout kInputReportLayout{{{
    {1, Nibble::High},  // COURSE left
    {2, Nibble::High},  // IAS/MACH
    {1, Nibble::Low},   // HEADING
    {3, Nibble::High},  // ALTITUDE
    {2, Nibble::Low},   // VERT SPEED
    {3, Nibble::Low},   // COURSE right
}}, 4};

constexpr ZephalLayout kInitialStateLayout{{{
    {1, Nibble::High},
    {1, Nibble::Low},
    {2, Nibble::High},
    {2, Nibble::Low},
    {3, Nibble::High},
    {3, Nibble::Low},
}}, 4};

ZephalInputState Decode(std::span<const uint8_t> report, const ZephalLayout& layout) {
    ZephalSteps steps{};
    for (size_t i = 0; i < kZephalStepCount; ++i)
        steps[i] = SignedNibbleAt(report, layout.steps[i].byte, layout.steps[i].half);
    return MakeZephalInputState(steps, BigEndian32At(report, layout.switchesFirstByte));
}

}  // namespace

ZephalSteps StepsOf(const ZephalInputState& state) {
    return {state.crsLDelta, state.spdDelta, state.hdgDelta,
            state.altDelta,  state.vsDelta,  state.crsRDelta};
}

ZephalInputState MakeZephalInputState(const ZephalSteps& steps, uint32_t switches) {
    ZephalInputState state;
    state.crsLDelta = steps[0];
    state.spdDelta = steps[1];
    state.hdgDelta = steps[2];
    state.altDelta = steps[3];
    state.vsDelta = steps[4];
    state.crsRDelta = steps[5];
    state.switches = switches;
    return state;
}

ZephalInputState DecodeZephalInput(std::span<const uint8_t> report) {
    return Decode(report, kInputReportLayout);
}

ZephalInputState DecodeZephalInitialState(std::span<const uint8_t> report) {
    return Decode(report, kInitialStateLayout);
}

}  // namespace qzdev::drivers
