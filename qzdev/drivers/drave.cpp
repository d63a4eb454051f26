#include "drivers/drave.h"

#include "drivers/report_bytes.h"
#include "text.h"

namespace qzdev::drivers {

DraveInputState DecodeDraveInput(Report report) {
    DraveInputState state{};
    state.code = ByteAt(report, 1);
    return state;
}

std::string DraveInputTrace(Report report, size_t) {
    // Always five bytes: those a short report lacks show as 00.
    const uint8_t shown[] = {ByteAt(report, 0), ByteAt(report, 1), ByteAt(report, 2), ByteAt(report, 3),
                             ByteAt(report, 4)};
    std::string line = "DRAVE report:";
    text::AppendHexBytes(line, shown);
    line += " \n";
    return line;
}

}  // namespace qzdev::drivers
