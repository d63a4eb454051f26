#include "drivers/read_only.h"

#include <array>

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

namespace {

bool BitAt(Report report, size_t byte, unsigned bit) { return (ByteAt(report, byte) >> bit) & 1u; }

// Type 9: where each button bit of byte 7 goes in `buttons`.
struct BitMove {
    unsigned from;
    unsigned to;
};
constexpr std::array<BitMove, 4> kType09Buttons{{{0, 4}, {1, 3}, {2, 2}, {3, 1}}};

// Type 14: the selector bits of byte 1, position 1 first; a higher bit wins.
constexpr std::array<unsigned, 5> kSelectorBits{6, 5, 4, 3, 2};

// Type 14: the report bit of each contact bit, 0 to 11, and whether the
// contact is on when that bit is set or when it is clear.
struct ContactBit {
    size_t byte;
    unsigned bit;
    bool onWhenSet;
};
constexpr std::array<ContactBit, 12> kContacts{{
    {3, 2, true},   // 0
    {3, 0, true},   // 1
    {2, 6, false},  // 2
    {2, 4, false},  // 3
    {2, 2, false},  // 4
    {2, 0, false},  // 5
    {3, 3, false},  // 6
    {3, 1, false},  // 7
    {2, 7, true},   // 8
    {2, 5, true},   // 9
    {2, 3, true},   // 10
    {2, 1, true},   // 11
}};

}  // namespace

Type09InputState DecodeType09Input(Report report) {
    Type09InputState state{};
    for (size_t i = 0; i < sizeof state.values; ++i) state.values[i] = ByteAt(report, 1 + i);
    for (const BitMove& move : kType09Buttons)
        if (BitAt(report, 7, move.from)) state.buttons = static_cast<uint8_t>(state.buttons | (1u << move.to));
    return state;
}

Type14Decoded DecodeType14Report(Report report, const Type14InputState& previous) {
    Type14Decoded out{previous, false};
    Type14InputState& state = out.state;
    for (size_t i = 0; i < kSelectorBits.size(); ++i) {
        if (BitAt(report, 1, kSelectorBits[i])) {
            state.selector = static_cast<uint8_t>(1 + i);
            out.selectorShown = true;
            break;
        }
    }
    state.flagA = BitAt(report, 1, 1) || BitAt(report, 3, 7);
    state.threeWay = BitAt(report, 1, 0) ? 2 : !BitAt(report, 3, 6) ? 1 : 0;
    state.flagB = BitAt(report, 3, 4) || BitAt(report, 1, 7);
    uint16_t contacts = 0;
    for (size_t i = 0; i < kContacts.size(); ++i) {
        const ContactBit& c = kContacts[i];
        if (BitAt(report, c.byte, c.bit) == c.onWhenSet) contacts = static_cast<uint16_t>(contacts | (1u << i));
    }
    state.contacts = contacts;
    return out;
}

void DecodeType14Input(Report report, void* out) {
    const Type14InputState state = DecodeType14Report(report, Type14InputState{}).state;
    std::memcpy(out, &state, sizeof state);
}

Type14Device::Type14Device(std::string_view devicePath) : Unit(kType14Device.traits, devicePath) {}

void Type14Device::ReadAtOpen() {
    const std::vector<uint8_t> report = ReadFeature(kType14InitialState.reportId, kType14InitialState.length);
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
    DispatchRecord(&initial);
}

void Type14Device::ParseReport(Report report, size_t) {
    const Type14Decoded decoded = DecodeType14Report(report, state_);
    state_ = decoded.state;
    if (decoded.selectorShown) DispatchRecord(&state_);
}

}  // namespace qzdev::drivers
