/*
 * Turns a report into its code byte and its trace line, reading through ByteAt so that short
 * reports need no length check here.
 */
#include "drivers/drave_decode.h"


#include "drivers/report_bytes.h"
#include "io/trace_writer.h"
#include "text.h"

namespace qzdev::drivers {

DraveInputState DecodeDraveInput(std::span<const uint8_t> report) {
    DraveInputState state{};
    // A report starting 01 2A gives code 42 (0x2A).
    state.code = ByteAt(report, 1);
    return state;
}

std::string DraveInputTrace(std::span<const uint8_t> report) {
    // Always five bytes: those a short report lacks show as 00.
    const uint8_t shown[] = {ByteAt(report, 0), ByteAt(report, 1), ByteAt(report, 2), ByteAt(report, 3),
                             ByteAt(report, 4)};
    std::string line = "DRAVE report:";
    text::AppendHexBytes(line, shown);
    line += " \n";
    return line;
}

}  // namespace qzdev::drivers
