/*
 * Turns raw reports of seven device types into their packed records. The input decoders share one
 * template and differ just in record type and layout. Of the open-time decoders, type 6 reuses its
 * input path, while types 4 and 7 take a single byte from another position. Nothing here keeps
 * state between calls.
 */
#include "drivers/signed_record.h"

namespace qzdev::drivers {

namespace {
constexpr size_t kInitialStateByte = 1;  // types 4 and 7
}  // namespace

Type05InputState DecodeType05Input(Report report) {
    return DecodeSignedRecord<Type05InputState, kType05Layout>(report);
}
Type08InputState DecodeType08Input(Report report) {
    return DecodeSignedRecord<Type08InputState, kType05Layout>(report);
}
Type10InputState DecodeType10Input(Report report) {
    return DecodeSignedRecord<Type10InputState, kType10Layout>(report);
}
Type06InputState DecodeType06Input(Report report) {
    return DecodeSignedRecord<Type06InputState, kType06Layout>(report);
}
Type04InputState DecodeType04Input(Report report) {
    return DecodeSignedRecord<Type04InputState, kType04Layout>(report);
}
Type07InputState DecodeType07Input(Report report) {
    return DecodeSignedRecord<Type07InputState, kType07Layout>(report);
}
Type01InputState DecodeType01Input(Report report) {
    return DecodeSignedRecord<Type01InputState, kType01Layout>(report);
}

Type06InputState DecodeType06InitialState(Report report) {
    // Nothing reads the stored state before the first input report replaces
    // it, but a seed read unsigned would hold 128 to 255, which no input
    // report can give.
    return DecodeType06Input(report);
}

Type04InputState DecodeType04InitialState(Report report) {
    // The braces zero value1, which this report does not carry.
    Type04InputState state{};
    state.state = ByteAt(report, kInitialStateByte);
    return state;
}

uint8_t Type07InitialStateByte(Report report) { return ByteAt(report, kInitialStateByte); }

Type07InputState SeedType07State(const Type07InputState& before, Report reply) {
    // Starting from a copy keeps the four values: a reply of bytes 4, 2 changes state to 2 and
    // nothing else.
    Type07InputState seeded = before;
    seeded.state = Type07InitialStateByte(reply);
    return seeded;
}

}  // namespace qzdev::drivers
