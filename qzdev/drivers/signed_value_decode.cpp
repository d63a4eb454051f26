#include "drivers/signed_value_decode.h"

#include "drivers/report_bytes.h"

namespace qzdev::drivers {

namespace {
constexpr size_t kInitialStateByte = 1;  // types 4 and 7
}  // namespace

Type06InputState DecodeType06Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type06InputState, kType06Layout>(report);
}

Type04InputState DecodeType04Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type04InputState, kType04Layout>(report);
}

Type07InputState DecodeType07Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type07InputState, kType07Layout>(report);
}

Type01InputState DecodeType01Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type01InputState, kType01Layout>(report);
}

Type06InputState DecodeType06InitialState(std::span<const uint8_t> report) {
    // Bytes 1 to 5 are read signed, as the input report's are, so that the
    // stored values mean the same whichever report they came from; nothing
    // reads the stored state before the first input report replaces it.
    return DecodeType06Input(report);
}

Type04InputState DecodeType04InitialState(std::span<const uint8_t> report) {
    Type04InputState state{};
    state.value1 = 0;
    state.state = ByteAt(report, kInitialStateByte);
    return state;
}

uint8_t Type07InitialStateByte(std::span<const uint8_t> report) { return ByteAt(report, kInitialStateByte); }

}  // namespace qzdev::drivers
