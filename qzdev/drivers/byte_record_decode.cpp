/*
 * Binds each record type to its layout at compile time; types 5 and 8 share kType05Layout and
 * differ only in the record type they return.
 */
#include "drivers/byte_record_decode.h"

namespace qzdev::drivers {

Type05InputState DecodeType05Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type05InputState, kType05Layout>(report);
}

Type08InputState DecodeType08Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type08InputState, kType05Layout>(report);
}

Type10InputState DecodeType10Input(std::span<const uint8_t> report) {
    return DecodeSignedRecord<Type10InputState, kType10Layout>(report);
}

}  // namespace qzdev::drivers
